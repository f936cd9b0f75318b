// The three scanners of what Xcode and its simulators leave under ~/Library/Developer:
// DerivedData build caches, the older archives of each app, and device support, simulator
// caches and simulator devices. Every folder is a fixed path below `home`, so a fake home sees
// only itself; a home without any of them (every Linux home) can find nothing here, which the
// settings ask through findsNothingHere. Each call lists one level, measures candidates with
// dirSize and keeps no state; safe from any thread (the scan runs them side by side).
#include "engine/Scanner.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"

#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <system_error>

namespace {

constexpr std::int64_t derivedDataMinBytes = 5'000'000;
constexpr std::int64_t simulatorCacheMinBytes = 20'000'000;  // must be exceeded
constexpr std::int64_t devicesMinBytes = 300'000'000;        // must be exceeded

// The paths of the direct entries of `folder` in listing order (hidden ones too); no value
// when the folder cannot be listed.
std::optional<std::vector<fs::path>> listEntries(const fs::path& folder) {
    const auto entries = Directory::list(folder);
    if (!entries) return std::nullopt;
    std::vector<fs::path> out;
    for (const Directory::Entry& e : *entries) out.push_back(folder / e.name);
    return out;
}

std::vector<fs::path> entriesOrNone(const fs::path& folder) { return listEntries(folder).value_or(std::vector<fs::path>{}); }

// A compiled pattern whose every match is replaced by nothing. Matching runs on bytes, so a
// file name that is not valid UTF-8 is cut the same way (all patterns here are ASCII).
class Eraser {
public:
    explicit Eraser(const char* pattern) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &error, &offset,
                              nullptr);
    }
    ~Eraser() { pcre2_code_free(code_); }
    Eraser(const Eraser&) = delete;
    Eraser& operator=(const Eraser&) = delete;

    std::string apply(const std::string& text) const {
        if (code_ == nullptr) return text;
        std::string out(text.size() + 1, '\0');
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(""),
                                        0, reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        // Erasing never lengthens the text, so the buffer always suffices.
        if (rc < 0) return text;
        out.resize(length);
        return out;
    }

private:
    pcre2_code* code_ = nullptr;
};

// The app an archive belongs to: its name cut at the first digit, then at the first
// "build"/"Build", each with the blanks, underscores and hyphens just before the cut.
std::string archiveAppKey(const fs::path& archive) {
    static const Eraser version("[ _-]*[0-9].*$");
    static const Eraser build("[ _-]*[Bb]uild.*$");
    return build.apply(version.apply(Paths::stem(archive)));
}

// When the archive was made. Linux reports a birth time only on some file systems; without it
// the modification time (set once when Xcode writes the bundle) stands in, and when neither
// can be read the archive counts as the oldest.
std::chrono::system_clock::time_point creationDate(const fs::path& path) {
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &stx) != 0)
        return std::chrono::system_clock::time_point::min();
    statx_timestamp t{};
    if ((stx.stx_mask & STATX_BTIME) != 0)
        t = stx.stx_btime;
    else if ((stx.stx_mask & STATX_MTIME) != 0)
        t = stx.stx_mtime;
    else
        return std::chrono::system_clock::time_point::min();
    return ReferenceDate::fromTimespec(t.tv_sec, t.tv_nsec);
}

struct ArchiveRecord {
    fs::path url;
    std::chrono::system_clock::time_point date;
    std::int64_t size = 0;
};

// A folder measured as a whole whose direct entries are what gets deleted (the folder itself
// when it cannot be listed), offered once it measures more than the threshold.
std::optional<ScanItem> wholeFolderItem(const fs::path& folder, const char* title, const char* subtitle) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return std::nullopt;
    const std::int64_t size = Scanner::dirSize(folder);
    if (size <= simulatorCacheMinBytes) return std::nullopt;
    std::vector<fs::path> paths = listEntries(folder).value_or(std::vector<fs::path>{folder});
    return ScanItem{.title = title,
                    .subtitle = subtitle,
                    .paths = std::move(paths),
                    .bytes = size,
                    .safety = Safety::safe,
                    .policy = DeletePolicy::permanent,
                    .selected = true};
}

// Below the home folder.
constexpr std::string_view derivedDataFolder = "Library/Developer/Xcode/DerivedData";
constexpr std::string_view archivesFolder = "Library/Developer/Xcode/Archives";
constexpr std::string_view deviceSupportFolder = "Library/Developer/Xcode/iOS DeviceSupport";
constexpr std::string_view simulatorCachesFolder = "Library/Developer/CoreSimulator/Caches";
constexpr std::string_view simulatorDevicesFolder = "Library/Developer/CoreSimulator/Devices";

}  // namespace

std::vector<fs::path> Scanner::macOnlyFolders(CategoryKey key) const {
    switch (key) {
        case CategoryKey::derivedData: return {home / derivedDataFolder};
        case CategoryKey::archives: return {home / archivesFolder};
        case CategoryKey::simulator:
            return {home / deviceSupportFolder, home / simulatorCachesFolder, home / simulatorDevicesFolder};
        default: return {};
    }
}

bool Scanner::findsNothingHere(CategoryKey key) const {
    const std::vector<fs::path> folders = macOnlyFolders(key);
    // A dangling link or an unreadable folder still counts as there: only a place that is
    // certainly missing makes the category pointless.
    return !folders.empty() && std::none_of(folders.begin(), folders.end(), [](const fs::path& f) {
        struct stat st {};
        return ::lstat(f.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
    });
}

ScanCategory Scanner::scanDerivedData(bool buildRunning) const {
    ScanCategory category{.key = CategoryKey::derivedData,
                          .name = "Xcode DerivedData",
                          .icon = "hammer",
                          .explanation = "Derleme ara çıktıları. Yeniden üretilir; her build'de tekrar oluşur."};
    for (const fs::path& entry : entriesOrNone(home / derivedDataFolder)) {
        const std::int64_t size = dirSize(entry);
        if (size < derivedDataMinBytes) continue;
        ScanItem item{.title = Paths::lastComponent(entry),
                      .subtitle = "DerivedData",
                      .paths = {entry},
                      .bytes = size,
                      .safety = buildRunning ? Safety::danger : Safety::safe,
                      .policy = DeletePolicy::permanent,
                      .selected = !buildRunning,
                      .locked = buildRunning};
        if (buildRunning) item.lockReason = "Bir build çalışıyor — bittiğinde temizle";
        category.items.push_back(std::move(item));
    }
    sortByBytesDescending(category.items);
    return category;
}

ScanCategory Scanner::scanArchives() const {
    ScanCategory category{
        .key = CategoryKey::archives,
        .name = "Xcode Archives (eski sürümler)",
        .icon = "archivebox",
        .explanation =
            "Her uygulamanın en yeni arşivi korunur; eskiler çöpe. Yayındaki dSYM'lere ihtiyacın varsa seçme."};
    std::map<std::string, std::vector<ArchiveRecord>> byApp;
    for (const fs::path& dated : entriesOrNone(home / archivesFolder)) {
        for (const fs::path& entry : entriesOrNone(dated)) {
            if (Paths::extension(entry) != "xcarchive") continue;
            byApp[archiveAppKey(entry)].push_back({entry, creationDate(entry), dirSize(entry)});
        }
    }
    for (auto& [key, records] : byApp) {
        std::stable_sort(records.begin(), records.end(),
                         [](const ArchiveRecord& a, const ArchiveRecord& b) { return a.date > b.date; });
        if (records.size() < 2) continue;
        std::int64_t sum = 0;
        std::vector<fs::path> paths;
        for (size_t i = 1; i < records.size(); ++i) {
            sum += records[i].size;
            paths.push_back(records[i].url);
        }
        if (sum == 0) continue;
        category.items.push_back(ScanItem{.title = key,
                                          .subtitle = std::to_string(paths.size()) + " eski arşiv · en yenisi korunur",
                                          .paths = std::move(paths),
                                          .bytes = sum,
                                          .safety = Safety::confirm,
                                          .policy = DeletePolicy::trash,
                                          .selected = false});
    }
    sortByBytesDescending(category.items);
    return category;
}

ScanCategory Scanner::scanSimulator() const { return scanSimulator(&Scanner::isBuildRunning); }

ScanCategory Scanner::scanSimulator(const std::function<bool()>& buildProbe) const {
    ScanCategory category{.key = CategoryKey::simulator,
                          .name = "Simülatör & cihaz desteği",
                          .icon = "iphone",
                          .explanation = "iOS DeviceSupport ve simülatör cache'i. Gerektiğinde yeniden oluşur."};
    if (auto item = wholeFolderItem(home / deviceSupportFolder, "iOS DeviceSupport",
                                    "cihaz bağlayınca yeniden oluşur"))
        category.items.push_back(std::move(*item));
    if (auto item = wholeFolderItem(home / simulatorCachesFolder, "CoreSimulator Caches",
                                    "simülatör cache'i"))
        category.items.push_back(std::move(*item));

    const fs::path devices = home / simulatorDevicesFolder;
    std::error_code ec;
    if (fs::exists(devices, ec)) {
        const std::int64_t size = dirSize(devices);
        if (size > devicesMinBytes) {
            // Erasing while a build or a simulator session runs would pull apps out from under it.
            const bool building = buildProbe();
            ScanItem item{.title = "Simülatör cihaz verileri",
                          .subtitle = "yüklü uygulamalar + veri — sıfırlanır, cihazlar kalır",
                          .paths = {devices},
                          .bytes = size,
                          .safety = Safety::confirm,
                          .policy = DeletePolicy::permanent,
                          .selected = false,
                          .locked = building,
                          .cleanVia = CleanVia::simctlErase()};
            if (building) item.lockReason = "Bir build/simülatör çalışıyor";
            category.items.push_back(std::move(item));
        }
    }
    sortByBytesDescending(category.items);
    return category;
}
