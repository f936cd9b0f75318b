// The X-ray screen offscreen: placeholders, which sections and line parts appear, bars, note
// colours, the unscrolled layout at the snapshot width, and renders in both looks and languages.
#include "XRayFixture.h"

#include "Render.h"
#include "ScreenRenders.h"

#include "app/Desktop.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/TreemapView.h"
#include "ui/XRayBar.h"
#include "ui/XRayLine.h"
#include "ui/XRayView.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Finds the line widgets by type and object name. The layout test takes the last of them as the
// bottom line of the screen.
QList<XRayLine*> lines(const QWidget& view) { return view.findChildren<XRayLine*>("xrayLine"); }

// Compares the whole shown name, so "Library" does not find the growth lines, whose names are
// paths starting with Library/. Returns nullptr when nothing matches.
XRayLine* lineNamed(const QWidget& view, const QString& name) {
    for (auto* line : lines(view))
        if (line->nameLabel()->text() == name) return line;
    return nullptr;
}

// Replaces the desktop hooks with recorders. Folders and URLs go into the same list, so an empty
// `opened` shows that neither was opened.
struct XRay : testing::Test {
    std::vector<std::filesystem::path> revealed;
    std::vector<QUrl> opened;
    XRay() {
        // With the cross-fade off, a click on a tile needs no animation to finish before the test
        // looks at the result.
        TreemapView::setCrossFade(false);
        Desktop::install({.reveal = [this](const std::filesystem::path& p) { revealed.push_back(p); },
                          .openUrl = [this](const QUrl& u) { opened.push_back(u); },
                          .openFolder = [this](const std::filesystem::path& p) { opened.push_back(QUrl::fromLocalFile(QString::fromStdString(p))); }});
    }
    // The hooks capture this fixture and must be gone before it is.
    ~XRay() override { Desktop::install({}); }
};

TEST_F(XRay, PlaceholderSaysWhetherAScanRuns) {
    XRayView view;
    auto* text = view.findChild<TextLabel*>("xrayPlaceholderText");
    ASSERT_NE(text, nullptr);
    // A new view shows the placeholder for "no scan yet" even before setState is called.
    EXPECT_EQ(text->text(), "Tara'ya bas — diskini neyin doldurduğunu göstereyim");
    view.setState(nullptr, 0, true);
    EXPECT_EQ(text->text(), "Disk röntgeni çıkarılıyor…");
    view.resize(600, 400);
    // isVisible() is true only when the ancestors are shown as well, so the view has to be shown
    // before the two checks below mean anything.
    view.show();
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(view.findChild<QWidget*>("xrayContent")->isVisible());
}

TEST_F(XRay, GrowthAndSystemSectionsOnlyWithLines) {
    XRayView view;
    view.setState(xrayfixture::report(false), 0, false);
    // Looks the labels up again on each call, because setState changes which sections exist.
    auto titles = [&] {
        QStringList out;
        for (auto* t : view.findChildren<TextLabel*>("xraySectionTitle")) out << t->text();
        return out;
    };
    EXPECT_EQ(titles(), QStringList{"Yeri en çok kaplayanlar"});
    view.setState(xrayfixture::report(true), 0, false);
    EXPECT_EQ(titles(), (QStringList{"Yeri en çok kaplayanlar", "Son 24 saatte değişenler", "Sistem"}));
    // Index 1 is the growth section in the order just checked, and the second label in it is the
    // subtitle. The expected text is growthTotal, 7'400'000'000 bytes, written with the Turkish
    // decimal comma.
    auto* growthSubtitle = view.findChildren<QWidget*>("xraySection")[1]->findChildren<TextLabel*>()[1];
    EXPECT_TRUE(growthSubtitle->text().contains("(7,4 GB)")) << growthSubtitle->text().toStdString();
}

TEST_F(XRay, LinePartsAndButtons) {
    XRayView view;
    view.setState(xrayfixture::report(), 0, false);
    view.resize(760, 900);
    view.show();
    QApplication::processEvents();

    // Zero bytes, no detail and no action: the parts are not created at all, rather than hidden,
    // so the accessors return nullptr.
    auto* snapshot = lineNamed(view, "Yerel anlık görüntüler (3)");
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->sizeLabel(), nullptr);
    EXPECT_EQ(snapshot->bar(), nullptr);
    EXPECT_EQ(snapshot->button(), nullptr);
    EXPECT_EQ(snapshot->detailLabel(), nullptr);
    EXPECT_NE(snapshot->noteLabel(), nullptr);

    auto* swap = lineNamed(view, "Takas alanı (swap)");
    ASSERT_NE(swap, nullptr);
    EXPECT_NE(swap->sizeLabel(), nullptr);
    EXPECT_NE(swap->bar(), nullptr);
    EXPECT_EQ(swap->button(), nullptr);

    auto* update = lineNamed(view, "Bekleyen macOS güncellemesi");
    ASSERT_NE(update, nullptr);
    ASSERT_NE(update->button(), nullptr);
    EXPECT_EQ(update->button()->text(), "Yazılım Güncelleme");
    update->button()->click();  // no settings pane here: nothing may be opened
    EXPECT_TRUE(opened.empty());
    // Also the starting point for the click on Library further down, after which exactly one path
    // must have been recorded.
    EXPECT_TRUE(revealed.empty());

    auto* library = lineNamed(view, "Library");
    ASSERT_NE(library, nullptr);
    ASSERT_NE(library->button(), nullptr);
    // The accessor's type does not offer symbol(). The cast is unchecked and holds only as long as
    // the line creates its button as a Button.
    EXPECT_EQ(static_cast<Button*>(library->button())->symbol(), "magnifyingglass");
    EXPECT_EQ(library->button()->toolTip(), "Dosya yöneticisinde göster");
    library->button()->click();
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], "/home/ayşe/Library");

    // The applications line of a machine without /Applications: 0 bytes, still revealable.
    auto* apps = lineNamed(view, "Uygulamalar");
    ASSERT_NE(apps, nullptr);
    EXPECT_EQ(apps->bar(), nullptr);
    EXPECT_NE(apps->button(), nullptr);
}

// An English screen showed "36,3 GB" in a line's detail beside "1.5 GB" everywhere else.
TEST_F(XRay, DetailSizesFollowTheInterfaceLanguage) {
    for (const Language language : {Language::turkish, Language::english}) {
        // Each pass builds and fills a view of its own while its language is in force. The folder
        // names are data and not translated, so the same name finds the line in both.
        render::InLanguage in(language);
        XRayView view;
        view.setState(xrayfixture::report(false), 0, false);
        auto* music = lineNamed(view, "Müzik Arşivi ve Eski Kayıtlarım");
        ASSERT_NE(music, nullptr);
        ASSERT_NE(music->detailLabel(), nullptr);
        // Written from detailParts: 36'300'000'000 bytes become "36.3 GB" in English and "36,3 GB"
        // in Turkish. The report's ready-made detail text would give the comma in both.
        EXPECT_EQ(music->detailLabel()->text(), language == Language::english
                                                    ? "Canlı Kayıtlar 60 GB · Stüdyo Çalışmaları 36.3 GB"
                                                    : "Canlı Kayıtlar 60 GB · Stüdyo Çalışmaları 36,3 GB");
    }
}

TEST_F(XRay, BarsScaleToTheLargestLineAndNeverDropBelowTwo) {
    auto r = xrayfixture::report(false);
    r->top = {xrayfixture::line("büyük", 7'000'000'000, "", "", std::nullopt),
              xrayfixture::line("küçük", 7'000'000, "", "", std::nullopt),
              xrayfixture::line("boş", 0, "", "", std::nullopt)};
    // Built without a scroll area, so no scroll bar can take a part of the width the bars are
    // measured by.
    XRayView view(false);
    view.setState(r, 0, false);
    render::render(view, AppAppearance::Mode::light, 700 + 28);  // 14 on either side
    auto* big = lineNamed(view, "büyük");
    auto* small = lineNamed(view, "küçük");
    ASSERT_TRUE(big && small);
    // Stops the test if the bar is not exactly 700 wide, as the fills below are worked out for
    // that width.
    ASSERT_EQ(big->bar()->width(), 700);
    EXPECT_DOUBLE_EQ(big->bar()->fillWidth(), 700);
    // 7'000'000 of 7'000'000'000 bytes on 700 pixels would be 0.7, which is raised to the minimum
    // of 2.
    EXPECT_DOUBLE_EQ(small->bar()->fillWidth(), 2);
    EXPECT_EQ(lineNamed(view, "boş")->bar(), nullptr);
}

TEST_F(XRay, NotesTakeTheirSectionsTint) {
    XRayView view(false);
    view.setState(xrayfixture::report(), 0, false);
    // One view goes through both looks, so the notes have to follow the change. The expected
    // colours are taken from the view's palette after each render, not before.
    for (const auto mode : {AppAppearance::Mode::light, AppAppearance::Mode::dark}) {
        render::render(view, mode, 760);
        const QPalette& pal = view.palette();
        // Notes are blue among the top lines, orange under growth and in the secondary text colour
        // under system.
        EXPECT_EQ(lineNamed(view, "Library")->noteLabel()->textColor(), Style::color(Style::SystemColor::blue, pal));
        EXPECT_EQ(lineNamed(view, "Library/Caches/com.örnek.uzun-isimli-önbellek-klasörü")->noteLabel()->textColor(),
                  Style::color(Style::SystemColor::orange, pal));
        EXPECT_EQ(lineNamed(view, "Takas alanı (swap)")->noteLabel()->textColor(),
                  Style::level(pal, Style::Level::secondary));
    }
}

TEST_F(XRay, UnscrolledAt760TakesItsNaturalHeightWithTheLastNoteInside) {
    XRayView view(false);
    view.setState(xrayfixture::report(), 0, false);
    // Without height-for-width the call below would return -1, and the comparison would say
    // nothing.
    ASSERT_TRUE(view.hasHeightForWidth());
    // Asked before the render, so that the height the view then takes can be compared with the one
    // it announced.
    const int height = view.heightForWidth(760);
    const QImage image = render::render(view, AppAppearance::Mode::light, 760);
    EXPECT_EQ(view.height(), height);
    // The image is counted in device pixels, the view in logical ones, hence the ratio.
    EXPECT_EQ(image.width(), static_cast<int>(760 * render::ratio));
    EXPECT_EQ(view.findChild<QScrollArea*>(), nullptr);
    auto* last = lines(view).back()->noteLabel();
    ASSERT_NE(last, nullptr);
    // The label's position is relative to its own parent, so it is mapped to the view before the
    // two rectangles are compared.
    const QRect inView(last->mapTo(&view, QPoint(0, 0)), last->size());
    EXPECT_TRUE(view.rect().contains(inView)) << inView.bottom() << " > " << view.height();
    // Lying inside the view is not enough: a label squeezed by the layout would lie inside too,
    // with its wrapped text cut off.
    EXPECT_GE(last->height(), last->heightForWidth(last->width()));
}

TEST_F(XRay, TreemapSurvivesNewReportsWithItsFolder) {
    XRayView view;
    view.setState(xrayfixture::report(), 0, false);
    view.resize(866, 600);
    view.show();
    QApplication::processEvents();
    TreemapView* map = view.treemap();
    // Clicks the centre of the Library tile on the canvas, which opens that folder in the treemap.
    for (const auto& t : map->tiles())
        if (t.child.name == "Library") QTest::mouseClick(map->canvas(), Qt::LeftButton, {}, t.frame.center().toPoint());
    ASSERT_EQ(map->path(), std::vector<std::string>{"Library"});
    // An equal report in a new object, with a scan running. The view must keep the same treemap
    // widget, and with it the folder the user had opened.
    view.setState(xrayfixture::report(), 0, true);
    EXPECT_EQ(view.treemap(), map);
    EXPECT_EQ(map->path(), std::vector<std::string>{"Library"});
    EXPECT_EQ(map->height(), 320);
}

// Every look, size and language: not blank, dark darker than light, nothing cut off except
// names and details shortened on purpose.
TEST_F(XRay, RendersInBothLooksAndLanguages) {
    // Height 0 goes with the unscrolled view, which takes the height its content needs.
    struct Size {
        int width, height;
        bool scrolls;
        const char* tag;
    } sizes[] = {{866, 600, true, "866"}, {466, 380, true, "466"}, {760, 0, false, "760"}};
    for (const auto language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        const char* lang = language == Language::turkish ? "tr" : "en";
        for (const auto& size : sizes) {
            // Declared outside the loop over the looks, in which light comes first, so the dark
            // render can be compared with the light one of the same size and language.
            double light = 0;
            for (const auto mode : {AppAppearance::Mode::light, AppAppearance::Mode::dark}) {
                XRayView view(size.scrolls);
                view.setState(xrayfixture::report(), 0, false);
                const QString name = QString("xray-%1-%2").arg(size.tag, lang);
                screens::renderAndCheck(view, mode, size.width, size.height, name, {"xrayName", "xrayDetail"}, light);
            }
        }
        for (const bool scanning : {false, true}) {
            XRayView placeholder;
            placeholder.setState(nullptr, 0, scanning);
            // The flag is written as 0 or 1, so the names run from xray-placeholder-tr-0 to
            // xray-placeholder-en-1 and do not overwrite one another.
            const QImage image = render::render(placeholder, AppAppearance::Mode::dark, 466, 380,
                                                QString("xray-placeholder-%1-%2").arg(lang).arg(scanning));
            EXPECT_FALSE(render::isBlank(image));
            EXPECT_TRUE(render::cutTexts(placeholder).isEmpty());
        }
    }
}

}  // namespace
