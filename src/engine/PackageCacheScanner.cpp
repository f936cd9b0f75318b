// Download caches of package managers, build tools and tool installers at fixed places below
// the home folder. Each is filled again on first use, so each is offered as safe to delete.
//
// Only the fixed folders are read. They are measured by a few threads of this call (a cache
// can hold a million files, and the folders are independent); the items are then put in table
// order before the stable sort, so the result does not depend on which walk ends first.
// Stateless; safe from any thread.
#include "engine/Scanner.h"

#include "engine/Parallel.h"
#include "platform/Paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

namespace {

struct CacheRow {
    const char* name;
    const char* path;  // below the home folder
};

constexpr std::array<CacheRow, 30> kCaches = {{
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
}};

constexpr std::int64_t kMinBytes = 20'000'000;
constexpr unsigned kMeasuringThreads = 4;

bool entryExists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

ScanCategory Scanner::scanPackageCaches() const {
    ScanCategory category{
        .key = CategoryKey::packageCaches,
        .name = "Paket cache'leri",
        .icon = "cube.box",
        .explanation = "İndirilen bağımlılık cache'leri. İlk kullanımda tekrar iner, veri kaybı yok.",
    };
    const fs::path standardHome = Paths::standardize(home);

    std::array<std::int64_t, kCaches.size()> sizes{};
    Parallel::forEach(kCaches.size(), kMeasuringThreads, [&](size_t i) {
        const fs::path folder = standardHome / kCaches[i].path;
        sizes[i] = entryExists(folder) ? dirSize(folder) : -1;
    });

    for (size_t i = 0; i < kCaches.size(); ++i) {
        if (sizes[i] < kMinBytes) continue;
        const fs::path folder = standardHome / kCaches[i].path;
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
