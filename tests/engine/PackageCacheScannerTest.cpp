// Package caches on a fake home: every cache location found when present and only then, the
// size threshold (shown with the nearest whole-block allocations on either side of it), the
// item texts and the order; the Linux cache and data folders, which follow the XDG variables
// for the process's own home only.
#include "engine/Scanner.h"

#include "platform/SystemPaths.h"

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
    {"Yarn", ".cache/yarn"},
    {"pnpm", ".local/share/pnpm/store"},
    {"CocoaPods", "Library/Caches/CocoaPods"},
    {"NuGet", ".nuget/packages"},
    {"Homebrew", ".cache/Homebrew"},
    {"pip", ".cache/pip"},
    {"uv", ".cache/uv"},
    {"Poetry", ".cache/pypoetry"},
    {"Conda paketleri", "miniconda3/pkgs"},
    {"Conda paketleri", "anaconda3/pkgs"},
    {"Cargo registry", ".cargo/registry"},
    {"Go modülleri", "go/pkg/mod"},
    {"Go build cache", ".cache/go-build"},
    {"Bun", ".bun/install/cache"},
    {"Deno", ".cache/deno"},
    {"Maven", ".m2/repository"},
    {"Composer", ".cache/composer"},
    {"Playwright tarayıcıları", ".cache/ms-playwright"},
    {"Puppeteer tarayıcıları", ".cache/puppeteer"},
    {"node-gyp", ".cache/node-gyp"},
    {"Electron", ".cache/electron"},
    {"SwiftPM", ".cache/org.swift.swiftpm"},
    {"Flutter pub", ".pub-cache"},
    {"Expo", ".expo"},
    {"Gradle wrapper", ".gradle/wrapper/dists"},
    {"ccache", ".cache/ccache"},
    {"Carthage", "Library/Caches/org.carthage.CarthageKit"},
    {"TypeScript", ".cache/typescript"},
};

// A cache folder holding `bytes` allocated bytes in a nested file.
void fill(const fs::path& folder, std::uint64_t bytes) {
    const auto file = testfs::allocatedFile(folder / "v1/blob", bytes);
    ASSERT_EQ(testfs::allocated(file), static_cast<std::int64_t>(bytes)) << "file system allocates differently";
}

// "title subtitle" of each item, in order.
std::vector<std::string> titled(const std::vector<ScanItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.title + " " + item.subtitle);
    return out;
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
    fill(home / ".cache/Homebrew", kJustEnough);
    fill(home / ".cache/yarn", kJustEnough);
    fill(home / "anaconda3/pkgs", kJustEnough);
    fill(home / "miniconda3/pkgs", kJustEnough);
    fill(home / ".gradle/caches", kJustShort);
    testfs::sparseFile(home / ".npm/_cacache/huge", 500'000'000);  // logical size does not count

    EXPECT_EQ(titled(Scanner{home.path()}.scanPackageCaches().items), (std::vector<std::string>{
                             "Yarn ~/.cache/yarn",
                             "Homebrew ~/.cache/Homebrew",
                             "Conda paketleri ~/miniconda3/pkgs",
                             "Conda paketleri ~/anaconda3/pkgs",
                         }));
}

// The tools' Mac paths below ~/Library/Caches find nothing on Linux; the Linux folders do.
// CocoaPods and Carthage exist only on the Mac and keep their path there.
TEST(PackageCaches, MacCachePathsOfLinuxToolsAreNotLookedAt) {
    testfs::TempDir home;
    fill(home / "Library/Caches/pip", kJustEnough);
    fill(home / "Library/Caches/Yarn", kJustEnough);
    fill(home / "Library/pnpm/store", kJustEnough);
    fill(home / "Library/Caches/CocoaPods", kJustEnough);
    EXPECT_EQ(titled(Scanner{home.path()}.scanPackageCaches().items),
              std::vector<std::string>{"CocoaPods ~/Library/Caches/CocoaPods"});
}

// For the process's own home the XDG variables say where the caches are, as the tools
// themselves read them; another home (a fake one, or the self-test's) ignores them.
TEST(PackageCaches, XdgFoldersFollowTheVariablesOnlyForTheOwnHome) {
    testfs::TempDir dir;
    const fs::path home = testfs::makeDir(dir / "home");
    const fs::path xdgCache = testfs::makeDir(dir / "home/.xdg/cache");
    const fs::path xdgData = testfs::makeDir(dir / "home/.xdg/data");
    const testfs::ScopedEnv ownHome("HOME", home.string());
    const testfs::ScopedEnv cacheVar("XDG_CACHE_HOME", xdgCache.string());
    const testfs::ScopedEnv dataVar("XDG_DATA_HOME", xdgData.string());
    for (const char* rel : {".cache/pip", ".cache/go-build", ".xdg/cache/pip", ".xdg/cache/go-build",
                            ".local/share/pnpm/store", ".xdg/data/pnpm/store", ".xdg/cache/yarn"})
        fill(home / rel, kJustEnough);

    EXPECT_EQ(titled(Scanner{home}.scanPackageCaches().items),
              (std::vector<std::string>{"Yarn ~/.xdg/cache/yarn", "pnpm ~/.xdg/data/pnpm/store", "pip ~/.xdg/cache/pip",
                                        "Go build cache ~/.xdg/cache/go-build"}));
    EXPECT_EQ(SystemPaths::cacheHome(home), xdgCache);

    // The same home scanned as someone else's: its own .cache and .local/share.
    const testfs::ScopedEnv otherHome("HOME", (dir / "elsewhere").string());
    EXPECT_EQ(titled(Scanner{home}.scanPackageCaches().items),
              (std::vector<std::string>{"pnpm ~/.local/share/pnpm/store", "pip ~/.cache/pip",
                                        "Go build cache ~/.cache/go-build"}));

    // A relative variable is not a place: the default folder is used.
    const testfs::ScopedEnv ownAgain("HOME", home.string());
    const testfs::ScopedEnv relative("XDG_CACHE_HOME", "var/cache");
    EXPECT_EQ(SystemPaths::cacheHome(home), home / ".cache");
}
