// Locale-independent text helpers. The process locale may be Turkish (Qt sets it from the
// environment), where "I" lower-cases to a dotless "ı" and numbers use a decimal comma; rule
// comparisons and stored numbers must not change with it, so everything here is ASCII-only
// and never consults the C locale. Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Text {

std::string asciiLower(std::string_view s);
// Unicode lower-casing in the root locale ("I" -> "i", never the Turkish dotless form), for
// names that may hold any script; invalid UTF-8 falls back to ASCII lower-casing.
std::string lower(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
bool contains(std::string_view s, std::string_view part);
// Trims ASCII white space and line breaks from both ends.
std::string trim(std::string_view s);
std::vector<std::string> split(std::string_view s, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
// Splits into lines on "\n", dropping a trailing "\r" of each line; no empty last line.
std::vector<std::string> lines(std::string_view s);
bool isValidUtf8(std::string_view s);
// Number of Unicode scalar values in valid UTF-8 (bytes otherwise).
size_t utf8Length(std::string_view s);
// "%.Nf" with a point as the decimal separator, whatever the process locale.
std::string fixed(double value, int decimals);

}  // namespace Text
