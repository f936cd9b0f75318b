// The menu-bar popover over a passive model with a fake scan: what it shows before, during and
// after scans, its buttons, its window, and its picture with every category.
#include "PassiveModel.h"
#include "Render.h"
#include "ScanFixtures.h"
#include "ScreenRenders.h"

#include "ui/Button.h"
#include "ui/MenuBarPopover.h"
#include "ui/MenuBarView.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <unordered_set>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using appstate_test::waitFor;
using appstate_test::World;
using AppAppearance::Mode;
using fixtures::category;
using fixtures::item;

// Tests set up the fake world and call `make()` to build the view, or build a popover directly,
// then find widgets by object name and read what they show. Scans run against `scanGate`: closing
// it holds a scan so the in-between state can be checked, and opening it, followed by `waitFor`,
// lets the scan finish. The disk-write tests use a separate model inside `OneWriter`, whose clock
// and process sample move only when the test ticks it.
class MenuBarViewTest : public uitest::PassiveScreenTest<MenuBarView> {
protected:
    QStringList categoryNames() const { return visibleTexts("menuCategoryName"); }
};

// The sizes are picked so that the totals differ: the first category holds 1.5 + 0.5 = 2 GB, but
// `b` is not selected, so the amount to clean is 1.5 + 0.3 = 1.8 GB. Changing a size or a
// selection here changes the texts expected below.
std::vector<ScanCategory> twoCategories() {
    return {category(CategoryKey::derivedData, "Xcode DerivedData",
                     {item({.title = "a", .bytes = 1'500'000'000}), item({.title = "b", .bytes = 500'000'000, .selected = false})},
                     "hammer"),
            category(CategoryKey::docker, "Docker", {item({.title = "c", .bytes = 300'000'000})}, "cube.box")};
}

TEST_F(MenuBarViewTest, ShowsTheScanStateInTheListAndOnTheButton) {
    world.scanResult = twoCategories();
    // Closed before the click, so the first scan cannot finish while the scanning texts are being
    // checked.
    world.scanGate.close();
    make();
    auto* scan = child<Button>("menuScan");
    // Never scanned.
    EXPECT_EQ(text("menuPlaceholder"), "Henüz taranmadı");
    EXPECT_TRUE(child("menuPlaceholder")->isVisible());
    EXPECT_FALSE(child("menuCategories")->isVisible());
    EXPECT_EQ(scan->text(), "Tara");
    EXPECT_TRUE(scan->isEnabled());

    // The first scan: both places say so, the button is disabled.
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_TRUE(state->isScanning());
    EXPECT_EQ(text("menuPlaceholder"), "Taranıyor…");
    EXPECT_EQ(scan->text(), "Taranıyor…");
    EXPECT_FALSE(scan->isEnabled());

    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state->isScanning(); }));
    EXPECT_FALSE(child("menuPlaceholder")->isVisible());
    EXPECT_EQ(categoryNames(), (QStringList{"Xcode DerivedData", "Docker"}));
    // Sizes are gathered into a list and looked up by value, so these checks do not depend on the
    // order of the rows.
    QStringList sizes;
    for (auto* l : view->findChildren<TextLabel*>(QStringLiteral("menuCategorySize"))) sizes << l->text();
    EXPECT_TRUE(sizes.contains("2 GB")) << "a category's size counts every item, selected or not";
    EXPECT_TRUE(sizes.contains("300 MB"));
    // 1.5 GB + 0.3 GB; the unselected 0.5 GB counts in its category's size but not here. The comma
    // is the Turkish decimal separator.
    EXPECT_EQ(text("menuSelectedTotal"), "Temizlenecek: 1,8 GB");

    // A rescan keeps the categories listed; only the button says it is scanning.
    world.scanGate.close();
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_TRUE(state->isScanning());
    // The gate holds the second scan, so these names can only come from the first one.
    EXPECT_EQ(categoryNames(), (QStringList{"Xcode DerivedData", "Docker"}));
    EXPECT_FALSE(child("menuPlaceholder")->isVisible());
    EXPECT_EQ(scan->text(), "Taranıyor…");
    // The held scan is let go and waited for, so the test does not end with a scan still at the
    // gate.
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state->isScanning(); }));
}

TEST_F(MenuBarViewTest, LinesShownOnlyWhenTheyApply) {
    // The free space reaches the model through `refreshDisk()`, called before the view is built.
    // Units are decimal: 123,400,000,000 bytes read as 123,4 GB.
    world.free = 123'400'000'000;
    state->refreshDisk();
    make();
    EXPECT_EQ(text("menuFree"), "123,4 GB boş");
    EXPECT_FALSE(child("menuBuildWarning")->isVisible());
    EXPECT_FALSE(child("menuActivity")->isVisible()) << "no writer, no forecast: the line takes no space";
    // Automatic cleaning off: no last-run line even with a text.
    ASSERT_FALSE(state->lastAutoRunText().empty());
    EXPECT_FALSE(child("menuAutoRun")->isVisible());
    // The view already exists here, so the line must follow the setting without being rebuilt.
    state->settings().setAutoCleanEnabled(true);
    EXPECT_TRUE(child("menuAutoRun")->isVisible());
    EXPECT_EQ(child<SymbolLabel>("menuAutoRun")->label()->text().toStdString(), state->lastAutoRunText());

    // The flag alone is not expected to show the warning; the scan that follows picks it up.
    world.buildRunning = true;
    state->scan();
    ASSERT_TRUE(waitFor([&] { return !state->isScanning(); }));
    EXPECT_TRUE(child("menuBuildWarning")->isVisible());
}

TEST_F(MenuBarViewTest, WindowButtonsRunTheirActionAndCloseThePopoverScanDoesNot) {
    // Each callback adds its name, so comparing the whole vector catches a wrong action as well as
    // one that runs twice.
    std::vector<std::string> ran;
    MenuBarPopover popover(*state, {[&] { ran.push_back("main"); }, [&] { ran.push_back("settings"); },
                                    [&] { ran.push_back("quit"); }});
    // Qt then treats the popover as visible and lays it out without putting it on the screen.
    popover.setAttribute(Qt::WA_DontShowOnScreen, true);
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    const auto button = [&](const char* name) { return popover.findChild<Button*>(QString::fromLatin1(name)); };
    struct Case {
        const char* button;
        const char* action;  // nothing: stays open
    };
    for (const Case& c : {Case{"menuScan", nullptr}, Case{"menuDetails", "main"}, Case{"menuSettings", "settings"},
                         Case{"menuQuit", "quit"}}) {
        SCOPED_TRACE(c.button);
        // Cleared each round, so a case is compared only with what its own click ran.
        ran.clear();
        // Shown again for each case, because the window buttons close it.
        popover.popup(QRect(100, 0, 24, 24));
        QApplication::processEvents();
        ASSERT_TRUE(popover.isVisible());
        EXPECT_EQ(popover.width(), 320);
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_EQ(popover.isVisible(), c.action == nullptr);
        EXPECT_EQ(ran, c.action ? std::vector<std::string>{c.action} : std::vector<std::string>{});
        // The click on `menuScan` may leave a scan running; it is waited out here so that it does
        // not reach into the next case.
        world.scanGate.open();
        ASSERT_TRUE(waitFor([&] { return !state->isScanning(); }));
    }
    // Opening without an anchor rectangle must work too, and Escape must close the popover without
    // any button.
    popover.popup(std::nullopt);
    QApplication::processEvents();
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());
}

TEST_F(MenuBarViewTest, FifteenCategoriesFitInBothAppearancesAndLanguages) {
    std::vector<ScanCategory> all;
    // Read by position alongside `allCases()`, with no bounds check, so it needs at least one
    // entry per key. A new category key needs an icon here and a new count in the check for 15
    // names.
    const char* icons[] = {"hammer", "shippingbox", "cube.box", "archivebox", "iphone", "cube.transparent",
                           "doc.on.doc", "arrow.down.circle", "doc.text.magnifyingglass", "folder", "film.stack",
                           "shippingbox.and.arrow.backward", "xmark.app", "trash", "brain"};
    std::size_t i = 0;
    for (const CategoryKey key : CategoryKeys::allCases()) {
        // The cast makes the product 64-bit: the third category already has 2,962,950,000 bytes,
        // more than a 32-bit int holds. The sizes grow from 987,650,000 to 14,814,750,000 bytes,
        // so the rows have figures of different widths.
        all.push_back(category(key, std::string(CategoryKeys::title(key)),
                               {item({.title = "x", .bytes = 987'650'000 * static_cast<std::int64_t>(i + 1)})},
                               icons[i]));
        ++i;
    }
    world.scanResult = all;
    // The build warning and the automatic-cleaning line are switched on as well, so the picture
    // has to fit more than the fifteen rows.
    world.buildRunning = true;
    state->settings().setAutoCleanEnabled(true);
    state->scan();
    ASSERT_TRUE(waitFor([&] { return !state->isScanning(); }));
    for (const Language language : {Language::turkish, Language::english}) {
        const render::InLanguage in(language);
        // Built after the language is switched, so its texts are made in that language.
        MenuBarView shown(*state);
        EXPECT_EQ(shown.findChildren<TextLabel*>(QStringLiteral("menuCategoryName")).size(), 15);
        // Declared outside the mode loop so that the light and dark renders share it; each
        // language starts again from 0.
        double light = 0;
        const QString name = language == Language::turkish ? QStringLiteral("popover_tr") : QStringLiteral("popover_en");
        for (const Mode mode : {Mode::light, Mode::dark})
            screens::renderAndCheck(shown, mode, MenuBarView::width, 0, name, {}, light);
    }
    // `state` has been scanned by now, so the never-scanned picture needs a new model over the
    // same world.
    AppState fresh(world.services(), World::passive());
    MenuBarView never(fresh);
    double light = 0;
    for (const Mode mode : {Mode::light, Mode::dark})
        screens::renderAndCheck(never, mode, MenuBarView::width, 0, QStringLiteral("popover_never"), {}, light);
}

// A writer with a long name must not push the line past the popover's edge nor hide its end:
// the whole text, the rate's unit included, stays inside the popover, wrapped where it must
// (at a hyphen, or anywhere in a name with no place to break).
// A model whose disk-activity monitor sees one writing process, driven tick by tick: the
// first tick takes a sample without rates, each later one adds `written` bytes over 3 s.
struct OneWriter {
    // The model's sampling callbacks read these members through `this`, so a `OneWriter` must stay
    // where it was built. `model` is declared last and therefore destroyed first, while the data
    // its callbacks read still exists.
    std::vector<DiskActivityMonitor::Sample> processes = std::vector<DiskActivityMonitor::Sample>(1);
    DiskActivityMonitor::Clock::time_point now{std::chrono::seconds(50'000)};
    std::unique_ptr<AppState> model;

    OneWriter(World& world, const std::string& path) {
        processes[0].pid = 4242;
        processes[0].start = 7;
        processes[0].path = path;
        // The writer is never given uid 0: run as root, the test uses 1000 instead. The monitor
        // gets the same value below, so the two always match.
        processes[0].uid = ::getuid() == 0 ? 1000 : ::getuid();
        AppState::Services services = world.services();
        services.activity.sample = [this] { return processes; };
        services.activity.now = [this] { return now; };
        services.activity.uid = processes[0].uid;
        // Neither this pid nor the empty ancestor set matches the writer's pid 4242.
        services.activity.ownPid = 1;
        services.activity.ancestors = std::unordered_set<pid_t>{};
        model = std::make_unique<AppState>(std::move(services), World::passive());
        model->activity().tick();
    }
    void tick(std::uint64_t written) {
        // The clock moves before the tick, so the new bytes are spread over 3 s: 22,500,000 bytes
        // give 7.5 MB/s.
        now += std::chrono::seconds(3);
        // The counter is a running total, so the bytes are added to it; `tick(0)` leaves it
        // unchanged and gives a rate of zero.
        processes[0].written += written;
        model->activity().tick();
        QApplication::processEvents();
    }
};

// The popover grew by a line a second after it opened (the monitor's first rates arriving), so
// a click aimed at a button landed on empty space: the disk-write line's place is kept while
// the popover is open, and the buttons stay where they were as the line comes and goes.
TEST_F(MenuBarViewTest, PopoverKeepsItsSizeWhileTheWriteLineComesAndGoes) {
    // Declared before the popover, so the model outlives the widgets that refer to it.
    OneWriter writer(world, "/usr/bin/ld");
    const auto tick = [&](std::uint64_t written) { writer.tick(written); };
    MenuBarPopover popover(*writer.model, {});
    popover.setAttribute(Qt::WA_DontShowOnScreen, true);
    auto* line = popover.findChild<SymbolLabel*>(QStringLiteral("menuActivity"));
    auto* quit = popover.findChild<Button*>(QStringLiteral("menuQuit"));
    // Measured before opening, while no place is kept for the line; it is the reference for the
    // checks after opening and after closing.
    const int alone = popover.view()->heightForWidth(MenuBarView::width);
    popover.popup(QRect(100, 0, 24, 24));
    QApplication::processEvents();
    ASSERT_FALSE(line->isVisible());
    const int height = popover.height();
    // Taken in the popover's own coordinates, so it changes only if the layout moves the button.
    const int buttonY = quit->mapTo(&popover, QPoint(0, 0)).y();
    EXPECT_GT(height, alone) << "no place kept for the line";

    tick(22'500'000);  // 7.5 MB/s: the line appears
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(popover.height(), height);
    EXPECT_EQ(quit->mapTo(&popover, QPoint(0, 0)).y(), buttonY);
    tick(0);  // quiet again: the line goes
    ASSERT_FALSE(line->isVisible());
    EXPECT_EQ(popover.height(), height);
    EXPECT_EQ(quit->mapTo(&popover, QPoint(0, 0)).y(), buttonY);

    // Closed, the view gives the empty line no space again.
    popover.close();
    EXPECT_EQ(popover.view()->heightForWidth(MenuBarView::width), alone);

    // What the kept place looks like while nothing writes.
    popover.popup(QRect(100, 0, 24, 24));
    for (const Mode mode : {Mode::light, Mode::dark})
        EXPECT_FALSE(render::isBlank(render::render(popover, mode, MenuBarView::width, popover.height(),
                                                    QStringLiteral("popover_open_quiet"))));
}

TEST_F(MenuBarViewTest, ALongWriterNameWrapsInsideThePopover) {
    struct Case {
        const char* render;
        std::string path;
    };
    // The first name offers hyphens to break at; the second is 70 letters with no break point, so
    // it must be split inside the word.
    const Case cases[] = {{"popover_writer", "/usr/bin/x86_64-linux-gnu-ld.bfd-very-long-process-name"},
                          {"popover_writer_unbroken", "/opt/" + std::string(70, 'w')}};
    for (const Case& c : cases) {
        OneWriter one(world, c.path);
        one.tick(22'500'000);
        AppState& busy = *one.model;
        ASSERT_FALSE(busy.activity().writers().empty());
        // The part after the last slash, which is the name the line is expected to show.
        const QString writer = QString::fromStdString(c.path.substr(c.path.rfind('/') + 1));

        for (const Language language : {Language::turkish, Language::english}) {
            const render::InLanguage in(language);
            MenuBarPopover popover(busy, {});
            popover.setAttribute(Qt::WA_DontShowOnScreen, true);
            popover.popup(QRect(100, 0, 24, 24));
            QApplication::processEvents();
            auto* line = popover.findChild<SymbolLabel*>(QStringLiteral("menuActivity"));
            ASSERT_NE(line, nullptr);
            ASSERT_TRUE(line->isVisible());
            TextLabel* label = line->label();
            SCOPED_TRACE(label->text().toStdString());
            ASSERT_TRUE(label->text().contains(writer));
            // The unit comes last in the text, so finding it there shows that the text was not
            // shortened before layout.
            ASSERT_TRUE(label->text().endsWith(QStringLiteral("MB/sn")) || label->text().endsWith(QStringLiteral("MB/s")));
            EXPECT_EQ(popover.width(), MenuBarView::width);
            const QRect inPopover(label->mapTo(&popover, QPoint(0, 0)), label->size());
            // Leaves a 12-pixel margin on every side: in a popover 320 wide, the label must lie
            // between x = 12 and x = 308.
            EXPECT_TRUE(popover.rect().adjusted(12, 12, -12, -12).contains(inPopover))
                << "label at " << inPopover.x() << "," << inPopover.y() << " " << inPopover.width() << "x"
                << inPopover.height();
            EXPECT_FALSE(label->isElided());
            // Being inside the popover is not enough: a label shorter than its wrapped text needs
            // would cut off the last line.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "a wrapped line is hidden";

            const QString name = QString::fromLatin1(c.render) +
                                 (language == Language::turkish ? QStringLiteral("_tr") : QStringLiteral("_en"));
            double light = 0;
            for (const Mode mode : {Mode::light, Mode::dark})
                screens::renderAndCheck(popover, mode, MenuBarView::width, 0, name, {}, light);
        }
    }
}

}  // namespace
