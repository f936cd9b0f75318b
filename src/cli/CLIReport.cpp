/*
 * Turns the argument list into one mode and runs it against the user's home folder. selectMode
 * walks a fixed table of switches and falls back to the default report; run then dispatches to a
 * function that gathers values from the engine, has ReportText format them and hands the lines to
 * the LineWriter. The two cleaning modes scan, narrow the result to safe selected items, print
 * those and only then call the cleaner with a guard built from the same configuration as the scan.
 * Elapsed times are read after the work they cover, so the order of statements matters in the
 * timed modes.
 */
#include "cli/CLIReport.h"

#include "analysis/DiskActivityMonitor.h"
#include "analysis/DiskXRay.h"
#include "cli/AppSettingsSnapshot.h"
#include "cli/CLISnapshot.h"
#include "cli/ReportText.h"
#include "cli/SafetyAudit.h"
#include "engine/Cleaner.h"
#include "engine/SafetyGuard.h"
#include "engine/ScanStamps.h"
#include "engine/Scanner.h"
#include "platform/SystemPaths.h"
#include "uninstaller/AppInventory.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

namespace CLIReport {

namespace {

using Kind = Mode::Kind;
using SteadyClock = std::chrono::steady_clock;

// One switch of the dispatch table. Names are compared whole, so "--ekran" does not match
// "--ekran-onay". A valued row needs one more argument after the switch.
struct Row {
    const char* name;
    Kind kind;
    bool valued;
};

// The order decides which mode runs when several switches are given.
constexpr Row rows[] = {
    {"--tam-test", Kind::fullTest, false},
    {"--temizle-video", Kind::cleanVideo, false},
    {"--temizle-guvenli", Kind::cleanSafe, false},
    {"--izle", Kind::watch, false},
    {"--uygulamalar", Kind::applications, false},
    {"--ekran-sekmeler", Kind::windowScreenshots, true},
    {"--hiz", Kind::timing, false},
    {"--oztest", Kind::selfTest, false},
    {"--ekran-onay", Kind::confirmScreenshot, true},
    {"--ekran-karsilama", Kind::welcomeScreenshots, true},
    {"--ekran", Kind::xrayScreenshot, true},
    {"--ek-taramalar", Kind::extraCategories, false},
};

bool contains(const std::vector<std::string>& args, std::string_view name) {
    return std::find(args.begin(), args.end(), name) != args.end();
}

// A steady clock is used because a change of the system time during a long scan must not distort
// the duration.
double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The items a real clean takes: selected, not locked, rated safe; order kept.
void keepSafeSelected(ScanCategory& category) {
    // Erases in place and may leave the category empty; cleanSafe drops such categories
    // afterwards, so the filter has to run first there.
    std::erase_if(category.items,
                  [](const ScanItem& item) { return !item.selected || item.locked || item.safety != Safety::safe; });
}

// Leaves protectedPaths at its default, so a mode that cleans must fill it in before scanning, as
// cleanVideo does.
ScanConfig configWith(std::vector<fs::path> bases, std::int64_t duplicateMinBytes, std::set<CategoryKey> enabled) {
    ScanConfig config;
    config.bases = std::move(bases);
    config.activeDays = 30;
    config.duplicateMinBytes = duplicateMinBytes;
    config.enabled = std::move(enabled);
    return config;
}

// The report's rate suffix; the command-line mode always speaks Turkish.
const std::string perSecond = "/sn";

// The first of the video section's two folders: where projects are usually kept.
constexpr const char* videoProjectsFolder = "Documents";

}  // namespace

bool isReportMode(const std::vector<std::string>& args) { return contains(args, "--rapor"); }

// A new picture mode has to be added here as well as to the table and to run, or it is not
// reported as needing an application.
bool drawsScreens(Mode::Kind kind) {
    return kind == Kind::windowScreenshots || kind == Kind::confirmScreenshot || kind == Kind::welcomeScreenshots ||
           kind == Kind::xrayScreenshot;
}

Mode selectMode(const std::vector<std::string>& args) {
    Mode mode;
    for (const Row& row : rows) {
        // The table is the outer loop, so the order on the command line does not count: with
        // "--rapor --hiz --izle" the "--izle" row comes first and watch runs.
        const auto it = std::find(args.begin(), args.end(), row.name);
        if (it == args.end()) continue;
        if (row.valued) {
            // A valued switch without a value does not end the search. With "--rapor --ekran" the
            // remaining row is still tried, nothing matches, and the default report runs.
            if (std::next(it) == args.end()) continue;
            mode.value = *std::next(it);
        }
        mode.kind = row.kind;
        return mode;
    }
    // Reached only when no table row applied. With "--docker" alone, any is true, so docker stays
    // on while video and xray go off; with none of the three, any is false and each section is on.
    const bool video = contains(args, "--video");
    const bool docker = contains(args, "--docker");
    const bool xray = contains(args, "--xray");
    const bool any = video || docker || xray;
    mode.video = !any || video;
    mode.docker = !any || docker;
    mode.xray = !any || xray;
    return mode;
}

int run(const std::vector<std::string>& args, LineWriter& out) {
    const Mode mode = selectMode(args);
    const fs::path home = SystemPaths::userHome();
    switch (mode.kind) {
    case Kind::fullTest: {
        // Both checks run before their results are combined, so the audit of the real home folder
        // still takes place and prints after a failed self-test.
        const int failures = SafetyAudit::runSelfTest(out);
        const int violations = SafetyAudit::runReal(out, home);
        return failures != 0 || violations != 0 ? 1 : 0;
    }
    case Kind::selfTest: return SafetyAudit::runSelfTest(out) != 0 ? 1 : 0;
    case Kind::cleanVideo: cleanVideo(out, home); return 0;
    case Kind::cleanSafe: cleanSafe(out, home); return 0;
    case Kind::watch: watch(out); return 0;
    case Kind::applications: applications(out, home); return 0;
    case Kind::timing: timing(out, home); return 0;
    case Kind::extraCategories: extraCategories(out, home); return 0;
    case Kind::report: defaultReport(out, home, mode); return 0;
    case Kind::windowScreenshots: {
        // The screenshots are written into this folder; a folder that cannot be made is
        // noticed only as missing files.
        std::error_code ec;
        // The error_code overload keeps a failed creation from throwing out of run.
        fs::create_directories(mode.value, ec);
        CLISnapshot::windowPages(mode.value, home);
        return 0;
    }
    case Kind::confirmScreenshot: CLISnapshot::confirmationSheet(mode.value, home); return 0;
    case Kind::welcomeScreenshots: CLISnapshot::welcomeSteps(mode.value, home); return 0;
    case Kind::xrayScreenshot: CLISnapshot::run(mode.value, out, home); return 0;
    }
    // Each listed kind returns inside the switch; this covers a value outside the enumeration.
    return 0;
}

// Cleans the video category alone, with no base folders and a duplicate threshold of 0. Errors of
// the clean show up in the printed lines only, since run returns 0 for this mode regardless.
void cleanVideo(LineWriter& out, const fs::path& home) {
    ScanConfig config = configWith({}, 0, {CategoryKey::videoProduction});
    config.protectedPaths = AppSettingsSnapshot::storedProtectedPaths(home);
    // The stamps of what the scan measured go with the items: the cleaner removes a path
    // only while it is what was judged.
    ScanStamps::Recording recording;
    // A vector for a single category, because the stamps are attached to a list of categories.
    // Exactly one is pushed, so front() below is valid.
    std::vector<ScanCategory> scanned;
    {
        // The inner block ends the join before the recording is attached to the items.
        const ScanStamps::Join join(&recording);
        scanned.push_back(Scanner{home}.scanVideoProduction(config));
    }
    ScanStamps::attach(scanned, &recording);
    ScanCategory category = std::move(scanned.front());
    keepSafeSelected(category);
    // Printed before the cleaner runs, so these lines show what is about to be attempted; the
    // counts that follow show what was done.
    for (const auto& item : category.items) out.line(ReportText::cleanItemLine(item));
    // The cleaner judges every path again with the protection rules, the user's protected
    // paths included.
    const SafetyGuard guard = SafetyGuard::standard(home, config.bases, config.protectedPaths);
    out.lines(ReportText::cleanResultLines(Cleaner::clean({category}, false, false, &guard)));
}

// Cleans the default categories except video production, which has its own mode. When nothing
// passes the filters, the cleaner still gets an empty list and the result lines are still printed.
void cleanSafe(LineWriter& out, const fs::path& home) {
    ScanConfig config = AppSettingsSnapshot::defaultConfig(home);
    config.protectedPaths = AppSettingsSnapshot::storedProtectedPaths(home);
    std::vector<ScanCategory> categories = Scanner{home}.scanAll(config);
    std::erase_if(categories, [](const ScanCategory& c) { return c.key == CategoryKey::videoProduction; });
    for (auto& category : categories) keepSafeSelected(category);
    // Has to follow the item filter, which is what empties categories; run earlier, it would let
    // the emptied ones through to the cleaner.
    std::erase_if(categories, [](const ScanCategory& c) { return c.items.empty(); });
    for (const auto& category : categories)
        for (const auto& item : category.items) out.line(ReportText::cleanItemLine(category.name, item));
    const SafetyGuard guard = SafetyGuard::standard(home, config.bases, config.protectedPaths);
    out.lines(ReportText::cleanResultLines(Cleaner::clean(categories, false, false, &guard)));
}

// Takes a single measurement over about five seconds and returns; it does not keep watching.
void watch(LineWriter& out) {
    // The first tick only records every process's counters; the rates come from the second.
    DiskActivityMonitor monitor;
    monitor.tick();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    monitor.tick();
    out.lines(ReportText::watchLines(monitor.totalRate(), monitor.writers(), perSecond));
}

void applications(LineWriter& out, const fs::path& home) {
    const Scanner scanner{home};
    std::vector<InstalledApp> apps = AppInventory::list();
    // Built once and shared by the lookups of all applications in the loop.
    const auto rules = AppInventory::TraceRules::standard();
    for (auto& app : apps) {
        app.appBytes = Scanner::dirSize(app.url);
        app.leftovers = AppInventory::leftovers(app, scanner, rules);
    }
    // Sorting has to wait until the loop has filled in the sizes. The order also decides what is
    // seen, since applicationLines prints only the first entries.
    AppInventory::sortBySize(apps);
    out.lines(ReportText::applicationLines(apps, std::chrono::system_clock::now()));
}

void timing(LineWriter& out, const fs::path& home) {
    const Scanner scanner{home};
    const ScanConfig config = AppSettingsSnapshot::defaultConfig(home);
    const auto start = SteadyClock::now();
    // Written by the X-ray thread, read only after it has been joined.
    double xraySeconds = 0;
    // The thread borrows scanner and xraySeconds by reference; both outlive it because it is
    // joined before the function returns. The scanner is used by both threads at once.
    std::thread xrayThread([&scanner, &xraySeconds] {
        const auto own = SteadyClock::now();
        scanner.diskXRay();
        xraySeconds = secondsSince(own);
    });
    const auto categories = scanner.scanAll(config, [&out](const std::string& text) { out.line("  " + text); });
    // Read before the join, so waiting for a slower X-ray is not counted. If the categories take
    // 40 s and the X-ray 55 s, the line shows 40, 55 and a total of about 55, not 95.
    const double categorySeconds = secondsSince(start);
    xrayThread.join();
    out.line(ReportText::timingLine(categorySeconds, categories.size(), xraySeconds, secondsSince(start)));
}

// Scans five chosen categories with the same bases, active days and size threshold as the default
// configuration. The final duration includes printing the items, because the clock is read last.
void extraCategories(LineWriter& out, const fs::path& home) {
    const auto start = SteadyClock::now();
    const ScanConfig config = configWith(AppSettingsSnapshot::existingBases(home), 40'000'000,
                                         {CategoryKey::projectDeps, CategoryKey::appLeftovers, CategoryKey::systemJunk,
                                          CategoryKey::aiModels, CategoryKey::packageCaches});
    out.lines(ReportText::extraCategoryLines(Scanner{home}.scanAll(config)));
    out.line(ReportText::durationLine(secondsSince(start)));
}

void defaultReport(LineWriter& out, const fs::path& home, const Mode& sections) {
    const Scanner scanner{home};
    if (sections.video) {
        // Started before the header, whose count needs a search for referenced media, so the
        // section's total time includes that search.
        const auto start = SteadyClock::now();
        out.line(ReportText::videoHeader(scanner.referencedMediaPaths().size()));
        // These two folders are passed without the existence check that existingBases makes.
        const ScanCategory category = scanner.scanVideoProduction(
            configWith({home / videoProjectsFolder, home / "Desktop"}, 40'000'000, {CategoryKey::videoProduction}));
        out.lines(ReportText::videoItemLines(category, home));
        out.line(ReportText::videoTotalLine(category, secondsSince(start)));
    }
    if (sections.docker) out.lines(ReportText::dockerLines(scanner.scanDocker()));
    if (sections.xray) {
        const auto start = SteadyClock::now();
        // Kept in its own statement so the X-ray has finished before the elapsed time is read;
        // inside one call the order of the arguments would not be fixed.
        const DiskXRay xray = scanner.diskXRay();
        out.lines(ReportText::xrayLines(xray, secondsSince(start)));
    }
}

}  // namespace CLIReport
