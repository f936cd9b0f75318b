// What the uninstaller screens show, decided without widgets: the filtered and ordered list,
// the long-unused banner, the last-use line, the traces chosen in the sheet and their total,
// the folder and kind texts of a trace, and which dropped item (if any) is prepared. Pure
// functions of their arguments ("now" is passed in), safe from any thread; texts go through
// the given lookup, like the model's.
#pragma once

#include "uninstaller/InstalledApp.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace UninstallPresenter {

using Clock = std::chrono::system_clock;
using Translate = std::function<std::string(const std::string&)>;

// Fills "%@" and "%lld" of a looked-up format with `args` in order, in one pass ("%%" is a
// percent sign); inserted values are never scanned again.
std::string fill(std::string_view format, const std::vector<std::string>& args);

// True when `name` contains `query` ignoring case under either the Turkish rules (I/ı, İ/i)
// or the root-locale ones, so "ist" finds "İstanbul" and "intellij" finds "IntelliJ" in
// either interface language. The query is not trimmed; an empty one matches everything.
bool nameMatches(const QString& name, const QString& query);
// The listed applications: `apps` in the model's order, narrowed by `query`, then, when
// `sortUnused`, longest unused first (stable; an unknown last use counts as 9999 days).
std::vector<InstalledApp> filtered(const std::vector<InstalledApp>& apps, const QString& query, bool sortUnused,
                                   Clock::time_point now);
// The applications of `apps` with a known last use at least 90 whole days ago, in order.
std::vector<InstalledApp> unused(const std::vector<InstalledApp>& apps, Clock::time_point now);
// The sum of `totalBytes` (saturating).
std::int64_t totalBytes(const std::vector<InstalledApp>& apps);

// The row's last-use line, and whether it shows in orange (known and at least 90 days).
std::string usageText(std::optional<long long> daysUnused, const Translate& translate = {});
bool usageIsOld(std::optional<long long> daysUnused);
// The bytes of all the application's traces (the row shows "+%@ iz" only from 1 byte).
std::int64_t traceBytes(const InstalledApp& app);

// The traces of `app` whose path is not in `excluded`, in order, and the bundle plus them.
std::vector<Leftover> chosen(const InstalledApp& app, const std::set<std::string>& excluded);
std::int64_t total(const InstalledApp& app, const std::set<std::string>& excluded);
// The folder holding a trace, its leading home shown as "~" ("~/Library/Caches").
std::string traceFolder(const Leftover& trace, const std::filesystem::path& home);
// A trace's kind as shown: the looked-up label, and for a match by name " · 🟡 " and the
// looked-up "adla eşleşti".
std::string traceKind(const Leftover& trace, const Translate& translate = {});

// What a drop prepares: only the first URL counts, it must be a local file, its path is taken
// as the raw (percent-decoded) bytes and a trailing "/" is dropped. A bundle's extension must
// be exactly "app"; any other path is handed on for the inventory to recognise as one of the
// user's Linux applications (an AppImage) or refuse. Nothing otherwise.
std::optional<std::filesystem::path> droppedBundle(const QList<QUrl>& urls);

}  // namespace UninstallPresenter
