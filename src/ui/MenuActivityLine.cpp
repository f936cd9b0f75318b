/*
 * Keeps no state and decides by order: a forecast returns at once, so the writer's rate is tested
 * only when there is none, and a writer then merely adds its name to the forecast.
 */
#include "ui/MenuActivityLine.h"

#include "analysis/DiskActivityMonitor.h"
#include "app/Localize.h"
#include "platform/ByteFormat.h"

std::optional<MenuActivityLine> MenuActivityLine::from(const std::vector<WriterStat>& writers,
                                                       std::optional<double> hoursUntilFull) {
    if (hoursUntilFull) {
        const auto translate = [](const std::string& key) { return L(key).toStdString(); };
        QString text = Lf("Disk %@ içinde dolabilir", DiskActivityMonitor::hoursText(*hoursUntilFull, translate));
        if (!writers.empty()) text += QStringLiteral(" · ") + QString::fromStdString(writers.front().name);
        return MenuActivityLine{text, "exclamationmark.triangle.fill", Style::SystemColor::red, true};
    }
    // The emptiness test must come first, as front() needs an element. A rate of exactly 5 000 000
    // gives no line, and the negated comparison also turns away a NaN.
    if (writers.empty() || !(writers.front().ratePerSec > busyRate)) return std::nullopt;
    const WriterStat& top = writers.front();
    const std::string rate = ByteFormat::rate(top.ratePerSec, L("/sn").toStdString(), Localize::language());
    return MenuActivityLine{Lf("Şu an en çok yazan: %@ · %@", top.name, rate), "waveform.path.ecg",
                            Style::SystemColor::orange, false};
}
