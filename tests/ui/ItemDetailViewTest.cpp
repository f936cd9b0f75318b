// An item's detail: what cleaning it does, what the inspection counts, and what its path
// blocks show and do.
#include "Render.h"
#include "TestFs.h"

#include "app/Desktop.h"
#include "platform/RelativeDate.h"
#include "ui/Button.h"
#include "ui/ItemDetailView.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using AppAppearance::Mode;
using PathInfo = ItemDetailView::PathInfo;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The subtitle and size are fixed. Paths stay empty and cleanVia keeps its default, so a test that
// needs them sets them on the result.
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
    // qWaitFor keeps the event loop running, which a plain blocking wait would not, and the result
    // could then never be delivered. False means that 30 seconds passed without one.
    return QTest::qWaitFor([detail] { return detail->infos().has_value(); }, 30000);
}

}  // namespace

TEST(ItemDetail, ConsequenceFirstMatchWins) {
    // The rows go from the strongest rule to the weakest: a tool's own command, then the Trash,
    // then the safety level. The first row pairs a command with trash and danger, which would both
    // match a later rule, so it fails if the order is changed.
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
        // Only the start is compared, so the rest of the sentence can be reworded without touching
        // the table.
        EXPECT_TRUE(result.sentence.startsWith(QString::fromUtf8(c.start))) << result.sentence.toStdString();
    }
}

TEST(ItemDetail, InspectionCountsFilesSizesAndDates) {
    testfs::TempDir dir;
    const fs::path file = testfs::writeFile(dir / "one.bin", 10'000);
    const fs::path single = dir / "single";
    testfs::writeFile(single / "only.txt", 5000);
    const fs::path tree = dir / "tree";
    testfs::writeFile(tree / "a.bin", 100'000);
    testfs::writeFile(tree / "sub/b.bin", 50'000);
    testfs::writeFile(tree / "sub/deeper/c.bin", 20'000);
    testfs::writeFile(tree / "sub/deeper/d.bin", 1);
    // Three hours back on purpose: the folders were changed just now, so a date taken from a
    // folder instead of a file would miss by hours.
    const auto newest = std::chrono::system_clock::now() - 3h;
    testfs::setMTime(tree / "a.bin", newest - 48h);
    // The newest file is neither the biggest nor at the top level, so the date has to come from a
    // walk through the whole tree.
    testfs::setMTime(tree / "sub/b.bin", newest);
    testfs::setMTime(tree / "sub/deeper/c.bin", newest - 24h);
    testfs::setMTime(tree / "sub/deeper/d.bin", newest - 1h);
    // Points at the full tree, so following it would count four files where zero are expected.
    fs::create_symlink(tree, dir / "link");

    // Results come in the order of the input, and a path that cannot be counted still gets its
    // entry, so the indexes below match this list.
    const auto infos = ItemDetailView::inspectPaths({file, single, dir / "missing", dir / "link", tree});
    ASSERT_EQ(infos.size(), 5u);
    EXPECT_EQ(infos[0].url, file);
    EXPECT_EQ(infos[0].files, 1);
    // The size is the space taken on disk, not the length: with blocks of 4096 bytes, 10'000 bytes
    // take three blocks, or 12'288.
    EXPECT_EQ(infos[0].bytes, testfs::allocated(file));
    EXPECT_TRUE(infos[0].biggest.empty());
    EXPECT_TRUE(infos[0].modified.has_value());
    EXPECT_EQ(infos[1].files, 1);
    // A folder with a single file gets no list of biggest files, just like a plain file.
    EXPECT_TRUE(infos[1].biggest.empty());
    // Index 2 is the missing path and index 3 the symbolic link.
    for (const size_t nothing : {size_t{2}, size_t{3}}) {
        EXPECT_EQ(infos[nothing].files, 0) << nothing;
        EXPECT_EQ(infos[nothing].bytes, 0) << nothing;
        EXPECT_FALSE(infos[nothing].modified.has_value()) << nothing;
    }
    const PathInfo& t = infos[4];
    EXPECT_EQ(t.files, 4);
    EXPECT_EQ(t.bytes, testfs::allocated(tree / "a.bin") + testfs::allocated(tree / "sub/b.bin") +
                           testfs::allocated(tree / "sub/deeper/c.bin") + testfs::allocated(tree / "sub/deeper/d.bin"));
    // Four files are counted but three are listed: d.bin with its single byte drops out. The names
    // come without their folders.
    ASSERT_EQ(t.biggest.size(), 3u);
    EXPECT_EQ(t.biggest[0].first, "a.bin");
    EXPECT_EQ(t.biggest[1].first, "b.bin");
    EXPECT_EQ(t.biggest[2].first, "c.bin");
    ASSERT_TRUE(t.modified.has_value());
    // A second of tolerance covers file systems that store coarser times and the conversion
    // between clocks.
    EXPECT_LT(std::chrono::abs(*t.modified - newest), 1s);
    EXPECT_NE(infos[0].id, infos[1].id);
}

TEST(ItemDetail, InspectionCaps) {
    testfs::TempDir dir;
    for (int i = 0; i < 10; ++i)
        testfs::writeFile(dir / "many" / ("f" + std::to_string(i)), 4096);
    // These paths are never created. They still count towards the limit, so 50 of them give the
    // default 40 entries.
    std::vector<fs::path> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back(dir / ("p" + std::to_string(i)));
    EXPECT_EQ(ItemDetailView::inspectPaths(fifty).size(), 40u);
    EXPECT_EQ(ItemDetailView::inspectPaths(fifty, {.paths = 3, .entries = 10}).size(), 3u);
    // Here the second limit is the one that bites: the walk stops after 5 of the 10 files and
    // reports what it has counted so far.
    EXPECT_EQ(ItemDetailView::inspectPaths({dir / "many"}, {.paths = 40, .entries = 5})[0].files, 5);
    EXPECT_EQ(ItemDetailView::inspectPaths({dir / "many"})[0].files, 10);
    // A set cancel flag stops before the walk.
    std::atomic<bool> cancel{true};
    // The result has no entry at all, unlike a missing path, which gives an entry with zero files.
    EXPECT_TRUE(ItemDetailView::inspectPaths({dir / "many"}, {}, &cancel).empty());
}

TEST(ItemDetail, BiggestKeepsThreeAndTiesKeepTheFirstFound) {
    using List = std::vector<std::pair<std::string, std::int64_t>>;
    // Already full, in falling order, with a tie at the end.
    const List start{{"10", 10}, {"5a", 5}, {"5b", 5}};
    List equal = start;
    // Equal to the smallest kept size is not enough to get in.
    ItemDetailView::keepBiggest(equal, "5c", 5);
    EXPECT_EQ(equal, start);
    List bigger = start;
    // 6 goes in behind 10 and pushes out 5b, the later of the two tied names.
    ItemDetailView::keepBiggest(bigger, "6", 6);
    EXPECT_EQ(bigger, (List{{"10", 10}, {"6", 6}, {"5a", 5}}));
    List growing;
    // The list grows a; b, a; b, c, a; then d with 2 pushes out a with 1. b stays ahead of c
    // because it came first.
    for (const auto& [name, size] : List{{"a", 1}, {"b", 3}, {"c", 3}, {"d", 2}})
        ItemDetailView::keepBiggest(growing, name, size);
    EXPECT_EQ(growing, (List{{"b", 3}, {"c", 3}, {"d", 2}}));
}

TEST(RelativeDate, TurkishWordsWithTheLargestFilledUnit) {
    const auto now = std::chrono::system_clock::now();
    // Negative offsets lie in the past. The largest unit that fills at least once is used and the
    // rest is dropped: 2 days and 5 hours give 2 days, 45 days give 1 month and 90 seconds give 1
    // minute.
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

TEST(ItemDetail, ItemWithoutPathsShowsOnlyItsConsequence) {
    ScanItem item = makeItem("Docker imajları", Safety::safe);
    item.cleanVia = CleanVia::dockerPrune();
    ItemDetailView detail(item);
    // isVisibleTo asks about the state relative to the detail, which is never shown itself. The
    // result cannot have arrived yet, since no events have run.
    EXPECT_TRUE(detail.findChild<QWidget*>(QStringLiteral("progress"))->isVisibleTo(&detail));
    ASSERT_TRUE(waitInspected(&detail));
    // An item without paths still gets a result, an empty one, so the wait above ends and the
    // progress sign goes away.
    EXPECT_EQ(detail.pathBlocks(), 0);
    EXPECT_FALSE(detail.findChild<QWidget*>(QStringLiteral("progress"))->isVisibleTo(&detail));
}

TEST(ItemDetail, MagnifierRevealsThePathAndBlocksShowCounts) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "p/a", 9000);
    testfs::writeFile(dir / "p/b", 3000);
    std::vector<fs::path> revealed;
    // Replaces the desktop actions with one that only notes the path, so the click opens no file
    // manager.
    Desktop::install({.reveal = [&](const fs::path& p) { revealed.push_back(p); }, .openUrl = {}, .openFolder = {}});
    ScanItem item = makeItem("İki dosya", Safety::safe);
    item.paths = {dir / "p"};
    ItemDetailView detail(item);
    ASSERT_TRUE(waitInspected(&detail));
    // The age that follows depends on the clock, so it is left out of the comparison.
    EXPECT_TRUE(textOf(detail, "count").startsWith(QStringLiteral("2 dosya · son değişiklik ")));
    EXPECT_TRUE(textOf(detail, "biggest").startsWith(QStringLiteral("En büyükleri: a (")));
    auto* reveal = detail.findChild<Button*>(QStringLiteral("reveal"));
    EXPECT_EQ(reveal->toolTip(), "Dosya yöneticisinde göster");
    QTest::mouseClick(reveal, Qt::LeftButton);
    // The installed action refers to the local vector, so it is taken out before that vector goes.
    Desktop::install({});
    // What is revealed is the item's path, the folder itself, and not a file in it.
    EXPECT_EQ(revealed, std::vector<fs::path>{dir / "p"});
}
