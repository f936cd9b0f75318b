// What the settings window's controls do to a value, as pure functions so a table of cases can
// check them without widgets: the steppers' moves, the folder lists' add and remove, and the
// automatic-cleaning interval choices. Nothing here stores anything; the window hands the
// result to one AppSettings setter. Any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SettingsEdits {

// `value` moved by `step` up or down, kept within [lo, hi] without overflow. A stored value
// outside the range is brought into it by the first press.
std::int64_t stepValue(std::int64_t value, std::int64_t step, std::int64_t lo, std::int64_t hi, bool up);
// Whether that press would change the value (the button is disabled otherwise).
bool canStep(std::int64_t value, std::int64_t step, std::int64_t lo, std::int64_t hi, bool up);

// The text with spaces and tabs (every Unicode space separator and the tab) removed from both
// ends; line breaks are kept, they are not blanks a user typed around a name.
QString trimmed(const QString& text);
// The list after "Ekle": the trimmed text appended when it is not empty and not already in
// the list exactly; otherwise the list as it was (then `added` is false).
std::vector<std::string> added(const std::vector<std::string>& list, const QString& text, bool* changed = nullptr);
// The list without every entry equal to `entry`, the others in their order.
std::vector<std::string> removed(const std::vector<std::string>& list, const std::string& entry);

// The automatic-cleaning interval choices, in their order.
struct Interval {
    const char* label;  // shown as it stands
    std::int64_t hours;
};
const std::vector<Interval>& intervals();
// The choice holding `hours`, or nothing for a value that is none of them.
std::optional<std::size_t> intervalIndex(std::int64_t hours);

}  // namespace SettingsEdits
