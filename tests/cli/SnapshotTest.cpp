// The screenshot modes on a fake home and system root, with no waits: which files each mode
// writes, their pixel sizes, that they show something and that the dark pages are darker than
// the light ones; the confirmation picture's one selection of its own; and that a failed write
// leaves nothing behind and says nothing.
#include "cli/CLISnapshot.h"

#include "app/AppState.h"
#include "app/AppStateSelection.h"
#include "cli/AppSettingsSnapshot.h"

#include "../scanners/ScannerWorld.h"
#include "QtTestApp.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const CLISnapshot::Waits noWaits{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                 std::chrono::milliseconds(0)};

// A file that is missing or cannot be read gives a null image of size 0 × 0, so the size checks
// fail on it.
QImage load(const fs::path& file) { return QImage(QFile::decodeName(file.c_str())); }

// Mean grey from 0 to 1, taken from every third pixel in both directions. The divisor slightly
// overstates the number of samples: for 1620 × 1080 it is 541 × 361 against 540 × 360, so pure
// white gives about 0.995. Pictures of equal size are off by the same factor and stay comparable.
// The added 1 also keeps the divisor above zero for an empty image.
double luminance(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) sum += qGray(image.pixel(x, y));
    return sum / ((image.width() / 3.0 + 1) * (image.height() / 3.0 + 1) * 255.0);
}

// Compares with the corner pixel exactly, so a single pixel of another colour is enough for "not
// blank".
bool blank(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first) return false;
    return true;
}

// Sorted, because a directory is read in no particular order. A folder that cannot be opened gives
// an empty list instead of an exception. Subfolders appear by name and are not entered.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// What the stored values and the config folder (autostart included) hold, to tell them
// untouched.
std::string storedState() {
    std::string state;
    for (const char* variable : {"ORBELLE_DEFAULTS", "XDG_CONFIG_HOME"}) {
        const char* value = std::getenv(variable);
        // An unset variable has to be skipped here, as a null pointer must not reach the path
        // functions below.
        if (value == nullptr) continue;
        std::error_code ec;
        if (fs::is_regular_file(value, ec)) state += testfs::readText(value);
        // For a folder the paths of its entries are collected, not the contents of its files. If
        // the value is a regular file, opening it as a folder sets ec and the loop ends at once.
        for (auto it = fs::recursive_directory_iterator(value, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            state += it->path().string() + "\n";
    }
    return state;
}

// A fake machine with a QApplication; its home yields no category until a test adds one.
struct SnapshotWorld : ScannerWorld {
    fs::path out = testfs::makeDir(dir / "out");
    // Qt needs a QApplication before the first widget is made, so a test has to create its world
    // before any widget of its own.
    SnapshotWorld() { QtTestApp::ensure(); }

    // An npm cache big enough to be offered: the package caches, and only them.
    void npmCache() const { testfs::allocatedFile(home / ".npm/_cacache/content/blob", 25'000'000); }
};

ScanItem item(bool selected, bool locked = false) {
    ScanItem i;
    i.selected = selected;
    i.locked = locked;
    return i;
}

// The id is not set here and comes from ScanCategory itself; the check of firstTwoIds relies on
// these ids being different.
ScanCategory category(CategoryKey key, std::vector<ScanItem> items) {
    ScanCategory c;
    c.key = key;
    c.items = std::move(items);
    return c;
}

TEST(Snapshot, PagesAreTheFirstTwoCategoriesThenTheFixedThree) {
    const std::vector<std::string> fixed{"xray", "activity", "apps"};
    struct Case {
        std::vector<CategoryKey> keys;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {{}, fixed},
        {{CategoryKey::packageCaches}, {"packageCaches", "xray", "activity", "apps"}},
        {{CategoryKey::projectBuilds, CategoryKey::largeFiles, CategoryKey::downloads},
         {"projectBuilds", "largeFiles", "xray", "activity", "apps"}},
    };
    for (const Case& c : cases) {
        std::vector<ScanCategory> categories;
        for (CategoryKey key : c.keys) categories.push_back(category(key, {item(true)}));
        // The order of the tags is compared too. Of projectBuilds, largeFiles and downloads the
        // third gets no page, so three categories give 2 + 3 = 5 tags.
        EXPECT_EQ(CLISnapshot::pageTags(categories), c.tags);
    }
}

// One page per tag in each appearance: 6 files with no category, 8 with one, 1620 × 1080 pixels
// each, none blank, and the dark picture of a page darker than its light one.
TEST(Snapshot, WindowPagesWriteEachTagDarkThenLight) {
    struct Case {
        const char* name;
        bool npm;
        std::vector<std::string> tags;
    };
    const Case cases[] = {
        {"no category", false, {"activity", "apps", "xray"}},
        {"one category", true, {"activity", "apps", "packageCaches", "xray"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so the files of one case cannot appear in the folder listing
        // of the next.
        SnapshotWorld w;
        if (c.npm) w.npmCache();
        // Checks the setup first: the set of pages depends on how many categories the scan finds,
        // so a wrong count would make the file comparison below meaningless.
        ASSERT_EQ(w.scanner.scanAll(AppSettingsSnapshot::defaultConfig(w.home), {}).size(), c.npm ? 1u : 0u);
        // Drawing both appearances must not change the user's stored settings or autostart entry,
        // so the state is read before and after.
        const std::string stored = storedState();
        CLISnapshot::windowPages(w.out, w.home, noWaits);
        EXPECT_EQ(storedState(), stored);
        std::vector<std::string> expected;
        for (const char* theme : {"dark_", "light_"})
            for (const auto& tag : c.tags) expected.push_back(theme + tag + ".png");
        std::sort(expected.begin(), expected.end());
        // Stops the test on a mismatch, since the loop below loads files by these names.
        ASSERT_EQ(names(w.out), expected);
        for (const auto& tag : c.tags) {
            const QImage dark = load(w.out / ("dark_" + tag + ".png"));
            const QImage light = load(w.out / ("light_" + tag + ".png"));
            EXPECT_EQ(dark.size(), QSize(1620, 1080)) << tag;
            EXPECT_EQ(light.size(), QSize(1620, 1080)) << tag;
            EXPECT_FALSE(blank(dark)) << tag;
            EXPECT_FALSE(blank(light)) << tag;
            // The margin of 0.2 is on the 0 to 1 scale: a light page at 0.9 needs a dark one below
            // 0.7, so a small difference in drawing does not pass for a theme change.
            EXPECT_LT(luminance(dark), luminance(light) - 0.2) << tag;
        }
    }
}

TEST(Snapshot, ConfirmationSelectsOnlyTheFirstItemOfTheFirstLargestFilesCategory) {
    struct Case {
        const char* name;
        std::vector<ScanCategory> before;
        std::vector<std::vector<bool>> selected;  // per category, per item, afterwards
    };
    // The search ends at the first largeFiles category even if that one is empty, so a later one
    // is never selected instead. Locking does not prevent the selection.
    const Case cases[] = {
        {"no such category", {category(CategoryKey::downloads, {item(false)})}, {{false}}},
        {"first one empty: the next is not looked at",
         {category(CategoryKey::largeFiles, {}), category(CategoryKey::largeFiles, {item(false)})},
         {{}, {false}}},
        {"first item only",
         {category(CategoryKey::downloads, {item(false)}), category(CategoryKey::largeFiles, {item(false), item(false)}),
          category(CategoryKey::largeFiles, {item(false)})},
         {{false}, {true, false}, {false}}},
        {"a locked item too", {category(CategoryKey::largeFiles, {item(false, true)})}, {{true}}},
    };
    for (const Case& c : cases) {
        // selectFirstLargeFile changes the list in place, so it works on a copy of the constant
        // case.
        std::vector<ScanCategory> categories = c.before;
        CLISnapshot::selectFirstLargeFile(categories);
        std::vector<std::vector<bool>> selected;
        for (const auto& cat : categories) {
            // An empty category adds an empty row too, which keeps the rows in step with the
            // categories.
            selected.emplace_back();
            for (const auto& i : cat.items) selected.back().push_back(i.selected);
        }
        EXPECT_EQ(selected, c.selected) << c.name;
    }
    const std::vector<ScanCategory> three{category(CategoryKey::downloads, {}), category(CategoryKey::largeFiles, {}),
                                          category(CategoryKey::systemJunk, {})};
    EXPECT_EQ(CLISnapshot::firstTwoIds(three), (std::set<Uuid>{three[0].id, three[1].id}));
    // With fewer than two categories the set holds just what is there.
    EXPECT_EQ(CLISnapshot::firstTwoIds({three[2]}), std::set<Uuid>{three[2].id});
}

// A big file in the home: the scan leaves it unselected, the picture's model holds it selected,
// and the sheet is drawn at 930 × 960 pixels.
TEST(Snapshot, ConfirmationSheetShowsTheLargestFileSelected) {
    SnapshotWorld w;
    // Gives the scan a second category besides the large file, so the picture's model has more to
    // hold than the one item selected for it.
    w.npmCache();
    testfs::allocatedFile(w.home / "Videos/ham-kayit.mov", 120'000'000);
    const auto scanned = w.scanner.scanAll(AppSettingsSnapshot::defaultConfig(w.home), {});
    const auto large = std::find_if(scanned.begin(), scanned.end(),
                                    [](const ScanCategory& c) { return c.key == CategoryKey::largeFiles; });
    // Must stop the test here, because the next line dereferences the iterator.
    ASSERT_NE(large, scanned.end());
    ASSERT_FALSE(large->items.front().selected);
    const std::int64_t scanSelection = AppStateSelection::totalSelectedBytes(scanned);

    const auto state = CLISnapshot::sheetModel(w.home);
    // The model makes its own selection from the same home. Its total has to be what the scan had
    // already selected plus this one file, so no earlier choice may be lost and no other item
    // added.
    EXPECT_EQ(state->totalSelectedBytes(), scanSelection + large->items.front().bytes);

    const fs::path png = w.out / "onay.png";
    // Nothing is returned to judge success by, so the written picture is loaded and checked
    // instead.
    CLISnapshot::confirmationSheet(png.string(), w.home);
    const QImage image = load(png);
    EXPECT_EQ(image.size(), QSize(930, 960));
    EXPECT_FALSE(blank(image));
}

TEST(Snapshot, WelcomeStepsAreThreeFilesAndNoneInAMissingFolder) {
    SnapshotWorld w;
    CLISnapshot::welcomeSteps(w.out.string(), w.home);
    ASSERT_EQ(names(w.out), (std::vector<std::string>{"karsilama0.png", "karsilama1.png", "karsilama2.png"}));
    for (const auto& name : names(w.out)) {
        const QImage image = load(w.out / name);
        EXPECT_EQ(image.size(), QSize(840, 780)) << name;
        EXPECT_FALSE(blank(image)) << name;
    }
    // The target folder has to exist beforehand: it is not created, and the call returns without
    // an exception.
    CLISnapshot::welcomeSteps((w.dir / "missing").string(), w.home);
    EXPECT_FALSE(fs::exists(w.dir / "missing"));
}

TEST(Snapshot, XRayImageIsPrintedOnlyOnceWritten) {
    SnapshotWorld w;
    testfs::allocatedFile(w.home / "Documents/arsiv.zip", 5'000'000);
    std::ostringstream text;
    LineWriter out(text);
    const fs::path png = w.out / "xray.png";
    CLISnapshot::run(png.string(), out, w.home);
    EXPECT_EQ(text.str(), "yazıldı: " + png.string() + "\n");
    const QImage image = load(png);
    EXPECT_EQ(image.width(), 1140);
    // The height has only a lower bound, while the width is fixed at 1140 pixels.
    EXPECT_GT(image.height(), 300);
    EXPECT_FALSE(blank(image));

    std::ostringstream silent;
    LineWriter none(silent);
    // The parent folder is missing, so the write fails. The line "yazıldı" must not appear then,
    // and the folder must not be created along the way.
    CLISnapshot::run((w.dir / "missing/xray.png").string(), none, w.home);
    EXPECT_EQ(silent.str(), "");
    EXPECT_FALSE(fs::exists(w.dir / "missing"));
}

// A file that cannot be written leaves nothing behind: no partial file, no temporary one.
TEST(Snapshot, FailedWriteLeavesNothing) {
    SnapshotWorld w;
    // Declared after w, whose constructor makes sure of the QApplication; without one, creating a
    // QWidget aborts the program.
    QWidget widget;
    const fs::path folder = testfs::makeDir(w.out / "folder");
    struct Case {
        const char* name;
        fs::path path;
    };
    // Two ways to fail: the target name is already taken by a folder, and the folder for the
    // target does not exist.
    const Case cases[] = {{"a folder", folder}, {"missing parent", w.out / "nope/x.png"}};
    for (const Case& c : cases)
        EXPECT_FALSE(CLISnapshot::renderToPng(widget, {100, 80}, 1.5, QFile::decodeName(c.path.c_str()))) << c.name;
    // Has to come before the successful write below, which adds ok.png to this folder. A temporary
    // file left next to the target would show up here.
    EXPECT_EQ(names(w.out), std::vector<std::string>{"folder"});
    EXPECT_EQ(names(folder), std::vector<std::string>{});
    // A width of zero leaves nothing to draw, so the call reports failure even though the path
    // could be written.
    EXPECT_FALSE(CLISnapshot::renderToPng(widget, {0, 80}, 1.5, QFile::decodeName((w.out / "empty.png").c_str())));
    // The same widget in the same folder succeeds with a valid size and path, so the failures
    // above do not come from the widget. The file holds the logical size times the scale: 100 ×
    // 1.5 = 150 and 80 × 1.5 = 120.
    EXPECT_TRUE(CLISnapshot::renderToPng(widget, {100, 80}, 1.5, QFile::decodeName((w.out / "ok.png").c_str())));
    EXPECT_EQ(load(w.out / "ok.png").size(), QSize(150, 120));
}

}  // namespace
