// Start-up of the application model, its timers, the passive model, the disk status with the
// low-disk notification and the automatic-clean status text.
#include "AppStateWorld.h"
#include "LoopbackResponder.h"

#include "app/Onboarding.h"
#include "platform/ReferenceDate.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>

using namespace appstate_test;

namespace {

// Returns the file's bytes unchanged, or an empty string when it cannot be opened. The passive
// test compares two such readings to see whether anything was written.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(AppStateStart, ReadsTheDiskProbesAndStartsTheMonitorInOrderThenAppliesTheAppearanceOneTurnLater) {
    World world;
    AppState state(world.services());
    // The constructor makes these readings itself, before any event loop runs. Free space is read
    // again after the total; the test on an unreadable total shows that this second reading
    // depends on it.
    EXPECT_EQ(world.log, (std::vector<std::string>{"free", "total", "free", "access", "volumes", "sample"}));
    EXPECT_EQ(world.appearance, 0) << "the appearance waits for the next turn of the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(world.appearance, 1);
    // Running the loop a little longer gives a repeated reading or a scan the chance to show up in
    // the log.
    spin(50ms);
    EXPECT_EQ(world.log, (std::vector<std::string>{"free", "total", "free", "access", "volumes", "sample", "appearance"}))
        << "nothing is read twice and no scan starts";
    EXPECT_EQ(world.scans, 0);
    EXPECT_EQ(state.lastAutoRunText(), "Otomatik temizlik henüz çalışmadı");
    EXPECT_TRUE(state.fullDiskAccess());
    EXPECT_EQ(state.freeBytes(), 200'000'000'000);
}

TEST(AppStateStart, PassiveModelNeverActsOnItsOwn) {
    World world;
    // Everything a timer could act on is due: a clean never run, a pending archive, a full
    // disk, a welcome never finished.
    {
        // The inner scope ends this settings object before the model is built, so the model starts
        // from the stored value.
        AppSettings settings(world.defaults(), world.home);
        settings.setAutoCleanEnabled(true);
    }
    world.defaults().set(AppState::pendingKey, Defaults::Json::array({(world.home / "x").string()}));
    world.free = 1'000;
    world.scanResult = {category(CategoryKey::derivedData, "DerivedData", {item("a", 5)})};
    LoopbackResponder feed;
    feed.setReply({200, R"({"version": "99.0", "url": "https://example.invalid/x"})", 0ms});
    world.updater = Updater::Options{};
    world.updater->timings = {1ms, 1ms, 1'000ms};
    world.updater->feed = feed.url().toStdString();
    // Taken after the whole setup, so a later difference could only come from the model.
    const std::string before = fileText(world.defaultsFile);

    AppState::Options options = World::passive();
    // With 1 ms everywhere, the 200 ms wait below would let each timer fire many times over if the
    // passive model started one.
    options.timings = {1ms, 1ms, 1ms, 1ms, 1ms};
    AppState state(world.services(), options);
    spin(200ms);

    EXPECT_EQ(world.presented, 0);
    EXPECT_EQ(world.scans, 0);
    EXPECT_TRUE(world.evictions.empty());
    EXPECT_TRUE(world.posted.empty());
    EXPECT_EQ(world.samples, 0) << "the monitor is ticked by whoever renders it";
    EXPECT_EQ(world.appearance, 0);
    EXPECT_EQ(feed.requests(), 0);
    // Asking directly must have no effect either: the passive rule holds in the operations
    // themselves, not just in the timers.
    state.runAutoCleanIfDue();
    state.evictICloudPending();
    state.refreshDisk();
    // Waits for background work, so that a scan or eviction started by these calls would be
    // counted before the checks.
    world.joinTasks();
    EXPECT_EQ(world.scans, 0);
    EXPECT_TRUE(world.evictions.empty());
    EXPECT_TRUE(world.posted.empty());
    // The comparison covers the whole file, so even a recorded run time or a changed pending list
    // would be noticed.
    EXPECT_EQ(fileText(world.defaultsFile), before);
}

TEST(AppStateStart, TimersRunTheAutomaticCleanTheEvictionAndTheRefresh) {
    World world;
    {
        AppSettings settings(world.defaults(), world.home);
        settings.setAutoCleanEnabled(true);
    }
    world.defaults().set(AppState::pendingKey, Defaults::Json::array({(world.home / "x").string()}));
    LoopbackResponder feed;
    feed.setReply({200, R"({"version": "99.0", "url": "https://example.invalid/x"})", 0ms});
    world.updater = Updater::Options{};
    world.updater->timings = {1ms, std::chrono::hours(1), 1'000ms};
    world.updater->feed = feed.url().toStdString();
    AppState::Options options;
    // The one-hour value cannot elapse during the test, the 20 ms one is the refresh, and the 1 ms
    // ones come due almost at once.
    options.timings = {std::chrono::milliseconds(3'600'000), 1ms, 20ms, 1ms, 1ms};
    AppState state(world.services(), options);
    int changes = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++changes; });
    // Both counters are read under one lock, so they belong to the same moment. The second
    // eviction pass is the one that comes with the refresh.
    ASSERT_TRUE(waitFor([&] { return world.locked([&] { return world.scans == 1 && world.evictions.size() >= 2; }); }))
        << "the first automatic clean and the first eviction pass, then the 20 ms refresh with its pass";
    // The run is recorded after its scan has been counted, so it needs a wait of its own.
    EXPECT_TRUE(waitFor([&] { return state.settings().lastAutoRun().has_value(); }));
    EXPECT_EQ(world.presented, 1);
    ASSERT_TRUE(waitFor([&] { return state.updater().available().has_value(); })) << "the updater's first check";
    // The updater's next check is an hour away, so exactly one request may have arrived.
    EXPECT_EQ(feed.requests(), 1);
    EXPECT_GT(changes, 0);
}

TEST(AppStateStart, WelcomeOpensOnlyWhileOnboardingIsNotRecordedAsFinished) {
    // Only the JSON boolean true counts as finished. The text "true" does not, and the welcome
    // opens as it does for a missing value.
    const std::vector<std::pair<std::optional<Defaults::Json>, int>> cases = {
        {std::nullopt, 1},
        {Defaults::Json(false), 1},
        {Defaults::Json("true"), 1},
        {Defaults::Json(true), 0},
    };
    for (const auto& [stored, expected] : cases) {
        World world;
        if (stored) world.defaults().set(Onboarding::onboardedKey, *stored);
        AppState::Options options;
        options.timings.welcomeDelay = 1ms;
        AppState state(world.services(), options);
        // The welcome window opens from a timer: wait for it where it must open (a loaded
        // machine runs the timer late); then nothing more may open.
        if (expected > 0) {
            EXPECT_TRUE(waitFor([&] { return world.presented >= expected; })) << (stored ? stored->dump() : "absent");
        }
        // Without this extra time the expected 0 would prove nothing, and a second window after
        // the first would go unseen.
        spin(30ms);
        EXPECT_EQ(world.presented, expected) << (stored ? stored->dump() : "absent");
    }
}

TEST(AppStateStart, UpdaterSettingAndHistoryChangesAreChangesOfTheModel) {
    World world;
    LoopbackResponder feed;
    feed.setReply({500, "{}"});
    world.updater = Updater::Options{};
    // Without its schedule the updater checks only when asked, so no request of its own can
    // disturb the counter.
    world.updater->scheduled = false;
    world.updater->feed = feed.url().toStdString();
    AppState state(world.services(), World::passive());
    int changes = 0;
    QObject::connect(&state, &AppState::changed, [&] { ++changes; });
    state.settings().setNotifyManual(true);
    // The count is right without running the event loop: the setter's signal reaches the model's
    // listeners before it returns.
    EXPECT_EQ(changes, 1);
    state.history().add(CleanupRecord{});
    EXPECT_EQ(changes, 2);
    state.updater().check(false);  // the feed fails: the check ends with its message
    ASSERT_TRUE(waitFor([&] { return state.updater().message().has_value(); }));
    // A check may report more than one step on its way to the message, so only an increase is
    // required.
    EXPECT_GT(changes, 2);
}

// The model asks its own home which categories can find nothing: a Linux home has none of the
// Xcode folders; once one exists its category counts again.
TEST(AppStateStart, CategoriesFindingNothingAreThoseWithoutTheirFoldersInTheModelsHome) {
    World world;
    AppState state(world.services(), World::passive());
    EXPECT_EQ(state.categoriesFindingNothing(),
              (std::set<CategoryKey>{CategoryKey::derivedData, CategoryKey::archives, CategoryKey::simulator}));
    // The folder appears after the model was built, so the answer has to come from the disk at
    // each call.
    fs::create_directories(world.home / "Library/Developer/Xcode/DerivedData");
    EXPECT_EQ(state.categoriesFindingNothing(), (std::set<CategoryKey>{CategoryKey::archives, CategoryKey::simulator}));
}

TEST(AppStateDisk, UsedPercentRoundsHalvesAwayFromZeroAndAnUnreadableTotalShowsZero) {
    struct Case {
        std::int64_t total;
        std::int64_t free;
        int percent;
    };
    // 875 free of 1000 leaves 12.5 percent used, which rounds up to 13; 876 leaves 12.4 and gives
    // 12. A total of zero or below gives 0 instead of being divided by.
    const Case cases[] = {
        {1000, 875, 13}, {1000, 876, 12}, {0, 0, 0}, {1000, 1000, 0}, {1000, 0, 100}, {-5, 3, 0},
    };
    for (const auto& c : cases) {
        World world;
        world.total = c.total;
        world.free = c.free;
        AppState state(world.services(), World::passive());
        EXPECT_EQ(state.usedPercent(), c.percent) << c.total << " " << c.free;
    }
    World world;
    world.total = 0;
    AppState state(world.services(), World::passive());
    // Compared with the normal start the second "free" is gone, and "sample" too, because the
    // passive model does not start the monitor.
    EXPECT_EQ(world.log, (std::vector<std::string>{"free", "total", "access", "volumes"}))
        << "without a total no second free reading is made";
}

TEST(AppStateDisk, LowDiskNeedsTheAlertAKnownFreeSpaceAndAThresholdThatCannotOverflow) {
    struct Case {
        bool alert;
        std::int64_t gb;
        std::optional<std::int64_t> free;
        bool low;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The threshold is in units of 1'000'000'000 bytes and the comparison is strict: with 15, one
    // byte less is low and exactly 15'000'000'000 is not. A reading of 0 is treated like a missing
    // one, not as a full disk. The largest setting times a billion would overflow, so it has to be
    // capped and still lie above max - 1. Zero and negative thresholds report nothing.
    const Case cases[] = {
        {true, 15, 14'999'999'999, true},  {true, 15, 15'000'000'000, false}, {true, 15, 0, false},
        {true, 15, std::nullopt, false},   {false, 15, 1'000, false},         {true, max, max - 1, true},
        {true, -1, 1'000, false},          {true, 0, 1, false},
    };
    for (const auto& c : cases) {
        World world;
        world.free = c.free;
        AppState state(world.services(), World::passive());
        // Changed after the model was built, so the answer must follow the current settings.
        state.settings().setLowDiskAlert(c.alert);
        state.settings().setLowDiskGB(c.gb);
        EXPECT_EQ(state.isLowDisk(), c.low) << c.alert << " " << c.gb << " " << c.free.value_or(-1);
    }
}

TEST(AppStateDisk, LowDiskNotificationIsPostedOnceEverySixHoursAtMost) {
    World world;
    world.free = 10'000'000'000;
    AppState state(world.services());
    state.refreshDisk();
    ASSERT_EQ(world.posted.size(), 1u) << "the first refresh after start posts";
    world.steady += 60s;
    state.refreshDisk();
    // Brings the clock to exactly the spacing since the post: 60 s plus the rest. The post falls
    // due only once more than the spacing has passed, which the extra second below provides.
    world.steady += AppState::lowDiskAlertSpacing - 60s;
    state.refreshDisk();
    EXPECT_EQ(world.posted.size(), 1u) << "exactly 21600 s later is not yet due";
    world.steady += 1s;
    state.refreshDisk();
    EXPECT_EQ(world.posted.size(), 2u);
    // Only one steady second has passed since the second post. A spacing measured on the wall
    // clock would be upset by a jump of a year; this one is not.
    world.now -= std::chrono::hours(24 * 365);  // the wall clock has no say
    world.steady += 1s;
    state.refreshDisk();
    EXPECT_EQ(world.posted.size(), 2u);
}

TEST(AppStateDisk, LowDiskIsNeverPostedWithoutAReadingOrWithTheAlertOff) {
    for (const bool alertOn : {true, false}) {
        World world;
        // With the alert on, the silence must come from the reading of 0; with it off, from the
        // setting, since 1'000 free bytes would otherwise be low.
        world.free = alertOn ? std::optional<std::int64_t>(0) : std::optional<std::int64_t>(1'000);
        AppState state(world.services());
        state.settings().setLowDiskAlert(alertOn);
        for (int i = 0; i < 3; ++i) {
            state.refreshDisk();
            // Twice the spacing passes between refreshes, so the spacing cannot be the reason that
            // nothing is posted.
            world.steady += AppState::lowDiskAlertSpacing * 2;
        }
        world.free = std::nullopt;
        state.refreshDisk();
        EXPECT_TRUE(world.posted.empty()) << alertOn;
    }
}

TEST(AppStateDisk, LowDiskBodyNamesTheFastestGrowingFolderWhenTheXRayKnowsOne) {
    World world;
    world.free = 10'000'000'000;
    AppState state(world.services());
    // The first message goes out before the model has an X-ray and serves as the plain text that
    // the third must match.
    state.refreshDisk();
    DiskXRay xray;
    XRayEntry grew;
    // The message shows only the last component of this name, CoreSimulator, and the size with a
    // decimal comma, 2,5 GB.
    grew.name = "Library/Developer/CoreSimulator";
    grew.bytes = 2'500'000'000;
    xray.growth.push_back(grew);
    state.setXRay(xray);
    // One second past the spacing, or the refresh would post nothing and there would be no second
    // message to compare.
    world.steady += AppState::lowDiskAlertSpacing + 1s;
    state.refreshDisk();
    state.setXRay(DiskXRay{});
    world.steady += AppState::lowDiskAlertSpacing + 1s;
    state.refreshDisk();
    ASSERT_EQ(world.posted.size(), 3u);
    for (const auto& [title, body] : world.posted) EXPECT_EQ(title, "Quillon · Disk doluyor");
    EXPECT_EQ(world.posted[0].second, "Sadece 10 GB boş kaldı. Temizlemek için Quillon'u aç.");
    EXPECT_EQ(world.posted[1].second,
              "Sadece 10 GB boş kaldı. Son 24 saatte en çok yazılan: CoreSimulator (2,5 GB). Temizlemek için "
              "Quillon'u aç.");
    EXPECT_EQ(world.posted[2].second, world.posted[0].second) << "an X-ray without growth gives no hint";
}

TEST(AppStateAutoRunText, SaysNeverOrHowLongAgoInTheInterfaceLanguage) {
    using namespace std::chrono;
    const auto now = AppState::WallClock::time_point(1'800'000'000s);
    EXPECT_EQ(AppState::autoRunText(std::nullopt, now), "Otomatik temizlik henüz çalışmadı");
    // Negative offsets lie in the past. The largest whole unit is shown and the rest dropped: 3
    // days and 5 hours read as 3 days, and 90 s as 1 minute, not 2. An offset of zero is worded as
    // past, a later time as still to come.
    const std::vector<std::pair<AppState::WallClock::duration, std::string>> cases = {
        {-2h, "Son otomatik: 2 saat önce"},
        {-hours(24 * 3) - 5h, "Son otomatik: 3 gün önce"},
        {-90s, "Son otomatik: 1 dakika önce"},
        {0s, "Son otomatik: 0 saniye önce"},
        {5min, "Son otomatik: 5 dakika sonra"},
    };
    for (const auto& [offset, text] : cases) EXPECT_EQ(AppState::autoRunText(now + offset, now), text);
    // The popover shows it among English texts in the English interface.
    EXPECT_EQ(AppState::autoRunText(std::nullopt, now, Language::english), "Automatic cleaning has not run yet");
    EXPECT_EQ(AppState::autoRunText(now - 2h, now, Language::english), "Last automatic clean: 2 hours ago");
}

TEST(AppStateAutoRunText, ModelShowsTheStoredLastRunAndFollowsItOnTheCheck) {
    World world;
    {
        AppSettings settings(world.defaults(), world.home);
        settings.setLastAutoRun(world.now - std::chrono::hours(2));
    }
    AppState::Options options;
    options.timings.autoCleanEvery = 10ms;
    AppState state(world.services(), options);
    EXPECT_EQ(state.lastAutoRunText(), "Son otomatik: 2 saat önce");
    // The clock moves under the world's lock because the model's checks read it too. The stored
    // run stays where it was, so 2 hours plus 3 gives the 5 expected below.
    world.locked([&] { return world.now += std::chrono::hours(3); });
    EXPECT_TRUE(waitFor([&] { return state.lastAutoRunText() == "Son otomatik: 5 saat önce"; }))
        << "each periodic check recomputes the text, also when no clean is due";
}

// Settings and history are written off the main thread, one write after the other: after many
// quick changes the file holds the last state, and flushing waits for every write.
TEST(AppStateStoredValues, WritesKeepTheirOrderAndFlushingWaitsForThem) {
    World world;
    AppState state(world.services(), World::quietTimers());
    // Forty writes queued in quick succession: if two of them changed places at the end, the file
    // would hold a number below 40.
    for (int days = 1; days <= 40; ++days) state.settings().setActiveDays(days);
    CleanupRecord record;
    record.freedBytes = 7;
    record.date = world.now;
    state.history().add(record);
    EXPECT_EQ(state.settings().activeDays(), 40) << "the model shows the value at once";
    EXPECT_EQ(state.history().records().size(), 1u);
    state.flushStores();
    // A new settings object reads the stored value, whereas the check above saw what the model
    // holds in memory.
    EXPECT_EQ(AppSettings(world.defaults(), world.home).activeDays(), 40);
    const HistoryStore stored(world.defaults());
    ASSERT_EQ(stored.records().size(), 1u);
    EXPECT_EQ(stored.records()[0].freedBytes, 7);
}

// Another process (a second instance, the command line) holding the stored values' lock froze
// the window on every settings change and after every clean: the write waited on the main
// thread. Now the change shows at once and is written when the lock is free.
TEST(AppStateStoredValues, AnotherProcessHoldingTheLockDoesNotHoldUpTheModel) {
    World world;
    AppState state(world.services(), World::quietTimers());
    const std::string lockPath = world.defaultsFile.string() + ".lock";
    // O_CREAT because the lock file may not exist yet: nothing has to have been written at this
    // point.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file description: a second open in this process is
    // refused like another process's would be.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // From here until the join only EXPECT is used: an ASSERT would return early, and destroying a
    // thread that is still joinable ends the whole program.
    std::thread holder([fd] {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ::flock(fd, LOCK_UN);
    });
    const auto start = std::chrono::steady_clock::now();
    state.settings().setActiveDays(12);
    CleanupRecord record;
    record.freedBytes = 9;
    record.date = world.now;
    state.history().add(record);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The limit lies between the two outcomes: a change that waited for the lock would take close
    // to 3 s, one that does not wait returns almost at once, even on a slow machine.
    EXPECT_LT(waited, std::chrono::seconds(2)) << "the model waited for the lock (held 3 s)";
    EXPECT_EQ(state.settings().activeDays(), 12);
    EXPECT_EQ(state.history().records().size(), 1u);
    // Joined before the descriptor is closed, because the thread still uses it to unlock. After
    // this the lock is free and the waiting writes can finish during the flush.
    holder.join();
    ::close(fd);
    state.flushStores();
    EXPECT_EQ(AppSettings(world.defaults(), world.home).activeDays(), 12);
    ASSERT_EQ(HistoryStore(world.defaults()).records().size(), 1u);
}
