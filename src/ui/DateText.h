// Dates as the interface shows them next to a record or a last run: the abbreviated date and
// the short time in the interface language ("17 Ara 2026 14:05", "Dec 17, 2026 at 2:05 PM"),
// in the machine's local time zone. Main thread or any: QLocale formatting keeps no state.
#pragma once

#include <QString>

#include <chrono>

namespace DateText {

QString abbreviated(std::chrono::system_clock::time_point date);

}  // namespace DateText
