#include "platform/CalendarDays.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::system_clock;
using std::chrono::hours;
using std::chrono::minutes;

// Runs the test body in a time zone with daylight saving, restoring the previous one after.
class InNewYork : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "America/New_York", 1);
        ::tzset();
    }
    void TearDown() override {
        if (saved_) ::setenv("TZ", saved_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    // Local wall-clock time in New York.
    static Clock::time_point at(int year, int month, int day, int hour, int minute = 0) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_isdst = -1;
        return Clock::from_time_t(std::mktime(&t));
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace

TEST_F(InNewYork, DaysFollowTheLocalCalendarAcrossDaylightSaving) {
    const auto noon = at(2024, 6, 1, 12);
    struct Case {
        Clock::time_point from, to;
        int days;
    };
    const Case cases[] = {
        {noon, noon, 0},
        {noon, noon + hours(23) + minutes(59), 0},
        {noon, noon + hours(24), 1},
        {noon, noon + hours(24 * 400), 400},
        {at(2024, 3, 9, 12), at(2024, 3, 10, 12), 1},        // a 23-hour day
        {at(2024, 11, 2, 12), at(2024, 11, 3, 11, 30), 0},   // 24.5 hours, not yet a calendar day
        {at(2024, 11, 2, 12), at(2024, 11, 3, 12), 1},       // a 25-hour day
        {noon + hours(5), noon, 0},                           // hours ahead count as no day
        {noon + hours(36), noon, -1},                         // future dates are negative
    };
    for (const Case& c : cases) EXPECT_EQ(CalendarDays::between(c.from, c.to), c.days);
}
