/*
 * Converts between the system clock, stored seconds and file times, saturating the latter two into
 * one symmetric range around the Unix epoch. The range checks come before the conversions to
 * integers and clock ticks, which could overflow on extreme input.
 */
#include "platform/ReferenceDate.h"

#include <algorithm>
#include <cmath>

namespace ReferenceDate {

double fromTimePoint(Clock::time_point t) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    return static_cast<double>(us) / 1e6 - unixOffsetSeconds;
}

Clock::time_point toTimePoint(double referenceSeconds) {
    double unix = referenceSeconds + unixOffsetSeconds;
    // Infinities are caught here along with NaN, so they give the Unix epoch rather than an end of
    // the range.
    if (!std::isfinite(unix)) unix = 0;
    // Flooring keeps the fraction non-negative before the epoch too: -0.25 splits into -1 and
    // 750000 microseconds.
    const double whole = std::floor(unix);
    if (whole >= static_cast<double>(limitSeconds)) return latest();
    if (whole <= static_cast<double>(-limitSeconds)) return earliest();
    const auto us = std::llround((unix - whole) * 1e6);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(static_cast<long long>(whole)) + std::chrono::microseconds(us)));
}

double now() { return fromTimePoint(Clock::now()); }

Clock::time_point distantPast() { return earliest(); }

Clock::time_point earliest() {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(-limitSeconds)));
}

Clock::time_point latest() {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(limitSeconds)));
}

Clock::time_point fromTimespec(long long seconds, long long nanoseconds) {
    if (seconds >= limitSeconds) return latest();
    if (seconds < -limitSeconds) return earliest();
    // Keeps the fraction below one second, so it cannot carry into the seconds checked above.
    nanoseconds = std::clamp(nanoseconds, 0LL, 999'999'999LL);
    return std::min(latest(), Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds))));
}

}  // namespace ReferenceDate
