// Leftovers of removed applications: bundle-style traces under ~/Library (containers, caches,
// preferences, saved state, ...) and plain-name Application Support folders that no installed
// or running application owns, and the data folders (~/.var/app/<id>) Flatpak keeps after an
// application is removed, grouped per application and offered for the Trash. Also the
// installed-application inventory and the small date helpers other scanners share.
//
// Runs as one scan job on a worker thread; keeps no state between calls. Each kind of leftover
// needs its own inventory and fails closed without it: when no source of installed bundles can
// be read (no application folder, no search index) no ~/Library trace is offered, and when a
// Flatpak installation cannot be listed no Flatpak data folder is; an empty inventory would
// make everything look orphaned. Every Flatpak installation counts (see FlatpakInstallations),
// and the cleaner asks again just before removal (CleanRecheck).
#include "engine/BundleInfo.h"
#include "engine/FlatpakInstallations.h"
#include "engine/RunningApps.h"
#include "engine/Scanner.h"
#include "engine/Shell.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace {

using Clock = std::chrono::system_clock;

constexpr std::array<std::string_view, 18> kFirstLabels = {"com", "org", "net", "io", "app", "dev", "co", "me", "de",
                                                           "tr",  "jp",  "uk",  "us", "ai",  "so",  "fr", "info", "tv"};

constexpr std::array<std::string_view, 10> kLibraryFolders = {
    "Containers", "Caches", "Application Support", "Saved Application State", "HTTPStorages",
    "WebKit",     "Logs",   "Preferences",         "Application Scripts",     "Cookies"};

constexpr std::array<std::string_view, 3> kTraceSuffixes = {".savedState", ".plist", ".binarycookies"};

constexpr std::array<std::string_view, 48> kProtectedSupportNames = {
    "addressbook", "callhistorydb", "callhistorytransactions", "clouddocs", "crashreporter", "dock",
    "icloud", "knowledge", "mobilesync", "quick look", "syncservices", "accounts", "animoji", "app store",
    "apple", "audio", "caches", "com.apple.sharedfilelist", "fileprovider", "ubiquity", "networkserviceproxy",
    "familycircle", "facetime", "homeenergyd", "photos", "contacts", "calendars", "google", "microsoft",
    "jetbrains", "mozilla", "adobe", "bluetooth", "cloudkit", "dmd", "identityservices", "transparency", "tipsd",
    "managedclient", "virtualization", "node", "npm", "python", "pip", "code", "claude", "cursor", "obsidian"};

using Groups = std::map<std::string, std::vector<fs::path>>;

template <size_t N>
bool inTable(const std::array<std::string_view, N>& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

std::vector<std::string> labels(std::string_view name) {
    std::vector<std::string> out;
    for (auto& part : Text::split(name, '.'))
        if (!part.empty()) out.push_back(std::move(part));
    return out;
}

std::string firstLabelsJoined(std::string_view name, size_t count) {
    const auto parts = labels(name);
    std::string out;
    for (size_t i = 0; i < parts.size() && i < count; ++i) {
        if (i > 0) out += '.';
        out += parts[i];
    }
    return out;
}

std::string stripTraceSuffixes(std::string name) {
    for (auto suffix : kTraceSuffixes)
        if (Text::endsWith(name, suffix)) name.resize(name.size() - suffix.size());
    return name;
}

bool isBundleStyle(std::string_view name) {
    const auto parts = labels(name);
    return parts.size() >= 3 && inTable(kFirstLabels, Text::lower(parts.front()));
}

std::string removeSpaces(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Whole days from `date` to now, truncated toward zero (negative for a future date).
long long idleDays(Clock::time_point date) {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - date).count() / 86400;
}

// What Flatpak keeps of an application after it is removed: its data folder ~/.var/app/<id>,
// a leftover when no installation holds <id>. Grouped under the lower-cased ID, like the
// bundle-style traces of the same application.
void addFlatpakLeftovers(const fs::path& home, Groups& groups) {
    const fs::path data = home / ".var/app";
    const auto entries = Directory::list(data);
    if (!entries || entries->empty()) return;
    const auto installed = FlatpakInstallations::installedApps(home);
    if (!installed) return;
    for (const auto& e : *entries) {
        if (e.kind != Directory::Kind::directory || Text::startsWith(e.name, ".")) continue;
        if (installed->count(e.name) == 0) groups[Text::lower(e.name)].push_back(data / e.name);
    }
}

// The traces under ~/Library that no installed or running application owns: bundle-style
// names in the trace folders, and plain names in Application Support.
void addLibraryTraces(const fs::path& lib, const Scanner::InstalledApps& installed, Groups& groups) {
    for (auto folderName : kLibraryFolders) {
        const fs::path folder = lib / std::string(folderName);
        for (const auto& e : Directory::entries(folder)) {
            const std::string base = stripTraceSuffixes(e.name);
            if (!isBundleStyle(base)) continue;
            const std::string lowered = Text::lower(base);
            if (Text::startsWith(lowered, "com.apple.")) continue;
            if (Scanner::belongsToInstalled(base, installed.ids)) continue;
            if (installed.names.count(Text::lower(labels(base).back())) > 0) continue;
            groups[lowered].push_back(folder / e.name);
        }
    }

    const fs::path support = lib / "Application Support";
    for (const auto& e : Directory::entries(support)) {
        const std::string lowered = Text::lower(e.name);
        const std::string squashed = removeSpaces(lowered);
        if (isBundleStyle(e.name) || Text::startsWith(e.name, ".") || inTable(kProtectedSupportNames, lowered) ||
            Text::startsWith(lowered, "com.apple"))
            continue;
        const bool nameMatch = std::any_of(installed.names.begin(), installed.names.end(), [&](const std::string& n) {
            return removeSpaces(n) == squashed || Text::startsWith(n, lowered) || Text::startsWith(lowered, n);
        });
        const bool idMatch = std::any_of(installed.ids.begin(), installed.ids.end(),
                                         [&](const std::string& id) { return Text::contains(id, squashed); });
        if (nameMatch || idMatch) continue;
        groups["name:" + e.name].push_back(support / e.name);
    }
}

}  // namespace

Scanner::InstalledApps Scanner::installedApps() const {
    InstalledApps apps;
    // Only a bundle makes an inventory: a readable applications folder that lists none (empty,
    // or holding only an AppImage) says nothing about what is installed, and against it every
    // trace would look orphaned.
    const auto add = [&apps](const fs::path& bundle) {
        apps.sourceFound = true;
        apps.names.insert(Text::lower(Paths::stem(bundle)));
        const BundleInfo info = BundleInfo::read(bundle);
        if (info.identifier) apps.ids.insert(Text::lower(*info.identifier));
        if (info.name) apps.names.insert(Text::lower(*info.name));
    };

    const std::vector<fs::path> folders = {
        SystemPaths::system("/Applications"),          SystemPaths::system("/Applications/Utilities"),
        SystemPaths::system("/System/Applications"),   SystemPaths::system("/System/Applications/Utilities"),
        home / "Applications",                         SystemPaths::system("/Applications/Setapp"),
    };
    for (const auto& folder : folders) {
        const auto entries = Directory::list(folder);
        if (!entries) continue;
        for (const auto& e : *entries) {
            if (Text::endsWith(e.name, ".app")) {
                add(folder / e.name);
            } else if (!Text::startsWith(e.name, ".") && e.kind == Directory::Kind::directory) {
                for (const auto& inner : Directory::entries(folder / e.name))
                    if (Text::endsWith(inner.name, ".app")) add(folder / e.name / inner.name);
            }
        }
    }

    const std::string found =
        Shell::run("/usr/bin/mdfind", {"kMDItemContentType == 'com.apple.application-bundle'"}, 20);
    for (const auto& line : Text::lines(found)) {
        if (line.empty() || !Text::endsWith(line, ".app") || Text::contains(line, "/Volumes/")) continue;
        add(line);
    }

    for (const auto& app : RunningApps::current()) {
        if (app.identifier) apps.ids.insert(Text::lower(*app.identifier));
        if (app.name) apps.names.insert(Text::lower(*app.name));
    }
    return apps;
}

bool Scanner::belongsToInstalled(const std::string& name, const std::set<std::string>& ids) {
    const std::string l = Text::lower(name);
    if (ids.count(l) > 0) return true;
    const std::string first3 = firstLabelsJoined(l, 3);
    for (const auto& x : ids) {
        if (Text::startsWith(l, x + ".") || Text::startsWith(x, l + ".")) return true;
        if (firstLabelsJoined(x, 3) == first3) return true;
    }
    return false;
}

Clock::time_point Scanner::newestChange(const fs::path& path, int cap) {
    Clock::time_point newest = ReferenceDate::distantPast();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) newest = ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    int count = 0;
    Directory::walk(path, [&](const fs::path&, const struct stat& entry) {
        if (++count > cap) return Directory::Step::stop;
        newest = std::max(newest, ReferenceDate::fromTimespec(entry.st_mtim.tv_sec, entry.st_mtim.tv_nsec));
        return Directory::Step::next;
    });
    return newest;
}

std::string Scanner::ageText(int days) {
    if (days >= 365) return std::to_string(days / 365) + " yıldır kullanılmadı";
    if (days >= 30) return std::to_string(days / 30) + " aydır kullanılmadı";
    if (days >= 1) return std::to_string(days) + " gün önce kullanıldı";
    return "bugün kullanıldı";
}

ScanCategory Scanner::scanAppLeftovers() const {
    ScanCategory category{.key = CategoryKey::appLeftovers,
                          .name = "Silinmiş uygulama artıkları",
                          .icon = "folder.fill",
                          .explanation = "Kaldırdığın Flatpak uygulamalarının ~/.var/app içinde bıraktığı veri, "
                                         "önbellek ve ayarlar. Kurulu ya da çalışan hiçbir uygulamanınkine "
                                         "dokunulmaz."};
    Groups groups;
    addFlatpakLeftovers(home, groups);
    const InstalledApps installed = installedApps();
    std::error_code ec;
    if (installed.sourceFound && fs::is_directory(home / "Library", ec)) {
        addLibraryTraces(home / "Library", installed, groups);
        // Only where ~/Library was read does the explanation send the user there.
        category.explanation = "Sildiğin uygulamaların ~/Library'de bıraktığı veri, önbellek, ayar ve kaydedilmiş "
                               "durum dosyaları. Kurulu ya da çalışan hiçbir uygulamanınkine dokunulmaz.";
    }

    for (const auto& [key, urls] : groups) {
        const std::int64_t bytes = dirSize(urls);
        if (bytes < 5'000'000) continue;
        Clock::time_point newest = ReferenceDate::distantPast();
        for (const auto& url : urls) newest = std::max(newest, newestChange(url, 5000));
        const long long idle = idleDays(newest);
        if (idle <= 13) continue;

        const bool plainName = Text::startsWith(key, "name:");
        std::vector<std::string> parents;
        for (const auto& url : urls) parents.push_back(Paths::lastComponent(url.parent_path()));
        const int days = static_cast<int>(std::min<long long>(idle, 1'000'000));
        ScanItem item{
            .title = plainName ? key.substr(5) : stripTraceSuffixes(Paths::lastComponent(urls.front())),
            .subtitle = std::to_string(urls.size()) + " konum · " + ageText(days) + " · " + Text::join(parents, ", "),
            .paths = urls,
            .bytes = bytes,
            .policy = DeletePolicy::trash,
            .cleanVia = CleanVia::paths(),
        };
        if (plainName) {
            item.safety = Safety::confirm;
            item.selected = false;
            item.note = "Bu adla kurulu bir uygulama bulunamadı — bir komut satırı aracına ait olabilir, emin "
                        "değilsen dokunma";
        } else {
            item.safety = idle >= 90 ? Safety::safe : Safety::confirm;
            item.selected = idle >= 90;
            item.note = "Uygulama artık kurulu değil; ayarları, önbelleği ve verisi kalmış. Çöp Kutusu'na gider.";
        }
        category.items.push_back(std::move(item));
    }
    sortByBytesDescending(category.items);
    return category;
}
