// The X-ray report: a pure builder over the home index's maps, the system lines from their
// readings, and Scanner::diskXRay, which gathers the index and the readings on a thread of its
// own below the caller's priority while the caller waits. The builder reads the index's shards on a few threads of its own (Parallel) and
// returns only when they have ended. Sorting is by size, largest first, with ties broken by name so the same index always
// gives the same report.
#include "analysis/DiskXRay.h"

#include "engine/DiskIndex.h"
#include "engine/Parallel.h"
#include "engine/Scanner.h"
#include "engine/Shell.h"
#include "engine/UserApplications.h"
#include "platform/ByteFormat.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/UserDirs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <thread>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

constexpr double kIndexMaxAge = 600;
constexpr std::int64_t kChildMinBytes = 20'000'000;
constexpr std::size_t kChildrenKept = 30;
constexpr std::int64_t kTopMinBytes = 500'000'000;
constexpr std::size_t kTopKept = 12;
constexpr std::size_t kTopDetailItems = 3;
constexpr std::int64_t kGrowthMinBytes = 300'000'000;
constexpr std::size_t kGrowthKept = 10;
constexpr std::int64_t kSystemMinBytes = 1'000'000'000;

using Sizes = std::vector<std::pair<std::string, std::int64_t>>;

std::size_t passThreads() {
    const unsigned hw = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(hw, 1, 8);
}

// Largest first; equal sizes by name.
template <typename Items>
void sortBySize(Items& items) {
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
}

Sizes sorted(const std::unordered_map<std::string, std::int64_t>& map) {
    Sizes items(map.begin(), map.end());
    sortBySize(items);
    return items;
}

std::size_t componentCount(std::string_view key) {
    std::size_t n = 0;
    bool inComponent = false;
    for (const char c : key) {
        if (c == '/') {
            inComponent = false;
        } else if (!inComponent) {
            inComponent = true;
            ++n;
        }
    }
    return n;
}

std::string lastComponentOf(std::string_view key) {
    const auto slash = key.rfind('/');
    return std::string(slash == std::string_view::npos ? key : key.substr(slash + 1));
}

std::string topNote(const std::string& name) {
    static const std::pair<std::string_view, std::string_view> notes[] = {
        {".colima", "Docker (Colima) sanal diski — içinden silsen de kendiliğinden küçülmez. Docker kategorisinden temizle."},
        {".docker", "Docker ayarları ve cache"},
        {".cache", "Geliştirici araçlarının cache'leri (model indirmeleri, paketler) — çoğu yeniden iner"},
        {".claude", "Claude Code oturum kayıtları"},
        {"Library", "Uygulama verileri — en büyük klasörler kategorisinden detaylı bak"},
        {"Movies", "Video projeleri — Video üretim artıkları kategorisi bitmiş projelerin ara dosyalarını bulur"},
        {"Downloads", "İndirilenler — İndirilenler kategorisinden bak"},
    };
    for (const auto& [key, note] : notes)
        if (name == key) return std::string(note);
    return "";
}

// A home-relative path with its first component spelled as a Mac home spells it, where that
// component is one of the desktop's own folders (Videolar is Movies, İndirilenler Downloads).
std::string asMacPath(const std::string& path, const std::vector<std::pair<std::string, std::string>>& names) {
    const auto slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (const auto& [own, mac] : names)
        if (first == own) return mac + (slash == std::string::npos ? "" : path.substr(slash));
    return path;
}

std::string growthNote(const std::string& path) {
    const std::string p = Text::asciiLower(path);
    if (Text::contains(p, "vm_bundles") || Text::contains(p, "claude-code-vm"))
        return "Claude uygulamasının sanal makinesi — uygulama yönetir";
    if (Text::startsWith(p, ".colima")) return "Docker sanal diski büyüyor";
    if (Text::startsWith(p, "movies") || Text::startsWith(p, "desktop") || Text::startsWith(p, "documents"))
        return "Aktif bir proje — bitince ara dosyaları Video üretim artıkları'nda görünür";
    if (Text::contains(p, "cache")) return "Önbellek — yeniden oluşur";
    return "";
}

// `large`: every key of at least kChildMinBytes, each under its parent folder.
std::map<std::string, std::vector<XRayChild>> treemapChildren(const Sizes& large, const PrefixSums& tree,
                                                              std::int64_t homeTotal) {
    std::map<std::string, Sizes> lists;
    for (const auto& [key, bytes] : large) {
        const auto slash = key.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : key.substr(0, slash);
        lists[parent].emplace_back(lastComponentOf(key), bytes);
    }
    std::map<std::string, std::vector<XRayChild>> children;
    for (auto& [parent, list] : lists) {
        sortBySize(list);
        std::int64_t total = homeTotal;
        if (!parent.empty()) {
            const auto it = tree.find(parent);
            total = it == tree.end() ? 0 : it->second;
        }
        if (list.size() > kChildrenKept) list.resize(kChildrenKept);
        std::vector<XRayChild>& out = children[parent];
        std::int64_t kept = 0;
        for (auto& [name, bytes] : list) {
            kept += bytes;
            out.push_back(XRayChild{std::move(name), bytes, false});
        }
        const std::int64_t remainder = total - kept;
        if (remainder > total / 50) out.push_back(XRayChild{std::string(DiskXRay::remainderLabel), remainder, true});
    }
    return children;
}

// Swap files in the system's swap folder: the sum of their own allocated sizes.
std::int64_t swapBytes() {
    const fs::path folder = SystemPaths::system("/private/var/vm");
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return 0;
    std::int64_t total = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (Text::startsWith(e->d_name, "swapfile")) total += Scanner::dirSize(folder / e->d_name);
    }
    ::closedir(dir);
    return total;
}

}  // namespace

DiskXRay DiskXRay::fromIndex(const PrefixSums& tree,
                             const std::unordered_map<std::string, std::int64_t>& growthMap, const fs::path& home,
                             const fs::path& applications, std::int64_t applicationsBytes) {
    DiskXRay x;
    // The desktop's own names of the folders the notes speak of.
    const UserDirs dirs = UserDirs::of(home);
    std::vector<std::pair<std::string, std::string>> macNames;
    for (const auto& [own, mac] : {std::pair{dirs.videos, "Movies"}, std::pair{dirs.downloads, "Downloads"},
                                   std::pair{dirs.desktop, "Desktop"}, std::pair{dirs.documents, "Documents"}})
        if (own.parent_path() == Paths::standardize(home) && own.filename() != mac)
            macNames.emplace_back(own.filename().string(), mac);
    // One pass over what may be a quarter of a million keys, its shards on several threads
    // (the pass waits on memory, not on arithmetic). It keeps views of the keys, which the
    // index's map holds for as long as this call runs; only what a list shows is copied.
    using Views = std::vector<std::pair<std::string_view, std::int64_t>>;
    struct Picked {
        Views first, second, large;
    };
    std::vector<Picked> picked(PrefixSums::kShards);
    Parallel::forEach(PrefixSums::kShards, passThreads(), [&tree, &picked](std::size_t i) {
        Picked& p = picked[i];
        for (const auto& [key, bytes] : tree.shard(i)) {
            const std::size_t components = componentCount(key);
            if (components == 1) p.first.emplace_back(key, bytes);
            if (components == 2) p.second.emplace_back(key, bytes);
            if (bytes >= kChildMinBytes) p.large.emplace_back(key, bytes);
        }
    });
    Views firstViews, secondViews;
    Sizes large;
    for (Picked& p : picked) {
        firstViews.insert(firstViews.end(), p.first.begin(), p.first.end());
        for (const auto& [key, bytes] : p.large) large.emplace_back(key, bytes);
    }
    // Only the folders below a top item the list may show give it details.
    std::unordered_set<std::string_view> shownTops;
    for (const auto& [key, bytes] : firstViews)
        if (bytes >= kTopMinBytes) shownTops.insert(key);
    for (Picked& p : picked) {
        for (const auto& [key, bytes] : p.second)
            if (shownTops.count(key.substr(0, key.find('/'))) != 0) secondViews.emplace_back(key, bytes);
    }
    sortBySize(firstViews);
    sortBySize(secondViews);
    Sizes first, second;
    first.reserve(firstViews.size());
    for (const auto& [key, bytes] : firstViews) first.emplace_back(key, bytes);
    for (const auto& [key, bytes] : secondViews) second.emplace_back(key, bytes);

    const std::int64_t homeTotal =
        std::accumulate(first.begin(), first.end(), std::int64_t{0}, [](std::int64_t s, const auto& p) { return s + p.second; });
    x.children = treemapChildren(large, tree, homeTotal);

    for (const auto& [key, bytes] : first) {
        if (bytes < kTopMinBytes) continue;
        XRayEntry e;
        e.name = Text::startsWith(key, ".") ? key + " (gizli)" : key;
        e.url = home / key;
        e.bytes = bytes;
        std::size_t listed = 0;
        for (const auto& [subKey, subBytes] : second) {
            if (listed == kTopDetailItems) break;
            if (!Text::startsWith(subKey, key + "/")) continue;
            if (listed++ > 0) e.detail += " · ";
            e.detail += lastComponentOf(subKey) + " " + ByteFormat::format(subBytes);
            e.detailParts.emplace_back(lastComponentOf(subKey), subBytes);
        }
        e.note = topNote(asMacPath(key, macNames));
        e.action = XRayAction::showInFinder(home / key);
        x.top.push_back(std::move(e));
    }
    XRayEntry apps;
    apps.name = "Uygulamalar";
    apps.url = applications;
    apps.bytes = applicationsBytes;
    apps.note = "Kurulu programlar — kullanmadıklarını Çöp Kutusu'na at";
    apps.action = XRayAction::showInFinder(applications);
    x.top.push_back(std::move(apps));
    std::stable_sort(x.top.begin(), x.top.end(), [](const XRayEntry& a, const XRayEntry& b) { return a.bytes > b.bytes; });
    if (x.top.size() > kTopKept) x.top.resize(kTopKept);

    for (const auto& [path, bytes] : sorted(growthMap)) {
        x.growthTotal += bytes;
        if (bytes < kGrowthMinBytes || x.growth.size() == kGrowthKept) continue;
        XRayEntry e;
        e.name = path;
        e.url = home / path;
        e.bytes = bytes;
        e.note = growthNote(asMacPath(path, macNames));
        e.action = XRayAction::showInFinder(home / path);
        x.growth.push_back(std::move(e));
    }
    return x;
}

std::vector<XRayEntry> DiskXRay::systemItems(const SystemReadings& r) {
    std::vector<XRayEntry> items;
    if (r.updateBytes > kSystemMinBytes) {
        XRayEntry e;
        e.name = "Bekleyen macOS güncellemesi";
        e.url = r.updateFolder;
        e.bytes = r.updateBytes;
        e.note = "İndirilmiş, kurulum bekliyor. Güncellemeyi kurunca boşalır. İstemiyorsan Otomatik "
                 "Güncellemeler'de \"Yeni güncellemeleri indir\"i kapatıp yeniden başlat.";
        e.action = XRayAction::openSoftwareUpdate();
        items.push_back(std::move(e));
    }
    if (r.swapBytes > kSystemMinBytes) {
        XRayEntry e;
        e.name = "Takas alanı (swap)";
        e.bytes = r.swapBytes;
        e.note = "RAM yetmeyince diske yazılan bellek. Mac'i yeniden başlatınca boşalır.";
        items.push_back(std::move(e));
    }
    const auto lines = Text::lines(r.snapshotOutput);
    const auto snapshots = std::count_if(lines.begin(), lines.end(),
                                         [](const std::string& l) { return !l.empty() && Text::contains(l, "com.apple"); });
    if (snapshots > 0) {
        XRayEntry e;
        e.name = "Yerel anlık görüntüler (" + std::to_string(snapshots) + ")";
        e.note = "Time Machine / güncelleme anlık görüntüleri. Sildiğin dosyaların yeri bunlar kalkana dek "
                 "gelmeyebilir; macOS yer gerektiğinde kendisi siler.";
        items.push_back(std::move(e));
    }
    return items;
}

namespace {

DiskXRay diskXRayHere(const Scanner& scanner, const ProgressCallback& progress) {
    const fs::path& home = scanner.home;
    const auto report = [&](const char* text) {
        if (progress) progress(text);
    };
    report("Disk röntgeni: ev dizini ölçülüyor…");
    const auto index = DiskIndex::shared(home, kIndexMaxAge);

    report("Disk röntgeni: Uygulamalar ölçülüyor…");
    // The applications line holds the system's application folder and the user's own Linux
    // applications (AppImages, application folders), which are what a Linux user installs
    // and can remove; it shows the folder of the first of them when there is no /Applications.
    fs::path applications = SystemPaths::system("/Applications");
    std::vector<fs::path> measured = {applications};
    const auto userApps = UserApplications::list(home);
    for (const auto& app : userApps) measured.push_back(app.path);
    struct stat st {};
    if (!userApps.empty() && ::lstat(applications.c_str(), &st) != 0) applications = userApps.front().path.parent_path();
    DiskXRay x = DiskXRay::fromIndex(index->tree, index->growth, home, applications, Scanner::dirSize(measured));

    report("Disk röntgeni: sistem kalemleri…");
    DiskXRay::SystemReadings readings;
    readings.updateFolder = SystemPaths::system("/System/Volumes/Update");
    readings.updateBytes = Scanner::dirSize(readings.updateFolder);
    readings.swapBytes = swapBytes();
    readings.snapshotOutput =
        Shell::run(SystemPaths::system("/usr/bin/tmutil").string(), {"listlocalsnapshots", "/"}, 60);
    x.system = DiskXRay::systemItems(readings);

    x.scannedAt = std::chrono::system_clock::now();
    return x;
}

}  // namespace

DiskXRay Scanner::diskXRay(const ProgressCallback& progress) const {
    // Part of every scan: like the category scan it runs below the caller's priority, the home
    // index's walk included, and the caller waits.
    DiskXRay x;
    Parallel::forEach(1, 1, [&](std::size_t) { x = diskXRayHere(*this, progress); }, Parallel::Priority::background);
    return x;
}
