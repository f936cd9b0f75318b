// Figures of the live activity page; see the header.
#include "ui/ActivityRules.h"

namespace ActivityRules {

std::string rateText(double bytesPerSecond, const std::string& perSecond, Language language) {
    if (!(bytesPerSecond >= 1)) return "—";
    return ByteFormat::rate(bytesPerSecond, perSecond, language);
}

// A rate without its unit is exactly the truncated, saturated size wanted here.
std::string sizeText(double bytes, Language language) { return ByteFormat::rate(bytes, "", language); }

Tone rateTone(double bytesPerSecond) {
    if (bytesPerSecond > 20'000'000) return Tone::red;
    if (bytesPerSecond > 1'000'000) return Tone::orange;
    return Tone::secondary;
}

std::string sinceText(std::int64_t bytes, Language language) {
    return bytes <= 0 ? std::string("—") : ByteFormat::format(bytes, language);
}

Banner bannerState(std::optional<double> hoursUntilFull, double secondsSinceStart) {
    if (hoursUntilFull) return *hoursUntilFull < 6 ? Banner::fillingFast : Banner::filling;
    return secondsSinceStart < 300 ? Banner::measuring : Banner::calm;
}

RowIcon rowIcon(const WriterStat& writer) {
    return RowIcon{writer.icon, writer.key == "vm" ? "shippingbox.fill" : "terminal"};
}

}  // namespace ActivityRules
