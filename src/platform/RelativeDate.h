// "3 gün önce": a date relative to now in words, in Turkish (tr_TR, full unit names) unless
// English is asked for ("3 days ago", en_US), for a screen that shows its own text in English. The unit is the largest one that the distance fills at
// least once (years of 365.2425 days, months of a twelfth of that, weeks, days, hours, minutes,
// seconds), counted in whole units toward zero; past dates read "… önce", future ones
// "… sonra". Thread-safe (each thread keeps its own formatter).
#pragma once

#include "platform/ByteFormat.h"

#include <chrono>
#include <string>

namespace RelativeDate {

using Clock = std::chrono::system_clock;

enum class Unit { second, minute, hour, day, week, month, year };

struct Distance {
    long long count;  // signed: negative = in the past
    Unit unit;
};

// The unit rule alone.
Distance distance(Clock::time_point date, Clock::time_point now);

std::string relative(Clock::time_point date, Clock::time_point now = Clock::now(), Language language = Language::turkish);

}  // namespace RelativeDate
