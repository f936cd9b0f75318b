// Package caches on a fake home: every cache location found when present and only then, the
// size threshold (shown with the nearest whole-block allocations on either side of it), the
// item texts and the order.
#include "engine/Scanner.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kBlock = 4096;
constexpr std::uint64_t kJustEnough = 4883 * kBlock;  // 20 000 768: the smallest allocation >= 20 000 000
constexpr std::uint64_t kJustShort = 4882 * kBlock;   // 19 996 672: the largest below

struct Location {
    const char* title;
    const char* path;
};

const std::vector<Location> kLocations = {
    {"Gradle", ".gradle/caches"},
    {"npm", ".npm/_cacache"},
    {"Yarn", "Library/Caches/Yarn"},
    {"pnpm", "Library/pnpm/store"},
    {"CocoaPods", "Library/Caches/CocoaPods"},
    {"NuGet", ".nuget/packages"},
    {"Homebrew", "Library/Caches/Homebrew"},
    {"pip", "Library/Caches/pip"},
    {"uv", ".cache/uv"},
    {"Poetry", "Library/Caches/pypoetry"},
    {"Conda paketleri", "miniconda3/pkgs"},
    {"Conda paketleri", "anaconda3/pkgs"},
    {"Cargo registry", ".cargo/registry"},
    {"Go modülleri", "go/pkg/mod"},
    {"Go build cache", "Library/Caches/go-build"},
    {"Bun", ".bun/install/cache"},
    {"Deno", "Library/Caches/deno"},
    {"Maven", ".m2/repository"},
    {"Composer", "Library/Caches/composer"},
    {"Playwright tarayıcıları", "Library/Caches/ms-playwright"},
    {"Puppeteer tarayıcıları", ".cache/puppeteer"},
    {"node-gyp", "Library/Caches/node-gyp"},
    {"Electron", "Library/Caches/electron"},
    {"SwiftPM", "Library/Caches/org.swift.swiftpm"},
    {"Flutter pub", ".pub-cache"},
    {"Expo", ".expo"},
    {"Gradle wrapper", ".gradle/wrapper/dists"},
    {"ccache", "Library/Caches/ccache"},
    {"Carthage", "Library/Caches/org.carthage.CarthageKit"},
    {"TypeScript", "Library/Caches/typescript"},
};

// A cache folder holding `bytes` allocated bytes in a nested file.
void fill(const fs::path& folder, std::uint64_t bytes) {
    const auto file = testfs::allocatedFile(folder / "v1/blob", bytes);
    ASSERT_EQ(testfs::allocated(file), static_cast<std::int64_t>(bytes)) << "file system allocates differently";
}

}  // namespace

TEST(PackageCaches, EachLocationGivesAnItemWhenPresentAndNoneWhenAbsent) {
    // Two homes, each holding every other location, with sizes that grow down the table, so
    // the items come in reverse table order.
    for (size_t parity = 0; parity < 2; ++parity) {
        testfs::TempDir home;
        std::vector<size_t> present;
        for (size_t i = parity; i < kLocations.size(); i += 2) {
            fill(home / kLocations[i].path, kJustEnough + i * kBlock);
            present.push_back(i);
        }
        std::reverse(present.begin(), present.end());
        const auto category = Scanner{home.path()}.scanPackageCaches();
        ASSERT_EQ(category.items.size(), present.size());
        for (size_t k = 0; k < present.size(); ++k) {
            const Location& loc = kLocations[present[k]];
            const ScanItem& item = category.items[k];
            EXPECT_EQ(item.title, loc.title) << loc.path;
            EXPECT_EQ(item.subtitle, std::string("~/") + loc.path);
            EXPECT_EQ(item.paths, std::vector<fs::path>{home / loc.path});
            EXPECT_EQ(item.bytes, static_cast<std::int64_t>(kJustEnough + present[k] * kBlock)) << loc.path;
            EXPECT_EQ(item.safety, Safety::safe);
            EXPECT_EQ(item.policy, DeletePolicy::permanent);
            EXPECT_TRUE(item.selected);
            EXPECT_FALSE(item.locked);
            EXPECT_EQ(item.lockReason, std::nullopt);
            EXPECT_TRUE(item.cleanVia.isPaths());
            EXPECT_EQ(item.note, "");
        }
    }
}

TEST(PackageCaches, CategoryTextsAndAnEmptyHome) {
    testfs::TempDir home;
    const auto category = Scanner{home.path()}.scanPackageCaches();
    EXPECT_EQ(category.key, CategoryKey::packageCaches);
    EXPECT_EQ(category.name, "Paket cache'leri");
    EXPECT_EQ(category.icon, "cube.box");
    EXPECT_EQ(category.explanation, "İndirilen bağımlılık cache'leri. İlk kullanımda tekrar iner, veri kaybı yok.");
    EXPECT_TRUE(category.items.empty());
}

TEST(PackageCaches, ThresholdAndEqualSizesInTableOrder) {
    testfs::TempDir home;
    fill(home / "Library/Caches/Homebrew", kJustEnough);
    fill(home / "Library/Caches/Yarn", kJustEnough);
    fill(home / "anaconda3/pkgs", kJustEnough);
    fill(home / "miniconda3/pkgs", kJustEnough);
    fill(home / ".gradle/caches", kJustShort);
    testfs::sparseFile(home / ".npm/_cacache/huge", 500'000'000);  // logical size does not count

    const auto items = Scanner{home.path()}.scanPackageCaches().items;
    std::vector<std::string> subtitles;
    for (const auto& item : items) subtitles.push_back(item.title + " " + item.subtitle);
    EXPECT_EQ(subtitles, (std::vector<std::string>{
                             "Yarn ~/Library/Caches/Yarn",
                             "Homebrew ~/Library/Caches/Homebrew",
                             "Conda paketleri ~/miniconda3/pkgs",
                             "Conda paketleri ~/anaconda3/pkgs",
                         }));
}
