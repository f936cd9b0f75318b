// What each line of the X-ray screen shows, decided apart from the widgets: which sections
// appear, the scale of a section's bars, a bar's width, and which parts a line has (size, bar,
// button). Pure functions over the report's values; safe from any thread.
#pragma once

#include "analysis/DiskXRay.h"

#include <cstdint>
#include <vector>

namespace XRayRules {

// The largest entry of a section, at least 1 (1 for no entries), so no bar divides by zero.
std::int64_t sectionScale(const std::vector<XRayEntry>& entries);
// A bar's width in `available` points: proportional to the section's largest entry, never
// narrower than 2. Computed in double, so byte counts near the 64-bit limit cannot overflow.
double barWidth(std::int64_t bytes, double available, std::int64_t scale);

enum class Button { none, reveal, softwareUpdate };
struct LineParts {
    bool size = false;  // the formatted size beside the name
    bool bar = false;
    Button button = Button::none;
};
LineParts lineParts(const XRayEntry& entry);

enum class Section { top, growth, system };
// The sections shown for a report, in order: the largest items always, growth and system
// items only when the report has some.
std::vector<Section> sections(const DiskXRay& report);

}  // namespace XRayRules
