// The one byte-size format of the product, for the command line and the screens alike:
// decimal units limited to KB, MB and GB (KB whole, MB with one decimal, GB with two, trailing
// zero decimals dropped), the unit chosen after rounding, 1..999 bytes shown as "1 KB", zero
// as "Sıfır KB" ("Zero KB"), a decimal comma in Turkish and a point in English.
#pragma once

#include <cstdint>
#include <string>

enum class Language { turkish, english };

namespace ByteFormat {

std::string format(std::int64_t bytes, Language language = Language::turkish);
// A rate in bytes per second: truncated toward zero, formatted, then followed by `perSecond`
// (the caller passes the looked-up "/sn").
std::string rate(double bytesPerSecond, const std::string& perSecond, Language language = Language::turkish);

}  // namespace ByteFormat
