// The popover's disk-write line and where the popover opens.
#include "Render.h"

#include "ui/MenuActivityLine.h"
#include "ui/PopoverPlacement.h"

#include <gtest/gtest.h>

namespace {

// Calls two static functions with plain values and compares the results with tables. One turns the
// list of writers and an optional forecast in hours into a line of text, or into nothing when
// there is no reason to speak. The other turns the popover's size, the icon or the cursor, and the
// free screen area into a top left corner. No popover is opened for either.
WriterStat writer(std::string name, double rate) {
    WriterStat w;
    w.key = name;
    w.name = std::move(name);
    w.ratePerSec = rate;
    return w;
}

// A forecast wins over a busy writer and needs no minimum rate: at 10 bytes a second Docker is
// still named. Without one, the first writer must be strictly above 5'000'000. The list is taken
// in the order given, so ffmpeg is named although the second entry is far faster.
TEST(MenuActivityLine, NamesABusyWriterOrWarnsOfAFullDisk) {
    struct Case {
        const char* name;
        std::vector<WriterStat> writers;
        std::optional<double> hours;
        std::optional<std::string> text;  // nothing: no line
        std::string symbol;
        Style::SystemColor color;
        bool bold;
    };
    const Case cases[] = {
        {"quiet", {}, std::nullopt, std::nullopt, "", {}, false},
        {"exactly at the limit", {writer("ffmpeg", 5'000'000)}, std::nullopt, std::nullopt, "", {}, false},
        {"just above the limit", {writer("ffmpeg", 5'000'001), writer("yavaş", 9e9)}, std::nullopt,
         "Şu an en çok yazan: ffmpeg · 5 MB/sn", "waveform.path.ecg", Style::SystemColor::orange, false},
        {"rate cut to whole bytes", {writer("cp", 12'345'678.9)}, std::nullopt, "Şu an en çok yazan: cp · 12,3 MB/sn",
         "waveform.path.ecg", Style::SystemColor::orange, false},
        {"name is data, shown as it stands", {writer("<b>x</b>", 6e6)}, std::nullopt,
         "Şu an en çok yazan: <b>x</b> · 6 MB/sn", "waveform.path.ecg", Style::SystemColor::orange, false},
        {"forecast without writers", {}, 3.2, "Disk 3 saat içinde dolabilir", "exclamationmark.triangle.fill",
         Style::SystemColor::red, true},
        {"forecast names the first writer even when slow", {writer("Docker", 10), writer("b", 1)}, 0.5,
         "Disk 30 dakika içinde dolabilir · Docker", "exclamationmark.triangle.fill", Style::SystemColor::red, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = MenuActivityLine::from(c.writers, c.hours);
        // Asserted first, because the checks below read the line. Where none is expected, the
        // symbol, colour and weight in the table are not looked at.
        ASSERT_EQ(line.has_value(), c.text.has_value());
        if (!line) continue;
        EXPECT_EQ(line->text.toStdString(), *c.text);
        EXPECT_EQ(line->symbol, c.symbol);
        EXPECT_EQ(line->color, c.color);
        EXPECT_EQ(line->bold, c.bold);
    }
}

TEST(MenuActivityLine, FollowsTheInterfaceLanguage) {
    const render::InLanguage english(Language::english);
    EXPECT_EQ(MenuActivityLine::from({writer("cp", 12'345'678)}, std::nullopt)->text.toStdString(),
              "Writing the most right now: cp · 12.3 MB/s");
    // Just the number is fixed here; the unit after it is printed if the check fails.
    const std::string forecast = MenuActivityLine::from({}, 3)->text.toStdString();
    EXPECT_TRUE(forecast.starts_with("The disk may fill up in 3 ")) << forecast;
}

// The popover touched the screen's border and the panels (an icon at the right edge put it
// flush against the border); it keeps 8 px from every edge of the available area.
TEST(PopoverPlacement, OpensUnderTheIconInsideTheScreenClearOfItsEdges) {
    const QSize size(320, 400);
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* name;
        // Both no value and an empty rectangle mean that the icon's place is unknown, and the
        // cursor is used instead.
        std::optional<QRect> icon;
        QPoint cursor;
        QRect available;
        QPoint expected;
    };
    // First case: the icon's centre is 1011, less half the width of 320 gives 851; its lower edge
    // is 24, but 28 + 8 puts the top at 36. At the right edge x stops at 1920 - 8 - 320 = 1592. A
    // cursor at y 1000 leaves no room below, so the popover ends there and starts at 600; at 1075
    // that would be 675, held back to 1080 - 8 - 400 = 672. On a screen too small for it, the left
    // and top margins win.
    const Case cases[] = {
        {"top panel: centred below the icon, clear of the panel", QRect(1000, 0, 24, 24), {}, QRect(0, 28, 1920, 1052), {851, 36}},
        {"icon lower than the panel's edge: just below it", QRect(1000, 30, 24, 24), {}, QRect(0, 28, 1920, 1052), {851, 54}},
        {"bottom panel: above the icon, clear of the panel", QRect(1000, 1056, 24, 24), {}, QRect(0, 0, 1920, 1052), {851, 644}},
        {"icon at the right edge", QRect(1900, 0, 20, 24), {}, QRect(0, 24, 1920, 1056), {1592, 32}},
        {"icon at the left edge", QRect(0, 0, 20, 24), {}, QRect(0, 24, 1920, 1056), {8, 32}},
        {"no geometry: at the cursor", std::nullopt, {700, 300}, screen, {540, 301}},
        {"empty geometry counts as none", QRect(), {700, 300}, screen, {540, 301}},
        {"cursor near the bottom: above it", std::nullopt, {700, 1000}, screen, {540, 600}},
        {"cursor at the bottom edge: above it, clear of the edge", std::nullopt, {700, 1075}, screen, {540, 672}},
        {"second screen to the right", QRect(2900, 0, 24, 24), {}, QRect(1920, 30, 1280, 994), {2751, 38}},
        {"second screen, icon at its right edge", QRect(3176, 0, 24, 24), {}, QRect(1920, 30, 1280, 994), {2872, 38}},
        {"screen smaller than the popover", QRect(100, 0, 24, 24), {}, QRect(0, 24, 300, 200), {8, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = PopoverPlacement::topLeft(size, c.icon, c.cursor, c.available);
        EXPECT_EQ(at, c.expected);
    }
}

}  // namespace
