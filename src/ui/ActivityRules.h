// What the live activity page shows for the monitor's figures, decided apart from the widgets
// so the thresholds are checked as tables: the texts of rates and totals, the colour of a
// row's rate, the state of the free-space banner and the icon of a row. Pure functions; safe
// from any thread.
#pragma once

#include "analysis/WriterStat.h"
#include "platform/ByteFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ActivityRules {

// A rate below 1 byte per second reads "—"; otherwise the truncated size followed by
// `perSecond` (the looked-up "/sn").
std::string rateText(double bytesPerSecond, const std::string& perSecond, Language language);
// A size for a byte count that may be a fractional or out-of-range double (the fill rate per
// hour): truncated toward zero and saturated.
std::string sizeText(double bytes, Language language);

enum class Tone { secondary, orange, red };
// Above 20 000 000 bytes per second red, above 1 000 000 orange, else secondary.
Tone rateTone(double bytesPerSecond);

// Bytes written while watching: "—" for nothing yet, else the size.
std::string sinceText(std::int64_t bytes, Language language);

enum class Banner {
    fillingFast,  // full in less than 6 hours: red
    filling,      // full within 48 hours: orange
    measuring,    // no forecast yet and the window is younger than 300 s: green
    calm,         // no forecast: green
};
Banner bannerState(std::optional<double> hoursUntilFull, double secondsSinceStart);

// A row's icon: the application bundle's own icon when the group is a bundle, with the symbol
// to draw when there is none (or the bundle shows none).
struct RowIcon {
    std::optional<std::filesystem::path> bundle;
    std::string symbol;
};
RowIcon rowIcon(const WriterStat& writer);

}  // namespace ActivityRules
