// The scan vocabulary shared by every scanner, the scan orchestration, the cleaner, the
// settings and the screens. Plain values: copied across threads, no identity beyond their ids.
// An id is drawn when a value is constructed (also by aggregate initialisation) and kept on
// copy and move, so sorting or passing items around never changes their identity, while an
// item rebuilt from another (renewed()) gets a new one.
#pragma once

#include "platform/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

enum class CategoryKey {
    derivedData,
    projectBuilds,
    packageCaches,
    archives,
    simulator,
    docker,
    duplicates,
    downloads,
    largeFiles,
    largeFolders,
    videoProduction,
    projectDeps,
    appLeftovers,
    systemJunk,
    aiModels,
};

namespace CategoryKeys {
// All fifteen keys in declaration order.
const std::array<CategoryKey, 15>& allCases();
std::string_view rawValue(CategoryKey key);
// Exact, case-sensitive; anything else gives no key.
std::optional<CategoryKey> fromRawValue(std::string_view raw);
// The Turkish title the settings screens show.
std::string_view title(CategoryKey key);
}  // namespace CategoryKeys

// JSON: a single string (the raw value). Decoding anything else throws nlohmann's
// json::exception, which the settings loader handles.
void to_json(nlohmann::json& j, CategoryKey key);
void from_json(const nlohmann::json& j, CategoryKey& key);

enum class Safety { safe = 0, confirm = 1, danger = 2 };

namespace Safeties {
int rawValue(Safety s);
std::optional<Safety> fromRawValue(long long raw);
}  // namespace Safeties

enum class DeletePolicy { permanent, trash };

// How an item is cleaned. Equality: same kind and, for `command`, the same tool and the same
// arguments in order.
struct CleanVia {
    enum class Kind { command, paths, simctlErase, dockerPrune };

    Kind kind = Kind::paths;
    std::string tool;               // command only
    std::vector<std::string> args;  // command only

    static CleanVia command(std::string tool, std::vector<std::string> args);
    static CleanVia paths() { return CleanVia{}; }
    static CleanVia simctlErase() { return CleanVia{Kind::simctlErase, {}, {}}; }
    static CleanVia dockerPrune() { return CleanVia{Kind::dockerPrune, {}, {}}; }

    bool isPaths() const { return kind == Kind::paths; }
    friend bool operator==(const CleanVia& a, const CleanVia& b);
};

// What a path was when the scan judged it: the object (device, inode, file type) and the
// newest change (modification or status change, nanoseconds since the epoch) of the path
// itself and of everything below it. The cleaner removes the path only while both still hold.
struct PathStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t type = 0;  // the S_IFMT bits of the mode
    std::int64_t newestChange = 0;

    friend bool operator==(const PathStamp&, const PathStamp&) = default;
};

// A copy of a duplicate's content that stays: the file as the scan compared it. The copies
// of its item go only while this file is still the same one (device, inode, logical size and
// modification time) and nothing in the same clean removes it.
struct KeptCopy {
    fs::path path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch

    friend bool operator==(const KeptCopy&, const KeptCopy&) = default;
};

// One cleanable suggestion. Only `selected`, `cleanVia` and `note` change once a scanner has
// built the item (and `stamps`, which the scan adds as it finishes); any other change goes
// through renewed(), which gives a new id.
struct ScanItem {
    Uuid id = Uuid::random();
    std::string title;
    std::string subtitle;
    std::vector<fs::path> paths;
    std::int64_t bytes = 0;  // allocated size on disk (logical size for duplicates and largest files)
    Safety safety = Safety::safe;
    DeletePolicy policy = DeletePolicy::permanent;
    bool selected = false;
    bool locked = false;
    std::optional<std::string> lockReason;
    CleanVia cleanVia;
    std::string note;
    // Each path's stamp from the scan, keyed by the path as it stands in `paths`. A path
    // without one was never judged by a scan and is never removed.
    std::map<fs::path, PathStamp> stamps;
    // Duplicates: the copies of the content that stay while `paths` go.
    std::vector<KeptCopy> keeps;

    // A copy with a fresh id, for items rebuilt from this one.
    ScanItem renewed() const;
};

struct ScanCategory {
    Uuid id = Uuid::random();
    CategoryKey key = CategoryKey::derivedData;
    std::string name;
    std::string icon;
    std::string explanation;
    std::vector<ScanItem> items;

    // Sum of the bytes of selected items that are not locked, held at the 64-bit limits.
    std::int64_t selectedBytes() const;
    // Sum of every item's bytes, selected or not, locked or not, held at the 64-bit limits.
    std::int64_t totalBytes() const;
};

struct ScanConfig {
    std::vector<fs::path> bases;
    std::vector<fs::path> duplicateBases;  // filled by the settings snapshot; the scan does not read it
    std::vector<std::string> protectedPaths;
    int activeDays = 90;
    std::int64_t duplicateMinBytes = 1'000'000;
    std::set<CategoryKey> enabled;
};

struct CleanResult {
    std::int64_t freedBytes = 0;
    int deletedCount = 0;
    int trashedCount = 0;
    std::vector<std::string> errors;
};

// Stable sort by bytes, largest first: the order every category scanner returns.
void sortByBytesDescending(std::vector<ScanItem>& items);
