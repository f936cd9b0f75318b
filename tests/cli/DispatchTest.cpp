/*
 * Checks how a command line, program name included, is turned into one CLIReport::Mode, without
 * running any report. isReportMode looks for the report switch, selectMode picks the mode, and
 * drawsScreens tells from the kind of that mode whether screens are drawn. Expected modes are
 * built by mode() for a single-purpose run and by report() for the report made of sections. One
 * further test covers the scan configuration used by default, on a temporary home.
 */
#include "cli/AppSettingsSnapshot.h"
#include "cli/CLIReport.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = CLIReport::Mode::Kind;

// Leaves the three section flags at their defaults. The value stays empty except for switches that
// take one.
CLIReport::Mode mode(Kind kind, std::string value = {}) {
    CLIReport::Mode m;
    m.kind = kind;
    m.value = std::move(value);
    return m;
}

// Leaves the kind at its default, which the rows below expect for the report made of sections.
CLIReport::Mode report(bool video, bool docker, bool xray) {
    CLIReport::Mode m;
    m.video = video;
    m.docker = docker;
    m.xray = xray;
    return m;
}

// The switch may stand anywhere, but one element has to equal it exactly: other capitals, an
// attached value or a leading blank do not count.
TEST(CLIDispatch, ReportModeNeedsOneExactArgument) {
    const struct {
        std::vector<std::string> args;
        bool report;
    } cases[] = {
        {{"orbelle", "--rapor"}, true},
        {{"orbelle", "--hiz", "--rapor"}, true},
        {{"orbelle", "--RAPOR"}, false},
        {{"orbelle", "--rapor=1"}, false},
        {{"orbelle", "--raporx"}, false},
        {{"orbelle", " --rapor"}, false},
        {{"orbelle"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CLIReport::isReportMode(c.args), c.report) << c.args.back();
}

// Position on the command line does not decide between modes: "--izle" before "--temizle-video"
// still gives the clean. Sections come last in the order; naming none selects all three, naming
// some selects just those, and an unknown switch is ignored. "--ekran-onay" is tried before
// "--ekran", so in "--ekran-onay --ekran x.png" it wins and takes "--ekran" as its value. When it
// stands last it has no value, and "--ekran" gets its turn.
TEST(CLIDispatch, FirstApplicableSwitchOfTheFixedOrderWins) {
    const struct {
        std::vector<std::string> args;
        CLIReport::Mode expected;
    } cases[] = {
        {{"orbelle", "--rapor"}, report(true, true, true)},
        {{"orbelle", "--rapor", "--xray", "--video"}, report(true, false, true)},
        {{"orbelle", "--docker", "--rapor"}, report(false, true, false)},
        {{"orbelle", "--rapor", "--bilinmeyen"}, report(true, true, true)},
        {{"orbelle", "--rapor", "--izle", "--temizle-video"}, mode(Kind::cleanVideo)},
        {{"orbelle", "--rapor", "--oztest", "--hiz"}, mode(Kind::timing)},
        {{"orbelle", "--rapor", "--oztest", "--tam-test"}, mode(Kind::fullTest)},
        {{"orbelle", "--rapor", "--izle", "--temizle-guvenli"}, mode(Kind::cleanSafe)},
        {{"orbelle", "--rapor", "--uygulamalar", "--izle"}, mode(Kind::watch)},
        {{"orbelle", "--rapor", "--ek-taramalar", "--uygulamalar"}, mode(Kind::applications)},
        {{"orbelle", "--rapor", "--ek-taramalar", "--video"}, mode(Kind::extraCategories)},
        // A valued switch takes the element after its first occurrence, whatever it is.
        {{"orbelle", "--rapor", "--ekran", "x.png", "--ekran-onay"}, mode(Kind::xrayScreenshot, "x.png")},
        {{"orbelle", "--rapor", "--ekran-onay", "--ekran", "x.png"}, mode(Kind::confirmScreenshot, "--ekran")},
        {{"orbelle", "--ekran-karsilama", "a", "--rapor", "--ekran-karsilama", "b"},
         mode(Kind::welcomeScreenshots, "a")},
        {{"orbelle", "--rapor", "--hiz", "--ekran-sekmeler", "d"}, mode(Kind::windowScreenshots, "d")},
        // Given last, a valued switch is skipped and the walk goes on.
        {{"orbelle", "--rapor", "--ekran-sekmeler"}, report(true, true, true)},
        {{"orbelle", "--rapor", "--ekran", "y.png", "--ekran-onay"}, mode(Kind::xrayScreenshot, "y.png")},
        {{"orbelle", "--rapor", "--ek-taramalar", "--ekran-onay"}, mode(Kind::extraCategories)},
        {{"orbelle", "--rapor", "--hiz", "--ekran-sekmeler"}, mode(Kind::timing)},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(CLIReport::selectMode(c.args), c.expected) << joined;
    }
}

TEST(CLIDispatch, DefaultConfigurationKeepsTheExistingBasesInOrder) {
    testfs::TempDir home("home");
    // Has to run before the folders below are made: with no candidate present the list is empty.
    EXPECT_TRUE(AppSettingsSnapshot::defaultConfig(home.path()).bases.empty());

    // Made in a different order from the expected one, so the result shows a fixed order and not
    // that of creation. "Belgeler" exists but is not a candidate, and so must not appear.
    testfs::makeDir(home / "Desktop");
    testfs::makeDir(home / "code");
    testfs::writeFile(home / "src");  // anything at the path counts
    testfs::makeDir(home / "Belgeler");
    const ScanConfig config = AppSettingsSnapshot::defaultConfig(home.path());
    EXPECT_EQ(config.bases, (std::vector<fs::path>{home / "code", home / "src", home / "Desktop"}));
    EXPECT_TRUE(config.duplicateBases.empty());
    EXPECT_TRUE(config.protectedPaths.empty());
    EXPECT_EQ(config.activeDays, 30);
    EXPECT_EQ(config.duplicateMinBytes, 40'000'000);
    // A category added to or taken from the default set has to be reflected in this count.
    EXPECT_EQ(config.enabled.size(), 15u);
}

// Only a screenshot mode that will run gets a Qt application: a text mode beside a screenshot
// switch without its value must stay free of Qt (and of its messages on standard error).
TEST(CLIDispatch, OnlyScreenshotModesDrawScreens) {
    // The answer follows from the mode that wins, not from a screenshot switch being present.
    // "--ekran-sekmeler d" beats "--hiz" and draws, but loses to "--izle" and then does not.
    // "--ekran" without a value falls through to the sections, which are text.
    const struct {
        std::vector<std::string> args;
        bool draws;
    } cases[] = {
        {{"orbelle", "--rapor", "--ekran", "x.png"}, true},
        {{"orbelle", "--rapor", "--ekran-onay", "x.png"}, true},
        {{"orbelle", "--rapor", "--ekran-karsilama", "d"}, true},
        {{"orbelle", "--rapor", "--ekran-sekmeler", "d"}, true},
        {{"orbelle", "--rapor", "--ekran"}, false},
        {{"orbelle", "--rapor", "--ekran-onay", "x.png", "--uygulamalar"}, false},
        {{"orbelle", "--rapor", "--hiz", "--ekran-sekmeler", "d"}, true},
        {{"orbelle", "--rapor", "--ekran-sekmeler", "d", "--izle"}, false},
        {{"orbelle", "--rapor"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLIReport::drawsScreens(CLIReport::selectMode(c.args).kind), c.draws) << c.args[2];
}

}  // namespace
