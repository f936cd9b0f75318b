// The disk X-ray: what fills the home folder (largest top items beside the installed
// applications), which folders grew in the last 24 hours, the system items that never show in
// the home folder, and the treemap data of every folder with large children. It proposes
// nothing for deletion.
//
// The report is built from the shared home index (one walk reused for 600 s) by a pure
// builder over the index's maps, so its rules are testable with small hand-made maps; only
// Scanner::diskXRay touches the disk (the applications folder, the system items). The system
// locations go through SystemPaths, so where the platform has no such thing (no pending system
// update folder, no swap-file folder, no snapshot tool) the line simply does not appear.
// Values only; build on any thread.
#pragma once

#include "engine/PrefixSums.h"
#include "platform/Uuid.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// What a report line's button does.
struct XRayAction {
    enum class Kind { showInFinder, openSoftwareUpdate };

    Kind kind = Kind::showInFinder;
    std::filesystem::path url;  // showInFinder only

    static XRayAction showInFinder(std::filesystem::path url) { return XRayAction{Kind::showInFinder, std::move(url)}; }
    static XRayAction openSoftwareUpdate() { return XRayAction{Kind::openSoftwareUpdate, {}}; }
    friend bool operator==(const XRayAction&, const XRayAction&) = default;
};

// One line of the report. `id` is fresh for every line built.
struct XRayEntry {
    Uuid id = Uuid::random();
    std::string name;
    std::optional<std::filesystem::path> url;  // none for swap and snapshots
    std::int64_t bytes = 0;
    std::string detail;
    // The largest entries inside (name, bytes), largest first: what `detail` says in Turkish,
    // kept apart so a screen can write the sizes in its own language.
    std::vector<std::pair<std::string, std::int64_t>> detailParts;
    std::string note;
    std::optional<XRayAction> action;
};

// One child of a folder in the treemap data. The item standing for the children left out is
// told apart by `isRemainder`, never by its label, so a real folder of that name stays a folder.
struct XRayChild {
    std::string name;
    std::int64_t bytes = 0;
    bool isRemainder = false;

    friend bool operator==(const XRayChild&, const XRayChild&) = default;
};

struct DiskXRay {
    std::vector<XRayEntry> top;     // largest home items and "Uygulamalar", largest first, at most 12
    std::vector<XRayEntry> growth;  // folders that grew by 300 MB or more in 24 h, at most 10
    std::vector<XRayEntry> system;  // pending update, swap, local snapshots (each when present)
    std::int64_t growthTotal = 0;   // all of the index's growth, listed or not
    std::chrono::system_clock::time_point scannedAt;
    // Home-relative folder ("" is the home folder) -> its largest children, largest first,
    // possibly followed by the remainder item.
    std::map<std::string, std::vector<XRayChild>> children;

    static constexpr std::string_view remainderLabel = "…diğer";

    // Everything the index maps decide: `children`, `top` (with the applications line built
    // from `applications` and its measured size), `growth` and `growthTotal`. Equal sizes are
    // ordered by name, so the result does not depend on map order.
    static DiskXRay fromIndex(const PrefixSums& tree,
                              const std::unordered_map<std::string, std::int64_t>& growth,
                              const std::filesystem::path& home, const std::filesystem::path& applications,
                              std::int64_t applicationsBytes);

    // What was measured outside the home folder for the system lines.
    struct SystemReadings {
        std::filesystem::path updateFolder;
        std::int64_t updateBytes = 0;
        std::int64_t swapBytes = 0;
        std::string snapshotOutput;  // output of the snapshot listing tool, "" when it failed
    };
    static std::vector<XRayEntry> systemItems(const SystemReadings& readings);
};
