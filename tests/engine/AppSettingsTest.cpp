/*
 * Runs AppSettings against a real key-value file in a temporary folder and checks what it loads,
 * what it writes and what a scan receives from it. Most tests follow one path: put a value in the
 * store or call setters, build a second AppSettings over the same file, then compare that object
 * or the stored JSON with the expected values. The settings are kept as one JSON text under a
 * single storage key, so a change to one setting rewrites them all. Snapshot tests check the later
 * step, where raw settings become resolved paths and clamped numbers while the stored values stay
 * as they were.
 */
#include "engine/AppSettings.h"

#include "TestFs.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <optional>

namespace {

using Json = nlohmann::json;
using Keys = std::set<CategoryKey>;

// Counts completed writes of one stored-values file: every write renames a finished file
// into place, so each shows up as exactly one "moved to" event for the file's name.
class WriteCounter {
public:
    // The watch is on the parent folder because a rename puts a new file under the name, which a
    // watch on the old file would not follow. That folder must exist before a counter is built, so
    // the tests that use one create it first. Without IN_NONBLOCK, take() would hang on an empty
    // queue instead of returning zero.
    explicit WriteCounter(const fs::path& file) : name_(file.filename().string()) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO);
    }
    ~WriteCounter() { ::close(fd_); }

    // Writes since the last call.
    int take() {
        int count = 0;
        // The kernel fills the buffer with event structs, so it needs their alignment before the
        // cast below may read them in place.
        alignas(inotify_event) char buffer[8192];
        ssize_t n = 0;
        // Reads until the queue is empty, when the non-blocking descriptor returns -1. Draining
        // everything is what makes the next call start from zero.
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // A len of zero means the event carries no name. Comparing names leaves out other
                // files moved into the same folder.
                if (event->len > 0 && name_ == event->name) ++count;
                // Events vary in size: a 16-byte header plus len bytes of name, padding included.
                // For "defaults.json" the 13 characters and the terminator are padded to 16, so
                // the next event starts 32 bytes further on.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    std::string name_;
    int fd_ = -1;
};

// The range constructor needs both iterators from one sequence, so this holds only while
// allCases() refers to the same storage on each call.
const Keys kAll{CategoryKeys::allCases().begin(), CategoryKeys::allCases().end()};
// Loading adds these to whatever the stored "enabled" list holds. A stored list with just docker
// therefore loads as seven categories, not one.
const Keys kSixAlwaysOn{CategoryKey::largeFolders, CategoryKey::videoProduction, CategoryKey::projectDeps,
                        CategoryKey::appLeftovers, CategoryKey::systemJunk,      CategoryKey::aiModels};
const Keys kDefaultAuto{CategoryKey::derivedData, CategoryKey::projectBuilds, CategoryKey::packageCaches};

// A stored value holding only the required keys, with values unlike the defaults.
Json requiredOnly() {
    // The decode cases alter one key of this object at a time. Since 60 and 100 differ from the
    // defaults 30 and 40, a check can tell a decoded value from a fallback.
    return Json::parse(R"({"baseFolders":["Work"],"protectedPaths":["Secret"],"activeDays":60,
        "duplicateMinMB":100,"enabled":["derivedData","docker"],"personalPolicyPermanent":true,
        "emptyTrashAfter":true})");
}

// Protected paths are a parameter because they can survive a value that is otherwise rejected,
// while every other setting checked here falls back to its default.
void expectDefaults(const AppSettings& s, const std::vector<std::string>& protectedPaths = {}) {
    EXPECT_EQ(s.baseFolders(), (std::vector<std::string>{"Documents", "Developer", "Projects", "code", "src", "Desktop"}));
    EXPECT_EQ(s.protectedPaths(), protectedPaths);
    EXPECT_EQ(s.activeDays(), 30);
    EXPECT_EQ(s.duplicateMinMB(), 40);
    EXPECT_EQ(s.enabled(), kAll);
    EXPECT_FALSE(s.personalPolicyPermanent());
    EXPECT_FALSE(s.emptyTrashAfter());
}

void expectOptionalDefaults(const AppSettings& s) {
    EXPECT_FALSE(s.autoCleanEnabled());
    EXPECT_EQ(s.autoIntervalHours(), 24);
    EXPECT_EQ(s.autoCategories(), kDefaultAuto);
    EXPECT_EQ(s.lastAutoRun(), std::nullopt);
    EXPECT_TRUE(s.notifyAuto());
    EXPECT_FALSE(s.notifyManual());
    EXPECT_TRUE(s.lowDiskAlert());
    EXPECT_EQ(s.lowDiskGB(), 15);
}

class AppSettingsTest : public ::testing::Test {
protected:
    // Each call builds a new store object over the same path, so checks do not go through the
    // AppSettings object under test.
    Defaults store() const { return Defaults(file_); }
    AppSettings load() const { return AppSettings(store(), home_); }
    // ASSERT_TRUE needs a void function and returns only from this helper; a failure here is
    // recorded, but the calling test goes on.
    void storeJson(const Json& object) { ASSERT_TRUE(store().set(AppSettings::storageKey, object.dump())); }
    // The store holds a string that contains JSON, so the text has to be parsed once more to reach
    // the single settings.
    Json storedJson() const { return Json::parse(store().string(AppSettings::storageKey).value); }

    // The two paths below are initialized from this folder, so it must stay declared before them.
    // The "config" folder is not created here: a first write creates it, but a WriteCounter needs
    // it earlier.
    testfs::TempDir dir_;
    fs::path home_ = testfs::makeDir(dir_ / "home");
    fs::path file_ = dir_ / "config" / "defaults.json";
};

}  // namespace

TEST_F(AppSettingsTest, FreshStoreHasTheDefaultsAndWritesNothingUntilAChange) {
    testfs::makeDir(file_.parent_path());
    WriteCounter writes(file_);
    AppSettings s = load();
    expectDefaults(s);
    expectOptionalDefaults(s);
    (void)s.snapshot();
    // Covers the load and the snapshot together: neither may create the file, even though all the
    // defaults were handed out.
    EXPECT_EQ(writes.take(), 0);
    EXPECT_FALSE(fs::exists(file_));

    s.setLowDiskGB(20);
    EXPECT_EQ(writes.take(), 1);
    // Only lowDiskGB was set, yet activeDays is stored too, because a save writes the whole set of
    // values. An unset last run is left out rather than written as null.
    const Json stored = storedJson();
    EXPECT_EQ(stored["lowDiskGB"], 20);
    EXPECT_EQ(stored["activeDays"], 30);
    EXPECT_FALSE(stored.contains("lastAutoRun"));
}

TEST_F(AppSettingsTest, EveryChangeWritesOnceAndTellsTheSubscribers) {
    testfs::makeDir(file_.parent_path());
    AppSettings s = load();
    int heard = 0;
    const auto token = s.subscribe([&] { ++heard; });
    WriteCounter writes(file_);
    // Each setter gets a value unlike its default, so the reload below would expose a setting that
    // was never written or never read back.
    const std::function<void()> changes[] = {
        [&] { s.setBaseFolders({"A"}); },
        [&] { s.setProtectedPaths({"B"}); },
        [&] { s.setActiveDays(10); },
        [&] { s.setDuplicateMinMB(5); },
        [&] { s.setEnabled({CategoryKey::docker}); },
        [&] { s.setPersonalPolicyPermanent(true); },
        [&] { s.setEmptyTrashAfter(true); },
        [&] { s.setAutoCleanEnabled(true); },
        [&] { s.setAutoIntervalHours(6); },
        [&] { s.setAutoCategories({CategoryKey::simulator}); },
        [&] { s.setLastAutoRun(ReferenceDate::Clock::now()); },
        [&] { s.setNotifyAuto(false); },
        [&] { s.setNotifyManual(true); },
        [&] { s.setLowDiskAlert(false); },
        [&] { s.setLowDiskGB(50); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        // take() resets the count, so this is the number of writes by this setter alone, while
        // heard keeps adding up and must equal i + 1. Both are checked right after the call, so
        // saving and notifying must be finished when a setter returns.
        EXPECT_EQ(writes.take(), 1) << "change " << i;
        EXPECT_EQ(heard, static_cast<int>(i + 1)) << "change " << i;
    }
    // Everything written comes back (the six categories are turned on again by the load).
    const AppSettings again = load();
    EXPECT_EQ(again.baseFolders(), std::vector<std::string>{"A"});
    EXPECT_EQ(again.protectedPaths(), std::vector<std::string>{"B"});
    EXPECT_EQ(again.activeDays(), 10);
    EXPECT_EQ(again.duplicateMinMB(), 5);
    Keys enabled = kSixAlwaysOn;
    enabled.insert(CategoryKey::docker);
    EXPECT_EQ(again.enabled(), enabled);
    EXPECT_TRUE(again.personalPolicyPermanent());
    EXPECT_TRUE(again.emptyTrashAfter());
    EXPECT_TRUE(again.autoCleanEnabled());
    EXPECT_EQ(again.autoIntervalHours(), 6);
    EXPECT_EQ(again.autoCategories(), Keys{CategoryKey::simulator});
    // The time passed in was not kept, so only its presence can be checked here; the exact round
    // trip has its own test.
    EXPECT_TRUE(again.lastAutoRun().has_value());
    EXPECT_FALSE(again.notifyAuto());
    EXPECT_TRUE(again.notifyManual());
    EXPECT_FALSE(again.lowDiskAlert());
    EXPECT_EQ(again.lowDiskGB(), 50);

    // The change after this is the sixteenth, but the count must stay at 15, the number of entries
    // in the table.
    s.unsubscribe(token);
    s.setActiveDays(11);
    EXPECT_EQ(heard, static_cast<int>(std::size(changes)));
}

TEST_F(AppSettingsTest, DecodeTable) {
    struct Case {
        const char* name;
        std::function<Json()> stored;  // the stored JSON value (normally the JSON text)
        std::function<void(const AppSettings&)> check;
    };
    // The edit is captured by value because the returned function runs later, in the loop, when
    // this call's parameter is gone.
    const auto textOf = [](std::function<void(Json&)> edit) {
        return [edit] {
            Json o = requiredOnly();
            edit(o);
            // dump() gives the object's text and Json(...) wraps it as a JSON string, the form the
            // store normally holds. The last case skips this step and stores the object itself.
            return Json(o.dump());
        };
    };
    // Undecodable: everything stays default except the salvaged protected paths.
    const auto rejected = [](std::vector<std::string> salvaged) {
        return [salvaged](const AppSettings& s) {
            expectDefaults(s, salvaged);
            expectOptionalDefaults(s);
        };
    };
    // Decoding is all or nothing: one bad key, even an optional one, puts every setting back to
    // its default. Protected paths are then read separately and kept only if the whole list is
    // text, so ["Secret"] survives a wrong activeDays, but ["Secret", 3] yields an empty list.
    // Text that does not parse yields nothing. A missing or null optional key and an unknown key
    // are no errors.
    const std::vector<Case> cases = {
        {"optional keys missing", textOf([](Json&) {}),
         [](const AppSettings& s) {
             EXPECT_EQ(s.baseFolders(), std::vector<std::string>{"Work"});
             EXPECT_EQ(s.protectedPaths(), std::vector<std::string>{"Secret"});
             EXPECT_EQ(s.activeDays(), 60);
             EXPECT_EQ(s.duplicateMinMB(), 100);
             EXPECT_TRUE(s.personalPolicyPermanent());
             EXPECT_TRUE(s.emptyTrashAfter());
             expectOptionalDefaults(s);
         }},
        {"optional keys present", textOf([](Json& o) {
             o.update(Json::parse(R"({"autoCleanEnabled":true,"autoIntervalHours":3,"autoCategories":["simulator"],
                 "lastAutoRun":700000000.25,"notifyAuto":false,"notifyManual":true,"lowDiskAlert":false,"lowDiskGB":7})"));
         }),
         [](const AppSettings& s) {
             EXPECT_TRUE(s.autoCleanEnabled());
             EXPECT_EQ(s.autoIntervalHours(), 3);
             EXPECT_EQ(s.autoCategories(), Keys{CategoryKey::simulator});
             ASSERT_TRUE(s.lastAutoRun());
             // The quarter second is exact in binary, so comparing doubles for equality is sound
             // here.
             EXPECT_EQ(ReferenceDate::fromTimePoint(*s.lastAutoRun()), 700000000.25);
             EXPECT_FALSE(s.notifyAuto());
             EXPECT_TRUE(s.notifyManual());
             EXPECT_FALSE(s.lowDiskAlert());
             EXPECT_EQ(s.lowDiskGB(), 7);
         }},
        {"optional key null", textOf([](Json& o) { o["lowDiskGB"] = nullptr; }),
         [](const AppSettings& s) {
             // Seeing 60 rather than 30 proves that the null did not reject the whole value; only
             // lowDiskGB falls back, to 15.
             EXPECT_EQ(s.activeDays(), 60);
             EXPECT_EQ(s.lowDiskGB(), 15);
         }},
        {"whole-second date", textOf([](Json& o) { o["lastAutoRun"] = 700000000; }),
         [](const AppSettings& s) {
             ASSERT_TRUE(s.lastAutoRun());
             // The JSON number has no fraction and is parsed as an integer, which must be accepted
             // as a time as well.
             EXPECT_EQ(ReferenceDate::fromTimePoint(*s.lastAutoRun()), 700000000.0);
         }},
        {"unknown extra key", textOf([](Json& o) { o["futureSetting"] = {1, 2}; }),
         [](const AppSettings& s) { EXPECT_EQ(s.activeDays(), 60); }},
        {"only derivedData enabled", textOf([](Json& o) { o["enabled"] = {"derivedData"}; }),
         [](const AppSettings& s) {
             Keys expected = kSixAlwaysOn;
             expected.insert(CategoryKey::derivedData);
             EXPECT_EQ(s.enabled(), expected);
         }},
        {"required key missing", textOf([](Json& o) { o.erase("enabled"); }), rejected({"Secret"})},
        {"unknown category", textOf([](Json& o) { o["enabled"] = {"derivedData", "nope"}; }), rejected({"Secret"})},
        {"unknown automatic category", textOf([](Json& o) { o["autoCategories"] = {"Docker"}; }),
         rejected({"Secret"})},
        {"wrong type", textOf([](Json& o) { o["activeDays"] = "30"; }), rejected({"Secret"})},
        {"wrong optional type", textOf([](Json& o) { o["notifyAuto"] = 1; }), rejected({"Secret"})},
        {"protected paths not all text", textOf([](Json& o) { o["protectedPaths"] = {"Secret", 3}; }), rejected({})},
        {"malformed JSON", [] { return Json(R"({"protectedPaths":["Secret"],)"); }, rejected({})},
        {"JSON array", [] { return Json("[]"); }, rejected({})},
        {"object instead of its text", [] { return requiredOnly(); }, rejected({"Secret"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty store, so nothing left by the case before can reach this
        // one.
        fs::remove(file_);
        ASSERT_TRUE(store().set(AppSettings::storageKey, c.stored()));
        // The whole file is compared, not just the settings value, so a backup written during a
        // load would show up too.
        const std::string before = testfs::readText(file_);
        c.check(load());
        // Loading never writes, whatever it found.
        EXPECT_EQ(testfs::readText(file_), before);
    }
}

TEST_F(AppSettingsTest, UndecodableValueIsKeptWhenTheFirstChangeReplacesIt) {
    Json bad = requiredOnly();
    // One unknown category is enough to make the value undecodable, while its protected paths stay
    // readable.
    bad["enabled"] = {"derivedData", "quantumCache"};
    const std::string badText = bad.dump();
    ASSERT_TRUE(store().set(AppSettings::storageKey, badText));

    AppSettings s = load();
    EXPECT_EQ(s.protectedPaths(), std::vector<std::string>{"Secret"});
    // This save would overwrite text that could not be read, so that text is first kept under a
    // second key. The new value is built from the defaults plus the salvaged paths, which is why
    // "Secret" is still in it.
    s.setNotifyManual(true);
    EXPECT_EQ(store().string("OrbelleSettings.v2.bozuk").value, badText);
    const Json written = storedJson();
    EXPECT_EQ(written["protectedPaths"], Json({"Secret"}));
    EXPECT_EQ(written["notifyManual"], true);

    // Later writes replace a decodable value: the backup stays the original one.
    s.setNotifyManual(false);
    EXPECT_EQ(store().string("OrbelleSettings.v2.bozuk").value, badText);

    // A value that always decoded is never copied.
    testfs::TempDir other;
    // A separate file, so the backup made above cannot be mistaken for one made here. The first
    // change writes into an empty store and the second replaces a readable value; neither calls
    // for a backup.
    const Defaults clean(other / "d.json");
    AppSettings fresh(clean, home_);
    fresh.setActiveDays(9);
    fresh.setActiveDays(10);
    EXPECT_EQ(clean.value("OrbelleSettings.v2.bozuk").status, Defaults::Status::missing);
}

TEST_F(AppSettingsTest, LastRunRoundTripsUnderEveryLocaleAndNoneOmitsTheKey) {
    using namespace std::chrono;
    // The stored number is 978,307,200 seconds below this count: 1,765,432,109.876543 becomes
    // 787,124,909.876543. Near that size doubles lie about 0.00000012 s apart, so the microseconds
    // can still be recovered exactly.
    const auto when = ReferenceDate::Clock::time_point(microseconds(1'765'432'109'876'543));
    // Some locales write a decimal comma, which would break the JSON number; the text search below
    // insists on a point in each of them.
    testfs::inEveryLocale([&] {
        fs::remove(file_);
        AppSettings s = load();
        s.setLastAutoRun(when);
        EXPECT_EQ(load().lastAutoRun(), when);
        const std::string text = store().string(AppSettings::storageKey).value;
        EXPECT_NE(text.find("\"lastAutoRun\":787124909.8765"), std::string::npos) << text;

        // A second write of a loaded value gives the same bytes.
        AppSettings reloaded = load();
        // 15 is already the value, so nothing changes in content and any difference in the text
        // would come from how the time is formatted or parsed.
        reloaded.setLowDiskGB(15);
        EXPECT_EQ(store().string(AppSettings::storageKey).value, text);

        // This object still holds its own full state and writes all of it, so clearing the time
        // must drop the key from the stored text.
        s.setLastAutoRun(std::nullopt);
        EXPECT_FALSE(storedJson().contains("lastAutoRun"));
        EXPECT_EQ(load().lastAutoRun(), std::nullopt);
    });
}

TEST_F(AppSettingsTest, SnapshotResolvesEntriesAgainstTheHome) {
    testfs::makeDir(home_ / "Projects");
    testfs::makeDir(home_ / "Work");
    testfs::writeText(home_ / "notes.txt", "x");
    const std::string h = home_.string();
    // One typed entry, as a base folder (kept only when it exists) and as a protected path.
    struct Row {
        std::string typed;
        std::optional<fs::path> base;
        std::optional<std::string> protectedPath;
    };
    // A relative entry is joined to the home, and only a lone "~" or a leading "~/" stands for the
    // home, so "~other/x" is an ordinary name. Trailing slashes go, and ".." is removed from the
    // text alone: "Media/../Projects" works although Media does not exist. A base must exist but
    // may be a plain file, as notes.txt shows; a protected path need not exist.
    const std::vector<Row> rows = {
        {"Projects", home_ / "Projects", h + "/Projects"},
        {"/nonexistent/x", std::nullopt, "/nonexistent/x"},
        {"notes.txt", home_ / "notes.txt", h + "/notes.txt"},
        {"~/Work/", home_ / "Work", h + "/Work"},
        {"~", home_, h},
        {h + "/", home_, h},
        {"Media/../Projects", home_ / "Projects", h + "/Projects"},
        {"~other/x", std::nullopt, h + "/~other/x"},
        {"", std::nullopt, std::nullopt},  // never the whole home
    };
    std::vector<std::string> typed;
    std::vector<fs::path> bases;
    std::vector<std::string> protectedPaths;
    // Builds the expected lists in row order with repeats kept: Projects and the home each occur
    // twice, so the snapshot must neither sort nor merge entries.
    for (const auto& r : rows) {
        typed.push_back(r.typed);
        if (r.base) bases.push_back(*r.base);
        if (r.protectedPath) protectedPaths.push_back(*r.protectedPath);
    }
    AppSettings s = load();
    s.setBaseFolders(typed);
    s.setProtectedPaths(typed);
    const ScanConfig c = s.snapshot();
    // These two lists come from the same typed entries and differ only by the existence test. The
    // duplicate folders checked below get no such test: they are listed although this test created
    // none of them.
    EXPECT_EQ(c.bases, bases);
    EXPECT_EQ(c.protectedPaths, protectedPaths);
    // Without the desktop's names the English defaults add only ~/Videos, Linux's ~/Movies.
    EXPECT_EQ(c.duplicateBases, (std::vector<fs::path>{home_ / "Downloads", home_ / "Desktop", home_ / "Documents",
                                                       home_ / "Movies", home_ / "Pictures", home_ / "Videos"}));
    EXPECT_EQ(c.activeDays, 30);
    // Megabytes are decimal here: 40 times 1,000,000, not 1,048,576.
    EXPECT_EQ(c.duplicateMinBytes, 40'000'000);
    EXPECT_EQ(c.enabled, kAll);
}

// A Linux home keeps its projects in ~/projects or ~/dev: the default list finds them, and the
// stored list keeps its own names.
TEST_F(AppSettingsTest, DefaultBaseFoldersFindTheLinuxSpellingsWithoutRewritingTheSetting) {
    testfs::makeDir(home_ / "projects");
    testfs::makeDir(home_ / "dev");
    AppSettings s = load();
    // The order follows the default entries, not the alphabet: "Developer" leads to dev and stands
    // before "Projects", which leads to projects.
    EXPECT_EQ(s.snapshot().bases, (std::vector<fs::path>{home_ / "dev", home_ / "projects"}));
    EXPECT_EQ(s.baseFolders(), (std::vector<std::string>{"Documents", "Developer", "Projects", "code", "src", "Desktop"}));
}

// A Turkish desktop keeps documents in ~/Belgeler and downloads in ~/İndirilenler: the default
// base folders and the duplicate search read them beside the Mac names.
TEST_F(AppSettingsTest, TheDesktopsOwnFolderNamesAreReadBesideTheMacNames) {
    testfs::writeText(home_ / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\nXDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\nXDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n"
                          "XDG_MUSIC_DIR=\"$HOME/Müzik\"\nXDG_PICTURES_DIR=\"$HOME/Resimler\"\nXDG_VIDEOS_DIR=\"$HOME/Videolar\"\n");
    // Only these two are created, because bases must exist. Documents comes before Desktop in the
    // default list, so Belgeler is expected first, although the desktop's file names them the
    // other way round.
    testfs::makeDir(home_ / "Belgeler");
    testfs::makeDir(home_ / "Masaüstü");
    const ScanConfig c = load().snapshot();
    EXPECT_EQ(c.bases, (std::vector<fs::path>{home_ / "Belgeler", home_ / "Masaüstü"}));
    // The fixed names come first and the desktop's own follow, whether or not they exist. The
    // configured Videolar takes the place of the fallback Videos, and the music folder is not
    // searched.
    EXPECT_EQ(c.duplicateBases,
              (std::vector<fs::path>{home_ / "Downloads", home_ / "Desktop", home_ / "Documents", home_ / "Movies",
                                     home_ / "Pictures", home_ / "İndirilenler", home_ / "Masaüstü", home_ / "Belgeler",
                                     home_ / "Videolar", home_ / "Resimler"}));
}

TEST_F(AppSettingsTest, StoredNumbersAreClampedWhereTheyAreUsed) {
    struct Case {
        std::int64_t stored;
        int activeDays;
        std::int64_t duplicateMinBytes;
        std::int64_t intervalSeconds;
    };
    // Half of the longest duration the clock can hold, in whole hours, so adding it to the present
    // time cannot overflow. With 64-bit nanoseconds that is 2,562,047 / 2 = 1,281,023 hours, or
    // 4,611,682,800 seconds.
    const std::int64_t hugeInterval =
        std::chrono::duration_cast<std::chrono::hours>(ReferenceDate::Clock::duration::max()).count() / 2 * 3600;
    // Zero and negative numbers count as 1. Ten trillion megabytes would be 10^19 bytes, above the
    // 64-bit limit of about 9.22 * 10^18, so the result must stop at INT64_MAX instead of
    // wrapping; days stop at INT_MAX in the same way.
    const Case cases[] = {
        {7, 7, 7'000'000, 7 * 3600},
        {0, 1, 1'000'000, 3600},
        {-5, 1, 1'000'000, 3600},
        {10'000'000'000'000, INT_MAX, INT64_MAX, hugeInterval},
        {INT64_MAX, INT_MAX, INT64_MAX, hugeInterval},
    };
    for (const auto& c : cases) {
        Json o = requiredOnly();
        // One number goes into three settings, since each has its own unit and upper limit but the
        // same lower limit of 1.
        o["activeDays"] = c.stored;
        o["duplicateMinMB"] = c.stored;
        o["autoIntervalHours"] = c.stored;
        storeJson(o);
        const AppSettings s = load();
        EXPECT_EQ(s.activeDays(), c.stored);  // the stored value itself is left alone
        const ScanConfig config = s.snapshot();
        EXPECT_EQ(config.activeDays, c.activeDays) << c.stored;
        EXPECT_EQ(config.duplicateMinBytes, c.duplicateMinBytes) << c.stored;
        EXPECT_EQ(s.autoInterval().count(), c.intervalSeconds) << c.stored;
        // The longest interval still fits beside any present date.
        EXPECT_GT(ReferenceDate::Clock::now() + s.autoInterval(), ReferenceDate::Clock::now());
    }
}

TEST_F(AppSettingsTest, ANameThatIsNotUtf8IsStoredAndItsExactFormGoesWhenNoLongerNeeded) {
    AppSettings s = load();
    s.setActiveDays(12);
    // The byte 0xff can never occur in UTF-8, and JSON text must be UTF-8, so the exact name needs
    // an extra key beside the readable list.
    s.setProtectedPaths({"Movies/\xff"});
    EXPECT_EQ(load().protectedPaths(), std::vector<std::string>{"Movies/\xff"});
    // With a plain name the readable list is exact by itself, so the extra key has to go; left
    // behind, it could bring the old name back on the next load.
    s.setProtectedPaths({"Movies"});
    EXPECT_EQ(storedJson()["protectedPaths"], Json({"Movies"}));
    EXPECT_FALSE(storedJson().contains("protectedPathsBytes"));
    EXPECT_EQ(store().value("OrbelleSettings.v2.bozuk").status, Defaults::Status::missing);
}

// A folder whose name is not UTF-8, chosen as a protected path, made that save and every later
// one fail silently: after a restart all settings were back to their defaults.
TEST_F(AppSettingsTest, NamesThatAreNotUtf8AreStoredExactlyAndLaterSettingsSurviveAReload) {
    // Mixes a valid two-byte letter with three stray bytes, so both kinds must survive within one
    // name.
    const std::string latin1 = "/home/u/Fotoğraflar-\xe7\xfc\xff";
    {
        AppSettings s = load();
        s.setProtectedPaths({"~/Proje", latin1});
        s.setBaseFolders({latin1});
        // Saved after the odd names are already in place, so it reaches the file only if they do
        // not make the whole save fail.
        s.setActiveDays(42);
    }
    const AppSettings reloaded = load();
    EXPECT_EQ(reloaded.protectedPaths(), (std::vector<std::string>{"~/Proje", latin1}));
    EXPECT_EQ(reloaded.baseFolders(), std::vector<std::string>{latin1});
    EXPECT_EQ(reloaded.activeDays(), 42);
    // What a reader without the exact form sees: the same list, stray bytes replaced.
    const Json stored = storedJson();
    // Stops the test on a short list, because indexing a constant JSON array past its end is
    // undefined.
    ASSERT_EQ(stored["protectedPaths"].size(), 2u);
    EXPECT_EQ(stored["protectedPaths"][0], "~/Proje");
    EXPECT_TRUE(Text::isValidUtf8(stored["protectedPaths"][1].get<std::string>()));
}

TEST_F(AppSettingsTest, AFailedSaveIsLoggedOnceUntilASaveSucceeds) {
    // A path below a regular file can be neither created nor opened, so each save fails, whatever
    // rights the test runs with.
    testfs::writeText(dir_ / "blocked", "a file where the folder should be");
    AppSettings s(Defaults(dir_ / "blocked/defaults.json"), home_);
    std::vector<std::string> logged;
    s.setFailureLog([&](const std::string& line) { logged.push_back(line); });
    s.setActiveDays(3);
    // The second save fails too but must add no line, so the log still holds one entry.
    s.setDuplicateMinMB(7);
    EXPECT_EQ(s.activeDays(), 3);  // kept for this run
    // Must be an ASSERT, since the next line reads the first entry.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("blocked/defaults.json"), std::string::npos);
}
