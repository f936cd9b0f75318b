// System junk: the Trash, application caches, old logs and crash reports, device backups and
// update downloads, macOS installers, Mail's downloaded attachments and Xcode device logs.
// Caches of running applications and Mail's downloads while Mail runs are never offered.
//
// On Linux the application caches are the entries of the user's cache folder (~/.cache), read
// with the same rules, minus the folders other categories own and any entry holding a git
// repository at any depth. Whether an application "runs" is CacheUsers' answer (its name, its
// executable's path, its Flatpak ID, a file open below the folder); when the process table
// cannot be read no cache is offered. The cleaner asks both questions again (CleanRecheck).
//
// Runs as one scan job on a worker thread; keeps no state between calls.
#include "engine/CacheUsers.h"
#include "engine/Git.h"
#include "engine/PropertyList.h"
#include "engine/RunningApps.h"
#include "engine/Scanner.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/Trash.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace {

using Clock = std::chrono::system_clock;

constexpr std::array<std::string_view, 16> kKeptCaches = {
    "Homebrew", "Yarn",     "CocoaPods", "pip",    "pypoetry",         "go-build", "deno",
    "composer", "ms-playwright", "node-gyp", "electron", "org.swift.swiftpm", "ccache",
    "org.carthage.CarthageKit", "typescript", "com.apple.amsengagementd"};

// Folders below the cache folders that other categories offer (package caches, downloaded
// models) or that are ours: a cache entry holding one of them is never an application cache.
std::vector<fs::path> ownedElsewhere(const Scanner& scanner) {
    std::vector<fs::path> owned = scanner.packageCacheFolders();
    for (auto& f : scanner.aiModelFolders()) owned.push_back(std::move(f));
    const fs::path cache = SystemPaths::cacheHome(scanner.home);
    for (const char* ours : {"orbelle", "com.venhollis.orbelle"}) owned.push_back(cache / ours);
    for (auto& f : owned) f = Paths::standardize(f);
    return owned;
}

long long secondsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - t).count();
}

}  // namespace

int Scanner::daysAgo(Clock::time_point date) {
    return static_cast<int>(std::clamp<long long>(secondsSince(date) / 86400, 0, 1'000'000'000));
}

ScanCategory Scanner::scanSystemJunk() const {
    std::set<std::string> running;
    for (const auto& app : RunningApps::current())
        if (app.identifier) running.insert(Text::lower(*app.identifier));

    std::vector<ScanItem> items;
    const fs::path lib = home / "Library";
    const auto folderItem = [&](const fs::path& folder, std::string title, std::int64_t bytes, std::string note) {
        return ScanItem{.title = std::move(title),
                        .subtitle = Paths::tildeDisplay(folder, home),
                        .paths = {folder},
                        .bytes = bytes,
                        .safety = Safety::safe,
                        .policy = DeletePolicy::permanent,
                        .selected = true,
                        .cleanVia = CleanVia::paths(),
                        .note = std::move(note)};
    };

    // The Trash: every entry of its files/ folder, with the info record that belongs to it.
    {
        const fs::path files = Trash::folder(home) / "files";
        const fs::path infos = Trash::folder(home) / "info";
        std::vector<fs::path> paths;
        size_t count = 0;
        for (const auto& e : Directory::entries(files)) {
            ++count;
            paths.push_back(files / e.name);
            const fs::path info = infos / (e.name + ".trashinfo");
            struct stat st {};
            if (::lstat(info.c_str(), &st) == 0) paths.push_back(info);
        }
        const std::int64_t total = dirSize(paths);  // a file trashed under two names counts once
        if (total >= 10'000'000)
            items.push_back(ScanItem{.title = "Çöp Kutusu",
                                     .subtitle = std::to_string(count) + " öğe",
                                     .paths = paths,
                                     .bytes = total,
                                     .safety = Safety::confirm,
                                     .policy = DeletePolicy::permanent,
                                     .selected = false,
                                     .cleanVia = CleanVia::paths(),
                                     .note = "Çöp Kutusu'ndakiler hâlâ yer kaplar. Boşaltınca geri alınamaz."});
    }

    // Application caches, except the package managers' own and those of running applications:
    // the entries of ~/Library/Caches and, where Linux keeps them, of the user's cache folder.
    {
        struct Offered {
            fs::path path;
            std::string name;
            std::int64_t bytes;
        };
        std::vector<Offered> measured;
        const std::vector<fs::path> owned = ownedElsewhere(*this);
        for (const fs::path& caches : {lib / "Caches", SystemPaths::cacheHome(home)}) {
            for (const auto& e : Directory::entries(caches)) {
                if (std::find(kKeptCaches.begin(), kKeptCaches.end(), e.name) != kKeptCaches.end()) continue;
                if (Text::startsWith(e.name, ".")) continue;
                const std::string lowered = Text::lower(e.name);
                if (Text::startsWith(lowered, "com.apple.") || lowered == "cloudkit" || lowered == "familycircle" ||
                    lowered == "geoservices")
                    continue;
                const fs::path path = caches / e.name;
                if (std::any_of(owned.begin(), owned.end(), [&](const fs::path& o) { return Paths::isUnder(o, path); }))
                    continue;
                const std::int64_t bytes = dirSize(path);
                if (bytes < 20'000'000) continue;
                // A clone kept here (an AUR helper's package sources, a tool's checkout) may
                // hold work nobody committed: source code, not a cache.
                if (Git::repositoryAtOrBelow(path)) continue;
                measured.push_back({path, e.name, bytes});
            }
        }
        std::vector<fs::path> candidates;
        for (const auto& m : measured) candidates.push_back(m.path);
        const CacheUsers users = CacheUsers::read(running, candidates);
        std::vector<Offered> offered;
        std::int64_t total = 0;
        int skipped = 0;
        for (auto& m : measured) {
            if (users.uses(m.path)) {
                ++skipped;
                continue;
            }
            total += m.bytes;
            offered.push_back(std::move(m));
        }
        if (total >= 50'000'000) {
            std::stable_sort(offered.begin(), offered.end(), [](const Offered& a, const Offered& b) { return a.bytes > b.bytes; });
            std::vector<fs::path> paths;
            std::vector<std::string> firstNames;
            for (const auto& o : offered) {
                paths.push_back(o.path);
                if (firstNames.size() < 4) firstNames.push_back(o.name);
            }
            std::string note = "Uygulamalar ihtiyaç duyunca yeniden oluşturur.";
            if (skipped > 0) note += " Şu an açık olan " + std::to_string(skipped) + " uygulamanın önbelleği atlandı.";
            items.push_back(ScanItem{.title = "Uygulama önbellekleri",
                                     .subtitle = std::to_string(offered.size()) + " uygulama · " + Text::join(firstNames, ", ") + "…",
                                     .paths = paths,
                                     .bytes = total,
                                     .safety = Safety::safe,
                                     .policy = DeletePolicy::permanent,
                                     .selected = true,
                                     .cleanVia = CleanVia::paths(),
                                     .note = note});
        }
    }

    // Logs and crash reports older than three days.
    {
        std::vector<fs::path> paths;
        std::int64_t total = 0;
        for (const fs::path& folder : {lib / "Logs", lib / "Logs" / "DiagnosticReports"}) {
            const bool isLogs = folder == lib / "Logs";
            for (const auto& e : Directory::entries(folder)) {
                if (isLogs && e.name == "DiagnosticReports") continue;
                const fs::path p = folder / e.name;
                struct stat st {};
                Clock::time_point modified = Clock::now();
                if (::lstat(p.c_str(), &st) == 0) modified = ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
                if (secondsSince(modified) <= 259'200) continue;
                const std::int64_t bytes = dirSize(p);
                if (bytes < 1) continue;
                paths.push_back(p);
                total += bytes;
            }
        }
        if (total >= 20'000'000)
            items.push_back(ScanItem{.title = "Eski loglar ve çökme raporları",
                                     .subtitle = "3 günden eski · " + std::to_string(paths.size()) + " öğe",
                                     .paths = paths,
                                     .bytes = total,
                                     .safety = Safety::safe,
                                     .policy = DeletePolicy::permanent,
                                     .selected = true,
                                     .cleanVia = CleanVia::paths(),
                                     .note = "Uygulamaların teşhis kayıtları. Bir hatayı araştırmıyorsan gereksiz."});
    }

    // Device backups.
    {
        const fs::path backups = lib / "Application Support" / "MobileSync" / "Backup";
        for (const auto& e : Directory::entries(backups)) {
            const fs::path backup = backups / e.name;
            const auto info = PropertyList::read(backup / "Info.plist");
            const std::string device = (info ? info->string("Device Name") : std::nullopt).value_or("Bilinmeyen cihaz");
            const std::string product = (info ? info->string("Product Type") : std::nullopt).value_or("");
            const auto date = info ? info->date("Last Backup Date") : std::nullopt;
            const std::int64_t bytes = dirSize(backup);
            if (bytes < 100'000'000) continue;
            Safety safety = Safety::danger;
            if (date && secondsSince(*date) / 86400 >= 181) safety = Safety::confirm;
            const std::string when = date ? std::to_string(daysAgo(*date)) + " gün önce alındı" : "tarih yok";
            items.push_back(ScanItem{.title = device + " yedeği",
                                     .subtitle = product + " · " + when,
                                     .paths = {backup},
                                     .bytes = bytes,
                                     .safety = safety,
                                     .policy = DeletePolicy::trash,
                                     .selected = false,
                                     .cleanVia = CleanVia::paths(),
                                     .note = "Cihazın Mac'teki yedeği. iCloud yedeğin varsa ya da bu cihaz artık sende "
                                             "değilse silinebilir."});
        }
    }

    // Device update downloads.
    for (const char* rel : {"iTunes/iPhone Software Updates", "iTunes/iPad Software Updates", "iTunes/iPod Software Updates"}) {
        const fs::path folder = lib / rel;
        const std::int64_t bytes = dirSize(folder);
        if (bytes >= 100'000'000)
            items.push_back(folderItem(folder, "iOS güncelleme dosyaları", bytes,
                                       "Kurulmuş güncellemelerin indirme dosyaları; gerekirse yeniden iner."));
    }

    // macOS installer applications.
    {
        const fs::path apps = SystemPaths::system("/Applications");
        for (const auto& e : Directory::entries(apps)) {
            if (!Text::startsWith(e.name, "Install macOS") || !Text::endsWith(e.name, ".app")) continue;
            std::string title = e.name;
            for (size_t pos; (pos = title.find(".app")) != std::string::npos;) title.erase(pos, 4);
            items.push_back(ScanItem{.title = title,
                                     .subtitle = "/Applications",
                                     .paths = {apps / e.name},
                                     .bytes = dirSize(apps / e.name),
                                     .safety = Safety::confirm,
                                     .policy = DeletePolicy::trash,
                                     .selected = false,
                                     .cleanVia = CleanVia::paths(),
                                     .note = "macOS kurulum dosyası — USB kurulum diski hazırlamayacaksan gereksiz."});
        }
    }

    // Attachments Mail downloaded when they were opened.
    {
        const fs::path folder = lib / "Containers/com.apple.mail/Data/Library/Mail Downloads";
        const std::int64_t bytes = dirSize(folder);
        if (bytes >= 50'000'000 && running.count("com.apple.mail") == 0) {
            ScanItem item = folderItem(folder, "Mail'de açılan ekler", bytes,
                                       "Ekler e-postada durmaya devam eder; bunlar sadece açarken indirilen kopyalar.");
            item.paths.clear();
            for (const auto& e : Directory::entries(folder)) item.paths.push_back(folder / e.name);
            items.push_back(std::move(item));
        }
    }

    // Device logs Xcode pulled from connected devices.
    {
        const fs::path folder = lib / "Developer/Xcode/iOS Device Logs";
        const std::int64_t bytes = dirSize(folder);
        if (bytes >= 50'000'000)
            items.push_back(folderItem(folder, "Xcode cihaz logları", bytes, "Cihaz bağlandığında çekilen eski loglar."));
    }

    sortByBytesDescending(items);
    // Logs, device backups, update files and Mail live only under ~/Library: a home without it
    // (a Linux home) is told what is read there, the Trash and the application caches.
    struct stat libraryStat {};
    const std::string explanation =
        ::lstat(lib.c_str(), &libraryStat) == 0
            ? "Çöp Kutusu, uygulama önbellekleri, eski loglar, iPhone yedekleri, iOS güncelleme dosyaları, Mail ekleri. "
              "Açık uygulamaların önbelleğine dokunulmaz."
            : "Çöp Kutusu ve uygulama önbellekleri. Açık uygulamaların önbelleğine dokunulmaz.";
    return ScanCategory{.key = CategoryKey::systemJunk,
                        .name = "Sistem çöpü",
                        .icon = "sparkles",
                        .explanation = explanation,
                        .items = std::move(items)};
}
