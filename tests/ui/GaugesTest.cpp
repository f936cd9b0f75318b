// Brand assets, the disk gauge, the category breakdown and the logo mark.
#include "Render.h"

#include "ui/Brand.h"
#include "ui/BrandMark.h"
#include "ui/BreakdownBar.h"
#include "ui/DiskBar.h"
#include "ui/TextLabel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using AppAppearance::Mode;
using C = Style::SystemColor;

namespace {

// Builds a category with one item per entry in sizes, so an empty list gives a category with no
// items. Each item has the same non-ASCII title, because only key, name and bytes matter to the
// tests below.
ScanCategory category(CategoryKey key, std::string name, std::vector<std::int64_t> sizes) {
    ScanCategory c;
    c.key = key;
    c.name = std::move(name);
    for (const std::int64_t b : sizes) {
        ScanItem item;
        item.title = "öğe";
        item.bytes = b;
        c.items.push_back(item);
    }
    return c;
}

}  // namespace

// The rows sit on both sides of each colour step: 0.749 is still green while 0.75 is orange, and
// 0.899 is orange while 0.9 is red, so both limits are inclusive. Out-of-range input is clamped
// for the width, 1.7 to 1.0 and -0.2 to 0.0. NaN gets zero width but red, so the colour can't be
// worked out from the clamped fraction.
TEST(DiskBar, FillColourAndClampedWidth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double used;
        double fraction;
        C color;
    } cases[] = {
        {0.749, 0.749, C::green}, {0.75, 0.75, C::orange}, {0.899, 0.899, C::orange}, {0.9, 0.9, C::red},
        {1.0, 1.0, C::red},       {1.7, 1.0, C::red},      {-0.2, 0.0, C::green},     {nan, 0.0, C::red},
        {0.0, 0.0, C::green},
    };
    for (const auto& c : cases) {
        const DiskBarFill fill = diskBarFill(c.used);
        EXPECT_DOUBLE_EQ(fill.fraction, c.fraction) << c.used;
        EXPECT_EQ(fill.color, c.color) << c.used;
    }
}

TEST(DiskBar, DrawsTheFillWithinTheTrack) {
    const QColor red = Style::color(C::red, false);
    const QColor green = Style::color(C::green, false);
    DiskBar over(1.7);
    const QImage full = render::render(over, Mode::light, 300, 0, QStringLiteral("diskbar_full"));
    EXPECT_EQ(over.height(), 8);
    // Full width red, nothing beyond the track.
    EXPECT_GT(render::share(full, red, 10), 0.8);
    // Half full gives a share near 0.5, and the band of 0.35 to 0.55 leaves room for pixels that
    // don't match the fill colour. The colour is looked up with true here because the bar is
    // rendered dark; the light renders use false.
    DiskBar half(0.5);
    const QImage image = render::render(half, Mode::dark, 300, 0, QStringLiteral("diskbar_half"));
    const double share = render::share(image, Style::color(C::green, true), 10);
    EXPECT_GT(share, 0.35);
    EXPECT_LT(share, 0.55);
    // Red is checked as well as green because the fill for NaN is red at zero width; a stray
    // sliver of it would show up here.
    DiskBar notANumber(std::numeric_limits<double>::quiet_NaN());
    const QImage empty = render::render(notANumber, Mode::light, 300);
    EXPECT_EQ(render::share(empty, red, 10), 0.0);
    EXPECT_EQ(render::share(empty, green, 10), 0.0);
}

TEST(BreakdownBar, TotalsSegmentsAndColumns) {
    // The total never drops below 1 in these cases, with no categories or with only zero bytes, so
    // it can serve as a divisor for the segment widths.
    EXPECT_EQ(breakdownTotal({}), 1);
    EXPECT_EQ(breakdownTotal({category(CategoryKey::docker, "Docker sanal diski", {0})}), 1);
    // The sum runs over the items of both categories: 1 + (2 + 1) = 4 billion bytes.
    const auto both = std::vector{category(CategoryKey::derivedData, "Xcode DerivedData", {1'000'000'000}),
                                  category(CategoryKey::archives, "Xcode Archives (eski sürümler)", {2'000'000'000, 1'000'000'000})};
    EXPECT_EQ(breakdownTotal(both), 4'000'000'000);
    // Adding 5 to the largest 64-bit value would be signed overflow, so the sum has to stop at
    // INT64_MAX.
    EXPECT_EQ(breakdownTotal({category(CategoryKey::docker, "x", {INT64_MAX, 5})}), INT64_MAX);
    // Widths are proportional to the total: 400 * 1/4 = 100 and 400 * 3/4 = 300.
    EXPECT_EQ(segmentWidths(400, {1'000'000'000, 3'000'000'000}, 4'000'000'000), (std::vector<double>{100, 300}));
    // A zero-sized segment still gets a width of 1 and the others don't shrink for it, so the
    // widths can add up to more than the bar, here 401 for 400.
    EXPECT_EQ(segmentWidths(400, {0, 4'000'000'000}, 4'000'000'000), (std::vector<double>{1, 400}));
    EXPECT_EQ(segmentWidths(400, {}, 1), std::vector<double>{});
    // 307 and 308 pin the exact width at which a second column appears. Zero width still gives one
    // column.
    const struct {
        int width, columns;
    } grid[] = {{0, 1}, {150, 1}, {307, 1}, {308, 2}, {474, 3}, {700, 4}};
    for (const auto& g : grid)
        EXPECT_EQ(legendColumns(g.width), g.columns) << g.width;
}

TEST(BreakdownBar, CategoryColours) {
    const std::pair<CategoryKey, C> table[] = {
        {CategoryKey::derivedData, C::blue},     {CategoryKey::projectBuilds, C::purple},
        {CategoryKey::packageCaches, C::teal},   {CategoryKey::archives, C::orange},
        {CategoryKey::simulator, C::green},      {CategoryKey::docker, C::cyan},
        {CategoryKey::duplicates, C::pink},      {CategoryKey::downloads, C::indigo},
        {CategoryKey::largeFiles, C::brown},     {CategoryKey::largeFolders, C::mint},
        {CategoryKey::videoProduction, C::red},  {CategoryKey::projectDeps, C::yellow},
        {CategoryKey::appLeftovers, C::brown},   {CategoryKey::systemJunk, C::cyan},
        {CategoryKey::aiModels, C::indigo},
    };
    // A category key added without a row here fails on the count. Colours may repeat, as brown,
    // cyan and indigo do, so a colour doesn't identify a category.
    ASSERT_EQ(std::size(table), CategoryKeys::allCases().size());
    for (const auto& [key, colour] : table)
        EXPECT_EQ(categoryColor(key), colour) << CategoryKeys::rawValue(key);
}

TEST(BreakdownBar, EmptyIsABareStripAndFullOneFitsItsLegend) {
    BreakdownBar empty;
    render::render(empty, Mode::light, 500);
    EXPECT_EQ(empty.height(), 14);
    EXPECT_EQ(empty.legendCells(), 0);
    EXPECT_EQ(empty.total(), 1);

    std::vector<ScanCategory> all;
    std::int64_t size = 900'000'000;
    for (const CategoryKey key : CategoryKeys::allCases()) {
        all.push_back(category(key, std::string(CategoryKeys::title(key)), {size}));
        // Multiplying before dividing matters in integer arithmetic, since 2 / 3 alone is 0. The
        // sizes fall 900, 600, 400 million and so on, which gives segments from wide to very
        // narrow.
        size = size * 2 / 3;
    }
    // A second docker entry with zero bytes brings the 15 keys to 16 legend cells, so neither a
    // repeated key nor an empty category is dropped.
    all.push_back(category(CategoryKey::docker, "Docker sanal diski", {0}));
    for (const Language language : {Language::turkish, Language::english}) {
        // Declared before the bar, so the language is in place when the bar is built and rendered
        // and the scope ends only after the bar is destroyed.
        render::InLanguage scope(language);
        BreakdownBar bar(all);
        const QString name = language == Language::english ? QStringLiteral("breakdown_en") : QStringLiteral("breakdown");
        const QImage light = render::render(bar, Mode::light, 700, 0, name);
        const QImage dark = render::render(bar, Mode::dark, 700, 0, name);
        EXPECT_EQ(bar.columns(), 4);
        EXPECT_EQ(bar.legendCells(), 16);
        // Names may be shortened to one line in a narrow column; sizes never.
        for (const TextLabel* legendSize : bar.findChildren<TextLabel*>(QStringLiteral("legendSize")))
            EXPECT_FALSE(render::cutTexts(*legendSize->parentWidget()).contains(legendSize->text())) << legendSize->text().toStdString();
        // The 16 cells in 4 columns make 4 rows. With the 14 high strip, 8 more and at most 20 per
        // row, the limit is 102.
        EXPECT_LE(bar.height(), 14 + 8 + 4 * 20);
        EXPECT_LT(render::luminance(dark), render::luminance(light));
        // The legend names are looked up.
        const auto labels = bar.findChildren<TextLabel*>();
        // The same category list, named in Turkish, serves both passes, so the English text can
        // only come from a lookup in the bar.
        const bool english = std::any_of(labels.begin(), labels.end(),
                                         [](const TextLabel* l) { return l->text() == "Docker virtual disk"; });
        EXPECT_EQ(english, language == Language::english);
    }
}

TEST(Brand, AssetsLoadOnceAndMissingFilesGiveNothing) {
    EXPECT_EQ(Brand::accent(), QColor::fromRgbF(0.13f, 0.62f, 0.85f));
    EXPECT_FALSE(Brand::loadLogo(QStringLiteral(":/brand/no-such-logo.svg")).has_value());
    EXPECT_FALSE(Brand::loadMenuBarImage(QStringLiteral("/nonexistent/menubar.svg")).has_value());
    // First use from several threads at once: one image, the same for everyone.
    std::vector<const std::optional<QImage>*> seen(4);
    std::vector<std::thread> threads;
    // The vector already has its four slots and each thread writes only its own, so no lock is
    // needed. The results are read after every join.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Brand::logo(); });
    for (auto& t : threads)
        t.join();
    // Addresses are compared, not pixels, so a second load into another object would fail even
    // with an identical picture.
    for (const auto* s : seen)
        EXPECT_EQ(s, &Brand::logo());
    ASSERT_TRUE(Brand::logo().has_value());
    EXPECT_FALSE(render::isBlank(*Brand::logo()));
    ASSERT_TRUE(Brand::menuBarImage().has_value());
    // The size is in device-independent units, so an image with more pixels for a dense screen
    // still counts as 18 by 18.
    EXPECT_EQ(Brand::menuBarImage()->deviceIndependentSize(), QSizeF(18, 18));
}

TEST(BrandMark, LogoOrGradientAndOptionalName) {
    BrandMark withName(true, 40);
    const QImage logo = render::render(withName, Mode::light, 200, 0, QStringLiteral("brandmark"));
    EXPECT_TRUE(withName.hasLogo());
    EXPECT_TRUE(withName.showsName());
    EXPECT_TRUE(render::cutTexts(withName).isEmpty());
    // The name keeps 8 points from the mark instead of touching it.
    const auto* name = withName.findChild<TextLabel*>();
    ASSERT_NE(name, nullptr);
    // QRect::right() is the last column inside the rectangle, hence the extra 1: a mark spanning 0
    // to 39 with the name at 48 gives 48 - 39 - 1 = 8.
    EXPECT_EQ(name->geometry().left() - withName.markRect().right() - 1, 8);

    BrandMark bare(false, 40);
    // Clearing the logo before the render makes the mark draw its gradient, even though the logo
    // asset is available.
    bare.setLogo(std::nullopt);
    const QImage gradient = render::render(bare, Mode::light, 40, 0, QStringLiteral("brandmark_nologo"));
    EXPECT_FALSE(bare.showsName());
    EXPECT_EQ(bare.sizeHint(), QSize(40, 40));
    EXPECT_TRUE(bare.findChildren<TextLabel*>().isEmpty());
    // Blue to teal with a white symbol in the middle.
    EXPECT_GT(render::shareOfHue(gradient, 200, 25), 0.4);
    EXPECT_GT(render::share(gradient, Qt::white, 30), 0.03);
    // Corners are rounded off: the top-left pixel keeps the window colour.
    EXPECT_EQ(gradient.pixelColor(0, 0), AppAppearance::palette(Mode::light).color(QPalette::Window));
}
