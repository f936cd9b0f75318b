// One walk of the whole home folder, summarised and kept in a process-wide cache, so the disk
// X-ray and the duplicate, largest-file and large-folder scanners of one scan share a single
// walk. An index never changes once published: readers use it without a lock and keep it
// alive as long as they hold the pointer.
//
// Threads: shared() may be called from any thread. One process-wide mutex guards only the
// cached index and the build in progress; a caller that finds a build running waits for it
// instead of starting a second one. The walk runs on threads of its own (never a shared,
// bounded pool); each task merges once into the sums of its thread, and those are joined into
// the index, shard by shard on all of the walk's threads, when the walk ends.
#pragma once

#include "engine/PrefixSums.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class DiskIndex {
public:
    struct BigFile {
        std::filesystem::path url;
        std::vector<std::string> rel;  // components below home; the last is the file name
        std::int64_t size = 0;         // logical size
        std::int64_t allocated = 0;    // allocated bytes
        std::optional<std::chrono::system_clock::time_point> modified;
    };

    // An index of `home` whose build began less than `maxAgeSeconds` ago, building one when
    // needed. Blocks for the length of a build, its own or another caller's.
    static std::shared_ptr<const DiskIndex> shared(const std::filesystem::path& home, double maxAgeSeconds);
    // Drops the cached index; a build running now still publishes its result.
    static void invalidate();

    // Builds an index directly, bypassing the cache (tests, benchmarks).
    static std::shared_ptr<const DiskIndex> build(const std::filesystem::path& home);

    // Test seam: runs on the building thread at the start of every build that shared()
    // starts; it may sleep (to hold a build open) or throw (to make it fail). Empty by default.
    static void setBuildHook(std::function<void()> hook);

    std::filesystem::path home;
    // Allocated bytes per home-relative prefix of 1 to 5 components ("a", "a/b", ...).
    PrefixSums tree;
    // Allocated bytes of files of at least 1 000 000 allocated bytes modified in the last
    // 86 400 s, per parent prefix of up to four components.
    std::unordered_map<std::string, std::int64_t> growth;
    // Every file of at least 5 000 000 bytes of logical size, in no defined order.
    std::vector<BigFile> bigFiles;
    std::int64_t fileCount = 0;
    std::chrono::system_clock::time_point builtAt;           // wall-clock start of the build
    std::chrono::steady_clock::time_point builtAtSteady;     // the same moment, for age tests
};
