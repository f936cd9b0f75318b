// The treemap widget on the offscreen platform: descending by clicks, the crumbs, a report
// lacking the current folder, the context menu's reveal and the tile cache under painting.
#include "XRayFixture.h"

#include "Render.h"
#include "ScreenRenders.h"

#include "app/Desktop.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/TreemapCanvas.h"
#include "ui/TreemapView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shared setup: a shown view of 600 by 320 over the fixture report, with reveal requests collected
// in a vector instead of reaching the desktop. The destructor's body runs before the members are
// destroyed, so the hook that captures this is taken out while revealed still exists.
struct Treemap : testing::Test {
    std::vector<std::filesystem::path> revealed;
    TreemapView view;

    Treemap() {
        // The switch is static and so outlives a single view. With it off, no old picture lies
        // over the new folder after a click.
        TreemapView::setCrossFade(false);
        Desktop::install({.reveal = [this](const std::filesystem::path& p) { revealed.push_back(p); }});
        view.setHome("/home/ayşe");
        view.setReport(xrayfixture::report());
        view.resize(600, 320);
        view.show();
        // Delivers the pending show and resize events, so the tile frames fit the final size
        // before a test clicks on them.
        QApplication::processEvents();
    }
    ~Treemap() override { Desktop::install({}); }

    // Looks a tile up by its name in the report. The reference points into the view's current
    // tiles, so it must not be kept across a change of folder, report or size.
    const TreemapTile& tile(const std::string& name) {
        for (const auto& t : view.tiles())
            if (t.child.name == name) return t;
        throw std::runtime_error("no tile " + name);
    }
    // Found by its flag, because the name shown for the remainder depends on the language.
    const TreemapTile& remainderTile() {
        for (const auto& t : view.tiles())
            if (t.child.isRemainder) return t;
        throw std::runtime_error("no remainder");
    }
    // Tile frames are in canvas coordinates, so the event goes to the canvas and not to the view,
    // and passes through the real hit test.
    void click(const TreemapTile& t) {
        QTest::mouseClick(view.canvas(), Qt::LeftButton, {}, t.frame.center().toPoint());
    }
    // The fatal assertion leaves only this helper, not the calling test, which then goes on to its
    // own checks of the path.
    void clickCrumb(const char* name) {
        auto* crumb = view.findChild<Button*>(name);
        ASSERT_NE(crumb, nullptr) << name;
        crumb->click();
    }
    QString total() { return view.findChild<TextLabel*>("treemapTotal")->text(); }
};

using Path = std::vector<std::string>;

TEST_F(Treemap, ClickingATileWithChildrenDescendsAndOthersChangeNothing) {
    click(tile("Belgeler"));  // no children of its own
    EXPECT_EQ(view.path(), Path{});
    click(remainderTile());
    EXPECT_EQ(view.path(), Path{});
    // Crumbs are numbered from 0 for the first folder below home; home has a button of its own.
    EXPECT_EQ(view.findChild<Button*>("treemapCrumb0"), nullptr);

    click(tile("Library"));
    EXPECT_EQ(view.path(), Path{"Library"});
    ASSERT_NE(view.findChild<Button*>("treemapCrumb0"), nullptr);
    EXPECT_EQ(view.findChild<Button*>("treemapCrumb0")->text(), "Library");
    click(tile("Caches"));
    EXPECT_EQ(view.path(), (Path{"Library", "Caches"}));
}

TEST_F(Treemap, CrumbsLeadBackUp) {
    click(tile("Library"));
    click(tile("Caches"));
    // Crumb n cuts the path to its first n + 1 names: crumb 1 keeps both and changes nothing here,
    // crumb 0 keeps only Library.
    clickCrumb("treemapCrumb1");
    EXPECT_EQ(view.path(), (Path{"Library", "Caches"}));
    clickCrumb("treemapCrumb0");
    EXPECT_EQ(view.path(), Path{"Library"});
    // No events run since the click, so a crumb merely queued with deleteLater would still be
    // found.
    EXPECT_EQ(view.findChild<Button*>("treemapCrumb1"), nullptr);
    clickCrumb("treemapHome");
    EXPECT_EQ(view.path(), Path{});
}

TEST_F(Treemap, TotalCountsTheRemainder) {
    std::int64_t sum = 0;
    // The key "" holds the home folder's children. The remainder is one of them, so it counts in
    // the sum and has its own tile.
    for (const auto& child : view.report()->children.at("")) sum += child.bytes;
    EXPECT_EQ(total(), Style::size(sum));
    EXPECT_EQ(view.tiles().size(), view.report()->children.at("").size());
}

TEST_F(Treemap, NewReportKeepsThePathAndAFolderItLacksIsBlank) {
    click(tile("Library"));
    click(tile("Caches"));
    auto next = xrayfixture::report();
    // Removes the listing of Caches itself, which is what the view needs to fill the folder it is
    // standing in.
    next->children.erase("Library/Caches");
    view.setReport(next);
    EXPECT_EQ(view.path(), (Path{"Library", "Caches"}));
    EXPECT_TRUE(view.tiles().empty());
    EXPECT_EQ(total(), "Sıfır KB");
    const QImage map = view.canvas()->grab().toImage();
    EXPECT_TRUE(render::isBlank(map));
    clickCrumb("treemapCrumb0");
    EXPECT_EQ(view.path(), Path{"Library"});
    EXPECT_FALSE(view.tiles().empty());
}

TEST_F(Treemap, MenuRevealsTheRawBytesAndTheRemainderHasNoMenu) {
    auto r = xrayfixture::report();
    // The length covers K, fc, t, fc and "phane". Each hex escape ends by itself, since neither t
    // nor p is a hex digit.
    const std::string latin1("K\xfct\xfcphane", 9);  // ISO-8859-9 bytes, not UTF-8
    // At 500 GB against 182.4 GB for Library, the added child gets a tile large enough to hit at
    // its centre.
    r->children[""].insert(r->children[""].begin(), XRayChild{latin1, 500'000'000'000, false});
    view.setReport(r);

    // sendEvent returns after the canvas has handled the event, so the menu can be looked up at
    // once; null means that none was opened.
    const auto openMenu = [&](const TreemapTile& t) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, t.frame.center().toPoint(),
                                view.canvas()->mapToGlobal(t.frame.center().toPoint()));
        QApplication::sendEvent(view.canvas(), &event);
        return view.findChild<QMenu*>("treemapMenu");
    };
    // Asked before any other menu exists, as the lookup by name would also find one left from an
    // earlier call.
    EXPECT_EQ(openMenu(remainderTile()), nullptr);

    QMenu* menu = openMenu(tile(latin1));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Dosya yöneticisinde göster");
    menu->actions()[0]->trigger();
    menu->close();
    ASSERT_EQ(revealed.size(), 1u);
    // Compares the native bytes: a detour through QString would have replaced the two fc bytes,
    // which are not valid UTF-8.
    EXPECT_EQ(revealed[0].native(), "/home/ayşe/" + latin1);
}

TEST_F(Treemap, PaintingReusesTheLayoutUntilFolderOrSizeChange) {
    for (int i = 0; i < 4; ++i) view.canvas()->repaint();
    const int painted = view.layouts();
    // The count covers the fixture's work too: setting the report, resizing and showing add up to
    // a single layout.
    EXPECT_EQ(painted, 1);
    // Mouse moves and tooltips hit-test the same tiles.
    QTest::mouseMove(view.canvas(), tile("Library").frame.center().toPoint());
    EXPECT_EQ(view.layouts(), painted);
    view.resize(620, 320);
    QApplication::processEvents();
    view.canvas()->repaint();
    view.canvas()->repaint();
    // Two repaints after one resize cost one layout; the step into Library below costs one more.
    EXPECT_EQ(view.layouts(), painted + 1);
    click(tile("Library"));
    view.canvas()->repaint();
    EXPECT_EQ(view.layouts(), painted + 2);
}

TEST_F(Treemap, TooltipsNameTheSizeAndTheWayIn) {
    EXPECT_EQ(tile("Library").tooltip, "Library — 182,4 GB · içine girmek için tıkla");
    EXPECT_EQ(tile("Belgeler").tooltip, "Belgeler — 41 GB");
    {
        // Declared before the view, so the view is built in English and destroyed before the
        // language object.
        render::InLanguage english(Language::english);
        TreemapView inEnglish;
        inEnglish.setReport(xrayfixture::report());
        inEnglish.resize(600, 320);
        for (const auto& t : inEnglish.tiles()) {
            if (t.child.name == "Library") {
                EXPECT_EQ(t.tooltip, "Library — 182.4 GB · click to look inside");
            }
            if (t.child.isRemainder) {
                EXPECT_EQ(t.name, "…other");
            }
        }
    }
}

TEST_F(Treemap, LabelsOnlyOnLargeTilesAndPaintedWhite) {
    const QImage image = render::render(view, AppAppearance::Mode::light, 600, 320, "treemap-light");
    const auto& large = tile("Library");
    ASSERT_TRUE(large.label);
    // Some of the label's white text lies inside the largest tile.
    const QRect textArea = QRectF(large.frame.topLeft() + QPointF(5, 5), QSizeF(60, 12)).toRect()
                               .translated(view.canvas()->pos());
    // The image shows the whole view in device pixels, hence the shift by the canvas position
    // above and the scaling by the ratio here.
    EXPECT_GT(render::share(image.copy(QRect(textArea.topLeft() * render::ratio, textArea.size() * render::ratio)),
                            Qt::white, 60),
              0.02);
    // Both limits are strict and both must hold: a tile 61 wide and 30 high gets no label.
    for (const auto& t : view.tiles()) EXPECT_EQ(t.label, t.layoutRect.width() > 60 && t.layoutRect.height() > 30);
}

}  // namespace

namespace {

// Deep inside, with long Turkish folder names in the crumbs, in both looks at both widths.
TEST(TreemapRenders, DrilledInWithLongCrumbs) {
    TreemapView::setCrossFade(false);
    for (const int width : {866, 466}) {
        double light = 0;
        for (const auto mode : {AppAppearance::Mode::light, AppAppearance::Mode::dark}) {
            TreemapView view;
            auto r = xrayfixture::report();
            r->children["Library/Caches/com.örnek.uzun-isimli-önbellek-klasörü"] = {
                {"Kullanıcı Verileri Yedekleri (Eski)", 20'000'000'000}, {"İndirme Parçaları", 10'000'000'000}};
            view.setReport(r);
            // Gives the view its size, so the tiles have usable frames before the first click.
            render::render(view, mode, width, 320);
            for (const char* name : {"Library", "Caches", "com.örnek.uzun-isimli-önbellek-klasörü"})
                for (const auto& t : view.tiles())
                    if (t.child.name == name) {
                        QTest::mouseClick(view.canvas(), Qt::LeftButton, {}, t.frame.center().toPoint());
                        // The click has changed the folder and with it the tiles being walked, so
                        // the loop must stop here.
                        break;
                    }
            // Fatal, because treemapCrumb2 exists only with three names in the path and is
            // dereferenced below.
            ASSERT_EQ(view.path().size(), 3u);
            screens::renderAndCheck(view, mode, width, 320, QString("treemap-inside-%1").arg(width), {}, light);
            // The total stays inside the view, right of the crumbs.
            auto* total = view.findChild<TextLabel*>("treemapTotal");
            EXPECT_LE(total->geometry().right(), view.width());
            EXPECT_GT(total->geometry().left(), view.findChild<Button*>("treemapCrumb2")->geometry().right());
        }
    }
}

}  // namespace

namespace {

// With cross-fading on, the folder changes at once and the old picture fades out over it.
TEST(TreemapCrossFade, FolderChangesAtOnceAndTheOldPictureFadesOut) {
    TreemapView::setCrossFade(true);
    TreemapView view;
    view.setReport(xrayfixture::report());
    // Paints the home folder first, so there is an old picture to fade out.
    render::render(view, AppAppearance::Mode::light, 600, 320);
    auto* canvas = qobject_cast<TreemapCanvas*>(view.canvas());
    ASSERT_NE(canvas, nullptr);
    for (const auto& t : view.tiles())
        if (t.child.name == "Library") {
            QTest::mouseClick(canvas, Qt::LeftButton, {}, t.frame.center().toPoint());
            break;
        }
    EXPECT_EQ(view.path(), std::vector<std::string>{"Library"});
    EXPECT_TRUE(canvas->fading());
    // Runs the event loop that drives the fade and returns as soon as it ends; the 30 seconds are
    // only an upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !canvas->fading(); }, 30000));
    // Puts the static switch back, so that views created later do not inherit the fade.
    TreemapView::setCrossFade(false);
}

}  // namespace
