// Line and section rules of the X-ray screen; see the header.
#include "ui/XRayRules.h"

#include <algorithm>

namespace XRayRules {

std::int64_t sectionScale(const std::vector<XRayEntry>& entries) {
    std::int64_t scale = 1;
    for (const auto& e : entries) scale = std::max(scale, e.bytes);
    return scale;
}

double barWidth(std::int64_t bytes, double available, std::int64_t scale) {
    // With 400 available and a scale of 1000, 250 bytes give 100, while 1 byte gives 0.4 and is
    // raised to 2.
    const double width = static_cast<double>(bytes) * available / static_cast<double>(std::max<std::int64_t>(scale, 1));
    return std::max(2.0, width);
}

LineParts lineParts(const XRayEntry& entry) {
    LineParts parts;
    parts.size = entry.bytes >= 1;
    parts.bar = entry.bytes >= 1;
    // Any action kind other than the software update gets the reveal button; no action leaves
    // none.
    if (entry.action)
        parts.button = entry.action->kind == XRayAction::Kind::openSoftwareUpdate ? Button::softwareUpdate : Button::reveal;
    return parts;
}

std::vector<Section> sections(const DiskXRay& report) {
    // The top section is listed even when the report has no top entries.
    std::vector<Section> out{Section::top};
    if (!report.growth.empty()) out.push_back(Section::growth);
    if (!report.system.empty()) out.push_back(Section::system);
    return out;
}

}  // namespace XRayRules
