/*
 * Pins down the texts, tones, banners and icons that ActivityRules derives from write rates and
 * sizes. Each test feeds plain values to a free function and compares the result, with no widget
 * or shared state. The cases sit on both sides of a threshold, so moving a limit by one step
 * breaks a test.
 */
#include "ui/ActivityRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ActivityRules;

// NaN needs its own case because a comparison such as rate < 1 is false for it. From 1 byte on,
// small rates read as 1 KB, not as zero.
TEST(ActivityRules, RatesBelowOneByteReadAsADash) {
    struct Case {
        double rate;
        std::string text;
    } cases[] = {
        {0, "—"}, {0.5, "—"}, {0.9, "—"}, {-5, "—"}, {std::nan(""), "—"},
        {1, "1 KB/sn"}, {1'999'999.9, "2 MB/sn"}, {20'000'001, "20 MB/sn"},
    };
    for (const auto& c : cases) EXPECT_EQ(rateText(c.rate, "/sn", Language::turkish), c.text) << c.rate;
    EXPECT_EQ(rateText(1'500'000, "/s", Language::english), "1.5 MB/s");
}

TEST(ActivityRules, FillRatePerHourIsATruncatedSizeWithoutUnit) {
    EXPECT_EQ(sizeText(2'500'000'000.9, Language::turkish), "2,5 GB");
    // Infinity reads as zero, unlike the huge but finite value below.
    EXPECT_EQ(sizeText(std::numeric_limits<double>::infinity(), Language::english), "Zero KB");
    // Converting a double beyond the 64-bit range to an integer is undefined in C++; 9.2e18 lies
    // just inside that range.
    EXPECT_EQ(sizeText(1e30, Language::english), sizeText(9.2e18, Language::english));  // saturated, not undefined
}

// Both limits belong to the calmer tone: exactly 1000000 is still secondary and exactly 20000000
// still orange.
TEST(ActivityRules, RateToneThresholds) {
    struct Case {
        double rate;
        Tone tone;
    } cases[] = {{0, Tone::secondary},           {1'000'000, Tone::secondary}, {1'000'001, Tone::orange},
                 {20'000'000, Tone::orange},      {20'000'001, Tone::red}};
    for (const auto& c : cases) EXPECT_EQ(rateTone(c.rate), c.tone) << c.rate;
}

TEST(ActivityRules, SinceWatchingShowsADashUntilSomethingWasWritten) {
    EXPECT_EQ(sinceText(0, Language::turkish), "—");
    EXPECT_EQ(sinceText(-1, Language::turkish), "—");
    EXPECT_EQ(sinceText(1, Language::turkish), "1 KB");
}

// A forecast decides alone, even at 0 seconds of watching: below 6 hours is fast. Without one,
// measuring lasts until 300 seconds, and 299.999 must not round up.
TEST(ActivityRules, BannerStateFromForecastAndWatchingTime) {
    struct Case {
        std::optional<double> hours;
        double seconds;
        Banner banner;
    } cases[] = {
        {5.9, 0, Banner::fillingFast}, {6, 1000, Banner::filling}, {0, 0, Banner::fillingFast},
        {std::nullopt, 299, Banner::measuring}, {std::nullopt, 299.999, Banner::measuring},
        {std::nullopt, 300, Banner::calm},
    };
    for (const auto& c : cases) EXPECT_EQ(bannerState(c.hours, c.seconds), c.banner) << c.seconds;
}

// The key picks the symbol, while a group with an icon path passes that path on as its bundle.
TEST(ActivityRules, RowIconByGroupKind) {
    WriterStat vm{.key = "vm"};
    WriterStat render{.key = "remotion:/home/u/clip"};
    WriterStat command{.key = "/usr/bin/rsync"};
    WriterStat bundle{.key = "/Applications/Xcode.app", .icon = std::filesystem::path("/Applications/Xcode.app")};
    EXPECT_EQ(rowIcon(vm).symbol, "shippingbox.fill");
    EXPECT_FALSE(rowIcon(vm).bundle);
    EXPECT_EQ(rowIcon(render).symbol, "terminal");
    EXPECT_EQ(rowIcon(command).symbol, "terminal");
    EXPECT_EQ(rowIcon(bundle).bundle, std::filesystem::path("/Applications/Xcode.app"));
}

}  // namespace
