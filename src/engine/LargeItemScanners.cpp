// Three file-system categories below the home folder: large entries of the downloads folder
// (the desktop's own, ~/İndirilenler say, and ~/Downloads), the largest single files, and the
// largest folders inside eight application-data and cache roots (and the desktop's videos
// folder beside Movies). The largest files and folders come from the shared home index, so neither walks the
// disk in the usual call; only the candidates that survive the cut are dated and classified.
//
// Linux keeps no record of when a file was last opened, so the modification date stands in for
// the last use. Each operation runs single-threaded on its caller's thread and only reads; two
// of them may block in DiskIndex::shared while another job builds the index.
#include "engine/Scanner.h"

#include "engine/CandidateFiles.h"
#include "engine/DiskIndex.h"
#include "engine/FileClassifier.h"
#include "platform/CalendarDays.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/Text.h"
#include "platform/UserDirs.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>

namespace {

using Clock = std::chrono::system_clock;

// Lower case; the Linux installer kinds beside the Mac's.
constexpr std::array<std::string_view, 13> installerExtensions{
    "dmg", "pkg", "iso", "zip", "tar", "gz", "xip", "deb", "rpm", "appimage", "flatpakref", "snap", "run"};
constexpr std::array<std::string_view, 4> largestFileExcluded{"node_modules", ".git", "Pods", ".Trash"};
constexpr std::array<std::string_view, 8> folderRoots{
    "Library/Application Support", "Library/Containers", "Library/Group Containers", "Library/Developer/Xcode",
    "Library/Android", "Movies", ".cache", ".gradle"};
constexpr std::array<std::string_view, 2> skippedFolders{"DerivedData", "Archives"};

template <size_t N>
bool oneOf(std::string_view value, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

ScanItem itemAt(const fs::path& path, std::string title, std::string subtitle, std::int64_t bytes, Safety safety,
                DeletePolicy policy, std::string note) {
    return ScanItem{.title = std::move(title),
                    .subtitle = std::move(subtitle),
                    .paths = {path},
                    .bytes = bytes,
                    .safety = safety,
                    .policy = policy,
                    .note = std::move(note)};
}

std::string lastOpenedText(int days) {
    if (days < 0) return "bilinmiyor";
    if (days <= 6) return "son günlerde açıldı";
    if (days <= 29) return std::to_string(days) + " gün önce açıldı";
    if (days <= 59) return "1 aydır açılmadı";
    if (days <= 364) return std::to_string(days / 30) + " aydır açılmadı";
    return std::to_string(days / 365) + " yıldır açılmadı";
}

// The desktop's downloads folder (~/İndirilenler on a Turkish desktop), then ~/Downloads when
// that is another folder.
std::vector<fs::path> downloadFolders(const fs::path& home) {
    std::vector<fs::path> folders = {UserDirs::of(home).downloads};
    const fs::path mac = Paths::standardize(home / "Downloads");
    if (mac != folders.front()) folders.push_back(mac);
    return folders;
}

// The large-folder roots, the desktop's videos folder beside Movies.
std::vector<std::string> largeFolderRoots(const fs::path& home) {
    std::vector<std::string> roots;
    const std::string videos = Paths::relativeToHome(UserDirs::of(home).videos, Paths::standardize(home));
    for (std::string_view root : folderRoots) {
        roots.emplace_back(root);
        if (root == "Movies" && videos != "Movies") roots.push_back(videos);
    }
    return roots;
}

bool isHomeItself(const std::vector<fs::path>& bases, const fs::path& home) {
    return bases.size() == 1 && Paths::standardize(bases.front()) == Paths::standardize(home);
}

}  // namespace

ScanCategory Scanner::scanDownloads(std::int64_t minBytes) const {
    ScanCategory category{
        .key = CategoryKey::downloads,
        .name = "İndirilenler (büyük/eski)",
        .icon = "arrow.down.circle",
    };
    const auto now = Clock::now();
    std::vector<std::pair<fs::path, Directory::Entry>> entries;
    // The explanation names the folders that were there to read (the desktop's own when none was).
    std::string read;
    const fs::path standardHome = Paths::standardize(home);
    const std::vector<fs::path> folders = downloadFolders(home);
    for (const fs::path& folder : folders) {
        const auto listed = Directory::list(folder);
        if (!listed) continue;
        read += (read.empty() ? "" : ", ") + Paths::tildeDisplay(folder, standardHome);
        for (const auto& entry : *listed) entries.emplace_back(folder, entry);
    }
    if (read.empty()) read = Paths::tildeDisplay(folders.front(), standardHome);
    category.explanation = std::string(downloadsExplanation);
    category.explanation.replace(category.explanation.find("%@"), 2, read);
    for (const auto& [folder, entry] : entries) {
        if (Text::startsWith(entry.name, ".")) continue;
        const fs::path path = folder / entry.name;
        const std::int64_t size = dirSize(path);
        if (size < minBytes) continue;
        struct stat st {};
        const int days = ::lstat(path.c_str(), &st) == 0
                             ? CalendarDays::between(ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec), now)
                             : 0;
        const char* kind = entry.kind == Directory::Kind::directory                              ? "klasör"
                           : oneOf(Text::asciiLower(Paths::extension(path)), installerExtensions) ? "kurulum/arşiv"
                                                                                                  : "dosya";
        const std::string age = days > 179 ? "6 ay+ önce" : std::to_string(days) + " gün önce";
        category.items.push_back(itemAt(path, entry.name, std::string(kind) + " · " + age + " indirildi", size,
                                        Safety::confirm, DeletePolicy::trash, {}));
    }
    sortByBytesDescending(category.items);
    return category;
}

ScanCategory Scanner::scanLargestFiles(const std::vector<fs::path>& bases, std::int64_t minBytes, int top) const {
    ScanCategory category{
        .key = CategoryKey::largeFiles,
        .name = "En büyük dosyalar",
        .icon = "doc.text.magnifyingglass",
        .explanation = "Tüm ev dizinindeki en büyük 50 dosya (her yerde). Silmeden önce ne olduğunu kontrol et — "
                       "Çöp Kutusu'na gider.",
    };
    const auto now = Clock::now();
    std::vector<CandidateFiles::Found> candidates;
    if (isHomeItself(bases, home)) {
        const auto index = DiskIndex::shared(home, 600);
        for (const auto& big : index->bigFiles)
            if (big.size >= minBytes && !CandidateFiles::parentsExcluded(big.rel, largestFileExcluded))
                candidates.push_back({big.url, big.size, big.modified});
    } else {
        CandidateFiles::walk(bases, largestFileExcluded, minBytes,
                             [&](const CandidateFiles::Found& f) { candidates.push_back(f); });
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.size > b.size; });
    if (candidates.size() > static_cast<size_t>(std::max(top, 0))) candidates.resize(static_cast<size_t>(std::max(top, 0)));

    const FileClassifier::Places places = FileClassifier::Places::of(home);
    for (const auto& file : candidates) {
        const std::string folder = fs::path(Paths::relativeToHome(file.path, home)).parent_path().string();
        // The last use is the modification date: Linux records no last-opened date.
        const int days = file.modified ? CalendarDays::between(*file.modified, now) : -1;
        const auto info = FileClassifier::classify(file.path, places);
        std::string note = info.hint;
        if (days >= 180 && info.safety != Safety::safe)
            note += " · " + std::to_string(days / 30) + " aydır açılmadı, muhtemelen silinebilir";
        category.items.push_back(itemAt(file.path, Paths::lastComponent(file.path), folder + " · " + lastOpenedText(days),
                                        file.size, info.safety, info.policy, std::move(note)));
    }
    return category;
}

ScanCategory Scanner::scanLargeFolders(std::int64_t minBytes, int top) const {
    ScanCategory category{
        .key = CategoryKey::largeFolders,
        .name = "En büyük klasörler",
        .icon = "folder.fill",
        .explanation = "Uygulama verisi / cache klasörleri — tek tek dosya değil, binlerce orta boy dosya. Diski asıl "
                       "bunlar şişirir. Gerçek disk boyutuyla ölçüldü.",
    };
    std::shared_ptr<const DiskIndex> index;  // asked for only once a root has a folder to size
    std::set<fs::path> taken;
    const FileClassifier::Places places = FileClassifier::Places::of(home);
    for (const std::string& rootName : largeFolderRoots(home)) {
        const fs::path root = home / rootName;
        struct stat st {};
        if (::stat(root.c_str(), &st) != 0) continue;
        const auto entries = Directory::list(root);
        if (!entries) continue;
        for (const auto& entry : *entries) {
            const fs::path path = root / entry.name;
            if (entry.kind != Directory::Kind::directory || CandidateFiles::isPackageName(entry.name) ||
                oneOf(entry.name, skippedFolders) || !taken.insert(path).second)
                continue;
            if (!index) index = DiskIndex::shared(home, 600);
            const auto known = index->tree.find(Paths::relativeToHome(path, home));
            const std::int64_t size = known != index->tree.end() ? known->second : dirSize(path);
            if (size < minBytes) continue;
            const auto info = FileClassifier::classify(path, places);
            category.items.push_back(itemAt(path, entry.name, rootName, size, info.safety, info.policy,
                                            info.hint));
        }
    }
    sortByBytesDescending(category.items);
    if (category.items.size() > static_cast<size_t>(std::max(top, 0)))
        category.items.resize(static_cast<size_t>(std::max(top, 0)));
    return category;
}
