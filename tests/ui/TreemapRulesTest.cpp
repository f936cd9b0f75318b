/*
 * Checks how a disk usage report becomes a treemap, first through free functions that pick colour,
 * opacity, label, frame, key and menu target, then through the cache that combines such results
 * into tiles. A report maps folder keys such as "Library/Caches" to their children, with the empty
 * key for the top level. The cache is asked for tiles with a report, a path and a size, and its
 * total and hit test then answer for that last request. The remainder entry is told apart by a
 * flag and not by its name, a rule that runs through both groups of tests.
 */
#include "ui/TreemapRules.h"
#include "ui/TreemapTiles.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace TreemapRules;
// The order matters, since each position is compared with the number colorIndex returns. A sum
// modulo 12 reaches 0 to 11, blue to yellow, so gray at 12 is left to the remainder.
enum Palette { blue, purple, orange, teal, pink, green, indigo, red, mint, brown, cyan, yellow, gray };

XRayChild folder(std::string name, std::int64_t bytes) { return XRayChild{std::move(name), bytes, false}; }
XRayChild remainder(std::int64_t bytes) { return XRayChild{std::string(DiskXRay::remainderLabel), bytes, true}; }

TEST(TreemapRules, OpacityFadesWithPositionOnlyInsideAFolder) {
    struct Case {
        std::size_t index;
        bool atTop;
        double opacity;
    } cases[] = {{0, true, 0.85}, {7, true, 0.85}, {0, false, 0.85}, {5, false, 0.70},
                 {9, false, 0.58}, {10, false, 0.55}, {15, false, 0.55}};
    for (const auto& c : cases) EXPECT_NEAR(tileOpacity(c.index, c.atTop), c.opacity, 1e-9) << c.index << c.atTop;
}

// A colour computed over UTF-8 bytes or UTF-16 units instead of Unicode scalars gives another
// palette entry for any non-ASCII or astral name; the remainder is gray by its flag alone.
TEST(TreemapRules, ColourIsTheScalarSumOfTheKeyModuloTwelve) {
    const std::vector<std::string> top;
    const std::vector<std::string> insideMusic{"Müzik", "Albümler"};
    struct Case {
        XRayChild child;
        // A reference, so the vectors have to outlive the table. Both are named locals above for
        // that reason.
        const std::vector<std::string>& path;
        std::size_t index;
        int colour;
    } cases[] = {
        {folder("Müzik", 1), top, 0, teal},             // 663; UTF-8 bytes would give 794: orange
        {folder("Müzik", 1), top, 5, teal},             // position counts only inside a folder
        {folder("Şarkılar", 1), insideMusic, 1, pink},  // inside: the top folder's sum + 1
        {folder("x", 1), insideMusic, 13, pink},        // 663 + 13 wraps round the palette
        {folder("📁", 1), top, 0, brown},               // U+1F4C1; UTF-16 units would give indigo
        {remainder(1), top, 0, gray},
        {remainder(1), insideMusic, 2, gray},
        {folder("…diğer", 1), top, 0, brown},  // a real folder of that name is an ordinary tile
        {folder(std::string("a\xff", 2), 1), top, 0, static_cast<int>((97 + 0xFFFD) % 12)},
    };
    // "Müzik" sums to 77 + 252 + 122 + 105 + 107 = 663, and 663 % 12 is 3, teal. Inside it the
    // child's own name is ignored: index 1 gives 664 % 12 = 4, pink, and index 13 gives 676 % 12 =
    // 4 again.
    for (const auto& c : cases) EXPECT_EQ(colorIndex(c.child, c.path, c.index), c.colour) << c.child.name;
}

TEST(TreemapRules, InvalidUtf8BytesCountAsOneReplacementEach) {
    // Each invalid byte adds 0xFFFD, or 65533, on its own, so the three bytes of the surrogate add
    // 196599. A bad sequence must not swallow the valid byte after it: the "(" still adds its 40.
    struct Case {
        std::string bytes;
        std::uint64_t sum;
    } cases[] = {
        {"", 0},
        {"ü", 0xFC},
        {"\xff\xfe", 2 * 0xFFFD},
        {"\xc3", 0xFFFD},                       // truncated sequence
        {"\xc3(", 0xFFFD + '('},                // bad continuation keeps the next byte
        {"\xc0\xaf", 2 * 0xFFFD},               // overlong "/"
        {"\xed\xa0\x80", 3 * 0xFFFD},           // surrogate
        {"\xf4\x90\x80\x80", 4 * 0xFFFD},       // past U+10FFFF
        {"\xf0\x9f\x93\x81", 0x1F4C1},
    };
    for (const auto& c : cases) EXPECT_EQ(scalarSum(c.bytes), c.sum) << testing::PrintToString(c.bytes);
}

TEST(TreemapRules, LabelNeedsMoreThan60By30AndFramesNeverGoNegative) {
    // Both limits are strict, so exactly 60 wide or 30 high is already too small.
    EXPECT_TRUE(labelVisible(QRectF(0, 0, 61, 31)));
    EXPECT_FALSE(labelVisible(QRectF(0, 0, 60, 31)));
    EXPECT_FALSE(labelVisible(QRectF(0, 0, 61, 30)));
    EXPECT_EQ(tileFrame(QRectF(10, 20, 100, 50)), QRectF(11, 21, 98, 48));
    // The frame loses one point on each side, which would leave 1.5 - 2 = -0.5 here, so the size
    // is held at 0.
    EXPECT_EQ(tileFrame(QRectF(0, 0, 1.5, 1.5)), QRectF(1, 1, 0, 0));
}

TEST(TreemapRules, KeysJoinThePathWithSlashes) {
    EXPECT_EQ(currentKey({}), "");
    EXPECT_EQ(currentKey({"Library", "Caches"}), "Library/Caches");
    // An empty parent adds no slash. The key stays "Library", matching the form used in the
    // report's map.
    EXPECT_EQ(childKey("", "Library"), "Library");
    EXPECT_EQ(childKey("Library/Caches", "pip"), "Library/Caches/pip");
}

TEST(TreemapRules, MenuRevealsTheRawPathAndTheRemainderHasNone) {
    const std::filesystem::path home = "/home/ayşe";
    EXPECT_TRUE(menuActions(remainder(5), {"Library"}, home).empty());

    const auto top = menuActions(folder("Movies", 1), {}, home);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].target, "/home/ayşe/Movies");

    const std::string latin1("caf\xe9", 4);  // not UTF-8: must reach the file manager as these bytes
    const auto inner = menuActions(folder(latin1, 1), {"Library", "Caches"}, home);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].target.native(), "/home/ayşe/Library/Caches/" + latin1);

    // A real folder that happens to carry the remainder's label is revealed like any other.
    EXPECT_EQ(menuActions(folder("…diğer", 1), {}, home).size(), 1u);
}

// The cache: what the widget paints, hit-tests and shows as tooltips.
struct Fixture {
    // Counts calls to the size formatter, so a test can see whether tiles were rebuilt. The
    // callback keeps a pointer to this object, so a copied or moved fixture would still count in
    // the old one.
    int sizeCalls = 0;
    TreemapTiles tiles{TreemapTiles::Texts{
        [this](std::int64_t bytes) {
            ++sizeCalls;
            return QString::number(bytes);
        },
        [](const QString& name, const QString& size, bool hasChildren) {
            return name + " — " + size + (hasChildren ? " · in" : "");
        },
        {},
        "…other"}};
};

std::shared_ptr<const DiskXRay> report(std::map<std::string, std::vector<XRayChild>> children) {
    auto r = std::make_shared<DiskXRay>();
    r->children = std::move(children);
    return r;
}

TEST(TreemapTiles, TwoTopTilesFillTheMapAndOnlyFoldersWithChildrenLeadIn) {
    Fixture f;
    const auto r = report({{"", {folder("A", 3'000'000'000), folder("B", 1'000'000'000), remainder(100'000'000)}},
                           {"A", {folder("inner", 2'000'000'000)}}});
    const auto& tiles = f.tiles.tiles(r, {}, QSize(400, 300));
    ASSERT_EQ(tiles.size(), 3u);
    double area = 0;
    for (const auto& t : tiles) {
        EXPECT_NEAR(t.opacity, 0.85, 1e-9);
        area += t.layoutRect.width() * t.layoutRect.height();
    }
    // The layout rectangles cover the canvas without gaps. The visible frames are smaller and
    // would not add up to the full area.
    EXPECT_NEAR(area, 400.0 * 300.0, 1e-6);
    EXPECT_TRUE(tiles[0].hasChildren);
    EXPECT_FALSE(tiles[1].hasChildren);
    EXPECT_FALSE(tiles[2].hasChildren);
    EXPECT_EQ(tiles[2].colorIndex, gray);
    EXPECT_EQ(tiles[2].name, "…other");
    EXPECT_EQ(tiles[0].tooltip, "A — 3000000000 · in");
    EXPECT_EQ(tiles[1].tooltip, "B — 1000000000");
    EXPECT_EQ(f.tiles.total(), 4'100'000'000);  // the remainder counts in the total
}

TEST(TreemapTiles, RemainderNeverLeadsInEvenBesideARealFolderOfItsName) {
    Fixture f;
    // The report has children under the very key the remainder's label would form, so a lookup by
    // name alone would wrongly let the remainder lead in.
    const auto r = report({{"", {folder("…diğer", 50), remainder(10)}}, {"…diğer", {folder("x", 1)}}});
    const auto& tiles = f.tiles.tiles(r, {}, QSize(200, 100));
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_TRUE(tiles[0].hasChildren);
    EXPECT_EQ(tiles[0].colorIndex, brown);
    EXPECT_FALSE(tiles[1].hasChildren);
}

TEST(TreemapTiles, ComputedOncePerReportFolderAndSize) {
    Fixture f;
    const auto r = report({{"", {folder("A", 30), folder("B", 10)}}, {"A", {folder("x", 5)}}});
    for (int i = 0; i < 5; ++i) f.tiles.tiles(r, {}, QSize(300, 200));
    EXPECT_EQ(f.tiles.computations(), 1);
    // Two tiles, each formatted once, although the tiles were requested five times.
    EXPECT_EQ(f.sizeCalls, 2);

    f.tiles.tiles(r, {}, QSize(301, 200));
    EXPECT_EQ(f.tiles.computations(), 2);
    f.tiles.tiles(r, {"A"}, QSize(301, 200));
    f.tiles.tiles(r, {"A"}, QSize(301, 200));
    EXPECT_EQ(f.tiles.computations(), 3);

    // An equal report is still a new report.
    const auto again = std::make_shared<DiskXRay>(*r);
    // Reports are told apart by object and not by content, so a copy with equal data causes a new
    // computation.
    f.tiles.tiles(again, {"A"}, QSize(301, 200));
    EXPECT_EQ(f.tiles.computations(), 4);
}

TEST(TreemapTiles, FolderMissingFromTheReportIsBlankWithZeroTotal) {
    Fixture f;
    const auto r = report({{"", {folder("A", 30)}}});
    EXPECT_TRUE(f.tiles.tiles(r, {"Library", "Caches"}, QSize(300, 200)).empty());
    EXPECT_EQ(f.tiles.total(), 0);
    // The hit test follows the latest request, which gave no tiles, so no point can match.
    EXPECT_EQ(f.tiles.tileAt(QPointF(10, 10)), nullptr);
    EXPECT_TRUE(f.tiles.tiles(nullptr, {}, QSize(300, 200)).empty());
}

TEST(TreemapTiles, HitTestFindsTilesButNotTheGapsBetweenThem) {
    Fixture f;
    const auto r = report({{"", {folder("A", 1), folder("B", 1)}}});
    const auto& tiles = f.tiles.tiles(r, {}, QSize(200, 100));  // two 100x100 squares
    ASSERT_EQ(tiles.size(), 2u);
    // Comparing addresses shows that the hit test returns the cache's own tile and not a copy.
    EXPECT_EQ(f.tiles.tileAt(QPointF(50, 50)), &tiles[0]);
    EXPECT_EQ(f.tiles.tileAt(QPointF(150, 50)), &tiles[1]);
    // The frames span x from 1 to 99 and from 101 to 199, so 100 belongs to neither.
    EXPECT_EQ(f.tiles.tileAt(QPointF(100, 50)), nullptr);  // the 2-point gap
    EXPECT_EQ(f.tiles.tileAt(QPointF(250, 50)), nullptr);
}

TEST(TreemapTiles, TinyCanvasGivesEmptyFramesAndNoLabels) {
    Fixture f;
    const auto r = report({{"", {folder("A", 100), folder("B", 1)}}});
    // With a canvas of one point the inset of two uses up the whole width, so the tiles still
    // exist but cannot be hit.
    for (const auto& t : f.tiles.tiles(r, {}, QSize(1, 1))) {
        EXPECT_FALSE(t.label);
        EXPECT_EQ(t.frame.width(), 0);
    }
    EXPECT_EQ(f.tiles.tileAt(QPointF(0.5, 0.5)), nullptr);
}

}  // namespace
