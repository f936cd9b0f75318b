// The item list of a category page over a passive model: clicks and keys tick items through
// the app model and open their details, open details survive refreshes, long categories reach
// the view in parts, and the rows' pictures in both appearances and languages.
#include "PassiveModel.h"
#include "Render.h"
#include "ScanFixtures.h"
#include "TestFs.h"

#include "ui/ItemDetailView.h"
#include "ui/ItemListModel.h"
#include "ui/ItemListView.h"
#include "ui/ItemRowDelegate.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using appstate_test::waitFor;
using AppAppearance::Mode;
using fixtures::category;
using fixtures::item;

// Tests act on the view or on the app model in state, then check the other side. Item i of the
// single category is expected at row i, so one number serves for both rowGeometry and modelItem.
class ItemListViewTest : public uitest::PassiveScreenTest<ItemListView> {
protected:
    // The category is set before the view is made, so the list starts filled. Events run after the
    // resize because rowGeometry is only useful once the rows have been laid out at the new width.
    ItemListView& show(std::vector<ScanItem> items, int height = 400) {
        state->setCategories({category(CategoryKey::largeFiles, "Büyük dosyalar", std::move(items))});
        ItemListView& list = make(CategoryKey::largeFiles);
        list.resize(700, height);
        QApplication::processEvents();
        return list;
    }

    // The reference points into the state's own list. Copy the id before replacing the categories,
    // as the refresh test does.
    const ScanItem& modelItem(int i) const { return state->categories()[0].items[static_cast<std::size_t>(i)]; }

    // Row rectangles are in viewport coordinates, so the click goes to the viewport and not to the
    // view around it.
    void click(const QRect& target) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, target.center()); }

    // Keys go to the view itself, and the events they cause are handled before the next check.
    void key(int key) {
        QTest::keyClick(view.get(), static_cast<Qt::Key>(key));
        QApplication::processEvents();
    }
};

// Title and size both carry the index, so a failure shows which item was hit. Nothing is ticked,
// which makes the first tick in a test visible.
std::vector<ScanItem> unselected(int count) {
    std::vector<ScanItem> items;
    for (int i = 0; i < count; ++i)
        items.push_back(item({.title = "dosya-" + std::to_string(i), .bytes = 1'000'000 + i, .selected = false}));
    return items;
}

TEST_F(ItemListViewTest, ClicksOnTheRowTickThroughTheModelAndTheChevronOnlyOpens) {
    std::vector<ScanItem> items = unselected(3);
    // Locked and ticked at once: a click that got through would untick it.
    items[2].locked = true;
    items[2].selected = true;
    show(items);
    // The steps build on each other: row 0 is clicked three times and goes on, off and on again,
    // so their order matters.
    const struct {
        int row;
        const char* part;
        bool selected;
    } clicks[] = {
        {0, "checkbox", true}, {0, "texts", false}, {0, "row", true},  // the empty middle of the row too
        {1, "figures", true},  {2, "checkbox", true},                     // a locked item stays as it is
    };
    for (const auto& c : clicks) {
        const ItemRowDelegate::Geometry g = view->rowGeometry(c.row);
        const std::string part = c.part;
        QRect target = part == "checkbox" ? g.checkbox : part == "texts" ? g.texts : part == "figures" ? g.figures : g.row;
        // QRect::right() is the last pixel inside, so +2 leaves a gap of one pixel after the
        // texts. The strip of 4 pixels tests the empty space instead of a named part.
        if (part == "row") target = QRect(g.texts.right() + 2, g.row.top(), 4, g.row.height());
        click(target);
        EXPECT_EQ(modelItem(c.row).selected, c.selected) << c.row << " " << c.part;
    }
    EXPECT_TRUE(modelItem(2).locked);

    // Row 1 was ticked by the click on its figures, so a chevron that also toggled would show up
    // as an untick.
    click(view->rowGeometry(1).chevron);
    EXPECT_TRUE(view->isExpanded(modelItem(1).id));
    EXPECT_TRUE(modelItem(1).selected) << "the chevron never ticks";
    ASSERT_NE(view->detail(modelItem(1).id), nullptr);
    // The geometry is asked for again instead of being kept, because opening the detail changes
    // the layout.
    click(view->rowGeometry(1).chevron);
    EXPECT_FALSE(view->isExpanded(modelItem(1).id));
    EXPECT_TRUE(modelItem(1).selected);
}

TEST_F(ItemListViewTest, KeysMoveTickAndOpenTheCurrentRow) {
    show(unselected(5));
    view->setFocus();
    key(Qt::Key_Down);
    // The first Down only enters the list, on row 0; the second one reaches row 1.
    key(Qt::Key_Down);
    ASSERT_EQ(view->currentIndex().row(), 1);
    key(Qt::Key_Space);
    EXPECT_TRUE(modelItem(1).selected);
    EXPECT_FALSE(modelItem(0).selected);
    key(Qt::Key_Space);
    EXPECT_FALSE(modelItem(1).selected);
    key(Qt::Key_Return);
    EXPECT_TRUE(view->isExpanded(modelItem(1).id));
    EXPECT_FALSE(modelItem(1).selected) << "Enter opens, it does not tick";
    key(Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), 4);
    // Qt reports the keypad's Enter as a different key from Return, so both are tried.
    key(Qt::Key_Enter);
    EXPECT_TRUE(view->isExpanded(modelItem(4).id));
    key(Qt::Key_Enter);
    EXPECT_FALSE(view->isExpanded(modelItem(4).id));
    // Opening or closing one row leaves the others as they are; several details can be open at the
    // same time.
    EXPECT_TRUE(view->isExpanded(modelItem(1).id));
}

// The row's checked state and accessible name come from the app model, so a tick made anywhere
// else (the category's buttons, the other page that lists the same path) shows at once.
TEST_F(ItemListViewTest, RowsReadTheirSelectionFromTheModelAndNameThemselves) {
    std::vector<ScanItem> items = unselected(2);
    items[1].locked = true;
    // The stored selection is true and yet the row must read as unticked, so the check state
    // cannot be a plain copy of this field.
    items[1].selected = true;
    items[1].lockReason = "Bir video projesi kullanıyor";
    show(items);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(list, nullptr);
    // Asks the list's own model, the same source the view reads, without painting anything.
    const auto cell = [&](int row) {
        const QModelIndex index = view->model()->index(row, 0);
        return static_cast<Qt::CheckState>(view->model()->data(index, Qt::CheckStateRole).toInt());
    };
    EXPECT_EQ(cell(0), Qt::Unchecked);
    EXPECT_EQ(cell(1), Qt::Unchecked) << "a locked item never shows ticked";
    // The change is made on the app model alone and no events run before the next check, so a list
    // that kept its own copy of the selection would still say unticked.
    state->setAll(state->categories()[0], true);
    EXPECT_EQ(cell(0), Qt::Checked);
    // Title, second line, size and what happens on cleaning. The lock reason takes the place of
    // the subtitle, and 1'000'001 bytes round to 1 MB.
    EXPECT_EQ(view->model()->data(view->model()->index(1, 0), Qt::AccessibleTextRole).toString(),
              "dosya-1, Bir video projesi kullanıyor, 1 MB, Kalıcı sil");
    // Without children the name stays empty, so the check below fails with a message instead of
    // calling through a null pointer.
    const QString name = list->childCount() > 0 ? list->child(0)->text(QAccessible::Name) : QString();
    EXPECT_TRUE(name.startsWith("dosya-0")) << name.toStdString();
}

TEST_F(ItemListViewTest, LockedRowShowsItsReasonAndFades) {
    ScanItem plain = item({.title = "Aynı başlık", .selected = false});
    plain.subtitle = "~/Library/Caches/örnek";
    ScanItem locked = plain;
    // The copy would otherwise share the id of the first item, and the view finds items and their
    // details by id.
    locked.id = Uuid::random();
    locked.locked = true;
    locked.selected = true;
    // An unlocked item shows its subtitle, a locked one a general word, and a locked one with a
    // reason shows that reason.
    const struct {
        ScanItem item;
        std::optional<std::string> reason;
        const char* line;
    } lines[] = {{plain, std::nullopt, "~/Library/Caches/örnek"},
                 {locked, std::nullopt, "kilitli"},
                 {locked, "Xcode açık", "Xcode açık"}};
    // Taken by value because the table is const and the reason still has to be set on the item.
    for (auto l : lines) {
        l.item.lockReason = l.reason;
        EXPECT_EQ(ItemRowDelegate::secondLine(l.item), l.line);
    }
    show({plain, locked});
    const QImage image = render::render(*view, Mode::light, 700, 200);
    // The same title in both rows: only the fade tells them apart.
    const auto title = [&](int row) {
        const QRect texts = view->rowGeometry(row).texts;
        // Only the first 70 by 16 pixels of the texts are measured. The second lines differ
        // between the two rows and would spoil the comparison.
        return render::luminance(image, QRect(texts.left(), texts.top(), 70, 16));
    };
    // Faded text on a light background is brighter on average, so the locked row needs the higher
    // value, by a margin that leaves out small drawing differences.
    EXPECT_GT(title(1), title(0) + 0.05) << "the locked row is faded";
}

TEST_F(ItemListViewTest, OpenDetailSurvivesRefreshesWhileItsItemIsListed) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "cache/a", 8192);
    std::vector<ScanItem> items = unselected(3);
    items[0].paths = {dir / "cache"};
    show(items);
    // A copy, because the categories are replaced twice below.
    const Uuid first = modelItem(0).id;
    view->setExpanded(first, true);
    ItemDetailView* detail = view->detail(first);
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(waitFor([&] { return detail->infos().has_value(); }));
    // Taken after the first row was opened, so this is where the second row starts with a detail
    // above it.
    const int closedHeight = view->rowGeometry(1).row.top();

    // A tick elsewhere, and a list that loses another item: the same detail, not inspected again.
    state->toggle(modelItem(2), state->categories()[0]);
    std::vector<ScanCategory> fewer = state->categories();
    // Removes the second item, so the former third one moves up to row 1, and the checks below on
    // row 1 are about that item.
    fewer[0].items.erase(fewer[0].items.begin() + 1);
    state->setCategories(fewer);
    QApplication::processEvents();
    // The same pointer means that the widget and its finished inspection were kept, not made
    // again.
    EXPECT_EQ(view->detail(first), detail);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_GE(detail->geometry().top(), view->rowGeometry(0).row.bottom()) << "the detail lies under its row";
    EXPECT_LE(detail->geometry().bottom(), view->rowGeometry(1).row.top()) << "and the next row under it";
    // The next row has not jumped up by the height of a row, so the space for the open detail is
    // still there after the refresh.
    EXPECT_GT(view->rowGeometry(1).row.top(), closedHeight - view->rowGeometry(0).row.height());

    // A new scan lists new items: the detail goes with its item.
    std::vector<ScanCategory> rescanned = state->categories();
    // A renewed item no longer answers to the old id, even though its content is the same.
    for (ScanItem& it : rescanned[0].items) it = it.renewed();
    state->setCategories(rescanned);
    QApplication::processEvents();
    EXPECT_EQ(view->detail(first), nullptr);
    // Looks for the widget itself, so a detail that was forgotten by the view but left behind as a
    // child is caught too.
    EXPECT_TRUE(view->findChildren<ItemDetailView*>().isEmpty());

    // Closing and opening again inspects again.
    const Uuid now = modelItem(0).id;
    view->setExpanded(now, true);
    view->setExpanded(now, false);
    view->setExpanded(now, true);
    // No events have run since the row was opened again, so a result here could only be left over
    // from an earlier detail.
    EXPECT_FALSE(view->detail(now)->infos().has_value());
    EXPECT_TRUE(waitFor([&] { return view->detail(now)->infos().has_value(); }));
}

// The row's own part keeps its place when its detail opens: checkbox, dot and texts stay on the
// title's line instead of moving to the middle of the taller row.
TEST_F(ItemListViewTest, OpeningTheDetailLeavesTheRowsPartsWhereTheyWere) {
    std::vector<ScanItem> items = unselected(2);
    // A note adds a line to the texts, which makes this row taller than one without a note.
    items[0].note = "Özgün dosya ~/Masaüstü içinde kalır; bu kopya birebir aynı.";
    show(items);
    // A copy of the numbers, taken before the row is opened.
    const ItemRowDelegate::Geometry closed = view->rowGeometry(0);
    view->setExpanded(modelItem(0).id, true);
    const ItemRowDelegate::Geometry open = view->rowGeometry(0);
    // Makes sure the detail really takes up space; otherwise the comparisons below would pass
    // without testing anything.
    EXPECT_GT(open.detail.height(), 0);
    for (const auto& [name, before, after] :
         {std::tuple{"checkbox", closed.checkbox, open.checkbox}, std::tuple{"dot", closed.dot, open.dot},
          std::tuple{"texts", closed.texts, open.texts}, std::tuple{"chevron", closed.chevron, open.chevron}})
        EXPECT_EQ(before, after) << name;
    // From top to bottom the order is texts, detail, next row, without overlap.
    EXPECT_GT(open.detail.top(), open.texts.bottom());
    EXPECT_GT(view->rowGeometry(1).row.top(), open.detail.bottom());
}

TEST_F(ItemListViewTest, LongCategoryReachesTheViewInPartsAsItScrolls) {
    show(unselected(3000));
    // Only the first part is handed over at the start, however long the category is.
    EXPECT_EQ(view->model()->rowCount(), ItemListModel::fetchStep);
    QScrollBar* bar = view->verticalScrollBar();
    // The guard ends the loop after 100 rounds if no more rows arrive, and the check below then
    // fails instead of the test hanging.
    for (int guard = 0; guard < 100 && view->model()->rowCount() < 3000; ++guard) {
        // The maximum is read anew in each round, because it grows with every part that arrives.
        // Reaching the end is what makes the view ask its model for more.
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    ASSERT_EQ(view->model()->rowCount(), 3000);
    view->setFocus();
    key(Qt::Key_Down);  // enters the list on its first row
    // End goes to the last row the view knows, so it reaches row 2999 only because all parts were
    // fetched before.
    key(Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), 2999);
    key(Qt::Key_Space);
    EXPECT_TRUE(modelItem(2999).selected);
    EXPECT_EQ(state->categories()[0].items.size(), 3000u);
    // A refresh of the same items keeps every row handed over, and the scroll position.
    const int scrolled = bar->value();
    // Unticks the item from above, which changes data in a row far down. A list that started over
    // would fall back to its first part and lose the position.
    state->setAll(state->categories()[0], false);
    QApplication::processEvents();
    EXPECT_EQ(view->model()->rowCount(), 3000);
    EXPECT_EQ(bar->value(), scrolled);
}

// Rows of every kind, one open, in both appearances and languages.
// The focus frame was drawn over the last line of a row's texts: a note's second line (the
// row's third or fourth) lost its descenders under the frame. Every part of the row lies
// inside the frame's stroke, at every width and note length.
TEST_F(ItemListViewTest, EveryLineOfAFocusedRowLiesInsideItsFocusFrame) {
    testfs::TempDir dir;
    // With the home folder moved to the temporary one, paths in it can be shown with a leading ~.
    // Declared after dir, so the old value is back before the folder is removed.
    testfs::ScopedEnv home("HOME", dir.path().string());
    const fs::path project = dir / "Projeler/eski_proje/node_modules";
    testfs::writeFile(project / "yığın_paketi/index.js", 40'000);
    const std::string longNote = "Bu klasör son 180 gündür kullanılmadı; ancak eski bir cihazı yeniden bağlarsan "
                                 "semboller tekrar indirilir, bu da uzun sürebilir.";
    // No note, a short one and a long one give rows of different heights, and the longer the
    // texts, the closer they come to the frame.
    std::vector<ScanItem> items = {
        item({.title = "yalnız başlık", .bytes = 1}),
        item({.title = "kısa not", .bytes = 2, .note = "Gerektiğinde yeniden oluşur."}),
        item({.title = "eski_proje bağımlılıkları (yığın)", .bytes = 3, .safety = Safety::confirm, .note = longNote}),
    };
    // A long subtitle without spaces, the hard case for the narrow widths below.
    for (ScanItem& it : items) it.subtitle = "~/Projeler/eski_proje/node_modules/.cache/yığın_g";
    items[2].paths = {project};
    ItemListView& list = show(items);
    for (const int width : {700, 460, 320}) {
        list.resize(width, 400);
        QApplication::processEvents();
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(std::to_string(width) + " px, row " + std::to_string(row));
            const ItemRowDelegate::Geometry g = list.rowGeometry(row);
            // A pen is centred on the line it draws, so half of its width lies inside the frame.
            // Shrinking the frame by that half gives the area the stroke leaves free.
            const qreal half = ItemRowDelegate::Geometry::focusPen / 2;
            const QRectF inside = g.focusFrame().adjusted(half, half, -half, -half);
            // QRect::bottom() is the last row of pixels inside, so the message adds 1 to print the
            // real edge, comparable with the frame's QRectF.
            for (const QRect& part : {g.checkbox, g.dot, g.texts, g.figures, g.chevron})
                EXPECT_TRUE(inside.contains(QRectF(part))) << "part " << part.top() << "–" << part.bottom() + 1
                                                           << " frame " << inside.top() << "–" << inside.bottom();
        }
    }

    // The picture to look at: the focused row with its open detail, at 100 % and 150 %.
    list.resize(520, 300);
    list.setExpanded(modelItem(2).id, true);
    // Waits for the counts, so that the pictures show a finished detail and not its progress sign.
    ASSERT_TRUE(waitFor([&] { return list.detail(modelItem(2).id)->infos().has_value(); }));
    const QModelIndex focused = list.model()->index(2, 0);
    const char* where = std::getenv("ORBELLE_RENDER_DIR");
    // All checks are done by this point. What follows only writes pictures, and only if the
    // variable names a folder.
    if (where == nullptr || *where == '\0') return;
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage scope(language);
        for (const Mode mode : {Mode::light, Mode::dark}) {
            Style::setAppearance(&list, mode);
            QApplication::processEvents();
            for (const qreal dpr : {1.0, 1.5}) {
                // The buffer is in device pixels: 520 by 300 at 150 % becomes 780 by 450. The
                // ratio set next lets the painting code keep using logical sizes.
                QImage image(QSize(static_cast<int>(list.width() * dpr), static_cast<int>(list.height() * dpr)),
                             QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(dpr);
                // A new QImage holds undefined pixels until it is filled.
                image.fill(list.palette().color(QPalette::Window));
                list.render(&image);
                // The offscreen platform gives no keyboard focus: the row is painted again as
                // the focused one.
                QPainter painter(&image);
                // visualRect and rowGeometry count from the viewport, but the picture starts at
                // the corner of the whole list, so the painter is moved by the distance between
                // them.
                painter.translate(list.viewport()->mapTo(&list, QPoint()));
                QStyleOptionViewItem option;
                // Takes over palette, font and state from the viewport; the lines below add what
                // is special to this row.
                option.initFrom(list.viewport());
                option.rect = list.visualRect(focused);
                option.state |= QStyle::State_HasFocus;
                option.widget = &list;
                // Wipes the row that render() already drew. Painting the same smooth text twice
                // would make it look heavier than on screen.
                painter.fillRect(list.rowGeometry(2).row, list.palette().color(QPalette::Window));
                list.itemDelegate()->paint(&painter, option, focused);
                // The painter is finished before the image it draws on is saved.
                painter.end();
                // Two languages, two appearances and two scales give eight files, such as
                // itemrow_focused_tr_light_100.png.
                image.save(QStringLiteral("%1/itemrow_focused_%2_%3_%4.png")
                               .arg(QString::fromLocal8Bit(where), language == Language::english ? "en" : "tr",
                                    mode == Mode::dark ? "dark" : "light", dpr == 1.0 ? "100" : "150"));
            }
        }
    }
}

TEST_F(ItemListViewTest, RendersEveryKindOfRowInBothAppearances) {
    testfs::TempDir dir;
    testfs::ScopedEnv home("HOME", dir.path().string());
    // Sizes rise from 40'000 to 200'000 bytes, so büyük-dosya-4.bin is the one expected as the
    // largest further down.
    for (int i = 0; i < 5; ++i)
        testfs::writeFile(dir / "Library/Caches/com.örnek.uygulama" / ("büyük-dosya-" + std::to_string(i) + ".bin"),
                          static_cast<std::uint64_t>(40'000 * (i + 1)));
    std::vector<ScanItem> items;
    items.push_back(item({.title = "Xcode DerivedData — Orbelle projesinin ara çıktıları", .bytes = 4'830'000'000,
                          .note = "Gerektiğinde kendiliğinden yeniden oluşur."}));
    items.push_back(item({.title = "Eski iOS DeviceSupport klasörü (iPhone 12 Pro Max, iOS 15.4.1)",
                          .bytes = 2'100'000'000, .safety = Safety::confirm, .policy = DeletePolicy::trash,
                          .selected = false,
                          .note = "Bu klasör son 180 gündür kullanılmadı; ancak eski bir cihazı yeniden bağlarsan "
                                  "Xcode sembolleri tekrar indirmek zorunda kalır, bu da uzun sürebilir ve bağlantı "
                                  "ister."}));
    items.push_back(item({.title = "Docker sanal diski", .bytes = 64'000'000'000, .safety = Safety::danger,
                          .note = "Tüm Docker verisini siler."}));
    items.push_back(item({.title = "Kilitli önbellek", .bytes = 120'000'000, .locked = true}));
    items.back().lockReason = "Uygulama şu anda açık";
    items.push_back(item({.title = "Uygulama önbellekleri", .bytes = 600'000, .policy = DeletePolicy::trash}));
    // The second path does not exist. It still gets a block of its own, which is why two blocks
    // are expected below.
    items.back().paths = {dir / "Library/Caches/com.örnek.uygulama", dir / "yok"};
    for (ScanItem& it : items) it.subtitle = "~/Library/Developer/Xcode/DerivedData/Orbelle-abcdefghijkl";
    show(items, 560);
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage scope(language);
        // The detail is made in the language of the moment it opens.
        view->setExpanded(modelItem(4).id, false);
        // In the first round the row was closed anyway; in the second the line above drops the
        // Turkish detail, so this one makes a new detail in English.
        view->setExpanded(modelItem(4).id, true);
        ASSERT_TRUE(waitFor([&] { return view->detail(modelItem(4).id)->infos().has_value(); }));
        const QString name = language == Language::english ? QStringLiteral("itemlist_en") : QStringLiteral("itemlist");
        const QImage light = render::render(*view, Mode::light, 700, 560, name);
        const QImage dark = render::render(*view, Mode::dark, 700, 560, name);
        EXPECT_FALSE(render::isBlank(light));
        // The difference has to be large: a dark picture with parts left light would fail.
        EXPECT_LT(render::luminance(dark), render::luminance(light) - 0.3);
        EXPECT_TRUE(render::cutTexts(*view).isEmpty()) << render::cutTexts(*view).join(u'|').toStdString();
        ItemDetailView* detail = view->detail(modelItem(4).id);
        EXPECT_EQ(detail->pathBlocks(), 2);
        // findChild gives the label of the first block, and the home folder in its path is
        // shortened to ~.
        EXPECT_EQ(detail->findChild<TextLabel*>(QStringLiteral("path"))->text().toStdString(),
                  "~/Library/Caches/com.örnek.uygulama");
        // The screen's own texts read in the interface language; the item's data stays as it is.
        const bool english = language == Language::english;
        const auto text = [&](int row) {
            return view->model()->data(view->model()->index(row, 0), Qt::AccessibleTextRole).toString();
        };
        // The accessible text ends with what cleaning does: row 1 goes to the Trash, row 0 is
        // deleted for good.
        EXPECT_TRUE(text(1).endsWith(english ? "To the Trash" : "Çöp Kutusu'na")) << text(1).toStdString();
        EXPECT_TRUE(text(0).endsWith(english ? "Delete permanently" : "Kalıcı sil")) << text(0).toStdString();
        const auto* consequence = detail->findChild<SymbolLabel*>(QStringLiteral("consequence"));
        ASSERT_NE(consequence, nullptr);
        // The open item has the policy trash, so its sentence is the one about the Trash.
        EXPECT_TRUE(consequence->label()->text().startsWith(english ? "Goes to the Trash" : "Çöp Kutusu'na gider"));
        const QString count = detail->findChild<TextLabel*>(QStringLiteral("count"))->text();
        EXPECT_TRUE(count.startsWith(english ? "5 files · last changed " : "5 dosya · son değişiklik "))
            << count.toStdString();
        // The age follows the interface language here, although RelativeDate::relative on its own
        // stays Turkish, so the detail has to get its English words another way.
        EXPECT_TRUE(count.endsWith(english ? " ago" : " önce")) << count.toStdString();
        const QString biggest = detail->findChild<TextLabel*>(QStringLiteral("biggest"))->text();
        EXPECT_TRUE(biggest.startsWith(english ? "Largest: büyük-dosya-4.bin (" : "En büyükleri: büyük-dosya-4.bin ("))
            << biggest.toStdString();
    }
}

}  // namespace
