// The clean confirmation sheet over a passive model with a fake clean and scan: what the review
// page shows and allows, the phases of a clean, and its pictures.
#include "PassiveModel.h"
#include "Render.h"
#include "ScanFixtures.h"
#include "ScreenRenders.h"

#include "app/Desktop.h"
#include "ui/Brand.h"
#include "ui/Button.h"
#include "ui/CleanConfirmSheet.h"
#include "ui/ConfirmItemList.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using appstate_test::waitFor;
using AppAppearance::Mode;
using fixtures::category;
using fixtures::item;
using Phase = CleanConfirmSheet::Phase;

// Drives one sheet over the model and fake world of the base class. Tests set up the state's
// categories, call open(), act through keys and mouse clicks, and read the page back by the object
// names of its widgets. SetUp() diverts the desktop calls into the two lists at the end, so a
// click on a magnifier or on the Trash button leaves a path to compare and opens nothing.
class CleanConfirmSheetTest : public uitest::PassiveScreenTest<CleanConfirmSheet> {
protected:
    void SetUp() override {
        Desktop::install({[this](const fs::path& p) { revealed.push_back(p); }, {},
                          [this](const fs::path& p) { opened.push_back(p); }});
    }
    void TearDown() override {
        // The sheet goes first: the hooks capture this fixture, and no sheet should be left that
        // could call them while they are being replaced.
        view.reset();
        Desktop::install({});
    }

    // By default the categories start folded, so item lines exist only after a header click or for
    // the ids passed in. The false selects the interactive page, with its scroll area, and not the
    // render mode.
    CleanConfirmSheet& open(std::set<Uuid> expanded = {}) { return make(std::move(expanded), false); }
    // Takes an int so that key lists can be written plainly. The events are processed before it
    // returns, so a test can look at the page right after the key.
    void press(int key) {
        QTest::keyClick(view.get(), static_cast<Qt::Key>(key));
        QApplication::processEvents();
    }
    // The index counts the headers on the page, not the categories: one that sits in two groups
    // has two headers. An index past the end throws.
    void clickHeader(int index) {
        QTest::mouseClick(visible("confirmCategoryHeader").at(static_cast<std::size_t>(index)), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The unfolded categories' item lists, top to bottom.
    std::vector<ConfirmItemList*> lists() const { return visible<ConfirmItemList>("confirmItems"); }
    // Counts the lines of the unfolded categories only, so a fully folded page gives 0.
    int lineCount() const {
        int n = 0;
        for (ConfirmItemList* list : lists()) n += list->lineCount();
        return n;
    }
    // Lines without a note are skipped, so the positions in the result do not match those of the
    // lines.
    QStringList notes() const {
        QStringList out;
        for (ConfirmItemList* list : lists())
            for (int i = 0; i < list->lineCount(); ++i)
                if (!list->noteAt(i).isEmpty()) out << list->noteAt(i);
        return out;
    }
    QStringList titles() const {
        QStringList out;
        for (ConfirmItemList* list : lists())
            for (int i = 0; i < list->lineCount(); ++i) out << list->titleAt(i);
        return out;
    }
    // A click on the tick of the first line shown.
    void untickFirst() {
        // Needs an unfolded category, otherwise at() throws. The dropped line leaves the list, so
        // calling this again drops the next item. The click goes to the viewport, because an item
        // view receives its mouse events there and the tick's rectangle is given in its
        // coordinates.
        ConfirmItemList* list = lists().at(0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->tickRect(0).center());
        QApplication::processEvents();
    }

    std::vector<fs::path> revealed;
    std::vector<fs::path> opened;
};

// The confirm rating is what makes these items count as risky; with 1 MB each they also add up to
// easily read totals.
std::vector<ScanItem> riskyItems(int n) {
    std::vector<ScanItem> items;
    for (int i = 0; i < n; ++i)
        items.push_back(item({.title = "riskli " + std::to_string(i), .bytes = 1'000'000, .safety = Safety::confirm}));
    return items;
}

TEST_F(CleanConfirmSheetTest, ReviewShowsTotalsGroupsAndTheSpaceBar) {
    world.total = 1'000'000'000;
    world.free = 400'000'000;
    // The sheet takes the disk figures from the state, so the numbers just set in the world have
    // to be read in before it opens.
    state->refreshDisk();
    state->setCategories({
        category(CategoryKey::derivedData, "Xcode DerivedData",
                 {item({.title = "App-abc", .bytes = 100'000'000}),
                  item({.title = "kilitli", .bytes = 900'000'000, .safety = Safety::danger, .locked = true})}),
        category(CategoryKey::downloads, "İndirilenler",
                 {item({.title = "film.mov", .bytes = 200'000'000, .policy = DeletePolicy::trash})}),
        category(CategoryKey::docker, "Docker",
                 {item({.title = "Docker imajları", .bytes = 50'000'000, .policy = DeletePolicy::trash,
                        .via = CleanVia::dockerPrune(), .withPath = false})}),
    });
    open();
    EXPECT_EQ(view->size(), QSize(620, 640));
    EXPECT_EQ(view->windowModality(), Qt::WindowModal);
    EXPECT_EQ(view->phase(), Phase::review);
    EXPECT_FALSE(view->riskAck());
    // 100 + 200 + 50 MB. The locked item of 900 MB is left out of the sum and of the three items
    // counted.
    EXPECT_EQ(text("confirmTotal"), "350 MB");
    EXPECT_EQ(text("confirmCounts"), "3 öğe · 3 kategori");
    // The Docker item has the trash policy, but a prune cannot put anything into the Trash, so it
    // is listed under the tool's own command.
    EXPECT_EQ(visibleTexts("confirmGroupTitle"),
              (QStringList{"Kalıcı silinecek", "Çöp Kutusu'na gidecek", "Aracın kendi komutuyla"}));
    EXPECT_EQ(visibleTexts("confirmGroupSummary"), (QStringList{"1 öğe · 100 MB", "1 öğe · 200 MB", "1 öğe · 50 MB"}));
    EXPECT_EQ(visibleTexts("confirmCategorySummary"), (QStringList{"1 · 100 MB", "1 · 200 MB", "1 · 50 MB"}));
    // The Trash is not emptied afterwards: only 150 MB come back.
    EXPECT_EQ(text("confirmFreeLine"), "Boş alan: 400 MB → ~550 MB");
    EXPECT_TRUE(child("confirmTrashNote")->isVisible());
    EXPECT_FALSE(child("confirmRiskBanner")->isVisible()) << "the locked danger item is not in the clean";
    EXPECT_FALSE(child("confirmRiskAck")->isVisible());
    auto* clean = child<Button>("confirmClean");
    EXPECT_EQ(clean->text(), "350 MB temizle");
    EXPECT_TRUE(clean->isEnabled());
    EXPECT_TRUE(clean->isDefault());
    EXPECT_NE(child("confirmScroll"), nullptr);

    // Changing the setting elsewhere shows at once: the Trash now counts.
    state->settings().setEmptyTrashAfter(true);
    // All 350 MB count now: the 200 MB from the Trash join the 150 MB that were freed before. The
    // sheet is not reopened, so it has to follow the settings by itself.
    EXPECT_EQ(text("confirmFreeLine"), "Boş alan: 400 MB → ~750 MB");
    EXPECT_FALSE(child("confirmTrashNote")->isVisible());
    state->settings().setPersonalPolicyPermanent(true);
    // With personal files deleted permanently the film leaves the Trash group, and the empty group
    // vanishes from the page.
    EXPECT_EQ(visibleTexts("confirmGroupTitle"), (QStringList{"Kalıcı silinecek", "Aracın kendi komutuyla"}));
}

TEST_F(CleanConfirmSheetTest, AFileOfferedByTwoCategoriesIsListedCountedAndDroppedOnce) {
    // The same ISO in Downloads and among the largest files, ticked in both.
    const ScanCategory downloads = category(
        CategoryKey::downloads, "İndirilenler",
        {item({.title = "ubuntu.iso", .bytes = 869'000'000, .safety = Safety::safe, .policy = DeletePolicy::trash})});
    const ScanCategory large = category(
        CategoryKey::largeFiles, "Büyük dosyalar",
        {item({.title = "ubuntu.iso", .bytes = 869'000'000, .safety = Safety::confirm, .policy = DeletePolicy::trash}),
         item({.title = "yedek.tar", .bytes = 1'000'000, .policy = DeletePolicy::trash})});
    state->setCategories({downloads, large});
    open({downloads.id, large.id});
    // 869 MB once plus 1 MB; counting the file in both categories would give 1 739 MB.
    EXPECT_EQ(text("confirmTotal"), "870 MB");
    EXPECT_EQ(text("confirmCounts"), "2 öğe · 2 kategori");
    // The file is listed under the first category that offers it, so only the 1 MB archive remains
    // in the second one.
    EXPECT_EQ(visibleTexts("confirmCategorySummary"), (QStringList{"1 · 869 MB", "1 · 1 MB"}));
    EXPECT_EQ(titles(), (QStringList{"ubuntu.iso", "yedek.tar"}));
    // Downloads rates the file as safe and the large files ask for confirmation. The stricter
    // rating wins even though the line stands under Downloads.
    EXPECT_EQ(text("confirmRiskTitle"), "1 öğe dikkat gerektiriyor") << "listed under the more careful rating";
    for (const Language language : {Language::turkish, Language::english}) {
        const render::InLanguage in(language);
        // A separate sheet, built while the language is set, so that its texts are made in that
        // language; the sheet under test keeps its own.
        CleanConfirmSheet shown(*state, {downloads.id, large.id}, false);
        double light = 0;
        for (const Mode mode : {Mode::light, Mode::dark})
            screens::renderAndCheck(shown, mode, 620, 640,
                                    language == Language::turkish ? "confirm_twice_tr" : "confirm_twice_en", {}, light);
    }
    // Dropping it from the sheet drops it from both categories.
    untickFirst();
    // The model holds the file twice. If one of the two stayed ticked, the clean would still
    // remove what the user has just dropped.
    EXPECT_FALSE(state->categories()[0].items[0].selected);
    EXPECT_FALSE(state->categories()[1].items[0].selected);
    EXPECT_EQ(text("confirmTotal"), "1 MB");
    EXPECT_EQ(titles(), (QStringList{"yedek.tar"}));
}

// The banner lists at most six items by name and sums up the rest: seven risky items give six
// lines and "+1", exactly six give no extra line. The harmless item is there to show that it is
// not counted.
TEST_F(CleanConfirmSheetTest, RiskyItemsDemandAnAcknowledgement) {
    struct Case {
        int risky;
        int lines;
        QString more;  // empty: no line
    };
    for (const Case& c : {Case{6, 6, {}}, Case{7, 6, "+1 öğe daha"}, Case{1, 1, {}}}) {
        SCOPED_TRACE(c.risky);
        std::vector<ScanItem> items = riskyItems(c.risky);
        items.push_back(item({.title = "güvenli", .bytes = 5}));
        state->setCategories({category(CategoryKey::largeFiles, "Büyük dosyalar", items)});
        open();
        EXPECT_EQ(text("confirmRiskTitle"), QString::number(c.risky) + " öğe dikkat gerektiriyor");
        EXPECT_EQ(static_cast<int>(visible("confirmRiskLine").size()), c.lines);
        EXPECT_EQ(child("confirmRiskMore")->isVisibleTo(view.get()), !c.more.isEmpty());
        if (!c.more.isEmpty()) {
            EXPECT_EQ(text("confirmRiskMore"), c.more);
        }

        auto* clean = child<Button>("confirmClean");
        auto* ack = child<QCheckBox>("confirmRiskAck");
        ASSERT_TRUE(ack->isVisible());
        EXPECT_FALSE(clean->isEnabled());
        // Return normally triggers the default button, so the missing acknowledgement has to block
        // the key as well as the mouse.
        press(Qt::Key_Return);
        EXPECT_EQ(view->phase(), Phase::review) << "Return does nothing while the button is disabled";
        EXPECT_TRUE(world.cleaned.empty());
        ack->click();
        EXPECT_TRUE(view->riskAck());
        EXPECT_TRUE(clean->isEnabled());
    }
}

TEST_F(CleanConfirmSheetTest, UntickingEveryRiskyItemHidesTheAcknowledgementAndRestoresTheTint) {
    std::vector<ScanItem> items = riskyItems(2);
    items.push_back(item({.title = "güvenli", .bytes = 5'000}));
    state->setCategories({category(CategoryKey::largeFiles, "Büyük dosyalar", items)});
    open({state->categories()[0].id});
    auto* clean = child<Button>("confirmClean");
    // The button's fill: orange while risky items remain, the brand's blue after.
    const auto hue = [&] {
        // Samples the middle of the button three pixels below its top edge, in the fill above the
        // text. Only the hue is compared, with a tolerance of 6, so shading does not matter.
        const QImage image = clean->grab().toImage();
        return image.pixelColor(image.width() / 2, 3).hue();
    };
    child<QCheckBox>("confirmRiskAck")->click();
    ASSERT_TRUE(clean->isEnabled());
    EXPECT_NEAR(hue(), Style::color(Style::SystemColor::orange, view->palette()).hue(), 6);
    // The first line is unticked twice: when the first risky item leaves the list, the second
    // moves up into its place.
    for (int i = 0; i < 2; ++i) untickFirst();
    EXPECT_FALSE(state->categories()[0].items[0].selected);
    EXPECT_FALSE(state->categories()[0].items[1].selected);
    EXPECT_TRUE(state->categories()[0].items[2].selected);
    EXPECT_FALSE(child("confirmRiskAck")->isVisible());
    EXPECT_FALSE(child("confirmRiskBanner")->isVisible());
    // The acknowledgement disappears together with the last risky item, and the button must not go
    // on waiting for it.
    EXPECT_TRUE(clean->isEnabled());
    EXPECT_NEAR(hue(), Brand::accent().hue(), 6);
    EXPECT_EQ(text("confirmTotal"), "5 KB");
}

TEST_F(CleanConfirmSheetTest, UntickingTheLastItemsRemovesCategoryGroupAndFinallyEverything) {
    state->setCategories({
        category(CategoryKey::derivedData, "Xcode DerivedData", {item({.title = "a", .bytes = 1'000})}),
        category(CategoryKey::packageCaches, "Paket cache'leri", {item({.title = "b", .bytes = 2'000})}),
        category(CategoryKey::downloads, "İndirilenler",
                 {item({.title = "c", .bytes = 3'000, .policy = DeletePolicy::trash, .note = "3 gündür açılmadı"})}),
    });
    // The ids are read back from the state and passed to open(), so each category starts unfolded
    // and untickFirst() has a line to click.
    std::set<Uuid> all;
    for (const auto& c : state->categories()) all.insert(c.id);
    open(all);
    ASSERT_EQ(visible("confirmCategory").size(), 3u);
    // Two of the three items have no note and add nothing to the list.
    EXPECT_EQ(notes(), QStringList{"3 gündür açılmadı"});

    // The last item of a category: its row goes, its group stays.
    untickFirst();
    EXPECT_EQ(visibleTexts("confirmCategoryName"), (QStringList{"Paket cache'leri", "İndirilenler"}));
    EXPECT_EQ(visibleTexts("confirmGroupTitle"), (QStringList{"Kalıcı silinecek", "Çöp Kutusu'na gidecek"}));
    // The last item of a group: the group goes.
    untickFirst();
    EXPECT_EQ(visibleTexts("confirmGroupTitle"), QStringList{"Çöp Kutusu'na gidecek"});
    // The last item of all: nothing to clean.
    untickFirst();
    EXPECT_TRUE(visibleTexts("confirmGroupTitle").isEmpty());
    EXPECT_EQ(text("confirmTotal"), "Sıfır KB");
    // With nothing selected the button is disabled, and Return is blocked in the same way as with
    // a missing acknowledgement.
    EXPECT_FALSE(child<Button>("confirmClean")->isEnabled());
    press(Qt::Key_Return);
    EXPECT_EQ(view->phase(), Phase::review);
}

TEST_F(CleanConfirmSheetTest, CategoriesFoldAndItemsRevealTheirFirstPath) {
    ScanItem withPaths = item({.title = "iki yol", .bytes = 10});
    // Two paths, to show that the magnifier reveals the first one only.
    withPaths.paths = {"/home/k/a", "/home/k/b"};
    state->setCategories({category(CategoryKey::docker, "Docker",
                                   {withPaths, item({.title = "yolsuz", .bytes = 20, .via = CleanVia::dockerPrune(),
                                                     .withPath = false})})});
    open();
    EXPECT_EQ(lineCount(), 0);
    // The category sits in two groups (deleted, tool command); unfolding it unfolds both rows.
    ASSERT_EQ(visible("confirmCategoryHeader").size(), 2u);
    clickHeader(0);
    EXPECT_TRUE(view->expanded().contains(state->categories()[0].id));
    ASSERT_EQ(lineCount(), 2);
    // The rows of the two groups: the deleted item with its magnifier, the tool's without one.
    ASSERT_EQ(lists().size(), 2u);
    EXPECT_TRUE(lists()[1]->revealRect(0).isEmpty()) << "no magnifier without a path";
    // The reveal rectangle is in viewport coordinates, so the viewport gets the click. The hook
    // installed in SetUp() receives the path.
    QTest::mouseClick(lists()[0]->viewport(), Qt::LeftButton, {}, lists()[0]->revealRect(0).center());
    EXPECT_EQ(revealed, std::vector<fs::path>{"/home/k/a"});
    // The second header folds what the first one unfolded, since both stand for the same category.
    clickHeader(1);
    EXPECT_TRUE(view->expanded().empty());
    EXPECT_EQ(lineCount(), 0);
}

// Thousands of items unfold as one list, not a widget per line; the keys walk it with the
// sheet's scroll area following, and Space drops the current item only.
TEST_F(CleanConfirmSheetTest, ALongCategoryUnfoldsAsOneListThatKeysWalkAndDropFrom) {
    std::vector<ScanItem> many;
    for (int i = 0; i < 3000; ++i)
        many.push_back(item({.title = "kopya-" + std::to_string(i), .bytes = 1'000 + i, .policy = DeletePolicy::trash}));
    state->setCategories({category(CategoryKey::duplicates, "Kopya dosyalar", many)});
    open();
    // Counted while folded, as the baseline for the check that 3 000 lines bring only a handful of
    // new widgets.
    const auto widgets = view->findChildren<QWidget*>().size();
    clickHeader(0);
    ASSERT_EQ(lists().size(), 1u);
    EXPECT_EQ(lineCount(), 3000);
    EXPECT_LT(view->findChildren<QWidget*>().size(), widgets + 10) << "no widget per line";

    ConfirmItemList* list = lists()[0];
    list->setFocus();
    // The first Down enters the list on its first line.
    for (const int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space}) {
        QTest::keyClick(list, static_cast<Qt::Key>(key));
        QApplication::processEvents();
    }
    EXPECT_FALSE(state->categories()[0].items[2].selected);
    EXPECT_TRUE(state->categories()[0].items[1].selected);
    EXPECT_TRUE(state->categories()[0].items[3].selected);
    EXPECT_EQ(lineCount(), 2999);
    EXPECT_EQ(list->titleAt(list->currentIndex().row()), "kopya-3") << "the next line takes the dropped one's place";

    auto* scroll = view->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The first lines fit on the page, so walking them has not moved it yet; the scrolling seen
    // after End is therefore caused by that key.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    QTest::keyClick(list, Qt::Key_End);
    QApplication::processEvents();
    const QRect last = list->visualRect(list->currentIndex());
    // The list does not scroll on its own, the sheet's scroll area does. The line's centre is
    // translated into that area's viewport to see whether it is really on screen.
    const QPoint shown = list->viewport()->mapTo(scroll->viewport(), last.center());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "the sheet scrolls to the current line";
    EXPECT_EQ(list->titleAt(list->currentIndex().row()), "kopya-2999");
}

// The title bar read "orbelle" and offered minimise and maximise, unlike every other sheet.
TEST_F(CleanConfirmSheetTest, TitleBarIsADialogsWithTheApplicationsTitle) {
    open();
    EXPECT_EQ(view->windowTitle(), "Quillon");
    const Qt::WindowFlags flags = view->windowFlags();
    // The window types share bits in Qt, a dialog includes the bit of a plain window. The type is
    // therefore masked out and compared as a whole instead of testing a single bit.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
}

TEST_F(CleanConfirmSheetTest, EscapeInReviewClosesWithoutCleaning) {
    state->setCategories({category(CategoryKey::derivedData, "Xcode DerivedData", {item({.title = "a"})})});
    open();
    press(Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->cleanResult(), std::nullopt);
    // Waits for the background tasks, so that an empty list means no clean was started and not
    // that it had yet to run.
    world.joinTasks();
    EXPECT_TRUE(world.cleaned.empty());
    EXPECT_FALSE(state->isCleaning());
}

// Two gates hold the fake clean and the fake scan, so that each phase can be looked at while it
// lasts. The first case has errors and trashed items, the second has neither, which must hide the
// error box and the Trash button.
TEST_F(CleanConfirmSheetTest, ACleanEndsOnItsOwnResultWhateverTheFollowUpScanDoes) {
    struct Case {
        int errors;
        int trashed;
    };
    for (const Case& c : {Case{5, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.errors);
        // The world is shared by both cases, so the result is reset; otherwise the errors of the
        // first would be carried into the second.
        world.cleanResult = CleanResult{};
        world.cleanResult.deletedCount = 3;
        world.cleanResult.trashedCount = c.trashed;
        world.cleanResult.freedBytes = 250'000'000;
        for (int i = 0; i < c.errors; ++i) world.cleanResult.errors.push_back("hata " + std::to_string(i));
        world.cleanGate.close();
        // Kept shut until the result page has been checked, so the scan that follows the clean is
        // still running at that time.
        world.scanGate.close();
        state->setCategories({category(CategoryKey::derivedData, "Xcode DerivedData", {item({.title = "a"})})});
        open();
        press(Qt::Key_Return);
        ASSERT_EQ(view->phase(), Phase::cleaning);
        EXPECT_TRUE(child("confirmCleaning")->isVisible());
        EXPECT_EQ(text("confirmStatus"), "Güvenlik denetimi ve silme sürüyor…");
        // No way out while the clean runs.
        press(Qt::Key_Escape);
        // Closing the window is a second way out beside Escape, and it has to be refused as well
        // while files are being deleted.
        view->close();
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->phase(), Phase::cleaning);

        world.cleanGate.open();
        ASSERT_TRUE(waitFor([&] { return view->phase() == Phase::done; }));
        // The follow-up scan has started and cleared the model's result; the page keeps its own.
        EXPECT_TRUE(state->isScanning());
        // The scan empties the model's last result, so a page that read it from the model now
        // would lose its figures. The sheet works from a copy of its own.
        EXPECT_FALSE(state->lastResult().has_value());
        EXPECT_EQ(text("confirmFreed"), "250 MB yer açıldı");
        EXPECT_EQ(text("confirmDoneCounts"), QString("3 silindi · %1 Çöp Kutusu'na gitti").arg(c.trashed));
        EXPECT_EQ(child("confirmErrors")->isVisible(), c.errors > 0);
        if (c.errors > 0) {
            EXPECT_EQ(text("confirmErrorTitle"), "5 öğe atlandı");
            // The title counts all five errors, but no more than four are listed.
            EXPECT_EQ(visibleTexts("confirmErrorLine"), (QStringList{"hata 0", "hata 1", "hata 2", "hata 3"}));
        }
        auto* trash = child<Button>("confirmOpenTrash");
        EXPECT_EQ(trash->isVisible(), c.trashed > 0);
        if (c.trashed > 0) {
            trash->click();
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], world.home / ".local/share/Trash/files");
        }
        world.scanGate.open();
        ASSERT_TRUE(waitFor([&] { return !state->isScanning(); }));
        // Checked once more after the scan has ended, since its completion updates the model a
        // second time.
        EXPECT_EQ(text("confirmFreed"), "250 MB yer açıldı");
        // Return is "Bitti".
        press(Qt::Key_Return);
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(view->cleanResult()->errors.size(), static_cast<std::size_t>(c.errors));
        // The hook's list belongs to the fixture, so it is emptied for the next case, which
        // expects its own count.
        opened.clear();
        // The tasks are finished before the next round closes the gates again and replaces the
        // result.
        world.joinTasks();
    }
}

TEST_F(CleanConfirmSheetTest, TheCloseButtonOnTheResultPageActsAsDone) {
    state->setCategories({category(CategoryKey::derivedData, "Xcode DerivedData", {item({.title = "a"})})});
    open();
    child<Button>("confirmClean")->click();
    ASSERT_TRUE(waitFor([&] { return view->phase() == Phase::done; }));
    // The title bar's button takes the same path as Return on this page: the dialog ends as
    // accepted and not as cancelled.
    view->close();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Accepted);
}

TEST_F(CleanConfirmSheetTest, NoSecondCleanWhileOneRuns) {
    state->setCategories({category(CategoryKey::derivedData, "Xcode DerivedData", {item({.title = "a"})})});
    world.cleanGate.close();
    // Starts a clean from the model, without the sheet, and the closed gate keeps it running while
    // the sheet opens.
    state->performClean();
    open();
    EXPECT_FALSE(child<Button>("confirmClean")->isEnabled());
    // Called directly, past the disabled button: start() has to check for a running clean itself,
    // and the phase must stay at review.
    view->start();
    EXPECT_EQ(view->phase(), Phase::review);
    world.cleanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state->isCleaning(); }));
}

TEST_F(CleanConfirmSheetTest, ACompletionAfterTheSheetIsGoneIsDropped) {
    state->setCategories({category(CategoryKey::derivedData, "Xcode DerivedData", {item({.title = "a"})})});
    world.cleanGate.close();
    open();
    view->start();
    // Destroys the sheet while its clean waits at the gate, so the completion arrives when there
    // is no page left to receive it.
    view.reset();
    world.cleanGate.open();
    // The sanitizer build reports a completion that reaches the deleted sheet.
    ASSERT_TRUE(waitFor([&] { return !state->isCleaning(); }));
    // The clean belongs to the state and not to the sheet: it runs to its end and is recorded in
    // the history without the page.
    EXPECT_EQ(state->history().records().size(), 1u);
}

// Content chosen to strain the layout: long names and notes, sizes from 800 MB to 48.3 GB, and
// items for each of the three groups. Three of them are risky, two rated confirm and one danger,
// so the banner and the acknowledgement appear.
std::vector<ScanCategory> longCategories() {
    std::vector<ScanCategory> cats;
    cats.push_back(category(
        CategoryKey::downloads, "İndirilenler",
        {item({.title = "Çok uzun bir video dosyasının adı — düğün töreni çekimleri, ham görüntü, 4K, ikinci kamera.mov",
               .bytes = 48'300'000'000, .safety = Safety::confirm, .policy = DeletePolicy::trash,
               .note = "182 gündür açılmadı; kişisel bir dosya olabilir, gözden geçir"}),
         item({.title = "Kurulum paketi.dmg", .bytes = 1'200'000'000, .safety = Safety::confirm,
               .policy = DeletePolicy::trash})}));
    cats.push_back(category(CategoryKey::derivedData, "Xcode DerivedData",
                            {item({.title = "Uygulamam-gkqzvbnwxyfyhbcnpxqlqdrmtjvs", .bytes = 12'700'000'000}),
                             item({.title = "Deneme-ablkdjfhgqpwoeirut", .bytes = 3'400'000'000,
                                   .note = "Proje 94 gündür açılmadı"})},
                            "hammer"));
    cats.push_back(category(CategoryKey::packageCaches, "Paket cache'leri",
                            {item({.title = "npm", .bytes = 2'100'000'000}), item({.title = "pip", .bytes = 800'000'000})},
                            "shippingbox"));
    cats.push_back(category(CategoryKey::docker, "Docker",
                            {item({.title = "Kullanılmayan Docker imajları ve build önbelleği", .bytes = 9'900'000'000,
                                   .via = CleanVia::dockerPrune(), .withPath = false})},
                            "cube.box"));
    cats.push_back(category(CategoryKey::aiModels, "AI modelleri",
                            {item({.title = "llama3.1:70b", .bytes = 39'000'000'000, .safety = Safety::danger,
                                   .via = CleanVia::command("ollama", {"rm", "llama3.1:70b"}), .withPath = false})},
                            "brain"));
    return cats;
}

TEST_F(CleanConfirmSheetTest, RendersEveryPageInBothAppearancesAndLanguages) {
    world.total = 500'000'000'000;
    world.free = 60'000'000'000;
    state->refreshDisk();
    state->setCategories(longCategories());
    // The titles in the risk banner may be cut short, as the long film name does not fit on its
    // line.
    const QStringList elidable{"confirmRiskLineTitle"};
    for (const Language language : {Language::turkish, Language::english}) {
        const render::InLanguage in(language);
        const QString suffix = language == Language::turkish ? QStringLiteral("_tr") : QStringLiteral("_en");
        // The first two categories are unfolded and the others stay folded, so a picture shows
        // both states.
        std::set<Uuid> two{state->categories()[0].id, state->categories()[1].id};
        CleanConfirmSheet review(*state, two, false);
        // The note on what is never deleted names what the rules protect on this machine.
        const auto* shield = review.findChild<SymbolLabel*>(QStringLiteral("confirmShield"));
        ASSERT_NE(shield, nullptr);
        // The text is taken from the label inside the shield's widget and must not mention places
        // that exist only on a Mac.
        EXPECT_TRUE(render::namingMacPlaces({shield->label()->text()}).isEmpty()) << shield->label()->text().toStdString();
        double light = 0;
        for (const Mode mode : {Mode::light, Mode::dark})
            screens::renderAndCheck(review, mode, 620, 640, "confirm_review" + suffix, elidable, light);

        // Render mode: the list from the top without a scroll area, at 930 × 960 pixels.
        CleanConfirmSheet rendered(*state, two, true);
        EXPECT_TRUE(rendered.findChildren<QScrollArea*>().isEmpty());
        const QImage lightImage = render::render(rendered, Mode::light, 620, 640, "confirm_render" + suffix);
        // The sheet is 620 × 640 logical pixels and the picture is taken at a ratio of 1.5, which
        // gives 930 × 960.
        EXPECT_EQ(lightImage.size(), QSize(930, 960));
        const QImage darkImage = render::render(rendered, Mode::dark, 620, 640, "confirm_render" + suffix);
        EXPECT_LT(render::luminance(darkImage), render::luminance(lightImage));
        const QWidget* list = rendered.findChild<QWidget*>(QStringLiteral("confirmList"));
        const QWidget* banner = rendered.findChild<QWidget*>(QStringLiteral("confirmRiskBanner"));
        // Both origins are mapped into the sheet before they are subtracted, because the two
        // widgets need not share a parent. The 20 pixels are the margin above the first entry.
        EXPECT_EQ(banner->mapTo(&rendered, QPoint()).y() - list->mapTo(&rendered, QPoint()).y(), 20)
            << "the list starts at the top";
    }
    // The cleaning and result pages.
    world.cleanResult.deletedCount = 12;
    world.cleanResult.trashedCount = 2;
    for (int i = 0; i < 6; ++i)
        world.cleanResult.errors.push_back("~/Library/Developer/Xcode/DerivedData/Uygulamam-" + std::to_string(i) +
                                           ": ayarlarda korunuyor, bu yüzden dokunulmadı ve listeden çıkarıldı");
    world.cleanResult.freedBytes = 14'300'000'000;
    world.cleanGate.close();
    world.scanGate.close();
    open();
    // The long categories include risky items, so the acknowledgement is given before the clean
    // starts, as a user would have to.
    child<QCheckBox>("confirmRiskAck")->click();
    view->start();
    double light = 0;
    for (const Mode mode : {Mode::light, Mode::dark})
        screens::renderAndCheck(*view, mode, 620, 640, "confirm_cleaning", {}, light);
    // Only the clean is let through. The scan stays at its gate, so the result page does not
    // change while its pictures are taken.
    world.cleanGate.open();
    ASSERT_TRUE(waitFor([&] { return view->phase() == Phase::done; }));
    for (const Mode mode : {Mode::light, Mode::dark})
        screens::renderAndCheck(*view, mode, 620, 640, "confirm_done", {"confirmErrorLine"}, light);
}

}  // namespace
