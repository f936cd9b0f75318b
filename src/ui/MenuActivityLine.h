// The popover's one line about disk writes, as a value: a forecast of when the disk fills up
// (red, bold), else the busiest writer while it writes more than 5 000 000 bytes per second
// (orange), else nothing at all (the line takes no space). Computed from the disk-activity
// monitor's published writers and forecast on each of its changes; the texts are formatted in
// the interface language and shown verbatim afterwards (a writer's name is data, shown as it
// stands). Any thread; MenuBarView shows it on the main thread.
#pragma once

#include "analysis/WriterStat.h"
#include "ui/Style.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

struct MenuActivityLine {
    QString text;
    std::string symbol;
    Style::SystemColor color = Style::SystemColor::orange;
    bool bold = false;

    // A writer is named only above this rate, in bytes per second.
    static constexpr double busyRate = 5'000'000;

    // `writers` fastest first, as the monitor publishes them.
    static std::optional<MenuActivityLine> from(const std::vector<WriterStat>& writers,
                                                std::optional<double> hoursUntilFull);
};
