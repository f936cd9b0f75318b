// What the main window shows, decided from the model's values without any widget: which tag
// stays selected, whether the start screen or the sidebar area fills the window, which page a
// tag shows, the tool rows' and category rows' subtitles, the header's disk line, the footer's
// texts and enabled states, and the entries of the "Taşı" menu. The window (ContentView) draws
// what these return; tests check them as tables. Texts come back looked up in the interface
// language. Main thread (the lookups and size formats are safe anywhere, but the inputs are the
// model's, which lives there).
#pragma once

#include "engine/Models.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ContentPresenter {

inline constexpr const char* xrayTag = "xray";
inline constexpr const char* activityTag = "activity";
inline constexpr const char* appsTag = "apps";

// The tag after a repair: a tool tag or the key of a present category stays; anything else
// (nothing, a vanished category) becomes "xray".
std::string syncSelection(const std::optional<std::string>& tag, const std::vector<std::string>& categoryKeys);
// The raw keys of the categories, in order: the selection is repaired only when these change.
std::vector<std::string> categoryKeys(const std::vector<ScanCategory>& categories);

// The start screen only before anything is known: no categories, no X-ray, on "xray", idle.
enum class MainArea { start, split };
MainArea mainArea(bool hasCategories, bool hasXRay, const std::optional<std::string>& tag, bool scanning);

// The detail page of a tag; `category` is the index of the category page's category.
enum class Page { activity, apps, xray, category, start };
struct PageChoice {
    Page page = Page::start;
    std::size_t category = 0;
    bool operator==(const PageChoice&) const = default;
};
PageChoice pageFor(const std::optional<std::string>& tag, const std::vector<ScanCategory>& categories);

// The live monitor row's subtitle: the fill forecast, or the question when there is none.
QString monitorSub(std::optional<double> hoursUntilFull);
// A category row's subtitle: every item counted and every item's bytes summed.
QString categorySub(const ScanCategory& category);
// The header's "<free> boş · disk %<used> dolu".
QString diskLine(std::int64_t freeBytes, int usedPercent);

struct FooterInput {
    std::optional<CleanResult> lastResult;
    std::int64_t totalSelectedBytes = 0;
    std::int64_t archivableSelectedBytes = 0;
    std::int64_t safeAvailableBytes = 0;
    std::int64_t iCloudPendingBytes = 0;
    bool isArchiving = false;
    // A clean, an archive, an eviction or an uninstall runs: no button starts another.
    bool changeRunning = false;
};
struct FooterState {
    bool showsResult = false;        // the green result label instead of the selection total
    QString summary;
    bool showsArchiving = false;     // spinner and the model's status text
    std::optional<QString> iCloudPending;
    QString moveLabel;
    bool moveEnabled = false;
    QString smartLabel;
    bool smartEnabled = false;
    bool cleanEnabled = false;
};
FooterState footerState(const FooterInput& in);

// A category's explanation in the interface language. The downloads category's names the
// folders it read, which the lookup keeps as they are.
QString explanation(const ScanCategory& category);

// One entry of the "Taşı" menu, in order.
struct MoveEntry {
    enum class Kind { hint, iCloud, separator, volume, noVolume, refresh };
    Kind kind;
    QString title;
    bool enabled = true;
    std::filesystem::path volume;  // for Kind::volume
};
// The iCloud entry and its separator only when an iCloud Drive folder exists. `name` and
// `freeBytes` are read for each volume when the menu is built.
std::vector<MoveEntry> moveMenu(std::int64_t archivableBytes, bool iCloudAvailable,
                                const std::vector<std::filesystem::path>& volumes,
                                const std::function<std::string(const std::filesystem::path&)>& name,
                                const std::function<std::int64_t(const std::filesystem::path&)>& freeBytes);

}  // namespace ContentPresenter
