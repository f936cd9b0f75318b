// Whole days between two moments as the local calendar counts them: the number of calendar
// days that can be added to the earlier moment without passing the later one, so a day that
// has 23 or 25 hours across a daylight-saving change still counts as one day. Negative when
// `to` lies before `from` (truncated toward zero). Reads the process's time zone; any thread.
#pragma once

#include <chrono>

namespace CalendarDays {

int between(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to);

}  // namespace CalendarDays
