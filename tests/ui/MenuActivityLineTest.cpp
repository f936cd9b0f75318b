// The popover's disk-write line and where the popover opens.
#include "Render.h"

#include "ui/MenuActivityLine.h"
#include "ui/PopoverPlacement.h"

#include <gtest/gtest.h>

namespace {

WriterStat writer(std::string name, double rate) {
    WriterStat w;
    w.key = name;
    w.name = std::move(name);
    w.ratePerSec = rate;
    return w;
}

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
    const std::string forecast = MenuActivityLine::from({}, 3)->text.toStdString();
    EXPECT_TRUE(forecast.starts_with("The disk may fill up in 3 ")) << forecast;
}

TEST(PopoverPlacement, OpensUnderTheIconInsideTheScreen) {
    const QSize size(320, 400);
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* name;
        std::optional<QRect> icon;
        QPoint cursor;
        QRect available;
        QPoint expected;
    };
    const Case cases[] = {
        {"top panel: centred below the icon", QRect(1000, 0, 24, 24), {}, QRect(0, 28, 1920, 1052), {851, 28}},
        {"bottom panel: above the icon, clear of the panel", QRect(1000, 1056, 24, 24), {}, QRect(0, 0, 1920, 1052), {851, 652}},
        {"icon at the right edge", QRect(1900, 0, 20, 24), {}, QRect(0, 24, 1920, 1056), {1600, 24}},
        {"icon at the left edge", QRect(0, 0, 20, 24), {}, QRect(0, 24, 1920, 1056), {0, 24}},
        {"no geometry: at the cursor", std::nullopt, {700, 300}, screen, {540, 301}},
        {"empty geometry counts as none", QRect(), {700, 300}, screen, {540, 301}},
        {"cursor near the bottom: above it", std::nullopt, {700, 1000}, screen, {540, 600}},
        {"second screen to the right", QRect(2900, 0, 24, 24), {}, QRect(1920, 30, 1280, 994), {2751, 30}},
        {"screen smaller than the popover", QRect(100, 0, 24, 24), {}, QRect(0, 24, 300, 200), {0, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopoverPlacement::topLeft(size, c.icon, c.cursor, c.available), c.expected);
    }
}

}  // namespace
