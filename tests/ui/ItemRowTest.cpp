// Item rows and their detail: what cleaning does, what the inspection counts, how the row
// reacts to clicks and keys, and how it looks in both appearances and languages.
#include "Render.h"
#include "TestFs.h"

#include "app/Desktop.h"
#include "platform/RelativeDate.h"
#include "ui/Button.h"
#include "ui/ItemDetailView.h"
#include "ui/ItemRow.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using AppAppearance::Mode;
using PathInfo = ItemDetailView::PathInfo;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Feeds hand-built items to the row and its detail and compares their texts, symbols and click
// counts with fixed expectations. The detail's static helpers are called directly on plain values
// or temporary folders. A test that opens a detail has to wait for its inspection, which arrives
// later through the event loop, before it reads counts or path blocks. Child widgets are looked up
// by object name, so renaming one breaks the lookup. The last test puts all of it on one page and
// renders that in two languages and two appearances.
ScanItem makeItem(std::string title, Safety safety, DeletePolicy policy = DeletePolicy::permanent) {
    ScanItem item;
    item.title = std::move(title);
    item.subtitle = "~/Library/Developer/Xcode/DerivedData/Orbelle-abcdefghijkl";
    item.bytes = 4'830'000'000;
    item.safety = safety;
    item.policy = policy;
    return item;
}

QString textOf(const QWidget& w, const char* name) {
    const auto* label = w.findChild<TextLabel*>(QString::fromLatin1(name));
    return label != nullptr ? label->text() : QStringLiteral("<none>");
}

// Waits for the detail's inspection to arrive on the main thread.
bool waitInspected(ItemDetailView* detail) {
    // qWait keeps the event loop running, which is what lets the result be delivered; a plain
    // sleep would block it. 500 rounds of 10 ms give up after about 5 seconds.
    for (int i = 0; i < 500 && !detail->infos(); ++i)
        QTest::qWait(10);
    // False means the wait ran out, so callers assert on it before they read the result.
    return detail->infos().has_value();
}

}  // namespace

// The cases walk down an order of precedence: a cleaning tool comes first, then the Trash, then
// confirm or danger, and the green sentence is what remains. The first case proves the top of it:
// trash and danger are both set, yet the brew command still gives the blue terminal.
TEST(ItemDetail, ConsequenceFirstMatchWins) {
    const struct {
        CleanVia via;
        DeletePolicy policy;
        Safety safety;
        const char* symbol;
        Style::SystemColor color;
        const char* start;
    } cases[] = {
        {CleanVia::command("brew", {"cleanup"}), DeletePolicy::trash, Safety::danger, "terminal", Style::SystemColor::blue,
         "Aracın kendi temizleme komutu"},
        {CleanVia::dockerPrune(), DeletePolicy::permanent, Safety::safe, "terminal", Style::SystemColor::blue, "Aracın"},
        {CleanVia::simctlErase(), DeletePolicy::permanent, Safety::safe, "terminal", Style::SystemColor::blue, "Aracın"},
        {CleanVia::paths(), DeletePolicy::trash, Safety::danger, "arrow.uturn.backward.circle",
         Style::SystemColor::orange, "Çöp Kutusu'na gider"},
        {CleanVia::paths(), DeletePolicy::permanent, Safety::confirm, "exclamationmark.triangle",
         Style::SystemColor::red, "Kalıcı silinir, geri alınamaz."},
        {CleanVia::paths(), DeletePolicy::permanent, Safety::danger, "exclamationmark.triangle",
         Style::SystemColor::red, "Kalıcı silinir, geri alınamaz."},
        {CleanVia::paths(), DeletePolicy::permanent, Safety::safe, "checkmark.shield", Style::SystemColor::green,
         "Kalıcı silinir, yer hemen açılır."},
    };
    for (const auto& c : cases) {
        ScanItem item = makeItem("x", c.safety, c.policy);
        item.cleanVia = c.via;
        const auto result = ItemDetailView::consequence(item);
        EXPECT_EQ(result.symbol, c.symbol);
        EXPECT_EQ(result.color, c.color);
        // Just the opening words are compared, so the rest of a sentence can change without
        // touching the table.
        EXPECT_TRUE(result.sentence.startsWith(QString::fromUtf8(c.start))) << result.sentence.toStdString();
    }
}

// One call covers five inputs: a file, a folder with one file, a missing path, a symlink and a
// nested tree. Results come back in input order, one for each, so the checks go by index.
TEST(ItemDetail, InspectionCountsFilesSizesAndDates) {
    testfs::TempDir dir;
    const fs::path file = testfs::writeFile(dir / "one.bin", 10'000);
    const fs::path single = dir / "single";
    testfs::writeFile(single / "only.txt", 5000);
    const fs::path tree = dir / "tree";
    testfs::writeFile(tree / "a.bin", 100'000);
    testfs::writeFile(tree / "sub/b.bin", 50'000);
    testfs::writeFile(tree / "sub/deeper/c.bin", 20'000);
    // A fourth file against a list of three: this single byte must count in files and bytes but
    // stay out of the biggest.
    testfs::writeFile(tree / "sub/deeper/d.bin", 1);
    // Three hours back, while the folders themselves were changed just now by writing into them. A
    // result near this value therefore shows that the date comes from the files, not from the
    // folders.
    const auto newest = std::chrono::system_clock::now() - 3h;
    testfs::setMTime(tree / "a.bin", newest - 48h);
    testfs::setMTime(tree / "sub/b.bin", newest);
    testfs::setMTime(tree / "sub/deeper/c.bin", newest - 24h);
    testfs::setMTime(tree / "sub/deeper/d.bin", newest - 1h);
    fs::create_symlink(tree, dir / "link");

    const auto infos = ItemDetailView::inspectPaths({file, single, dir / "missing", dir / "link", tree});
    ASSERT_EQ(infos.size(), 5u);
    EXPECT_EQ(infos[0].url, file);
    EXPECT_EQ(infos[0].files, 1);
    // Compared with the allocated size, not with 10'000, because disk space is usually given out
    // in whole blocks and can differ from the file's length.
    EXPECT_EQ(infos[0].bytes, testfs::allocated(file));
    EXPECT_TRUE(infos[0].biggest.empty());
    EXPECT_TRUE(infos[0].modified.has_value());
    EXPECT_EQ(infos[1].files, 1);
    EXPECT_TRUE(infos[1].biggest.empty());
    // Index 2 is the missing path and 3 the link. Both still get an entry, with zeros and no date.
    // The link points at a tree of four files, so its zero shows that it is not followed.
    for (const size_t nothing : {size_t{2}, size_t{3}}) {
        EXPECT_EQ(infos[nothing].files, 0) << nothing;
        EXPECT_EQ(infos[nothing].bytes, 0) << nothing;
        EXPECT_FALSE(infos[nothing].modified.has_value()) << nothing;
    }
    const PathInfo& t = infos[4];
    EXPECT_EQ(t.files, 4);
    EXPECT_EQ(t.bytes, testfs::allocated(tree / "a.bin") + testfs::allocated(tree / "sub/b.bin") +
                           testfs::allocated(tree / "sub/deeper/c.bin") + testfs::allocated(tree / "sub/deeper/d.bin"));
    ASSERT_EQ(t.biggest.size(), 3u);
    // Bare file names without their folders, largest first: 100'000, 50'000, then 20'000 bytes.
    EXPECT_EQ(t.biggest[0].first, "a.bin");
    EXPECT_EQ(t.biggest[1].first, "b.bin");
    EXPECT_EQ(t.biggest[2].first, "c.bin");
    ASSERT_TRUE(t.modified.has_value());
    EXPECT_LT(std::chrono::abs(*t.modified - newest), 1s);
    EXPECT_NE(infos[0].id, infos[1].id);
}

TEST(ItemDetail, InspectionCaps) {
    testfs::TempDir dir;
    for (int i = 0; i < 10; ++i)
        testfs::writeFile(dir / "many" / ("f" + std::to_string(i)), 4096);
    std::vector<fs::path> fifty;
    // None of these fifty files is created. A missing path still gets an entry, so the path limit
    // can be counted without them: 40 by default, 3 when asked for.
    for (int i = 0; i < 50; ++i)
        fifty.push_back(dir / ("p" + std::to_string(i)));
    EXPECT_EQ(ItemDetailView::inspectPaths(fifty).size(), 40u);
    EXPECT_EQ(ItemDetailView::inspectPaths(fifty, {.paths = 3, .entries = 10}).size(), 3u);
    // The folder holds ten files, so a limit of 5 entries ends the walk halfway; the default limit
    // on the next line lets all 10 through.
    EXPECT_EQ(ItemDetailView::inspectPaths({dir / "many"}, {.paths = 40, .entries = 5})[0].files, 5);
    EXPECT_EQ(ItemDetailView::inspectPaths({dir / "many"})[0].files, 10);
    // A set cancel flag stops before the walk.
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(ItemDetailView::inspectPaths({dir / "many"}, {}, &cancel).empty());
}

TEST(ItemDetail, BiggestKeepsThreeAndTiesKeepTheFirstFound) {
    using List = std::vector<std::pair<std::string, std::int64_t>>;
    // Already full with three entries in descending order. keepBiggest changes the list in place,
    // so each check works on its own copy.
    const List start{{"10", 10}, {"5a", 5}, {"5b", 5}};
    List equal = start;
    // A size equal to the last one kept is turned away, so 5c never gets in.
    ItemDetailView::keepBiggest(equal, "5c", 5);
    EXPECT_EQ(equal, start);
    List bigger = start;
    // 6 goes between 10 and 5a, and 5b drops off the end: of two equal sizes the later one leaves
    // first.
    ItemDetailView::keepBiggest(bigger, "6", 6);
    EXPECT_EQ(bigger, (List{{"10", 10}, {"6", 6}, {"5a", 5}}));
    List growing;
    // Step by step: a; then b, a; then b, c, a, as c ties with b and goes behind it; then d with 2
    // pushes out a with 1.
    for (const auto& [name, size] : List{{"a", 1}, {"b", 3}, {"c", 3}, {"d", 2}})
        ItemDetailView::keepBiggest(growing, name, size);
    EXPECT_EQ(growing, (List{{"b", 3}, {"c", 3}, {"d", 2}}));
}

// Units are cut, not rounded: 45 days is about a month and a half yet reads as 1 month, 90 seconds
// read as 1 minute, and 2 days 5 hours lose the hours.
TEST(RelativeDate, TurkishWordsWithTheLargestFilledUnit) {
    // Both ends are passed in, so time spent running the test cannot push a result over a unit's
    // border.
    const auto now = std::chrono::system_clock::now();
    const struct {
        std::chrono::seconds offset;
        const char* text;
    } cases[] = {
        {-3h, "3 saat önce"},
        {-(2 * 24h + 5h), "2 gün önce"},
        {-(15 * 24h), "2 hafta önce"},
        {-(45 * 24h), "1 ay önce"},
        {-(800 * 24h), "2 yıl önce"},
        {-90s, "1 dakika önce"},
        {3 * 24h, "3 gün sonra"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RelativeDate::relative(now + c.offset, now), c.text);
    // The interface language does not change it.
    render::InLanguage english(Language::english);
    EXPECT_EQ(RelativeDate::relative(now - 3h, now), "3 saat önce");
}

// The item stays selected throughout; the lock just overrides how that is drawn, and the tick is
// back once the lock is gone.
TEST(ItemRow, LockedSelectedRowShowsAnEmptyBoxTheReasonAndFades) {
    ScanItem item = makeItem("Kilitli öğe", Safety::confirm);
    item.selected = true;
    item.locked = true;
    ItemRow row(item, {});
    EXPECT_EQ(row.findChild<Button*>(QStringLiteral("checkbox"))->symbol(), "square");
    // No reason is set yet, so a general word stands in for the subtitle. A reason replaces that
    // word, and unlocking brings the item's own subtitle back.
    EXPECT_EQ(textOf(row, "subtitle"), "kilitli");
    EXPECT_DOUBLE_EQ(row.rowOpacity(), 0.55);
    item.lockReason = "Xcode açık";
    row.setItem(item);
    EXPECT_EQ(textOf(row, "subtitle"), "Xcode açık");
    item.locked = false;
    row.setItem(item);
    EXPECT_EQ(row.findChild<Button*>(QStringLiteral("checkbox"))->symbol(), "checkmark.square.fill");
    EXPECT_EQ(textOf(row, "subtitle").toStdString(), item.subtitle);
    EXPECT_DOUBLE_EQ(row.rowOpacity(), 1.0);
}

// The checks follow a running total, so a click handled twice, by a control and again by the row
// around it, would show as a jump of two.
TEST(ItemRow, ClicksToggleOnceAndTheChevronOnlyOpens) {
    int toggles = 0;
    ScanItem item = makeItem("<b>x</b>", Safety::safe);
    item.locked = true;  // a locked row still reports the click; the model decides
    QWidget window;
    // The window owns the row and destroys it at the end; toggles is declared earlier, so it
    // outlives the callback that refers to it.
    auto* row = new ItemRow(item, [&] { ++toggles; }, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(row);
    // Lays the window out at a width of 700; until then the children have no final geometry to aim
    // the clicks at.
    render::render(window, Mode::light, 700);
    EXPECT_EQ(textOf(*row, "title"), "<b>x</b>");

    auto* checkbox = row->findChild<Button*>(QStringLiteral("checkbox"));
    auto* chevron = row->findChild<Button*>(QStringLiteral("chevron"));
    auto* surface = row->findChild<QWidget*>(QStringLiteral("row"));
    QTest::mouseClick(checkbox, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
    QTest::mouseClick(surface, Qt::LeftButton, {}, textOf(*row, "title").isEmpty() ? QPoint(5, 5)
                                                                                    : row->findChild<TextLabel*>(QStringLiteral("title"))->geometry().center());
    EXPECT_EQ(toggles, 2);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(surface->width() / 2, surface->height() / 2));
    EXPECT_EQ(toggles, 3);
    // The chevron sits inside the row, so its click must stop there: the row opens while the total
    // stays at 3.
    QTest::mouseClick(chevron, Qt::LeftButton);
    EXPECT_EQ(toggles, 3);
    EXPECT_TRUE(row->isExpanded());
    EXPECT_EQ(chevron->symbol(), "chevron.down");

    // Keyboard: Tab reaches both controls, Space presses them.
    checkbox->setFocus();
    QTest::keyClick(checkbox, Qt::Key_Space);
    EXPECT_EQ(toggles, 4);
    // The policy is a set of bits, so testing the Tab bit also accepts Qt::StrongFocus.
    EXPECT_TRUE(checkbox->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(chevron->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(chevron, Qt::Key_Space);
    EXPECT_FALSE(row->isExpanded());
    EXPECT_EQ(toggles, 4);
}

TEST(ItemRow, SetItemKeepsTheOpenDetailAndReopeningInspectsAgain) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "cache/a", 8192);
    ScanItem item = makeItem("Önbellek", Safety::safe);
    item.paths = {dir / "cache"};
    ItemRow row(item, {});
    row.setExpanded(true);
    // Kept to prove below that setItem updates the row around an open detail instead of replacing
    // it, which would lose the finished inspection.
    ItemDetailView* first = row.detail();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitInspected(first));
    EXPECT_EQ(first->pathBlocks(), 1);

    item.selected = true;
    item.note = "Yeni not";
    row.setItem(item);
    EXPECT_TRUE(row.isExpanded());
    EXPECT_EQ(row.detail(), first);
    EXPECT_EQ(textOf(row, "note"), "Yeni not");

    row.setExpanded(false);
    // Closing gives up the detail, so the pointer in first must not be used from here on.
    EXPECT_EQ(row.detail(), nullptr);
    row.setExpanded(true);
    ItemDetailView* second = row.detail();
    // The event loop has not run since the row was reopened, so a value here would be a leftover
    // from the first detail. The two pointers are not compared, because a new object may get a
    // freed address.
    EXPECT_FALSE(second->infos().has_value());
    ASSERT_TRUE(waitInspected(second));
    EXPECT_EQ(second->pathBlocks(), 1);
}

TEST(ItemRow, ClosedDetailDropsItsResult) {
    testfs::TempDir dir;
    // Two hundred files make it likely that the inspection is still under way when the row closes.
    for (int i = 0; i < 200; ++i)
        testfs::writeFile(dir / "big" / std::to_string(i), 1);
    ScanItem item = makeItem("Klasör", Safety::safe);
    item.paths = {dir / "big"};
    ItemRow row(item, {});
    row.setExpanded(true);
    row.setExpanded(false);  // destroys the detail at once; its queued result must find nobody
    // Runs the event loop so that a late result has time to arrive. Getting through this wait
    // without a crash is the real check.
    QTest::qWait(100);
    EXPECT_FALSE(row.isExpanded());
}

TEST(ItemDetail, ItemWithoutPathsShowsOnlyItsConsequence) {
    ScanItem item = makeItem("Docker imajları", Safety::safe);
    item.cleanVia = CleanVia::dockerPrune();
    ItemDetailView detail(item);
    // The detail is never shown, so isVisible would be false for its children; isVisibleTo asks
    // whether this one would appear if the detail did.
    EXPECT_TRUE(detail.findChild<QWidget*>(QStringLiteral("progress"))->isVisibleTo(&detail));
    // A result arrives even with nothing to inspect. The optional keeps "not finished" apart from
    // "finished, with no paths".
    ASSERT_TRUE(waitInspected(&detail));
    EXPECT_EQ(detail.pathBlocks(), 0);
    EXPECT_FALSE(detail.findChild<QWidget*>(QStringLiteral("progress"))->isVisibleTo(&detail));
}

TEST(ItemDetail, MagnifierRevealsThePathAndBlocksShowCounts) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "p/a", 9000);
    testfs::writeFile(dir / "p/b", 3000);
    std::vector<fs::path> revealed;
    // Records the path instead of opening a file manager. The function refers to revealed, so it
    // is taken out again further down while the vector still exists.
    Desktop::install({.reveal = [&](const fs::path& p) { revealed.push_back(p); }, .openUrl = {}, .openFolder = {}});
    ScanItem item = makeItem("İki dosya", Safety::safe);
    item.paths = {dir / "p"};
    ItemDetailView detail(item);
    ASSERT_TRUE(waitInspected(&detail));
    EXPECT_TRUE(textOf(detail, "count").startsWith(QStringLiteral("2 dosya · son değişiklik ")));
    EXPECT_TRUE(textOf(detail, "biggest").startsWith(QStringLiteral("En büyükleri: a (")));
    auto* reveal = detail.findChild<Button*>(QStringLiteral("reveal"));
    EXPECT_EQ(reveal->toolTip(), "Dosya yöneticisinde göster");
    QTest::mouseClick(reveal, Qt::LeftButton);
    Desktop::install({});
    EXPECT_EQ(revealed, std::vector<fs::path>{dir / "p"});
}

// Rows of every kind at the page's width, in both appearances and languages.
TEST(ItemRow, RendersEveryKindInBothAppearancesWithoutCuttingText) {
    testfs::TempDir dir;
    // HOME is the temporary folder, which is why the path below is expected to start with ~.
    testfs::ScopedEnv home("HOME", dir.path().string());
    // Sizes rise from 40'000 to 200'000 bytes, so file number 4 is the one expected as the
    // largest.
    for (int i = 0; i < 5; ++i)
        testfs::writeFile(dir / "Library/Caches/com.örnek.uygulama" / ("büyük-dosya-" + std::to_string(i) + ".bin"),
                          static_cast<std::uint64_t>(40'000 * (i + 1)));
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage scope(language);
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        column->setSpacing(10);
        ScanItem safe = makeItem("Xcode DerivedData — Orbelle projesinin ara çıktıları", Safety::safe);
        safe.selected = true;
        safe.note = "Gerektiğinde kendiliğinden yeniden oluşur.";
        ScanItem confirm = makeItem("Eski iOS DeviceSupport klasörü (iPhone 12 Pro Max, iOS 15.4.1)", Safety::confirm,
                                    DeletePolicy::trash);
        confirm.note = "Bu klasör son 180 gündür kullanılmadı; ancak eski bir cihazı yeniden bağlarsan Xcode "
                       "sembolleri tekrar indirmek zorunda kalır, bu da uzun sürebilir ve bağlantı ister.";
        ScanItem danger = makeItem("Docker sanal diski", Safety::danger);
        danger.note = "Tüm Docker verisini siler.";
        ScanItem locked = makeItem("Kilitli önbellek", Safety::safe);
        locked.locked = true;
        locked.selected = true;
        locked.lockReason = "Uygulama şu anda açık";
        ScanItem open = makeItem("Uygulama önbellekleri", Safety::safe, DeletePolicy::trash);
        // The second path does not exist but still gets a block, hence the two blocks expected
        // below.
        open.paths = {dir / "Library/Caches/com.örnek.uygulama", dir / "yok"};
        std::vector<ItemRow*> rows;
        for (const ScanItem& it : {safe, confirm, danger, locked, open}) {
            // Rows start without a parent; adding them to the layout hands them to the page, which
            // then owns them. Their order matters, since the checks pick rows by position: 0 is
            // safe, 1 goes to the Trash, the last is opened.
            rows.push_back(new ItemRow(it, {}));
            column->addWidget(rows.back());
        }
        rows.back()->setExpanded(true);
        // Has to come before rendering, or the picture would show the progress state instead of
        // the counts.
        ASSERT_TRUE(waitInspected(rows.back()->detail()));
        const QString name = language == Language::english ? QStringLiteral("itemrows_en") : QStringLiteral("itemrows");
        const QImage light = render::render(page, Mode::light, 700, 0, name);
        const QImage dark = render::render(page, Mode::dark, 700, 0, name);
        EXPECT_FALSE(render::isBlank(light));
        EXPECT_FALSE(render::isBlank(dark));
        // A dark picture drawn with light colours would not be blank, so the brightness must also
        // fall by more than 0.3.
        EXPECT_LT(render::luminance(dark), render::luminance(light) - 0.3);
        EXPECT_TRUE(render::cutTexts(page).isEmpty()) << render::cutTexts(page).join(u'|').toStdString();
        EXPECT_EQ(textOf(*rows.back(), "path").toStdString(), "~/Library/Caches/com.örnek.uygulama");
        EXPECT_EQ(rows.back()->detail()->pathBlocks(), 2);
        // The screen's own texts read in the interface language; the item's data stays as it is.
        const bool english = language == Language::english;
        EXPECT_EQ(textOf(*rows[1], "mode"), english ? "To the Trash" : "Çöp Kutusu'na");
        EXPECT_EQ(textOf(*rows[0], "mode"), english ? "Delete permanently" : "Kalıcı sil");
        const auto* consequence = rows.back()->findChild<SymbolLabel*>(QStringLiteral("consequence"));
        ASSERT_NE(consequence, nullptr);
        EXPECT_TRUE(consequence->label()->text().startsWith(english ? "Goes to the Trash" : "Çöp Kutusu'na gider"));
        EXPECT_TRUE(textOf(*rows.back(), "count").startsWith(english ? "5 files · last changed " : "5 dosya · son değişiklik "))
            << textOf(*rows.back(), "count").toStdString();
        EXPECT_TRUE(textOf(*rows.back(), "biggest").startsWith(english ? "Largest: büyük-dosya-4.bin ("
                                                                         : "En büyükleri: büyük-dosya-4.bin ("))
            << textOf(*rows.back(), "biggest").toStdString();
        // The elapsed time in the middle depends on the run, so the text is checked at both ends.
        EXPECT_TRUE(textOf(*rows.back(), "count").endsWith(english ? " ago" : " önce"));
    }
}
