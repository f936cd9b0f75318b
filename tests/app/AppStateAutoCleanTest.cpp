// The automatic clean: when it is due, what it may touch, and what it leaves behind.
#include "AppStateWorld.h"

#include <stdexcept>

using namespace appstate_test;

namespace {

// Writes the settings through a separate AppSettings over the same defaults, before the model is
// built, so that the model starts with them. An empty lastRun means that no automatic clean has
// run yet.
void enable(World& world, std::optional<AppState::WallClock::time_point> lastRun) {
    AppSettings settings(world.defaults(), world.home);
    settings.setAutoCleanEnabled(true);
    settings.setLastAutoRun(lastRun);
}

}  // namespace

TEST(AppStateAutoClean, RunsOnceTheIntervalHasPassedOrTheLastRunLiesInTheFuture) {
    using namespace std::chrono;
    struct Case {
        std::string what;
        // Counted back from the fake clock. A negative value puts the last run ahead of now: now -
        // (-1h) is one hour in the future.
        std::optional<seconds> sinceLastRun;
        bool runs;
    };
    // The limit is inclusive: 86'400 s is due and 86'399 s is not. A last run one hour ahead gives
    // an age of -1 h; a plain comparison with 24 h would then hold the clean back for 25 hours, so
    // that case counts as due.
    const Case cases[] = {
        {"exactly 24 h", 24h, true},
        {"1 s short", 24h - 1s, false},
        {"never run", std::nullopt, true},
        {"last run in the future", -1h, true},
        {"long ago", hours(24 * 400), true},
    };
    for (const auto& c : cases) {
        World world;
        std::optional<AppState::WallClock::time_point> last;
        if (c.sinceLastRun) last = world.now - *c.sinceLastRun;
        enable(world, last);
        AppState state(world.services(), World::quietTimers());
        state.runAutoCleanIfDue();
        // The busy flag rises inside the call itself, so it tells at once whether a run began.
        EXPECT_EQ(state.isScanning(), c.runs) << c.what;
        ASSERT_TRUE(waitFor([&] { return !state.isScanning(); })) << c.what;
        // The task threads update the counters in world, so they are joined before the test reads
        // them.
        world.joinTasks();
        EXPECT_EQ(world.scans, c.runs ? 1 : 0) << c.what;
        // A run is stamped with the fake clock's time. A run that was not due leaves the old stamp
        // exactly as it was, including none at all.
        EXPECT_EQ(state.settings().lastAutoRun(), c.runs ? std::optional(world.now) : last) << c.what;
        // The fake clock stands still, so the age of the stamp is exactly 0 seconds.
        if (c.runs) {
            EXPECT_EQ(state.lastAutoRunText(), "Son otomatik: 0 saniye önce") << c.what;
        }
    }
}

TEST(AppStateAutoClean, OffOrScanningDoesNothing) {
    World world;
    AppState state(world.services(), World::quietTimers());
    state.runAutoCleanIfDue();
    EXPECT_FALSE(state.isScanning()) << "automatic cleaning is off by default";
    state.settings().setAutoCleanEnabled(true);
    // Holds the user's scan open, so the automatic clean is asked for while the model is busy. The
    // count of one scan below shows that it did not start its own afterwards.
    world.scanGate.close();
    state.scan();
    state.runAutoCleanIfDue();
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    world.joinTasks();
    EXPECT_EQ(world.scans, 1);
    EXPECT_TRUE(world.cleaned.empty());
}

TEST(AppStateAutoClean, RunningBuildStopsItOffTheMainThreadWithoutAStamp) {
    World world;
    // Two days exceed the 24 hour interval, so only the running build can stop this clean.
    const auto last = world.now - std::chrono::hours(48);
    enable(world, last);
    world.buildRunning = true;
    AppState state(world.services(), World::quietTimers());
    state.runAutoCleanIfDue();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    world.joinTasks();
    EXPECT_EQ(world.scans, 0);
    EXPECT_TRUE(world.cleaned.empty());
    // The old stamp stays, so the clean is still due at the next check instead of losing a whole
    // interval to the build.
    EXPECT_EQ(state.settings().lastAutoRun(), last);
    ASSERT_EQ(world.probeThreads.size(), 1u);
    EXPECT_NE(world.probeThreads[0], std::this_thread::get_id());
}

TEST(AppStateAutoClean, SkippedWhileTheUsersCleanOrAnArchiveRuns) {
    for (const bool archive : {false, true}) {
        World world;
        // Never run means due, so the skip can come only from the change that is running.
        enable(world, std::nullopt);
        world.cleanGate.close();
        // An archive starts only for a disk in this list; without it the archive case would have
        // no running change to test against.
        world.volumes = {"/media/u/D"};
        AppState state(world.services(), World::quietTimers());
        if (archive)
            state.performArchive("/media/u/D");
        else
            state.performClean();
        state.runAutoCleanIfDue();
        EXPECT_FALSE(state.isScanning()) << archive;
        world.cleanGate.open();
        ASSERT_TRUE(waitFor([&] { return !state.isCleaning() && !state.isArchiving(); }));
        ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
        world.joinTasks();
        EXPECT_TRUE(world.probeThreads.size() <= 1u) << "only the rescan probed";
        // A skipped run must not count as one, or the next would wait a full interval.
        EXPECT_FALSE(state.settings().lastAutoRun().has_value()) << archive;
    }
}

TEST(AppStateAutoClean, CleanerOnlyEverSeesSafeUnlockedItemsOfAllowedChosenCategories) {
    World world;
    enable(world, std::nullopt);
    // The first category varies safety, lock and selection within an allowed category. Each of the
    // others holds one safe, unlocked item, so there the category alone decides whether it passes.
    world.scanResult = {
        category(CategoryKey::derivedData, "DerivedData",
                 {item("safe", 10), item("confirm", 20, Safety::confirm), item("danger", 30, Safety::danger),
                  item("locked", 40, Safety::safe, true, true), item("unselected", 50, Safety::safe, false)}),
        category(CategoryKey::downloads, "İndirilenler", {item("download", 60)}),
        category(CategoryKey::simulator, "Simülatör", {item("sim", 70)}),
        category(CategoryKey::packageCaches, "Paket önbellekleri", {item("npm", 80)}),
    };
    world.cleanResult = CleanResult{3'000, 1, 1, {}};
    AppState state(world.services(), World::quietTimers());
    // Both settings are switched on to show that they are treated differently. Emptying the Trash
    // is passed on, while permanent removal is overridden, which gives the flags false and true
    // below.
    state.settings().setEmptyTrashAfter(true);
    state.settings().setPersonalPolicyPermanent(true);
    state.runAutoCleanIfDue();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    world.joinTasks();

    ASSERT_EQ(world.cleaned.size(), 1u);
    std::vector<std::string> titles;
    // Flattens the cleaner's input, so one comparison covers both what passed the filter and its
    // order.
    for (const auto& c : world.cleaned[0])
        for (const auto& i : c.items) titles.push_back(i.title);
    // The selection belongs to the user's clean and plays no part here: "unselected" passes
    // although it is not selected.
    EXPECT_EQ(titles, (std::vector<std::string>{"safe", "unselected", "npm"}))
        << "simulator is allowed but not chosen; downloads never allowed";
    // Index 1 is "unselected", because the three items between it and "safe" were filtered out.
    EXPECT_FALSE(world.cleaned[0][0].items[1].selected) << "the selection stays as the scan set it";
    EXPECT_EQ(world.cleanFlags[0], std::make_pair(false, true)) << "personal files go to the Trash";

    ASSERT_TRUE(state.lastResult().has_value());
    EXPECT_EQ(state.lastResult()->freedBytes, 3'000);
    ASSERT_EQ(state.history().records().size(), 1u);
    const CleanupRecord& r = state.history().records()[0];
    EXPECT_TRUE(r.automatic);
    EXPECT_EQ(r.freedBytes, 3'000);
    EXPECT_EQ(r.categories, (std::vector<std::string>{"DerivedData", "Paket önbellekleri"}));
    // Sizes are shown in decimal units, so 3'000 bytes are 3 KB.
    EXPECT_EQ(world.posted, (std::vector<std::pair<std::string, std::string>>{{"Quillon · Otomatik temizlik", "3 KB yer açıldı."}}));
    EXPECT_EQ(world.invalidations, 0);
    EXPECT_EQ(world.scans, 1) << "no scan follows";
}

TEST(AppStateAutoClean, NothingChosenOrNothingRemovedStampsButRecordsAndPostsNothing) {
    for (const bool disjoint : {true, false}) {
        World world;
        enable(world, std::nullopt);
        world.scanResult = {category(CategoryKey::derivedData, "DerivedData", {item("safe", 10)})};
        world.cleanResult = CleanResult{};
        AppState state(world.services(), World::quietTimers());
        // Docker is not in the scan result and derivedData is not chosen, so the filter leaves
        // nothing. In the other round the item passes, but the cleaner reports nothing removed.
        if (disjoint) state.settings().setAutoCategories({CategoryKey::docker, CategoryKey::downloads});
        state.runAutoCleanIfDue();
        ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
        world.joinTasks();
        // The cleaner is called even with an empty list, so both rounds take the same path to the
        // stamp and the result.
        ASSERT_EQ(world.cleaned.size(), 1u);
        EXPECT_EQ(world.cleaned[0].empty(), disjoint);
        EXPECT_EQ(state.settings().lastAutoRun(), world.now);
        EXPECT_TRUE(state.history().records().empty());
        EXPECT_TRUE(world.posted.empty());
        EXPECT_TRUE(state.lastResult().has_value());
    }
}

TEST(AppStateAutoClean, AutomaticNotificationFollowsOnlyItsOwnSwitch) {
    for (const bool automatic : {false, true}) {
        World world;
        enable(world, std::nullopt);
        world.scanResult = {category(CategoryKey::derivedData, "DerivedData", {item("safe", 10)})};
        // One item removed and 0 bytes released still counts as a clean that did something; with a
        // count of 0 there would be neither a record nor a notification.
        world.cleanResult = CleanResult{0, 1, 0, {}};
        AppState state(world.services(), World::quietTimers());
        // The two switches are set against each other, so reading the wrong one fails in both
        // rounds.
        state.settings().setNotifyAuto(automatic);
        state.settings().setNotifyManual(!automatic);
        state.runAutoCleanIfDue();
        ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
        EXPECT_EQ(world.posted.size(), automatic ? 1u : 0u);
        // The history does not depend on the switch.
        EXPECT_EQ(state.history().records().size(), 1u);
    }
}

// The user's clean and the automatic clean are both changes: while the automatic clean runs
// (here still scanning) neither the user's clean nor an archive starts, so no two removals
// ever run over the same paths or count each other's freed space.
TEST(AppStateAutoClean, NoOtherChangeStartsWhileItRuns) {
    World world;
    enable(world, std::nullopt);
    // The disk is present, so the archive below is refused for the running change and not for a
    // missing volume.
    world.volumes = {"/media/u/D"};
    world.scanResult = {category(CategoryKey::derivedData, "DerivedData", {item("safe", 10)})};
    world.cleanResult = CleanResult{10, 1, 0, {}};
    world.scanGate.close();
    AppState state(world.services(), World::quietTimers());
    state.setCategories(world.scanResult);
    state.runAutoCleanIfDue();
    // The clean counts as a change from the moment it starts, already during its scan. Were it
    // counted only from the removal on, the three requests below could slip in.
    ASSERT_TRUE(state.changeRunning());
    state.performClean();
    state.performArchive("/media/u/D");
    state.performICloudArchive();
    EXPECT_FALSE(state.isCleaning() || state.isArchiving());
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning() && !state.changeRunning(); }));
    world.joinTasks();
    EXPECT_EQ(world.cleaned.size(), 1u) << "only the automatic clean removed anything";
    EXPECT_TRUE(world.archived.empty());
    ASSERT_EQ(state.history().records().size(), 1u);
    EXPECT_TRUE(state.history().records()[0].automatic);
}

// Quitting while the automatic clean still scans: quitting waits for it, and it ends without
// removing anything, without a history record and without stamping its run.
TEST(AppStateAutoClean, QuitDuringItsScanEndsWithoutRemoving) {
    World world;
    enable(world, std::nullopt);
    world.scanResult = {category(CategoryKey::derivedData, "DerivedData", {item("safe", 10)})};
    world.scanGate.close();
    AppState state(world.services(), World::quietTimers());
    state.runAutoCleanIfDue();
    // Makes sure the scan has begun and is held before quitting is asked for.
    ASSERT_TRUE(waitFor([&] { return world.scanGate.someoneWaiting(); }));
    state.stopTimers();
    bool quit = false;
    // The callback stands for the application's exit. It runs only once no change is left, so the
    // flag stays false until the gate opens.
    state.afterChangesFinish([&] { quit = true; });
    EXPECT_FALSE(quit) << "quitting waits for the running change";
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return quit; }));
    world.joinTasks();
    EXPECT_TRUE(world.cleaned.empty());
    EXPECT_TRUE(state.history().records().empty());
    // Without a stamp the clean is still due the next time the application runs.
    EXPECT_FALSE(state.settings().lastAutoRun().has_value());
    EXPECT_FALSE(state.isScanning());
}

// A scan that throws on the task's thread ends the automatic clean as a failed run reported in
// its result; the application goes on.
TEST(AppStateAutoClean, AScanThatThrowsEndsAsAFailureNotTheProgram) {
    World world;
    enable(world, std::nullopt);
    // The exception is raised on a worker thread, where one that escapes ends the whole process
    // through std::terminate. It has to be caught there and carried back as a result.
    world.scanStarted = [] { throw std::runtime_error("okunamadı"); };
    AppState state(world.services(), World::quietTimers());
    state.runAutoCleanIfDue();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning() && !state.changeRunning(); }));
    world.joinTasks();
    EXPECT_TRUE(world.cleaned.empty());
    ASSERT_TRUE(state.lastResult().has_value());
    // The text of the exception follows a fixed prefix, so the cause reaches the user.
    EXPECT_EQ(state.lastResult()->errors, (std::vector<std::string>{"Beklenmeyen hata: okunamadı"}));
    EXPECT_TRUE(state.history().records().empty());
}
