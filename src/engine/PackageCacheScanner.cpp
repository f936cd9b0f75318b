// Download caches of package managers, build tools and tool installers at fixed places below
// the home folder. Each is filled again on first use, so each is offered as safe to delete.
//
// On Linux the tools that keep their cache in ~/Library/Caches on a Mac keep it in the user's
// cache folder (pnpm its store in the data folder): ~/.cache and ~/.local/share, or the XDG
// variables when the scanned home is this process's own. Only the macOS-only tools (CocoaPods,
// Carthage) keep the Mac path. The subtitle shows the folder actually found.
//
// Only the fixed folders are read. They are measured by a few threads of this call (a cache
// can hold a million files, and the folders are independent); the items are then put in table
// order before the stable sort, so the result does not depend on which walk ends first.
// Stateless; safe from any thread.
#include "engine/Scanner.h"

#include "engine/Parallel.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace {

enum class Base { home, cache, data };

struct CacheRow {
    const char* name;
    Base base;
    const char* path;  // below the base folder
};

constexpr std::array<CacheRow, 30> kCaches = {{
    {"Gradle", Base::home, ".gradle/caches"},
    {"npm", Base::home, ".npm/_cacache"},
    {"Yarn", Base::cache, "yarn"},
    {"pnpm", Base::data, "pnpm/store"},
    {"CocoaPods", Base::home, "Library/Caches/CocoaPods"},
    {"NuGet", Base::home, ".nuget/packages"},
    {"Homebrew", Base::cache, "Homebrew"},
    {"pip", Base::cache, "pip"},
    {"uv", Base::cache, "uv"},
    {"Poetry", Base::cache, "pypoetry"},
    {"Conda paketleri", Base::home, "miniconda3/pkgs"},
    {"Conda paketleri", Base::home, "anaconda3/pkgs"},
    {"Cargo registry", Base::home, ".cargo/registry"},
    {"Go modülleri", Base::home, "go/pkg/mod"},
    {"Go build cache", Base::cache, "go-build"},
    {"Bun", Base::home, ".bun/install/cache"},
    {"Deno", Base::cache, "deno"},
    {"Maven", Base::home, ".m2/repository"},
    {"Composer", Base::cache, "composer"},
    {"Playwright tarayıcıları", Base::cache, "ms-playwright"},
    {"Puppeteer tarayıcıları", Base::home, ".cache/puppeteer"},  // Puppeteer ignores XDG_CACHE_HOME
    {"node-gyp", Base::cache, "node-gyp"},
    {"Electron", Base::cache, "electron"},
    {"SwiftPM", Base::cache, "org.swift.swiftpm"},
    {"Flutter pub", Base::home, ".pub-cache"},
    {"Expo", Base::home, ".expo"},
    {"Gradle wrapper", Base::home, ".gradle/wrapper/dists"},
    {"ccache", Base::cache, "ccache"},
    {"Carthage", Base::home, "Library/Caches/org.carthage.CarthageKit"},
    {"TypeScript", Base::cache, "typescript"},
}};

constexpr std::int64_t kMinBytes = 20'000'000;
constexpr unsigned kMeasuringThreads = 4;

// Where one row's folder lies for the (standardised) home.
fs::path folderOf(const CacheRow& row, const fs::path& home) {
    switch (row.base) {
        case Base::cache: return SystemPaths::cacheHome(home) / row.path;
        case Base::data: return SystemPaths::dataHome(home) / row.path;
        case Base::home: break;
    }
    return home / row.path;
}

bool entryExists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::vector<fs::path> Scanner::packageCacheFolders() const {
    const fs::path standardHome = Paths::standardize(home);
    std::vector<fs::path> folders;
    for (const CacheRow& row : kCaches) folders.push_back(folderOf(row, standardHome));
    return folders;
}

ScanCategory Scanner::scanPackageCaches() const {
    ScanCategory category{
        .key = CategoryKey::packageCaches,
        .name = "Paket cache'leri",
        .icon = "cube.box",
        .explanation = "İndirilen bağımlılık cache'leri. İlk kullanımda tekrar iner, veri kaybı yok.",
    };
    const fs::path standardHome = Paths::standardize(home);
    const std::vector<fs::path> folders = packageCacheFolders();

    std::array<std::int64_t, kCaches.size()> sizes{};
    Parallel::forEach(kCaches.size(), kMeasuringThreads, [&](size_t i) {
        sizes[i] = entryExists(folders[i]) ? dirSize(folders[i]) : -1;
    });

    for (size_t i = 0; i < kCaches.size(); ++i) {
        if (sizes[i] < kMinBytes) continue;
        const fs::path& folder = folders[i];
        category.items.push_back(ScanItem{
            .title = kCaches[i].name,
            .subtitle = Paths::tildeDisplay(folder, standardHome),
            .paths = {folder},
            .bytes = sizes[i],
            .safety = Safety::safe,
            .policy = DeletePolicy::permanent,
            .selected = true,
            .cleanVia = CleanVia::paths(),
        });
    }
    sortByBytesDescending(category.items);
    return category;
}
