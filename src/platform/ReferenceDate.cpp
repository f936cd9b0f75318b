#include "platform/ReferenceDate.h"

#include <cmath>

namespace ReferenceDate {

double fromTimePoint(Clock::time_point t) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    return static_cast<double>(us) / 1e6 - unixOffsetSeconds;
}

Clock::time_point toTimePoint(double referenceSeconds) {
    double unix = referenceSeconds + unixOffsetSeconds;
    if (!std::isfinite(unix)) unix = 0;
    // Keep far-off values inside the clock's range instead of overflowing it.
    constexpr double limit = 9.0e12;
    if (unix > limit) unix = limit;
    if (unix < -limit) unix = -limit;
    const auto us = static_cast<long long>(std::llround(unix * 1e6));
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(us)));
}

double now() { return fromTimePoint(Clock::now()); }

Clock::time_point distantPast() {
    // About 1770: far enough back for every "oldest" test, near enough that the nanosecond
    // clock can still measure the span to now.
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(-6'300'000'000LL)));
}

Clock::time_point fromTimespec(long seconds, long nanoseconds) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds) +
                                                                         std::chrono::nanoseconds(nanoseconds)));
}

}  // namespace ReferenceDate
