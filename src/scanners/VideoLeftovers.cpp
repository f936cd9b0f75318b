// Finding video-production leftovers: rendered image sequences, intermediate renders and
// proxies, backup copies, abandoned trials and superseded numbered exports, below the folders
// where video work lives. It only decides what a thing is; the video category decides what
// to offer. Delivery folders, raw footage, packages, code folders and anything a video-editing
// project still references are never entered or proposed.
//
// Stateless apart from the immutable word tables and the compiled version expression, both
// built once on first use (thread-safe static initialisation). Runs on a scan worker thread.
#include "engine/Scanner.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/Text.h"
#include "platform/UserDirs.h"

// pcre2.h needs the code unit width defined before it is included; 8 makes the unsuffixed pcre2_
// names work on plain bytes, which is what std::string holds.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

using Clock = std::chrono::system_clock;
using Words = std::set<std::string, std::less<>>;

const Words& imageExts() {
    static const Words w = {"png", "jpg", "jpeg", "exr", "tif", "tiff", "dpx", "webp", "bmp"};
    return w;
}
const Words& videoExts() {
    static const Words w = {"mp4", "mov", "m4v", "mkv", "webm", "avi", "mxf", "prores"};
    return w;
}
const Words& audioExts() {
    static const Words w = {"wav", "aif", "aiff", "m4a", "mp3", "flac", "caf"};
    return w;
}
// Compared with whole lower-cased names, so entries must be lower case. The same set decides which
// folders the walk leaves alone and what counts as a project signal.
const Words& deliveryDirs() {
    static const Words w = {"paylas", "paylaş", "teslim", "export", "exports", "deliver", "delivery", "publish", "yayin", "yayın"};
    return w;
}
const Words& sourceDirs() {
    static const Words w = {"ham", "raw", "_gelen", "gelen", "kaynak", "source", "sources", "footage", "media", "assets", "_kaynak"};
    return w;
}
const Words& intermediateDirs() {
    static const Words w = {"_yedek", "_eski", "yedek", "eski", "_onceki", "onceki", "son_katman", "_tmp", "tmp",
                            "temp", "_temp", "render_cache", "_cache", "frames", "_frames", "kare", "ara", "_ara",
                            "_tur0", "proxies", "proxy", "kanit_ses_gecis", "ses_onarim", "old", "_old", "backup"};
    return w;
}
// Only chooses the label: a folder has to match intermediateDirs or the "onceki" prefix first, so
// a word added here alone has no effect. Keep this a subset of that table.
const Words& backupDirs() {
    static const Words w = {"_yedek", "yedek", "_eski", "eski", "old", "_old", "backup", "_onceki", "onceki"};
    return w;
}
constexpr std::array<std::string_view, 12> kIntermediateFilePrefixes = {
    "sessiz", "parca", "onizleme", "preview", "ara_", "ara-", "tmp", "temp", "onceki", "old_", "eski_", "draft_render"};
// Looked up with the name as it stands on disk, not lower-cased, so the capitals in these entries
// matter.
const Words& neverEntered() {
    static const Words w = {"node_modules", ".git",    "Pods",        "CapCut", "Edits",
                            "Library",      ".Trash",  "DerivedData", ".build", "Photos Library.photoslibrary"};
    return w;
}
constexpr std::array<std::string_view, 5> kPackageSuffixes = {".app", ".photoslibrary", ".fcpbundle", ".bsledits", ".lrlibrary"};
const Words& signalNames() {
    static const Words w = {"metin.json", "plan.txt", "project.json"};
    return w;
}
const Words& signalExts() {
    static const Words w = {"md", "py", "prproj", "fcpbundle", "drp", "aep", "blend", "kdenlive", "veg"};
    return w;
}

// The sets use std::less<>, so a string_view is looked up without building a string.
bool has(const Words& words, std::string_view value) { return words.find(value) != words.end(); }

std::string lowerExt(const std::string& lowerName) { return Paths::extension(lowerName); }

// Counts path components: /h/Movies/A/x.mov below /h/Movies is 5 - 3 = 2. The path must lie at or
// below the base, otherwise the unsigned subtraction wraps to a huge depth.
size_t depthBelow(const fs::path& p, const fs::path& base) {
    const auto count = [](const fs::path& x) { return static_cast<size_t>(std::distance(x.begin(), x.end())); };
    return count(p) - count(base);
}

// The version expression, compiled once. Null when it cannot be built.
pcre2_code* versionExpression() {
    // Kept for the life of the process and shared by all callers. Matching only reads it, because
    // each call to versionKey brings its own match data.
    static pcre2_code* code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // The separator before "v" is consumed but the one after the digits is only looked at, so
        // it can open the next match: "a_v1_v2" yields both numbers. Matching is case-sensitive,
        // hence versionKey lower-cases the name first.
        const auto pattern = reinterpret_cast<PCRE2_SPTR>(R"((?:^|[_\- ])v(\d+)(?=$|[_\- ]))");
        return pcre2_compile(pattern, PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
    }();
    return code;
}

std::atomic<std::size_t>& videoWalkCap() {
    static std::atomic<std::size_t> cap{800'000};
    return cap;
}

// One numbered video export. Records with an equal key in the same folder compete with each other,
// and modified ranks them before version does.
struct VersionRecord {
    fs::path url;
    std::string key;
    double version = 0;
    Clock::time_point modified;
};

}  // namespace

std::string_view Scanner::kindLabel(Kind kind) {
    switch (kind) {
        case Kind::frames: return "render karesi";
        case Kind::intermediate: return "ara dosya";
        case Kind::backup: return "yedek/eski";
        case Kind::experiment: return "deneme";
        case Kind::version: return "eski sürüm";
    }
    return "";
}

// Inverse of kindLabel by trying each kind, so labels must stay distinct and a new kind has to be
// added to this list as well. An unknown label gives nullopt.
std::optional<Scanner::Kind> Scanner::kindFromLabel(std::string_view label) {
    for (Kind k : {Kind::frames, Kind::intermediate, Kind::backup, Kind::experiment, Kind::version})
        if (kindLabel(k) == label) return k;
    return std::nullopt;
}

std::size_t Scanner::videoWalkEntryCap() { return videoWalkCap().load(); }

// Swaps the process-wide cap and puts the previous value back on destruction. Nested scopes must
// therefore end in reverse order, and a walk starting meanwhile on another thread sees the changed
// cap too.
Scanner::ScopedVideoWalkCap::ScopedVideoWalkCap(std::size_t cap) : saved_(videoWalkCap().exchange(cap)) {}

Scanner::ScopedVideoWalkCap::~ScopedVideoWalkCap() { videoWalkCap().store(saved_); }

// Paths are standardized before they are compared, so two spellings of one folder collapse into
// one. Order is kept, and a folder nested in another stays in the list.
std::vector<fs::path> Scanner::videoFolders(const std::vector<fs::path>& bases) const {
    const UserDirs dirs = UserDirs::of(home);
    std::vector<fs::path> folders;
    for (const fs::path& f : {home / "Movies", dirs.videos, home / "Desktop", dirs.desktop, home / "Documents",
                              dirs.documents})
        folders.push_back(Paths::standardize(f));
    for (const auto& b : bases) folders.push_back(Paths::standardize(b));
    std::vector<fs::path> unique;
    for (const auto& f : folders)
        if (std::find(unique.begin(), unique.end(), f) == unique.end()) unique.push_back(f);
    return unique;
}

std::vector<fs::path> Scanner::videoBases(const ScanConfig& config) const {
    std::vector<fs::path> existing;
    for (const auto& b : videoFolders(config.bases)) {
        struct stat st {};
        // stat follows links, so a linked folder counts as existing while a dangling link is
        // dropped.
        if (::stat(b.c_str(), &st) == 0) existing.push_back(b);
    }
    return existing;
}

// A folder that cannot be listed looks the same as an empty one, so the tests built on this find
// no signal and no frames there.
std::vector<std::string> Scanner::listNames(const fs::path& folder) {
    std::vector<std::string> names;
    const auto entries = Directory::list(folder);
    if (!entries) return names;
    for (const auto& e : *entries) names.push_back(e.name);
    return names;
}

// Judges by the names of direct children only and does not check whether each is a file or a
// folder. "final" counts only with a video extension, so a text file with that prefix proves
// nothing.
bool Scanner::hasProjectSignal(const fs::path& folder) {
    for (const auto& name : listNames(folder)) {
        const std::string lower = Text::lower(name);
        const std::string ext = lowerExt(lower);
        if (has(deliveryDirs(), lower) || Text::startsWith(lower, "teslim")) return true;
        if (has(signalNames(), lower) || has(signalExts(), ext)) return true;
        if (Text::startsWith(lower, "final") && has(videoExts(), ext)) return true;
    }
    return false;
}

// Needs at least 100 images making up 80% of all names: 120 images among 150 names pass (0.8),
// among 151 they do not. The early size check also spares small folders the extension tests.
bool Scanner::isFrameFolder(const fs::path& folder) {
    const auto names = listNames(folder);
    if (names.size() < 100) return false;
    size_t images = 0;
    for (const auto& n : names)
        if (has(imageExts(), lowerExt(Text::lower(n)))) ++images;
    if (images < 100) return false;
    return static_cast<double>(images) / static_cast<double>(names.size()) >= 0.8;
}

// Splits a name into a stem and a sortable number. "Clip_v2_v10.mp4" becomes "clip_v2_v10", loses
// both markers to leave the stem "clip", and gets version 2 + 10/100 = 2.1. Names without a marker
// give nullopt.
std::optional<Scanner::VersionKey> Scanner::versionKey(const std::string& fileName) {
    pcre2_code* code = versionExpression();
    if (code == nullptr) return std::nullopt;
    const std::string ext = Paths::extension(fileName);
    const std::string base = Text::lower(ext.empty() ? fileName : fileName.substr(0, fileName.size() - ext.size() - 1));

    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> match(pcre2_match_data_create_from_pattern(code, nullptr),
                                                                          pcre2_match_data_free);
    struct Found {
        size_t start, end;
        std::string digits;
    };
    std::vector<Found> found;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(base.data());
    size_t offset = 0;
    while (offset <= base.size()) {
        // The whole name is passed with a start offset, so "^" still means the real beginning and
        // the returned positions index base directly.
        const int rc = pcre2_match(code, subject, base.size(), offset, 0, match.get(), nullptr);
        // Negative covers both "no further match" and a matching error; either way the markers
        // found so far are used.
        if (rc < 0) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
        found.push_back({ov[0], ov[1], base.substr(ov[2], ov[3] - ov[2])});
        offset = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    if (found.empty()) return std::nullopt;

    VersionKey key{base, 0};
    // Erased from the back so that the positions of earlier markers stay valid.
    for (auto it = found.rbegin(); it != found.rend(); ++it) key.stem.erase(it->start, it->end - it->start);
    int index = 0;
    for (const auto& f : found) {
        long long n = 0;
        const auto [ptr, ec] = std::from_chars(f.digits.data(), f.digits.data() + f.digits.size(), n);
        if (ec != std::errc() || ptr != f.digits.data() + f.digits.size()) continue;  // too large: left out
        // Each further number weighs a hundredth of the one before, so v2_v9 (2.09) sorts below
        // v2_v10 (2.1). A number that overflowed does not advance index, so the next one takes its
        // place.
        key.version += static_cast<double>(n) / std::pow(100.0, index);
        ++index;
    }
    return key;
}

std::vector<Scanner::Candidate> Scanner::findCandidates(const std::vector<fs::path>& bases,
                                                        const std::vector<std::string>& refs) {
    std::vector<Candidate> out;
    for (const auto& base : bases) {
        // Filled during the walk and judged after it, since a file's rank is known only once its
        // siblings are seen. Keyed by parent folder, so equal names in different folders do not
        // compete.
        std::map<fs::path, std::vector<VersionRecord>> versions;
        size_t counter = 0;
        const size_t cap = videoWalkEntryCap();
        Directory::walk(base, [&](const fs::path& path, const struct stat& st) {
            const std::string name = Paths::lastComponent(path);
            if (Text::startsWith(name, ".")) return Directory::Step::skipChildren;  // hidden: not enumerated
            // Counts visible entries per base. Stopping keeps what was found so far, and version
            // groups are still judged: each file proposed there has two higher-ranked ones among
            // those seen.
            if (++counter > cap) return Directory::Step::stop;
            const std::string lower = Text::lower(name);
            const size_t depth = depthBelow(path, base);

            if (S_ISDIR(st.st_mode)) {
                if (has(neverEntered(), name) ||
                    std::any_of(kPackageSuffixes.begin(), kPackageSuffixes.end(),
                                [&](std::string_view s) { return Text::endsWith(name, s); }))
                    return Directory::Step::skipChildren;
                if (has(deliveryDirs(), lower) || has(sourceDirs(), lower)) return Directory::Step::skipChildren;
                // A first-level folder is entered but not itself proposed, whatever its name.
                if (depth == 1) return Directory::Step::next;
                // At the second level, underscore folders are left out entirely, and others are
                // judged only if the first-level folder shows a project signal. Without one the
                // walk goes on, so Movies/Client/Film/frames is still judged at depth 3.
                if (depth == 2) {
                    if (Text::startsWith(name, "_")) return Directory::Step::skipChildren;
                    if (!hasProjectSignal(path.parent_path())) return Directory::Step::next;
                }
                std::optional<Kind> kind;
                if (has(intermediateDirs(), lower) || Text::startsWith(lower, "onceki") ||
                    (Text::startsWith(lower, "final_") && Text::endsWith(lower, "_is")) || Text::endsWith(lower, "_earshot")) {
                    kind = (has(backupDirs(), lower) || Text::startsWith(lower, "onceki")) ? Kind::backup : Kind::intermediate;
                } else if ((Text::contains(lower, "deneme") || Text::startsWith(lower, "trial")) && !hasProjectSignal(path)) {
                    kind = Kind::experiment;
                } else if (isFrameFolder(path)) {
                    kind = Kind::frames;
                }
                if (!kind) return Directory::Step::next;
                // The folder is one candidate, so its contents are not proposed again singly. A
                // referenced folder is skipped just as completely.
                if (!isReferenced(path, refs)) out.push_back(Candidate{path, *kind, base});
                return Directory::Step::skipChildren;
            }

            // Files lying directly in the base are not considered.
            if (depth < 2) return Directory::Step::next;
            const std::string ext = lowerExt(lower);
            const bool video = has(videoExts(), ext);
            if (!video && !has(audioExts(), ext)) return Directory::Step::next;
            if (st.st_size < 20'000'000) return Directory::Step::next;
            const bool intermediatePrefix = std::any_of(kIntermediateFilePrefixes.begin(), kIntermediateFilePrefixes.end(),
                                                        [&](std::string_view p) { return Text::startsWith(lower, p); });
            // The prefix wins over a version number: "draft_render_v3.mp4" joins no version group
            // and takes none of its two kept places. Audio is proposed only through this branch.
            if (intermediatePrefix) {
                if (!isReferenced(path, refs))
                    out.push_back(Candidate{path, Text::startsWith(lower, "onceki") ? Kind::backup : Kind::intermediate, base});
                return Directory::Step::next;
            }
            if (video) {
                // The extension is part of the key, so clip_v1.mov and clip_v2.mp4 are separate
                // series. References are not checked yet, because a referenced file still holds
                // its rank.
                if (const auto key = versionKey(name))
                    versions[path.parent_path()].push_back(
                        VersionRecord{path, key->stem + "." + ext, key->version,
                                      ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)});
            }
            return Directory::Step::next;
        });

        for (auto& [parent, records] : versions) {
            std::map<std::string, std::vector<VersionRecord>> groups;
            for (auto& r : records) groups[r.key].push_back(r);
            for (auto& [key, group] : groups) {
                if (group.size() <= 2) continue;
                // Newest modification first; the number only breaks ties. A v1 saved again after
                // v5 therefore ranks above it.
                std::stable_sort(group.begin(), group.end(), [](const VersionRecord& a, const VersionRecord& b) {
                    if (a.modified != b.modified) return a.modified > b.modified;
                    return a.version > b.version;
                });
                // The first two stay. Of four records, indexes 2 and 3 are proposed, and a
                // referenced one is passed over without changing the others' rank.
                for (size_t i = 2; i < group.size(); ++i)
                    if (!isReferenced(group[i].url, refs)) out.push_back(Candidate{group[i].url, Kind::version, base});
            }
        }
    }
    return out;
}
