// The confirmation sheet's figures: which group an item lands in, what is left out, and the
// space bar's shares and free-space line.
#include "ScanFixtures.h"

#include "ui/CleanConfirmFigures.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

namespace F = CleanConfirmFigures;
using fixtures::category;
using fixtures::item;

// Keeps the order of the groups, so comparing the result checks which groups exist and how they
// are sorted at once.
std::vector<std::string> groupIds(const std::vector<F::Group>& groups) {
    std::vector<std::string> ids;
    for (const auto& g : groups) ids.push_back(g.id);
    return ids;
}

// The way of deletion is decided before the policy. A tool's own command, a simulator erase or a
// Docker prune lands in "cmd" even with the trash policy. For plain paths the trash policy gives
// "trash", unless personal files are to be deleted permanently, which turns it into "perm".
TEST(CleanConfirmFigures, EachItemLandsInTheGroupOfWhatTheCleanDoesToIt) {
    struct Case {
        const char* name;
        CleanVia via;
        DeletePolicy policy;
        bool personalPermanent;
        const char* group;
    };
    const Case cases[] = {
        {"paths, permanent", CleanVia::paths(), DeletePolicy::permanent, false, "perm"},
        {"paths, trash", CleanVia::paths(), DeletePolicy::trash, false, "trash"},
        {"paths, trash, personal files permanent", CleanVia::paths(), DeletePolicy::trash, true, "perm"},
        {"paths, permanent, personal files permanent", CleanVia::paths(), DeletePolicy::permanent, true, "perm"},
        {"tool command with trash policy", CleanVia::command("ollama", {"rm", "x"}), DeletePolicy::trash, false, "cmd"},
        {"simulator erase", CleanVia::simctlErase(), DeletePolicy::permanent, true, "cmd"},
        {"docker prune with trash policy", CleanVia::dockerPrune(), DeletePolicy::trash, true, "cmd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ScanCategory> cats = {
            category(CategoryKey::docker, "Docker", {item({.title = "x", .bytes = 700, .policy = c.policy, .via = c.via})})};
        const auto groups = F::groups(cats, c.personalPermanent);
        // Asserted and not just expected, because the lines below index the first group.
        ASSERT_EQ(groupIds(groups), std::vector<std::string>{c.group});
        EXPECT_EQ(groups[0].count(), 1);
        EXPECT_EQ(groups[0].bytes(), 700);
        // Everything but the Trash counts as gained space right away.
        const auto bar = F::spaceBar(groups, false, 10'000, 5'000);
        // 5 000 free plus the 700 of the item gives 5 700. What goes to the Trash still occupies
        // the disk, so the figure stays at 5 000 and the note is shown.
        EXPECT_EQ(bar.freeAfterBytes, std::string(c.group) == "trash" ? 5'000 : 5'700);
        EXPECT_EQ(bar.trashNote, std::string(c.group) == "trash");
    }
}

// A locked item is left out whether it is a path or a command, and a category that has no item
// left disappears with it. Of the four DerivedData items, 100 and 200 bytes remain, which makes
// the total of 300.
TEST(CleanConfirmFigures, LockedOrUnselectedItemsAndEmptyCategoriesAreLeftOut) {
    const std::vector<ScanCategory> cats = {
        category(CategoryKey::derivedData, "DerivedData",
                 {item({.title = "a", .bytes = 100}),
                  item({.title = "kilitli", .bytes = 5'000, .safety = Safety::danger, .locked = true}),
                  item({.title = "seçilmemiş", .bytes = 7'000, .safety = Safety::confirm, .selected = false}),
                  item({.title = "b", .bytes = 200, .safety = Safety::confirm, .policy = DeletePolicy::trash})}),
        category(CategoryKey::downloads, "İndirilenler", {item({.title = "c", .selected = false})}),
        category(CategoryKey::docker, "Docker",
                 {item({.title = "kilitli komut", .bytes = 9, .via = CleanVia::dockerPrune(), .locked = true})}),
    };
    const auto rows = F::selected(cats);
    ASSERT_EQ(rows.size(), 1u);
    // The rows point into the caller's categories instead of copying them, so the vector must stay
    // alive and unchanged for as long as the rows are used.
    EXPECT_EQ(rows[0].category, &cats[0]);
    ASSERT_EQ(rows[0].items.size(), 2u);
    EXPECT_EQ(rows[0].items[0]->title, "a");
    EXPECT_EQ(rows[0].items[1]->title, "b");
    EXPECT_EQ(F::total(cats), 300);
    EXPECT_EQ(F::itemCount(cats), 2);
    // The item rated danger is locked and therefore no risk of this clean; of the two that remain
    // only "b" asks for care.
    ASSERT_EQ(F::risky(cats).size(), 1u);
    EXPECT_EQ(F::risky(cats)[0]->title, "b");
    // No command group: its only item is locked.
    EXPECT_EQ(groupIds(F::groups(cats, false)), (std::vector<std::string>{"perm", "trash"}));
    // The only Trash item moves over to the permanent group, and the group it leaves empty is not
    // listed.
    EXPECT_EQ(groupIds(F::groups(cats, true)), std::vector<std::string>{"perm"});
}

// The group order is fixed, not taken from the items: "perm" comes first although the first item
// goes to the Trash. Within a group the order of the categories and their items is kept, with d2
// missing between d1 and d3.
TEST(CleanConfirmFigures, GroupRowsKeepCategoryAndItemOrder) {
    const std::vector<ScanCategory> cats = {
        category(CategoryKey::downloads, "İndirilenler",
                 {item({.title = "d1", .policy = DeletePolicy::trash}), item({.title = "d2"}),
                  item({.title = "d3", .policy = DeletePolicy::trash})}),
        category(CategoryKey::largeFiles, "Büyük dosyalar", {item({.title = "l1", .policy = DeletePolicy::trash})}),
    };
    const auto groups = F::groups(cats, false);
    ASSERT_EQ(groupIds(groups), (std::vector<std::string>{"perm", "trash"}));
    ASSERT_EQ(groups[1].rows.size(), 2u);
    EXPECT_EQ(groups[1].rows[0].category->name, "İndirilenler");
    EXPECT_EQ(groups[1].rows[0].items[0]->title, "d1");
    EXPECT_EQ(groups[1].rows[0].items[1]->title, "d3");
    EXPECT_EQ(groups[1].rows[1].category->name, "Büyük dosyalar");
    EXPECT_EQ(groups[1].count(), 3);
}

// The used share is (volume − free) / volume, the gain is the freed bytes over the volume but at
// most the used share, and the offset is what remains between them. With 1 000 in all, 400 free
// and 100 freed, that is 0.6, 0.1 and 0.5. The free space afterwards is not capped: 600 free and
// 900 freed read 1 500 on a volume of 1 000, while the gain share stops at 0.4.
TEST(CleanConfirmFigures, SpaceBarShares) {
    struct Case {
        const char* name;
        std::int64_t permBytes;
        // When the Trash is emptied afterwards these bytes join the gain: 100 + 300 of 1 000 give
        // a share of 0.4 and 800 free in the end.
        std::int64_t trashBytes;  // 0: no Trash group
        bool emptyTrashAfter;
        // Zero stands for a volume of unknown size. The shares are then 0 instead of a division by
        // zero, and the free-space line still adds up, 400 + 100 = 500.
        std::int64_t volume;
        std::int64_t free;
        double used;
        double gain;
        double offset;
        std::int64_t freeAfter;
        bool note;
    };
    const Case cases[] = {
        {"trash kept outside the gain", 100, 300, false, 1'000, 400, 0.6, 0.1, 0.5, 500, true},
        {"trash emptied afterwards", 100, 300, true, 1'000, 400, 0.6, 0.4, 0.2, 800, false},
        {"gain above the used part", 900, 0, false, 1'000, 600, 0.4, 0.4, 0.0, 1'500, false},
        {"gain equal to the used part", 400, 0, false, 1'000, 600, 0.4, 0.4, 0.0, 1'000, false},
        {"volume unknown", 100, 0, false, 0, 400, 0, 0, 0, 500, false},
        {"free above the volume size", 100, 0, false, 1'000, 1'500, 0, 0, 0, 1'600, false},
        {"nothing free", 100, 0, false, 1'000, 0, 1, 0.1, 0.9, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ScanItem> items{item({.title = "p", .bytes = c.permBytes})};
        // The Trash item is added only for a positive figure, since even an item of zero bytes
        // would form a group.
        if (c.trashBytes > 0) items.push_back(item({.title = "t", .bytes = c.trashBytes, .policy = DeletePolicy::trash}));
        const std::vector<ScanCategory> cats = {category(CategoryKey::downloads, "İndirilenler", std::move(items))};
        const auto bar = F::spaceBar(F::groups(cats, false), c.emptyTrashAfter, c.volume, c.free);
        EXPECT_DOUBLE_EQ(bar.usedShare, c.used);
        EXPECT_DOUBLE_EQ(bar.gainShare, c.gain);
        // The offset is the difference of two rounded shares, so it is compared with a tolerance.
        EXPECT_NEAR(bar.greenOffset, c.offset, 1e-12);
        EXPECT_EQ(bar.freeBytes, c.free);
        EXPECT_EQ(bar.freeAfterBytes, c.freeAfter);
        EXPECT_EQ(bar.trashNote, c.note);
    }
}

// Two items of the largest 64-bit value would wrap to a negative total. The sum has to stop at the
// maximum in all three places where bytes are added: the total, the group and the free space
// afterwards.
TEST(CleanConfirmFigures, HugeFiguresSaturateInsteadOfWrapping) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    const std::vector<ScanCategory> cats = {category(
        CategoryKey::largeFiles, "Büyük", {item({.title = "a", .bytes = max}), item({.title = "b", .bytes = max})})};
    EXPECT_EQ(F::total(cats), max);
    const auto groups = F::groups(cats, false);
    EXPECT_EQ(groups[0].bytes(), max);
    EXPECT_EQ(F::spaceBar(groups, false, max, max).freeAfterBytes, max);
    // Converting a double outside the integer's range, or a NaN, is undefined in C++. The clamp
    // maps the first to the nearest limit and the second to 0; ordinary values lose their
    // fraction, so 1234.99 becomes 1234.
    EXPECT_EQ(F::clampBytes(-1e30), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(F::clampBytes(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(F::clampBytes(1234.99), 1234);
}

}  // namespace
