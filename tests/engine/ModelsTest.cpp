/*
 * Pins down the engine's value types: category keys and their JSON form, safety levels, cleaning
 * methods, item identity and the byte totals of a category. The tests build their values in memory
 * and share no state, so they can run in any order.
 */
#include "engine/Models.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

TEST(CategoryKey, RawValuesTitlesAndOrder) {
    const auto& all = CategoryKeys::allCases();
    ASSERT_EQ(all.size(), 15u);
    EXPECT_EQ(all.front(), CategoryKey::derivedData);
    EXPECT_EQ(all.back(), CategoryKey::aiModels);
    // If two keys shared a raw value, one of them would come back as the other and fail here.
    for (auto k : all) EXPECT_EQ(CategoryKeys::fromRawValue(CategoryKeys::rawValue(k)), k);
    EXPECT_EQ(CategoryKeys::fromRawValue("derivedData"), CategoryKey::derivedData);
    EXPECT_EQ(CategoryKeys::fromRawValue("DerivedData"), std::nullopt);
    EXPECT_EQ(CategoryKeys::title(CategoryKey::downloads), "İndirilenler (büyük/eski)");
    EXPECT_EQ(CategoryKeys::title(CategoryKey::projectDeps), "Eski projelerin bağımlılıkları");
}

TEST(CategoryKey, JsonDecodeTable) {
    EXPECT_EQ(nlohmann::json("docker").get<CategoryKey>(), CategoryKey::docker);
    // An unknown name, a wrong case, a number, null and an array around a valid name all throw
    // instead of falling back to some key.
    for (const char* bad : {R"("trash")", R"("Docker")", "3", "null", R"(["docker"])"}) {
        EXPECT_THROW(nlohmann::json::parse(bad).get<CategoryKey>(), nlohmann::json::exception) << bad;
    }
    EXPECT_EQ(nlohmann::json(CategoryKey::largeFolders).dump(), R"("largeFolders")");
}

TEST(Safety, RawValues) {
    EXPECT_EQ(Safeties::fromRawValue(0), Safety::safe);
    EXPECT_EQ(Safeties::fromRawValue(2), Safety::danger);
    // 3 and -1 lie just outside the valid range of 0 to 2.
    EXPECT_EQ(Safeties::fromRawValue(3), std::nullopt);
    EXPECT_EQ(Safeties::fromRawValue(-1), std::nullopt);
}

TEST(CleanVia, EqualityTable) {
    EXPECT_NE(CleanVia::command("docker", {"rm"}), CleanVia::command("docker", {"rm", "x"}));
    EXPECT_NE(CleanVia::command("docker", {"rm"}), CleanVia::paths());
    EXPECT_NE(CleanVia::command("a", {"b", "c"}), CleanVia::command("a", {"c", "b"}));
    EXPECT_EQ(CleanVia::command("a", {"b"}), CleanVia::command("a", {"b"}));
    EXPECT_EQ(CleanVia::simctlErase(), CleanVia::simctlErase());
    EXPECT_NE(CleanVia::simctlErase(), CleanVia::dockerPrune());
}

TEST(ScanItem, FreshIdOnConstructionKeptOnCopyAndSort) {
    // The contents are identical, so only the id tells the two items apart.
    ScanItem a{.title = "a", .bytes = 1};
    ScanItem b{.title = "a", .bytes = 1};
    EXPECT_NE(a.id, b.id);
    ScanItem c = a;
    EXPECT_EQ(c.id, a.id);
    EXPECT_NE(a.renewed().id, a.id);

    std::vector<ScanItem> items;
    // i % 7 gives sizes 0 to 6 with many ties. The ids are noted by title before sorting, so a
    // sort that renewed them would be caught.
    for (int i = 0; i < 50; ++i) items.push_back(ScanItem{.title = std::to_string(i), .bytes = i % 7});
    std::vector<std::pair<std::string, Uuid>> before;
    for (const auto& it : items) before.emplace_back(it.title, it.id);
    sortByBytesDescending(items);
    for (const auto& it : items) {
        auto f = std::find_if(before.begin(), before.end(), [&](auto& p) { return p.first == it.title; });
        EXPECT_EQ(f->second, it.id);
    }
    // Stable: equal sizes keep their scan order.
    EXPECT_EQ(items[0].title, "6");
    // 13 % 7 = 6, the same size as item 6, which was added first.
    EXPECT_EQ(items[1].title, "13");
}

TEST(ScanCategory, SelectedBytesIgnoresLockedItems) {
    ScanCategory empty;
    EXPECT_EQ(empty.selectedBytes(), 0);
    ScanCategory c;
    c.items.push_back(ScanItem{.bytes = 10, .selected = true, .locked = true});
    EXPECT_EQ(c.selectedBytes(), 0);
    c.items.push_back(ScanItem{.bytes = 5, .selected = true});
    c.items.push_back(ScanItem{.bytes = 7, .selected = false});
    EXPECT_EQ(c.selectedBytes(), 5);
}

// Sizes near the limit (a sparse file's apparent size, a bad reading) must not wrap a total
// into a negative figure.
TEST(ScanCategory, TotalsCountEveryItemAndHoldAtTheLimit) {
    ScanCategory c;
    c.items.push_back(ScanItem{.bytes = 10, .selected = true, .locked = true});
    c.items.push_back(ScanItem{.bytes = 5, .selected = false});
    // Unlike the selected sum, the total counts both the locked and the unselected item.
    EXPECT_EQ(c.totalBytes(), 15);
    c.items.push_back(ScanItem{.bytes = INT64_MAX, .selected = true});
    c.items.push_back(ScanItem{.bytes = INT64_MAX, .selected = true});
    EXPECT_EQ(c.totalBytes(), INT64_MAX);
    // The locked 10 and the unselected 5 are left out, but the two large items alone already pass
    // the limit.
    EXPECT_EQ(c.selectedBytes(), INT64_MAX);
}
