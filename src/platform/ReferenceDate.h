// Stored dates are seconds since 2001-01-01 00:00:00 UTC as a double, the form the stored
// settings and history have always used. Wall-clock time only; durations use steady_clock.
#pragma once

#include <chrono>

namespace ReferenceDate {

using Clock = std::chrono::system_clock;
inline constexpr double unixOffsetSeconds = 978307200.0;

double fromTimePoint(Clock::time_point t);
Clock::time_point toTimePoint(double referenceSeconds);
double now();
// A date older than anything on disk ("never"), still safe to subtract from now.
Clock::time_point distantPast();
// Seconds since the Unix epoch of a stat timespec.
Clock::time_point fromTimespec(long seconds, long nanoseconds);

}  // namespace ReferenceDate
