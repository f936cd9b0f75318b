// The scan engine value. It holds only the home folder; every category scanner, the project
// operations, the folder-size measure and the disk X-ray are its operations and look only
// below `home` (plus the system locations of platform/SystemPaths), so a whole scan runs
// unchanged against a fake home. A Scanner is a plain value: copy it freely, call any const
// operation from any thread.
//
// The operations are defined next to the code they belong to: the engine's scanners in
// src/engine, the extended scanners in src/scanners, the X-ray in src/analysis.
#pragma once

#include "engine/Models.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

struct DiskXRay;

using ProgressCallback = std::function<void(const std::string&)>;

struct Scanner {
    fs::path home;

    // --- Shell, disk and folder sizes
    // Allocated size of a file, or of everything below a folder (no links followed, no other
    // file systems entered, a file with several hard links counted once); 0 for a missing
    // path. Any depth, with a bounded number of open descriptors.
    static std::int64_t dirSize(const fs::path& path);
    // The size of several paths measured as one item: a file linked from more than one of
    // them counts once.
    static std::int64_t dirSize(const std::vector<fs::path>& paths);
    // What one measuring walk learns about a path. Callers take the parts they need; the walk
    // gains fields as they need more.
    struct Measurement {
        std::int64_t bytes = 0;  // as dirSize counts them
        // The path's identity and newest change at or below it; none for a missing path, and
        // for several paths measured as one.
        std::optional<PathStamp> stamp;
    };
    static Measurement measure(const fs::path& path);
    static Measurement measure(const std::vector<fs::path>& paths);
    // Whether `path` is still the object of `stamp` and nothing at or below it changed after
    // the stamp's newest change (also an entry added or removed since: its folder changed).
    // One walk, which ends at the first newer entry; a path that is missing or another object,
    // or a walk that a folder moved away under, is not unchanged.
    static bool unchangedSince(const fs::path& path, const PathStamp& stamp);
    // The size of the folder `path` as dirSize measures it, when nothing below it changed
    // (modification time) at or after `since`, in seconds since the epoch; none as soon as an
    // entry did, or when `path` is not a folder. The folder's own time is the caller's to
    // check. One walk, which ends at the first recent entry.
    static std::optional<std::int64_t> idleFolderSize(const fs::path& path, std::int64_t since);
    // A render folder in the temporary folder is taken as forgotten only when nothing below it
    // changed for this long.
    static constexpr std::int64_t kRenderIdleSeconds = 7200;
    // True while a compiler or an Xcode build runs: some process's name is one of
    // compilerProcessNames() or holds "xcodebuild".
    static bool isBuildRunning();
    // The processes of the running builds.
    static std::vector<pid_t> runningBuilds();
    static bool isBuildProcessName(std::string_view name);
    static const std::vector<std::string>& compilerProcessNames();

    // --- Scan orchestration
    std::vector<ScanCategory> scanAll(const ScanConfig& config, const ProgressCallback& progress = {}) const;

    // --- Projects
    static std::vector<fs::path> discoverProjects(const std::vector<fs::path>& bases, int maxDepth);
    static std::optional<int> projectAgeDays(const fs::path& project);

    // --- Engine category scanners
    ScanCategory scanDerivedData(bool buildRunning) const;
    // The folders a category reads when every one of them is a place only a Mac keeps (the
    // Xcode and simulator categories: DerivedData, Archives, device support, simulator caches
    // and devices); empty for a category that also reads places of a Linux home.
    std::vector<fs::path> macOnlyFolders(CategoryKey key) const;
    // True when `key` reads only such folders and none of them exists: the category can find
    // nothing on this machine (any Linux home), so the settings do not list it.
    bool findsNothingHere(CategoryKey key) const;
    ScanCategory scanArchives() const;
    ScanCategory scanSimulator() const;
    // The same with the running-build probe given (tests).
    ScanCategory scanSimulator(const std::function<bool()>& buildProbe) const;
    ScanCategory scanDocker() const;
    static std::int64_t parseDockerSize(const std::string& text);
    ScanCategory scanProjectBuilds(const std::vector<fs::path>& projects, bool buildRunning) const;
    static std::vector<fs::path> findBuildOutputs(const fs::path& project, const std::set<std::string>& names);
    ScanCategory scanPackageCaches() const;
    // The folders the package-cache category reads, in its table order, whether or not they
    // exist; no other category offers them.
    std::vector<fs::path> packageCacheFolders() const;
    // Each group keeps the copies that matter (one an editing project references, or in a place
    // the protection rules or `config`'s protected paths refuse), else one inside one of
    // `projects`, else the shortest path; a group whose every copy matters offers nothing.
    ScanCategory scanDuplicates(const std::vector<fs::path>& bases, std::int64_t minBytes, const ScanConfig& config = {},
                                const std::vector<fs::path>& projects = {}) const;
    ScanCategory scanDownloads(std::int64_t minBytes) const;
    // The downloads category's explanation; "%@" stands for the folders it read, each shown
    // with "~", joined by ", " ("~/İndirilenler, ~/Downloads").
    static constexpr std::string_view downloadsExplanation =
        "%@ içindeki büyük dosya ve klasörler — installer'lar, arşivler, eski indirmeler. Çöp Kutusu'na gider.";
    ScanCategory scanLargestFiles(const std::vector<fs::path>& bases, std::int64_t minBytes, int top) const;
    ScanCategory scanLargeFolders(std::int64_t minBytes, int top) const;

    // --- Extended category scanners
    // The media paths that editing projects below the home folder reference; the project
    // files are looked for below videoFolders(bases), also behind links and on other file
    // systems there. `complete` is false when the search could not read everything (a folder
    // it could not list, more than videoWalkEntryCap() entries below one folder, a project
    // file it could not read or parse): an unread project may reference anything.
    struct MediaReferences {
        std::vector<std::string> paths;
        bool complete = true;
    };
    MediaReferences mediaReferences(const std::vector<fs::path>& bases) const;
    std::vector<std::string> referencedMediaPaths() const;
    std::vector<std::string> referencedMediaPaths(const std::vector<fs::path>& bases) const;
    // The folders where video work lives, standardised, each once: ~/Movies, the desktop's
    // videos folder, ~/Desktop and ~/Documents (and the desktop's names for them), then `bases`.
    std::vector<fs::path> videoFolders(const std::vector<fs::path>& bases) const;
    // Both the leftover walk and the reference walk look at no more entries below one folder
    // (800 000; tests lower it with a ScopedVideoWalkCap before any scan starts).
    static std::size_t videoWalkEntryCap();
    class ScopedVideoWalkCap {
    public:
        explicit ScopedVideoWalkCap(std::size_t cap);
        ~ScopedVideoWalkCap();
        ScopedVideoWalkCap(const ScopedVideoWalkCap&) = delete;
        ScopedVideoWalkCap& operator=(const ScopedVideoWalkCap&) = delete;

    private:
        std::size_t saved_;
    };
    // True when a reference is the path (as written or with links resolved) or lies below it.
    static bool isReferenced(const fs::path& path, const std::vector<std::string>& refs);
    ScanCategory scanVideoProduction(const ScanConfig& config) const;
    ScanCategory scanSystemJunk() const;
    ScanCategory scanAppLeftovers() const;
    ScanCategory scanAIModels() const;
    // The folders the AI-model category reads, whether or not they exist; no other category
    // offers them.
    std::vector<fs::path> aiModelFolders() const;
    ScanCategory scanProjectDeps(const std::vector<fs::path>& projects, int activeDays) const;

    struct InstalledApps {
        std::set<std::string> ids;    // lower-cased bundle identifiers
        std::set<std::string> names;  // lower-cased application names
        // Whether the sources listed at least one application bundle; without one, every
        // trace would look like a removed application's.
        bool sourceFound = false;
    };
    InstalledApps installedApps() const;
    // Whether a bundle-style name belongs to one of the installed identifiers `ids`.
    static bool belongsToInstalled(const std::string& name, const std::set<std::string>& ids);
    static std::chrono::system_clock::time_point newestChange(const fs::path& path, int cap);
    static std::string ageText(int days);
    // The name Ollama knows a model by, from its manifest's place below `manifestsRoot`.
    static std::string ollamaModelName(const fs::path& manifest, const fs::path& manifestsRoot);
    static int daysAgo(std::chrono::system_clock::time_point date);

    // --- Video production leftovers
    enum class Kind { frames, intermediate, backup, experiment, version };
    static std::string_view kindLabel(Kind kind);
    static std::optional<Kind> kindFromLabel(std::string_view label);
    struct Candidate {
        fs::path url;
        Kind kind = Kind::intermediate;
        fs::path base;
    };
    struct VersionKey {
        std::string stem;
        double version = 0;
    };
    std::vector<fs::path> videoBases(const ScanConfig& config) const;
    static std::vector<std::string> listNames(const fs::path& folder);
    static bool hasProjectSignal(const fs::path& folder);
    static bool isFrameFolder(const fs::path& folder);
    static std::optional<VersionKey> versionKey(const std::string& fileName);
    static std::vector<Candidate> findCandidates(const std::vector<fs::path>& bases, const std::vector<std::string>& refs);
    static std::vector<std::string> runningJobCommandLines();
    static fs::path projectRoot(const fs::path& candidate, const fs::path& base);
    static bool isDelivered(const fs::path& project, const fs::path& base);
    static bool isVideoProject(const fs::path& folder);
    static double secondsSinceLastChange(const fs::path& folder);

    // --- Disk analysis
    DiskXRay diskXRay(const ProgressCallback& progress = {}) const;
};
