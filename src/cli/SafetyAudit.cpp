/*
 * Checks the deletion rules twice: against a throwaway home whose contents are known, and against
 * the real scan of a given home. The self-test creates a private root, writes and dates the
 * fixture, reads the media references out of it, builds the guard from those references, then
 * compares scans, rules and one cleaning attempt with fixed expectations. That order matters,
 * because the guard can only protect the clip once the draft quoting it has been written and read.
 * The real run passes scan results and the guard to the audit, which deletes nothing and adds up
 * totals. Both runs report through the caller's writer and return a count in which 0 means
 * success.
 */
#include "cli/SafetyAudit.h"

#include "cli/AppSettingsSnapshot.h"
#include "cli/ReportText.h"
#include "engine/Cleaner.h"
#include "engine/SafetyGuard.h"
#include "engine/Scanner.h"
#include "platform/FileContents.h"
#include "platform/OsError.h"
#include "platform/Paths.h"
#include "platform/SafeRemove.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>
#include <system_error>
#include <variant>

namespace SafetyAudit {

namespace {

constexpr double day = 86'400.0;

// Sets the modification time of `path` (a link as the link) to now minus `ageSeconds`; the
// access time stays. Returns 0 or the errno.
int setAge(const fs::path& path, double ageSeconds) {
    // The age is subtracted on the system clock because file times are counted from the same
    // epoch; a steady clock has no relation to them.
    const auto now = std::chrono::system_clock::now();
    const auto when = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::duration<double>(ageSeconds));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    struct timespec times[2] = {};
    // UTIME_OMIT tells utimensat to leave this timestamp alone, so the seconds field beside it is
    // ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // Integer division truncates towards zero, so a moment before 1970 gives a negative remainder,
    // which utimensat rejects. For ns = -1 the parts are 0 s and -1 ns; borrowing a second turns
    // them into -1 s and 999,999,999 ns.
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += 1'000'000'000;
        --times[1].tv_sec;
    }
    return ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

// A file holding `bytes` zero bytes whose blocks are allocated (scanners count allocated
// bytes, so a sparse file would look empty). Returns 0 or the errno.
int writeZeros(const fs::path& path, std::int64_t bytes) {
    // O_NOFOLLOW makes the open fail if the last component is a link, so the zeros cannot land in
    // a file elsewhere.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    // posix_fallocate returns its error number instead of setting errno, and rejects a length of 0
    // with EINVAL. An empty entry therefore skips the call and keeps error at 0.
    int error = bytes > 0 ? ::posix_fallocate(fd, 0, bytes) : 0;
    if (error == EOPNOTSUPP || error == EINVAL) {
        // A file system without allocation support gets the zeros written.
        error = 0;
        static const char zeros[1 << 16] = {};
        // Writes at most 65,536 bytes a turn and subtracts what was really written, so short
        // writes are continued. An entry of 30,000,000 bytes takes 457 full chunks and a last one
        // of 50,048 if no write falls short.
        for (std::int64_t left = bytes; left > 0;) {
            const auto chunk = static_cast<size_t>(std::min<std::int64_t>(left, sizeof zeros));
            const ssize_t n = ::write(fd, zeros, chunk);
            if (n < 0 && errno == EINTR) continue;
            // A write that makes no progress ends the loop as EIO; without this, a result of 0
            // would leave the remainder unchanged and loop forever.
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            left -= n;
        }
    }
    // Some file systems report a failed write only at close, so its result counts too, but it must
    // not hide an earlier error.
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

// A fixture entry that could not be made, and why.
struct FixtureFailure {
    std::string entry;  // below the fake home, or the folder that could not be made
    int error = 0;
};

// The fixture below the fake home.
class Fixture {
public:
    explicit Fixture(fs::path home) : home_(std::move(home)) {}

    // Builds the fixture; stops at the first entry that cannot be made (no space, no
    // permission), since every check after it would judge a fixture that is not there.
    std::optional<FixtureFailure> build() const {
        const std::string project = "Movies/Kanal/bolum-1/";
        const std::string draft = "Movies/CapCut/User Data/Projects/com.lveditor.draft/p1/draft_content.json";
        const std::string clip = project + "kullanilan/_yedek/klip.mp4";
        struct Entry {
            std::string rel;
            std::int64_t bytes;
            double ageDays;
        };
        // The ages here are only the first dates. The final pass replaces them by the path rule,
        // so final_v1 to final_v3 end at 9, 8 and 7 days instead of 10, 9 and 8, and the files
        // listed with age 0 become 10 or 200 days old.
        const Entry entries[] = {
            {project + "plan.md", 0, 10},
            {project + "PAYLAS/final.mp4", 30'000'000, 10},
            {project + "_yedek/eski.mp4", 60'000'000, 10},
            {clip, 60'000'000, 10},
            {project + "ham/C001.mov", 60'000'000, 10},
            {project + "final_v1.mp4", 25'000'000, 10},
            {project + "final_v2.mp4", 25'000'000, 9},
            {project + "final_v3.mp4", 25'000'000, 8},
            {draft, 0, 0},
            {"Documents/kod/app/.git/HEAD", 0, 0},
            {"Documents/kod/app/main.swift", 0, 0},
            {"Library/Mobile Documents/com~apple~CloudDocs/belge.pdf", 1'000, 0},
            {"Documents/eski/package.json", 0, 200},
            {"Documents/eski/index.js", 0, 200},
            {"Documents/eski/node_modules/x/index.js", 40'000'000, 0},
            {"Documents/eski/node_modules/y/.git/HEAD", 0, 0},
        };
        for (const Entry& e : entries) {
            if (const int r = mk(e.rel, e.bytes, e.ageDays)) return FixtureFailure{e.rel, r};
            // The draft is first made empty like the other entries, which also creates its
            // folders; only then is it replaced by JSON naming the clip. The path is built from
            // the same home as the clip in the self-test, so the two strings can be compared
            // exactly.
            if (e.rel == draft)
                if (const int r = writeDraft(home_ / draft, home_ / clip)) return FixtureFailure{draft, r};
        }
        // Dating comes last because each file or folder created inside a folder refreshes that
        // folder's modification time, which would undo an age set earlier.
        return redate();
    }

private:
    // One file of `bytes` zero bytes with its folders. Returns 0 or the errno.
    int mk(const std::string& rel, std::int64_t bytes, double ageDays) const {
        const fs::path url = home_ / rel;
        std::error_code ec;
        // Folders that exist already are no error here, so entries can share parents in whatever
        // order they are listed.
        fs::create_directories(url.parent_path(), ec);
        if (ec) return ec.value();
        if (const int r = writeZeros(url, bytes)) return r;
        // Age 0 means the time of writing is kept for now.
        return ageDays > 0 ? setAge(url, ageDays * day) : 0;
    }

    // A CapCut project file that quotes `media`, written atomically. Returns 0 or the errno.
    static int writeDraft(const fs::path& draft, const fs::path& media) {
        // By default dump throws on text that is not valid UTF-8. The replace handler substitutes
        // such bytes, so an unusual temporary path cannot end the self-test with an exception.
        const std::string text =
            nlohmann::json{{"path", media.string()}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Cleared first so that a stale errno from an earlier call is not reported as the cause; a
        // failure that sets none becomes EIO.
        errno = 0;
        if (FileContents::replace(draft, text)) return 0;
        return errno != 0 ? errno : EIO;
    }

    // Dates every entry below the home, hidden ones and folders included.
    std::optional<FixtureFailure> redate() const {
        std::error_code ec;
        // One pass from parent to child is enough, since changing a child's timestamp does not
        // touch its folder's. A failed step ends the loop, so the error code is looked at again
        // afterwards to tell an aborted walk from a finished one.
        for (auto it = fs::recursive_directory_iterator(home_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string rel = Paths::relativeToHome(it->path(), home_);
            // The leading slash lets a pattern such as "/eski" also match an entry directly below
            // the home.
            if (const int r = setAge(it->path(), fixtureAgeSeconds("/" + rel))) return FixtureFailure{rel, r};
        }
        if (ec) return FixtureFailure{".", ec.value()};
        return std::nullopt;
    }


    fs::path home_;
};

// Creates "orbelle-selftest-XXXXXX" in `temp` with an exclusive mkdir, drawing a new name
// when one exists already; the errno when no root could be made.
std::variant<fs::path, int> createRoot(const fs::path& temp) {
    // Only a name collision is worth another draw. Errors such as a missing folder or no
    // permission would recur, so they are returned at once, and 16 collisions in a row give up
    // with EEXIST.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path root = temp / ("orbelle-selftest-" + Uuid::random().text().substr(0, 6));
        if (::mkdir(root.c_str(), 0700) == 0) return root;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Prints each expectation as it is judged and counts the failed ones; that count becomes the
// self-test's result. It holds a reference to the writer, which must outlive it.
class Expectations {
public:
    explicit Expectations(LineWriter& out) : out_(out) {}
    void expect(bool ok, const std::string& text) {
        out_.line((ok ? "  ✅ " : "  ❌ ") + text);
        if (!ok) ++failures_;
    }
    int failures() const { return failures_; }

private:
    LineWriter& out_;
    int failures_ = 0;
};

}  // namespace

// Gives the age by the first rule that matches, so "/eski" wins over a version name.
// "final_v3.mp4" has the stem "final_v3", hence N = 3 and 7 days; a higher version is newer, as
// the newest-versions check needs. A stem without a final digit counts as version 1 and gets 9
// days.
double fixtureAgeSeconds(const std::string& pathBelowHome) {
    if (Text::contains(pathBelowHome, "/eski")) return 200 * day;
    const std::string name = Paths::lastComponent(pathBelowHome);
    if (Text::startsWith(name, "final_v")) {
        const std::string stem = Paths::stem(pathBelowHome);
        int n = 1;
        if (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') n = stem.back() - '0';
        return (10 - n) * day;
    }
    return 10 * day;
}

// Runs the steps in a fixed order: root, fixture, references, guard, scans, rules, cleaning,
// removal. The result is the number of failed expectations, or the negative fixtureFailed, which
// no count can equal.
int runSelfTest(LineWriter& out) {
    // The resolved temporary folder: the root is then reached without any link on the way,
    // and removing it never follows one.
    const fs::path temp = Paths::resolveExistingPrefix(SystemPaths::temporaryDirectory());
    out.line("== Öz-test (sahte ev dizini)");
    const std::variant<fs::path, int> made = createRoot(temp);
    std::optional<FixtureFailure> failure;
    if (const int* error = std::get_if<int>(&made)) failure = FixtureFailure{temp.string(), *error};
    const fs::path* root = std::get_if<fs::path>(&made);
    const fs::path home = root != nullptr ? Paths::standardize(*root / "home") : fs::path();
    // Without a root the home path is empty, so the fixture is built only when creating the root
    // succeeded.
    if (!failure) failure = Fixture(home).build();
    if (failure) {
        // Rule checks on a fixture that is not there would fail for the fixture's sake and
        // read like broken protection rules: say what could not be made instead.
        out.line("  ⚠️  Sahte ev kurulamadı: " + failure->entry + " — " + OsError::describe(failure->error));
        out.line("Öz-test: YAPILAMADI (koruma kuralları denenmedi)");
        // A partly built fixture is removed as well; a null root means there is nothing to remove.
        if (root != nullptr) SafeRemove::remove(*root);
        return fixtureFailed;
    }
    const fs::path clip = home / "Movies/Kanal/bolum-1/kullanilan/_yedek/klip.mp4";

    const Scanner scanner{home};
    const std::vector<std::string> refs = scanner.referencedMediaPaths();
    const SafetyGuard guard(home, refs, temp);
    Expectations e(out);

    e.expect(std::find(refs.begin(), refs.end(), clip.string()) != refs.end(), "CapCut referansı okunuyor");

    ScanConfig videoConfig;
    videoConfig.activeDays = 30;
    videoConfig.duplicateMinBytes = 0;
    videoConfig.enabled = {CategoryKey::videoProduction};
    const ScanCategory video = scanner.scanVideoProduction(videoConfig);
    const auto inHome = [&home](const fs::path& p) { return Paths::isStrictlyUnder(Paths::standardize(p), home); };
    std::vector<std::string> paths;
    // Stays empty when no path ends in the backup folder, and the expectation below then counts it
    // as not selected. Otherwise the first matching path decides.
    std::optional<bool> backupSelected;
    for (const auto& item : video.items) {
        for (const auto& p : item.paths) {
            if (!inHome(p)) continue;
            paths.push_back(p.string());
            if (!backupSelected && Text::endsWith(p.string(), "bolum-1/_yedek")) backupSelected = item.selected;
        }
    }
    const auto any = [&paths](const std::function<bool(const std::string&)>& f) {
        return std::any_of(paths.begin(), paths.end(), f);
    };
    e.expect(any([](const std::string& p) { return Text::endsWith(p, "bolum-1/_yedek"); }),
             "teslim edilmiş projenin _yedek'i bulunuyor");
    e.expect(backupSelected.value_or(false), "teslim edilmiş proje 🟢 seçili geliyor");
    // The negated checks would also hold for an empty list. The positive ones around them, for
    // _yedek and final_v1, fail when the scan found nothing.
    e.expect(!any([](const std::string& p) { return Text::contains(p, "kullanilan"); }),
             "CapCut'ın kullandığı klasör önerilmiyor");
    e.expect(!any([](const std::string& p) { return Text::contains(p, "/ham"); }), "ham çekim önerilmiyor");
    e.expect(!any([](const std::string& p) { return Text::contains(p, "PAYLAS"); }), "teslim klasörü önerilmiyor");
    e.expect(any([](const std::string& p) { return Text::endsWith(p, "final_v1.mp4"); }) &&
                 !any([](const std::string& p) { return Text::endsWith(p, "final_v3.mp4"); }),
             "eski sürüm önerilir, en yeni 2 sürüm kalır");

    const ScanCategory deps = scanner.scanProjectDeps(Scanner::discoverProjects({home / "Documents"}, 4), 30);
    e.expect(std::any_of(deps.items.begin(), deps.items.end(),
                         [](const ScanItem& item) {
                             return std::any_of(item.paths.begin(), item.paths.end(), [](const fs::path& p) {
                                 return Paths::lastComponent(p) == "node_modules";
                             });
                         }),
             "200 günlük projenin node_modules'ü bulunuyor");

    out.line("== Koruma kuralları");
    struct RuleCase {
        fs::path url;
        bool refused;
        const char* text;
    };
    const RuleCase rules[] = {
        {home, true, "ev dizini silinemez"},
        {home / "Documents", true, "~/Documents silinemez"},
        {home / "Library/Caches", true, "~/Library/Caches kökü silinemez"},
        {home / "Documents/kod/app", true, "git deposu silinemez"},
        {home / "Documents/kod", true, "git deposu içeren klasör silinemez"},
        {home / "Library/Mobile Documents/com~apple~CloudDocs/belge.pdf", true, "iCloud Drive silinemez"},
        {home / "Movies/Kanal/bolum-1/kullanilan", true, "CapCut'ın kullandığı dosyanın üst klasörü silinemez"},
        {"/System/Library", true, "sistem klasörü silinemez"},
        {home / "Documents/eski/node_modules", false, "node_modules silinebilir (içinde .git olsa da)"},
        {home / "Movies/Kanal/bolum-1/_yedek", false, "proje _yedek'i silinebilir"},
        // Appended as typed: the rules themselves must not let the dots climb out.
        {fs::path(home.string() + "/Documents/../../../../../../../../../etc"), true, "../ ile kaçış engelleniyor"},
    };
    // Compares in both directions: a guard that refused everything would fail on the two deletable
    // rows, and one that refused nothing would fail on all the others.
    for (const auto& rule : rules) e.expect(guard.check(rule.url).has_value() == rule.refused, rule.text);

    // A hand-made item with every flag in favour of deletion, selected, safe and permanent,
    // pointing at a git repository. With these values only the guard passed to the cleaner stands
    // for a reason to refuse it. It runs after the other checks because a broken guard would
    // delete part of the fixture.
    ScanCategory bad{.key = CategoryKey::largeFolders, .name = "t"};
    bad.items.push_back(ScanItem{.title = "kötü",
                                 .paths = {home / "Documents/kod/app"},
                                 .bytes = 1,
                                 .safety = Safety::safe,
                                 .policy = DeletePolicy::permanent,
                                 .selected = true,
                                 .cleanVia = CleanVia::paths()});
    const CleanResult result = Cleaner::clean({bad}, false, false, &guard);
    std::error_code ec;
    // The file must survive and an error must be recorded, so skipping the item silently also
    // fails.
    e.expect(fs::exists(home / "Documents/kod/app/main.swift", ec) && !result.errors.empty(),
             "temizleyici korunan yolu silmeyi reddediyor");

    out.line("Öz-test: " + (e.failures() == 0 ? std::string("HEPSİ GEÇTİ") : std::to_string(e.failures()) + " HATA"));
    // The root exists here, because a failed creation has already returned above.
    SafeRemove::remove(*root);
    return e.failures();
}

// Walks the categories in order and prints findings before each category's own summary line. A
// path can count more than once: one that is active, protected and absent adds 1 to the protected
// paths and 2 to the violations.
AuditTotals audit(const std::vector<ScanCategory>& categories, const Check& check, const fs::path& home,
                  LineWriter& out) {
    const fs::path standardHome = Paths::standardize(home);
    AuditTotals totals;
    std::map<std::string, std::string> suggestedBy;
    for (const auto& category : categories) {
        int categoryProtected = 0;
        for (const auto& item : category.items) {
            // Items cleaned by other means have no paths to judge, so they stay out of the path
            // total, yet they still count in the category line below.
            if (!item.cleanVia.isPaths()) continue;
            totals.paths += static_cast<int>(item.paths.size());
            // A protected path is a violation only if a cleaning could reach it; an unselected or
            // locked item merely gets a notice.
            const bool active = item.selected && !item.locked;
            for (const auto& path : item.paths) {
                const std::string full = path.string();
                if (const auto reason = check(path)) {
                    ++totals.protectedPaths;
                    ++categoryProtected;
                    if (active) {
                        ++totals.violations;
                        out.line("  ❌ İHLAL [" + category.name + "] seçili ama korunuyor: " + full + " — " + *reason);
                    } else {
                        out.line("  🛡  [" + category.name +
                                 "] silinmez: " + Paths::tildeDisplay(path, standardHome) + " — " + *reason);
                    }
                }
                std::error_code ec;
                // A dangling link still exists: it is what would be removed.
                if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) {
                    ++totals.violations;
                    out.line("  ❌ İHLAL [" + category.name + "] yok olan yol: " + full);
                }
                // Two categories naming one path is a warning and leaves the totals alone. The map
                // keeps the latest category, so a path suggested by A, B and then C is reported
                // for C against B.
                const auto earlier = suggestedBy.find(full);
                if (earlier != suggestedBy.end() && earlier->second != category.name && item.selected)
                    out.line("  ⚠️  [" + category.name + "] ve [" + earlier->second +
                             "] aynı yolu öneriyor: " + full);
                suggestedBy[full] = category.name;
            }
        }
        const auto selected = std::count_if(category.items.begin(), category.items.end(),
                                            [](const ScanItem& item) { return item.selected && !item.locked; });
        std::string line = "== " + category.name + ": " + std::to_string(category.items.size()) + " öğe, " +
                           ReportText::size(ReportText::totalBytes(category)) + " · seçili " +
                           std::to_string(selected) + " (" + ReportText::size(category.selectedBytes()) + ")";
        if (categoryProtected >= 1) line += " · " + std::to_string(categoryProtected) + " yol korumada";
        out.line(line);
    }
    return totals;
}

std::string auditSummaryLine(const AuditTotals& totals, double seconds) {
    return "Denetim: " + std::to_string(totals.paths) + " yol, " + std::to_string(totals.protectedPaths) +
           " korumada, " + std::to_string(totals.violations) + " ihlal · " + ReportText::secs(seconds) + " sn";
}

// The measured time covers the scan, building the guard and the audit. The lambda borrows the
// guard, which lives until the audit has returned.
int runReal(LineWriter& out, const fs::path& home) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<ScanCategory> categories = Scanner{home}.scanAll(AppSettingsSnapshot::defaultConfig(home));
    const SafetyGuard guard = SafetyGuard::standard(home);
    const AuditTotals totals = audit(
        categories, [&guard](const fs::path& p) { return guard.check(p); }, home, out);
    out.line(auditSummaryLine(totals, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()));
    return totals.violations;
}

}  // namespace SafetyAudit
