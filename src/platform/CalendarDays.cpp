/*
 * Starts from the elapsed hours, then steps whole local calendar days until one more would pass
 * the later moment. Reversed arguments are swapped and the result negated.
 */
#include "platform/CalendarDays.h"

#include <ctime>

namespace CalendarDays {

namespace {

using Clock = std::chrono::system_clock;

// `from` moved by `days` calendar days at the same local wall-clock time.
Clock::time_point addDays(Clock::time_point from, const std::tm& local, long days) {
    std::tm t = local;
    t.tm_mday += static_cast<int>(days);
    // -1 makes mktime work out daylight saving for the new date; it also normalises a day past the
    // month's end.
    t.tm_isdst = -1;
    const std::time_t moved = std::mktime(&t);
    const auto wholeSeconds = Clock::from_time_t(Clock::to_time_t(from));
    const auto fraction = from - wholeSeconds;
    return Clock::from_time_t(moved) + (fraction < Clock::duration::zero() ? Clock::duration::zero() : fraction);
}

}  // namespace

int between(Clock::time_point from, Clock::time_point to) {
    if (to < from) return -between(to, from);
    const std::time_t start = Clock::to_time_t(from);
    std::tm local{};
    if (::localtime_r(&start, &local) == nullptr) return 0;
    // Noon to noon over a 23-hour day gives 0 here; the second loop raises it to 1.
    long days = static_cast<long>(std::chrono::duration_cast<std::chrono::hours>(to - from).count() / 24);
    while (days > 0 && addDays(from, local, days) > to) --days;
    while (addDays(from, local, days + 1) <= to) ++days;
    return static_cast<int>(days);
}

}  // namespace CalendarDays
