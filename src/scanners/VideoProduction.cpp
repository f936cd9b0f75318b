// The video production category: one suggestion per video project with enough leftovers,
// rated by whether the project was delivered and whether someone is working on it right now
// (a render or editing job runs on it, or it changed in the last two hours: then it is
// locked), plus stale render folders in the temporary folder and CapCut's rebuildable cache.
//
// Runs as one scan job on a worker thread; the temporary folder's folders are measured on a
// few threads of its own (Parallel), each writing only its folder's slot, all ended before the
// job goes on. It takes one process list per call and reads the process table for which
// temporary folders are in use; when that probe cannot answer, no temporary folder is
// offered, since an in-use folder must never look idle.
#include "engine/Parallel.h"
#include "engine/ScanAll.h"
#include "engine/Scanner.h"
#include "engine/Shell.h"
#include "platform/Directory.h"
#include "platform/OpenFiles.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/VariablePlaces.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

namespace {

using Clock = std::chrono::system_clock;

constexpr std::array<std::string_view, 9> kJobKeywords = {"ffmpeg",   "blender",       "python",   "node ",     "remotion",
                                                          "after effects", "aerender", "davinci", "compressor"};
constexpr std::array<std::string_view, 4> kCodeMarkers = {"composer.json", "package.json", "index.php", "wp-config.php"};
constexpr std::array<std::string_view, 4> kSkippedByProjectTest = {"node_modules", ".git", "Pods", "vendor"};
// Threads measuring the temporary folder's folders side by side.
constexpr std::size_t kTempThreads = 8;
constexpr std::array<Scanner::Kind, 5> kKindOrder = {Scanner::Kind::frames, Scanner::Kind::intermediate,
                                                    Scanner::Kind::version, Scanner::Kind::backup,
                                                    Scanner::Kind::experiment};

template <size_t N>
bool inTable(const std::array<std::string_view, N>& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

bool isVideoName(const std::string& name) {
    static const std::set<std::string, std::less<>> video = {"mp4", "mov", "m4v", "mkv", "webm", "avi", "mxf", "prores"};
    return video.count(Paths::extension(Text::lower(name))) > 0;
}

bool isImageName(const std::string& name) {
    static const std::set<std::string, std::less<>> image = {"png", "jpg", "jpeg", "exr", "tif", "tiff", "dpx", "webp", "bmp"};
    return image.count(Paths::extension(Text::lower(name))) > 0;
}

bool isDeliveryName(const std::string& lower) {
    static const std::set<std::string, std::less<>> names = {"paylas",  "paylaş",   "teslim",  "export", "exports",
                                                             "deliver", "delivery", "publish", "yayin",  "yayın"};
    return names.count(lower) > 0;
}

size_t componentCount(const fs::path& p) { return static_cast<size_t>(std::distance(p.begin(), p.end())); }

// Whether a video file lies among the first 500 visible entries below `folder`.
bool dirHasMedia(const fs::path& folder) {
    bool found = false;
    int count = 0;
    Directory::walk(folder, [&](const fs::path& path, const struct stat&) {
        const std::string name = Paths::lastComponent(path);
        if (Text::startsWith(name, ".")) return Directory::Step::skipChildren;
        if (++count > 500) return Directory::Step::stop;
        if (isVideoName(name)) {
            found = true;
            return Directory::Step::stop;
        }
        return Directory::Step::next;
    });
    return found;
}

std::string idleText(double seconds) {
    if (!std::isfinite(seconds)) return "son değişiklik okunamadı";
    if (seconds < 3600) return "az önce değişti";
    if (seconds < 86400) return std::to_string(static_cast<long long>(seconds / 3600)) + " saattir dokunulmadı";
    return std::to_string(static_cast<long long>(seconds / 86400)) + " gündür dokunulmadı";
}

std::string projectTitle(const fs::path& root, const fs::path& home) {
    std::string rest = root.string();
    const std::string prefix = home.string() + "/";
    for (size_t pos; (pos = rest.find(prefix)) != std::string::npos;) rest.erase(pos, prefix.size());
    std::vector<std::string> pieces;
    for (auto& p : Text::split(rest, '/'))
        if (!p.empty()) pieces.push_back(std::move(p));
    if (pieces.empty()) return "";
    if (pieces.size() == 1) return pieces[0];
    return pieces[pieces.size() - 2] + "/" + pieces.back();
}

// Whether the temporary folder and the home folder are apart: neither lies in the other, in
// either form. A temporary folder inside the home would make every large old folder there
// (the user's documents) look like a forgotten render.
bool tempApartFromHome(const fs::path& temp, const fs::path& home) {
    const fs::path temps[] = {Paths::standardize(temp), Paths::resolveExistingPrefix(temp)};
    const fs::path homes[] = {Paths::standardize(home), Paths::resolveExistingPrefix(home)};
    for (const auto& t : temps)
        for (const auto& h : homes)
            if (t == "/" || h == "/" || Paths::isUnder(t, h) || Paths::isUnder(h, t)) return false;
    return true;
}

}  // namespace

std::vector<std::string> Scanner::runningJobCommandLines() {
    std::vector<std::string> out;
    for (const auto& line : Text::lines(Shell::run("/bin/ps", {"-axo", "command="}, 60))) {
        if (line.empty()) continue;
        const std::string lower = Text::lower(line);
        if (std::any_of(kJobKeywords.begin(), kJobKeywords.end(), [&](std::string_view k) { return Text::contains(lower, k); }))
            out.push_back(line);
    }
    return out;
}

fs::path Scanner::projectRoot(const fs::path& candidate, const fs::path& base) {
    std::vector<fs::path> ancestors;  // deepest first
    const size_t baseCount = componentCount(base);
    for (fs::path a = candidate.parent_path(); componentCount(a) > baseCount + 1; a = a.parent_path()) {
        ancestors.push_back(a);
        if (a == a.parent_path()) break;
    }
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        if (hasProjectSignal(*it)) return *it;
    return candidate.parent_path();
}

bool Scanner::isDelivered(const fs::path& project, const fs::path& base) {
    for (const auto& name : listNames(project)) {
        const std::string lower = Text::lower(name);
        if (Text::startsWith(lower, "teslim") &&
            (Text::endsWith(lower, ".md") || Text::endsWith(lower, ".txt") || Text::endsWith(lower, ".json")))
            return true;
        if (isDeliveryName(lower) && dirHasMedia(project / name)) return true;
    }
    const std::string name = Paths::lastComponent(project);
    const size_t baseCount = componentCount(base);
    fs::path current = project.parent_path();
    if (componentCount(current) < baseCount) return false;
    while (true) {
        for (const auto& entry : listNames(current)) {
            if (!isDeliveryName(Text::lower(entry))) continue;
            const fs::path copy = current / entry / name;
            struct stat st {};
            if (::stat(copy.c_str(), &st) == 0 && dirHasMedia(copy)) return true;
        }
        if (current.native() == base.native()) return false;
        const fs::path parent = current.parent_path();
        if (parent == current || componentCount(parent) < baseCount) return false;
        current = parent;
    }
}

bool Scanner::isVideoProject(const fs::path& folder) {
    std::optional<bool> decision;
    int examined = 0;
    int images = 0;
    const size_t folderCount = componentCount(folder);
    Directory::walk(folder, [&](const fs::path& path, const struct stat&) {
        const std::string name = Paths::lastComponent(path);
        if (Text::startsWith(name, ".")) return Directory::Step::skipChildren;
        if (examined >= 40'000) {
            decision = false;
            return Directory::Step::stop;
        }
        ++examined;
        if (inTable(kSkippedByProjectTest, name)) return Directory::Step::skipChildren;
        if (inTable(kCodeMarkers, name) && componentCount(path) - folderCount <= 2) {
            decision = false;
            return Directory::Step::stop;
        }
        if (isVideoName(name)) {
            decision = true;
            return Directory::Step::stop;
        }
        if (isImageName(name) && ++images >= 300) {
            decision = true;
            return Directory::Step::stop;
        }
        return Directory::Step::next;
    });
    return decision.value_or(false);
}

double Scanner::secondsSinceLastChange(const fs::path& folder) {
    struct stat self {};
    if (::lstat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode)) return std::numeric_limits<double>::infinity();
    Clock::time_point newest = ReferenceDate::distantPast();
    int count = 0;
    Directory::walk(folder, [&](const fs::path& path, const struct stat& st) {
        const std::string name = Paths::lastComponent(path);
        if (Text::startsWith(name, ".")) return Directory::Step::skipChildren;
        if (++count > 60'000) return Directory::Step::stop;
        newest = std::max(newest, ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
        return name == "node_modules" ? Directory::Step::skipChildren : Directory::Step::next;
    });
    return std::chrono::duration<double>(Clock::now() - newest).count();
}

ScanCategory Scanner::scanVideoProduction(const ScanConfig& config) const {
    const std::vector<fs::path> bases = videoBases(config);
    // A reference search that could not read everything offers no leftover at all: the
    // project it missed may use any of them.
    const MediaReferences refs = mediaReferences(bases);
    const std::vector<std::string> jobs = runningJobCommandLines();
    std::vector<Candidate> candidates = refs.complete ? findCandidates(bases, refs.paths) : std::vector<Candidate>{};

    // Overlapping bases can reach one path twice; it is one leftover. What the user protected
    // (or a folder holding it) is compared resolved, as everywhere.
    const std::vector<fs::path> protectedEntries = ScanAll::protectedEntries(config.protectedPaths, home);
    std::vector<Candidate> unique;
    std::set<fs::path> seen;
    for (auto& c : candidates)
        if (!ScanAll::isProtected(c.url, protectedEntries) && seen.insert(c.url).second) unique.push_back(std::move(c));

    struct Group {
        fs::path root;
        fs::path base;
        std::vector<Candidate> members;
    };
    std::vector<Group> groups;
    std::map<fs::path, size_t> groupIndex;
    for (auto& c : unique) {
        const fs::path root = projectRoot(c.url, c.base);
        auto [it, inserted] = groupIndex.emplace(root, groups.size());
        if (inserted) groups.push_back(Group{root, c.base, {}});
        groups[it->second].members.push_back(std::move(c));
    }

    std::vector<ScanItem> items;
    for (const auto& g : groups) {
        if (!isVideoProject(g.root)) continue;
        std::vector<fs::path> urls;
        for (const auto& m : g.members) urls.push_back(m.url);
        std::stable_sort(urls.begin(), urls.end(), [](const fs::path& a, const fs::path& b) {
            return Text::utf8Length(a.native()) < Text::utf8Length(b.native());
        });
        std::vector<fs::path> kept;
        for (const auto& u : urls)
            if (std::none_of(kept.begin(), kept.end(), [&](const fs::path& k) { return Paths::isStrictlyUnder(u, k); }))
                kept.push_back(u);
        const std::int64_t bytes = dirSize(kept);  // linked files count once
        if (bytes < 50'000'000) continue;

        const bool delivered = isDelivered(g.root, g.base);
        const double age = secondsSinceLastChange(g.root);
        const auto job = std::find_if(jobs.begin(), jobs.end(), [&](const std::string& l) { return Text::contains(l, g.root.native()); });
        const bool hasJob = job != jobs.end();
        const bool working = hasJob || age < 7200;

        std::string summary;
        for (Kind kind : kKindOrder) {
            const auto n = std::count_if(g.members.begin(), g.members.end(), [&](const Candidate& c) {
                return c.kind == kind && std::find(kept.begin(), kept.end(), c.url) != kept.end();
            });
            if (n == 0) continue;
            if (!summary.empty()) summary += " · ";
            summary += std::to_string(n) + " " + std::string(kindLabel(kind));
        }
        const std::string title = projectTitle(g.root, home);
        ScanItem item{.title = title,
                      .subtitle = std::string(delivered ? "✓ teslim edildi" : "teslim kaydı yok") + " · " + idleText(age) +
                                  " · " + summary,
                      .paths = kept,
                      .bytes = bytes,
                      .safety = working ? Safety::danger : (delivered ? Safety::safe : Safety::confirm),
                      .policy = delivered ? DeletePolicy::permanent : DeletePolicy::trash,
                      .selected = delivered && !working,
                      .locked = working,
                      .cleanVia = CleanVia::paths()};
        if (working) {
            item.lockReason = hasJob ? "Render çalışıyor — " + title : "Üzerinde çalışılıyor (son 2 saatte değişti)";
            item.note = hasJob ? "Şu an bu projede bir render/kurgu işi çalışıyor — bitince temizle"
                               : "Son 2 saatte değişti — üzerinde çalışılıyor olabilir";
        } else if (delivered) {
            item.note = "Proje teslim edilmiş: final duruyor, sadece ara dosyalar ve eski sürümler gider. Ham çekim ve "
                        "teslim klasörüne dokunulmaz.";
        } else {
            item.note = "Teslim klasörü bulunamadı — video bittiyse seç. Ham çekim ve projede kullanılan dosyalar korunur.";
        }
        items.push_back(std::move(item));
    }

    // Stale render folders in the temporary folder: only ours, only idle down to their
    // deepest file, only when no process uses them, and only when the temporary folder is not
    // part of the home and is made for temporary files (a TMPDIR pointed at a data disk is
    // not).
    {
        const fs::path temp = SystemPaths::temporaryDirectory();
        const bool readable = tempApartFromHome(temp, home) &&
                              SystemPaths::lendsLicence(SystemPaths::Use::temporary, temp, home, config.bases);
        const auto entries = readable ? Directory::list(temp) : std::nullopt;
        const std::int64_t idleSince =
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count() - kRenderIdleSeconds;
        // A shared temporary folder may hold hundreds of thousands of files in old build
        // trees: each folder is measured in one walk that ends at its first recent entry, and
        // the folders are measured side by side.
        const std::vector<Directory::Entry> list = entries.value_or(std::vector<Directory::Entry>{});
        std::vector<std::int64_t> sizes(list.size(), 0);
        Parallel::forEach(list.size(), kTempThreads, [&](std::size_t i) {
            const std::string& name = list[i].name;
            if (Text::startsWith(name, "_MEI") || Text::startsWith(name, "com.apple")) return;
            const fs::path plain = temp / name;
            struct stat st {};
            if (::lstat(plain.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
            // Changed within the last two hours anywhere below: someone still works there.
            if (st.st_mtim.tv_sec >= idleSince) return;
            sizes[i] = idleFolderSize(plain, idleSince).value_or(0);
        });
        std::vector<std::pair<fs::path, std::int64_t>> tempCandidates;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (sizes[i] >= 20'000'000) tempCandidates.emplace_back(temp / list[i].name, sizes[i]);
        // Which of them a process holds open, asked only when there is something to ask about.
        std::vector<fs::path> folders;
        for (const auto& c : tempCandidates) folders.push_back(c.first);
        const auto inUse = folders.empty() ? std::nullopt : OpenFiles::inUse(folders, SystemPaths::system("/proc"));
        std::vector<fs::path> stale;
        std::int64_t total = 0;
        if (inUse) {
            for (const auto& [path, size] : tempCandidates) {
                if (std::find(inUse->begin(), inUse->end(), path) != inUse->end()) continue;
                stale.push_back(path);
                total += size;
            }
        }
        if (total >= 100'000'000)
            items.push_back(ScanItem{.title = "Geçici render klasörleri",
                                     .subtitle = std::to_string(stale.size()) + " klasör · sistem geçici dizini · 2 saatten eski",
                                     .paths = stale,
                                     .bytes = total,
                                     .safety = Safety::safe,
                                     .policy = DeletePolicy::permanent,
                                     .selected = true,
                                     .cleanVia = CleanVia::paths(),
                                     .note = "Render/kurgu araçlarının bitince silmeyi unuttuğu geçici dosyalar"});
    }

    // CapCut's preview and effect cache.
    {
        const fs::path cache = home / "Movies/CapCut/User Data/Cache";
        struct stat st {};
        const std::int64_t size = ::lstat(cache.c_str(), &st) == 0 ? dirSize(cache) : 0;
        const auto entries = size >= 200'000'000 ? Directory::list(cache) : std::nullopt;
        if (entries) {
            const bool running = !Text::trim(Shell::run("/usr/bin/pgrep", {"-x", "CapCut"}, 60)).empty();
            std::vector<fs::path> paths;
            for (const auto& e : *entries) paths.push_back(cache / e.name);
            ScanItem item{.title = "CapCut önbelleği",
                          .subtitle = "önizleme ve efekt önbelleği — CapCut yeniden oluşturur",
                          .paths = paths,
                          .bytes = size,
                          .safety = running ? Safety::danger : Safety::safe,
                          .policy = DeletePolicy::permanent,
                          .selected = !running,
                          .locked = running,
                          .cleanVia = CleanVia::paths(),
                          .note = "Taslaklarına dokunulmaz; ilk açılışta önizlemeler biraz yavaş yüklenebilir"};
            if (running) item.lockReason = "CapCut açık — kapatınca temizle";
            items.push_back(std::move(item));
        }
    }

    sortByBytesDescending(items);
    return ScanCategory{.key = CategoryKey::videoProduction,
                        .name = "Video üretim artıkları",
                        .icon = "film.stack",
                        .explanation = "Bitmiş video projelerinin render kareleri, ara videoları, eski sürümleri ve "
                                       "yedek/deneme klasörleri. Teslim edilmiş projeler 🟢 seçili gelir; final, ham çekim "
                                       "ve CapCut/Edits projelerinde kullanılan dosyalar korunur.",
                        .items = std::move(items)};
}
