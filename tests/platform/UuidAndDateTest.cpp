/*
 * Checks that ids and dates survive conversion in both directions and hold up at the extremes. Ids
 * go through their text form and are drawn from several threads at once. Dates pass between stored
 * doubles, file times and clock time points; values out of range are pulled to the nearest limit,
 * so that later subtractions cannot overflow.
 */
#include "platform/CalendarDays.h"
#include "platform/ReferenceDate.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <thread>
#include <vector>

TEST(Uuid, RandomIsVersion4UpperCaseAndRoundTrips) {
    const Uuid u = Uuid::random();
    const std::string t = u.text();
    ASSERT_EQ(t.size(), 36u);
    // In the 8-4-4-4-12 layout, index 14 opens the third group and holds the version digit.
    EXPECT_EQ(t[14], '4');
    EXPECT_NE(t.find_first_of("89AB", 19), std::string::npos);
    for (char c : t) EXPECT_FALSE(c >= 'a' && c <= 'z');
    EXPECT_EQ(Uuid::parse(t), u);
    EXPECT_EQ(Uuid::parse("not-a-uuid"), std::nullopt);
}

TEST(Uuid, ThreadsDrawDistinctIds) {
    // Sized before the threads start and never resized, so each thread's reference stays valid.
    // Each fills its own vector, which leaves Uuid::random as the only thing they share.
    std::vector<std::vector<Uuid>> drawn(8);
    std::vector<std::thread> threads;
    for (auto& v : drawn)
        threads.emplace_back([&v] {
            for (int i = 0; i < 2000; ++i) v.push_back(Uuid::random());
        });
    // The vectors may be read only after every thread has finished.
    for (auto& t : threads) t.join();
    std::set<Uuid> all;
    for (const auto& v : drawn) all.insert(v.begin(), v.end());
    // 8 threads times 2000 ids; a single duplicate would make the set smaller.
    EXPECT_EQ(all.size(), 16000u);
}

TEST(ReferenceDate, RoundTripsAndKnowsItsEpoch) {
    using namespace std::chrono;
    EXPECT_DOUBLE_EQ(ReferenceDate::fromTimePoint(system_clock::time_point(seconds(978307200))), 0.0);
    // A quarter has an exact binary form, so the fraction itself brings no rounding error into the
    // round trip.
    const double v = 123456789.25;
    EXPECT_DOUBLE_EQ(ReferenceDate::fromTimePoint(ReferenceDate::toTimePoint(v)), v);
    // Non-finite stored values do not crash the conversion.
    (void)ReferenceDate::toTimePoint(std::numeric_limits<double>::infinity());
}

// Files can carry any 64-bit time; nanosecond clock arithmetic on them overflowed (undefined
// behaviour, and a file of 2286 sorted as if it were from 1700).
TEST(ReferenceDate, FileTimesAndStoredDatesSaturateAndStaySubtractable) {
    using namespace std::chrono;
    using ReferenceDate::Clock;
    struct Case {
        const char* what;
        long long seconds;
        long long expected;  // seconds since the Unix epoch after saturation
    };
    const long long limit = ReferenceDate::limitSeconds;
    const Case cases[] = {
        {"2286", 9'985'075'200LL, limit},
        {"1901", -2'164'406'400LL, -2'164'406'400LL},
        {"today", 1'700'000'000LL, 1'700'000'000LL},
        {"largest time_t", std::numeric_limits<std::int64_t>::max(), limit},
        {"smallest time_t", std::numeric_limits<std::int64_t>::min(), -limit},
    };
    const auto now = Clock::now();
    for (const auto& c : cases) {
        // The largest nanosecond part must not spill into the next second. floor is needed for
        // dates before 1970: the 1901 case would otherwise round toward zero and give -2164406399.
        const auto t = ReferenceDate::fromTimespec(c.seconds, 999'999'999);
        EXPECT_EQ(floor<seconds>(t.time_since_epoch()).count(), c.expected) << c.what;
        // What every age check does with it.
        EXPECT_GE(t, ReferenceDate::distantPast()) << c.what;
        (void)duration_cast<hours>(now - t);
        (void)duration_cast<hours>(t - ReferenceDate::earliest());
        (void)duration_cast<hours>(ReferenceDate::latest() - t);
        (void)CalendarDays::between(t, now);
    }
    // Stored dates, however far off, come back inside the same range.
    for (const double stored : {1e12, -1e12, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()}) {
        // NaN is neither above nor below any limit, so plain clamping by comparison may miss it;
        // it too must come back inside the range.
        const auto t = ReferenceDate::toTimePoint(stored);
        EXPECT_GE(t, ReferenceDate::earliest()) << stored;
        EXPECT_LE(t, ReferenceDate::latest()) << stored;
        (void)duration_cast<hours>(now - t);
    }
}
