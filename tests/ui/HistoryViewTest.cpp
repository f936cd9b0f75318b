// The cleanup history sheet over a history stored in a temporary defaults file.
#include "Render.h"
#include "TestFs.h"

#include "app/Localize.h"
#include "ui/Button.h"
#include "ui/HistoryView.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using AppAppearance::Mode;

// The counts are fixed at 3 deleted and 1 trashed, so a row of such a record reads "3 sil · 1
// çöp"; only the size, the categories and the origin vary between tests.
CleanupRecord record(std::int64_t freed, std::vector<std::string> categories, bool automatic = false) {
    CleanupRecord r;
    r.freedBytes = freed;
    r.deletedCount = 3;
    r.trashedCount = 1;
    r.categories = std::move(categories);
    r.automatic = automatic;
    return r;
}

// Each test makes a HistoryStore and then a HistoryView on it. Keep that order: locals are
// destroyed in reverse, so the view goes while its store still exists.
class HistoryViewTest : public ::testing::Test {
protected:
    // Each call makes a new object over the same file, so a test can read back what a store wrote
    // instead of what that store holds in memory.
    Defaults defaults() const { return Defaults(dir / "defaults.json"); }

    // The visible rows in their on-screen order.
    static std::vector<QWidget*> rows(const HistoryView& view) {
        // A widget released with deleteLater stays a child until its DeferredDelete event is
        // handled. Sending those events first keeps rows on their way out from being found below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<QWidget*> result;
        for (QWidget* row : view.findChildren<QWidget*>(QStringLiteral("historyRow"))) {
            // isHidden looks at the row's own state. isVisible would also be false for every row
            // of a closed sheet, and the check that a closed sheet gains no row would then prove
            // nothing.
            if (!row->isHidden()) result.push_back(row);
        }
        // findChildren follows the order of the child list, which need not match the screen, so
        // rows are ordered by the y the layout gave them.
        std::sort(result.begin(), result.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return result;
    }
    static QString text(const QWidget* parent, const char* name) {
        const auto* label = parent->findChild<TextLabel*>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
    // Showing the view makes isVisible meaningful for its children, and running the events lets
    // the layout settle. The attribute keeps the window off the screen.
    static void layOut(HistoryView& view) {
        view.setAttribute(Qt::WA_DontShowOnScreen, true);
        view.show();
        QApplication::processEvents();
    }

    // As a member of the fixture it outlives the stores and views that are local to a test body.
    testfs::TempDir dir;
};

TEST_F(HistoryViewTest, EmptyHistoryShowsItsTextAZeroTotalAndNoClear) {
    HistoryStore history(defaults());
    HistoryView view(history);
    layOut(view);
    EXPECT_EQ(view.size(), QSize(460, 440));
    EXPECT_EQ(view.windowModality(), Qt::WindowModal);
    // The whole Turkish line is compared, so the test also fixes that zero bytes are written as a
    // word and that the count of runs is 0.
    EXPECT_EQ(text(&view, "historyTotal"), "Toplam açılan: Sıfır KB · 0 tur");
    EXPECT_TRUE(view.findChild<QWidget*>("historyEmpty")->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>("historyScroll")->isVisible());
    EXPECT_FALSE(view.findChild<Button*>("historyClear")->isEnabled());
    EXPECT_TRUE(rows(view).empty());
}

TEST_F(HistoryViewTest, RowsShowEachRecordNewestFirst) {
    HistoryStore history(defaults());
    // The two sizes add up to 2'501'200'000 bytes, which the total shows as "2,5 GB": decimal
    // units, one digit and a Turkish comma.
    history.add(record(2'500'000'000, {"Xcode DerivedData", "Paket cache'leri"}, true));
    history.add(record(1'200'000, {}));
    HistoryView view(history);
    layOut(view);
    EXPECT_EQ(text(&view, "historyTotal"), "Toplam açılan: 2,5 GB · 2 tur");
    EXPECT_TRUE(view.findChild<Button*>("historyClear")->isEnabled());
    const auto shown = rows(view);
    // Stops the test here if a row is missing, because the lines below index both rows.
    ASSERT_EQ(shown.size(), 2u);
    // The newest record (added last) first: made by hand, without categories.
    EXPECT_EQ(shown[0]->findChild<SymbolView*>("historyRowIcon")->symbol(), "hand.tap");
    EXPECT_EQ(text(shown[0], "historyRowCategories"), "—");
    EXPECT_EQ(text(shown[0], "historyRowFreed"), "1,2 MB");
    EXPECT_EQ(text(shown[0], "historyRowCounts"), "3 sil · 1 çöp");
    EXPECT_FALSE(text(shown[0], "historyRowDate").isEmpty());
    EXPECT_EQ(shown[1]->findChild<SymbolView*>("historyRowIcon")->symbol(), "clock.arrow.circlepath");
    EXPECT_EQ(text(shown[1], "historyRowCategories"), "Xcode DerivedData, Paket cache'leri");
    // Automatic runs are blue, those made by hand in the secondary text colour.
    const auto* autoIcon = shown[1]->findChild<SymbolView*>("historyRowIcon");
    // The expected blue is resolved with the icon's own palette, so the comparison does not depend
    // on the appearance the test runs in.
    EXPECT_EQ(autoIcon->symbolColor(), Style::color(Style::SystemColor::blue, autoIcon->palette()));
    EXPECT_NE(shown[0]->findChild<SymbolView*>("historyRowIcon")->symbolColor(), autoIcon->symbolColor());
}

TEST_F(HistoryViewTest, FollowsTheStoreWhileOpenAndReusesRows) {
    HistoryStore history(defaults());
    history.add(record(1'000, {"Docker"}));
    HistoryView view(history);
    // open() returns at once, unlike exec(), so the test can go on changing the store while the
    // sheet is up.
    view.open();
    QApplication::processEvents();
    QWidget* first = rows(view).at(0);

    // No events are run between this call and the check except deferred deletes, so the sheet has
    // to take the new record in while add() is running.
    history.add(record(9'000'000, {"İndirilenler"}));
    auto shown = rows(view);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(text(shown[0], "historyRowCategories"), "İndirilenler");
    // Compares pointers: an equal text in a rebuilt row would not be enough.
    EXPECT_EQ(shown[1], first) << "the older record keeps its row";

    QTest::mouseClick(view.findChild<Button*>("historyClear"), Qt::LeftButton);
    EXPECT_TRUE(history.records().empty());
    // The cleared history is stored as an empty JSON array, read here through a separate Defaults
    // object.
    EXPECT_EQ(defaults().string(HistoryStore::storageKey).value, "[]");
    EXPECT_TRUE(rows(view).empty());
    EXPECT_TRUE(view.findChild<QWidget*>("historyEmpty")->isVisible());
    EXPECT_FALSE(view.findChild<Button*>("historyClear")->isEnabled());

    QTest::mouseClick(view.findChild<Button*>("historyClose"), Qt::LeftButton);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Accepted);
}

// The sheet opened with the keyboard on "Temizle": Space or Enter pressed out of habit
// emptied the history without a question.
TEST_F(HistoryViewTest, OpensWithTheKeyboardOnCloseSoAKeyNeverEmptiesTheHistory) {
    // A focused button reacts to Space, while a QDialog may pass Return to its default button, so
    // the two keys can take different ways and both are tried.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        HistoryStore history(defaults());
        history.add(record(1'000, {"Docker"}));
        // Both rounds use the same defaults file, so the count is taken after the add instead of
        // being assumed to be 1.
        const std::size_t records = history.records().size();
        // Declared before the view on purpose: the view is destroyed first and leaves its parent,
        // which would otherwise delete an object that lives on the stack.
        QWidget parent;
        HistoryView view(history, &parent);
        parent.show();
        view.open();
        QApplication::processEvents();
        ASSERT_NE(view.focusWidget(), nullptr);
        EXPECT_EQ(view.focusWidget()->objectName(), "historyClose");
        QTest::keyClick(view.focusWidget(), key);
        EXPECT_EQ(history.records().size(), records);
        // The key may already have closed the sheet through its Close button; closing here makes
        // sure the next open() starts from a closed one.
        view.close();
        view.open();
        QApplication::processEvents();
        EXPECT_EQ(view.focusWidget()->objectName(), "historyClose") << "again when opened again";
    }
}

TEST_F(HistoryViewTest, ClosedOrDeletedSheetIsNeverCalledBack) {
    HistoryStore history(defaults());
    {
        // The inner block ends the view's life while the store lives on.
        HistoryView view(history);
        view.open();
        QApplication::processEvents();
        view.close();
        history.add(record(5, {"a"}));
        EXPECT_TRUE(rows(view).empty()) << "a hidden sheet does not follow the store";
        view.open();
        QApplication::processEvents();
        EXPECT_EQ(rows(view).size(), 1u) << "showing it again catches up";
    }
    // The sheet is gone; a clean adding a record must not reach it (the sanitizer build
    // reports any use of the deleted sheet).
    history.add(record(6, {"b"}));
    // Clearing is the second kind of change to the store that must work with the sheet gone.
    history.clear();
    EXPECT_TRUE(history.records().empty());
}

TEST_F(HistoryViewTest, RendersInBothLanguagesAndAppearances) {
    HistoryStore history(defaults());
    // The sizes double from 1 MiB at i = 0 to 2 GiB at i = 11, and every third record is
    // automatic.
    for (int i = 0; i < 12; ++i) {
        std::vector<std::string> names = {"Xcode DerivedData", "Proje build çıktıları", "Paket cache'leri",
                                          "Silinmiş uygulama artıkları", "Video prodüksiyon artıkları"};
        // Keeps the first i % 6 names, from none (i = 0 and 6) to all five (i = 5 and 11), so the
        // rows run from a dash to a list too long to fit.
        names.resize(static_cast<std::size_t>(i % 6));
        history.add(record(std::int64_t{1} << (20 + i), names, i % 3 == 0));
    }
    for (const Language language : {Language::turkish, Language::english}) {
        // Declared before the view, so the view is both built and destroyed while this language is
        // set.
        const render::InLanguage in(language);
        HistoryView view(history);
        const QString name = language == Language::turkish ? QStringLiteral("history_tr") : QStringLiteral("history_en");
        const QImage light = render::render(view, Mode::light, HistoryView::width, HistoryView::height, name);
        const QImage dark = render::render(view, Mode::dark, HistoryView::width, HistoryView::height, name);
        EXPECT_FALSE(render::isBlank(light));
        EXPECT_LT(render::luminance(dark), render::luminance(light));
        // Hue 120 is green. Text covers few pixels, so a share above zero is enough.
        EXPECT_GT(render::shareOfHue(light, 120), 0.0) << "the freed sizes are green";
        // Long category lists are elided on purpose; nothing else is cut.
        for (const QString& cut : render::cutTexts(view)) {
            // A comma is taken as the mark of a joined category list; a cut label without one
            // fails.
            EXPECT_TRUE(cut.contains(u',')) << cut.toStdString();
        }
    }
    // A file of its own, so none of the twelve records above show up here.
    HistoryStore empty(Defaults(dir / "empty.json"));
    HistoryView none(empty);
    render::render(none, Mode::light, HistoryView::width, HistoryView::height, QStringLiteral("history_empty"));
    EXPECT_TRUE(render::cutTexts(none).isEmpty()) << render::cutTexts(none).join(u'|').toStdString();
}

}  // namespace
