// Stored dates are seconds since 2001-01-01 00:00:00 UTC as a double, the form the stored
// settings and history have always used. Wall-clock time only; durations use steady_clock.
//
// Every date that comes from outside (a file's time, a stored value) is saturated into
// [earliest(), latest()], about 1824 to 2116: wider than any date that means something here,
// and narrow enough that the span between any two such dates still fits the clock's
// nanoseconds, so "now - modified" never overflows whatever a file claims. Stateless.
#pragma once

#include <chrono>

namespace ReferenceDate {

using Clock = std::chrono::system_clock;
inline constexpr double unixOffsetSeconds = 978307200.0;
// Seconds either side of the Unix epoch a date is kept within (2^62 ns, rounded down).
inline constexpr long long limitSeconds = 4'611'686'000LL;

double fromTimePoint(Clock::time_point t);
Clock::time_point toTimePoint(double referenceSeconds);
double now();
// A date no saturated date is older than ("never"), still safe to subtract from any other.
Clock::time_point distantPast();
Clock::time_point earliest();
Clock::time_point latest();
// A file time (seconds and nanoseconds since the Unix epoch, as stat and statx give them),
// saturated.
Clock::time_point fromTimespec(long long seconds, long long nanoseconds);

}  // namespace ReferenceDate
