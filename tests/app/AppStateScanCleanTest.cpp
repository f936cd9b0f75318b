// The scan with its X-ray, the user's clean, and the model's life while tasks still run.
#include "AppStateWorld.h"

#include "engine/Cleaner.h"
#include "engine/ScanStamps.h"
#include "engine/Disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>

using namespace appstate_test;

namespace {

// Only "a" is selected. A clean therefore names DerivedData alone in its record, although the list
// holds two categories.
std::vector<ScanCategory> twoCategories() {
    return {
        category(CategoryKey::derivedData, "DerivedData", {item("a", 100), item("b", 50, Safety::safe, false)}),
        category(CategoryKey::downloads, "İndirilenler", {item("c", 7, Safety::confirm, false)}),
    };
}

}  // namespace

TEST(AppStateScan, SecondScanWhileOneRunsDoesNothing) {
    World world;
    world.scanResult = twoCategories();
    world.scanGate.close();
    AppState state(world.services(), World::passive());
    state.scan();
    EXPECT_TRUE(state.isScanning());
    EXPECT_EQ(state.scanStatus(), "Başlıyor…");
    // The second request must meet a scan that is really running, so the test waits for the first
    // one to reach the gate.
    ASSERT_TRUE(waitFor([&] { return world.scanGate.someoneWaiting(); }));
    state.scan();
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    // A second scan started by mistake would still have a thread to join or an event to deliver.
    // Both are drained before the counts are compared.
    world.joinTasks();
    QCoreApplication::processEvents();
    EXPECT_EQ(world.scans, 1);
    EXPECT_EQ(world.xrays, 1);
    EXPECT_EQ(state.categories().size(), 2u);
    EXPECT_EQ(state.scanStatus(), "");
}

TEST(AppStateScan, XRayMayArriveFirstAndASelectionMadeBeforeTheEndSurvivesIt) {
    World world;
    world.scanResult = twoCategories();
    world.xrayResult.growthTotal = 42;
    // Holds the categories back while the X-ray is free to finish, which forces the order this
    // test is about.
    world.scanGate.close();
    AppState state(world.services(), World::passive());
    state.scan();
    ASSERT_TRUE(waitFor([&] { return state.xray() != nullptr; })) << "the X-ray is shown before the categories";
    EXPECT_TRUE(state.categories().empty());
    EXPECT_TRUE(state.isScanning());

    // The first scan has already delivered its X-ray, so closing this gate affects only the next
    // one.
    world.xrayGate.close();  // the next scan's X-ray is the slow one
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    world.joinTasks();

    // Clears the old map, so the one found at the end must come from the second scan.
    state.setXRay(std::nullopt);
    state.scan();
    // This status marks the stretch in which the categories are in place but the scan still waits
    // for the X-ray, the moment when a user can already select items.
    ASSERT_TRUE(waitFor([&] { return state.scanStatus() == "Disk haritası tamamlanıyor…"; }));
    ASSERT_EQ(state.categories().size(), 2u);
    // A copy, because toggle changes the list that a reference would point into.
    const ScanCategory first = state.categories()[0];
    state.toggle(first.items[1], first);
    ASSERT_TRUE(state.categories()[0].items[1].selected);
    // Moves the fake steady clock while the scan is held: 2.9 s become 2, where rounding would
    // give 3. The lock is needed because task threads may read the clock.
    world.locked([&] { return world.steady += std::chrono::milliseconds(2'900); });
    world.xrayGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    EXPECT_TRUE(state.categories()[0].items[1].selected) << "the end of the scan keeps the user's choice";
    ASSERT_TRUE(state.xray() != nullptr);
    EXPECT_EQ(state.xray()->growthTotal, 42);
    EXPECT_EQ(state.lastScanSeconds(), 2) << "whole seconds, truncated";
}

TEST(AppStateScan, ProgressTextsReachTheStatusAndTheEndRefreshesDiskAccessAndVolumes) {
    World world;
    world.progress = {"Xcode DerivedData…"};
    world.scanGate.close();
    AppState state(world.services(), World::passive());
    std::vector<std::string> statuses;
    // The signal also fires for changes that leave the status alone, so repeats in a row are
    // dropped and only the sequence of texts is compared.
    QObject::connect(&state, &AppState::changed, [&] {
        if (statuses.empty() || statuses.back() != state.scanStatus()) statuses.push_back(state.scanStatus());
    });
    state.scan();
    ASSERT_TRUE(waitFor([&] { return world.scanGate.someoneWaiting(); }));
    // Clears the log and changes the disk after the scan has begun. What is logged and shown
    // afterwards therefore comes from the refresh at its end and not from the start.
    world.locked([&] {
        world.log.clear();
        world.volumes = {"/media/u/DISK"};
        world.free = 123;
        return 0;
    });
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    EXPECT_EQ(statuses, (std::vector<std::string>{"Başlıyor…", "Xcode DerivedData…", "Disk haritası tamamlanıyor…", ""}));
    EXPECT_EQ(state.freeBytes(), 123);
    EXPECT_EQ(state.externalVolumes(), (std::vector<fs::path>{"/media/u/DISK"}));
    // Compares the whole log, so an extra, missing or reordered reading fails.
    EXPECT_EQ(world.log, (std::vector<std::string>{"free", "total", "free", "access", "volumes"}));
    ASSERT_EQ(world.probeThreads.size(), 1u);
    EXPECT_NE(world.probeThreads[0], std::this_thread::get_id()) << "the build probe never blocks the main thread";
}

// The home index lived ten minutes and only a manual clean dropped it: a scan the user asked
// for right after making a folder drew the map without it. Real index, real X-ray, fake home.
TEST(AppStateScan, AScanTheUserAsksForMapsTheFoldersMadeSinceTheLastOne) {
    World world;
    AppState::Services services = world.services();
    // Takes out the two fakes, so the model uses the real X-ray and the real index.
    services.diskXRay = {};
    services.invalidateIndex = {};
    // Large enough to be a tile of the home folder's treemap.
    constexpr std::uint64_t tile = 21'000'000;
    testfs::writeFile(world.home / "Eski/a.bin", tile);
    AppState state(std::move(services), World::passive());
    // Looks up a direct child of the home folder, which the map files under the empty key. It
    // gives -1 both when there is no map and when the name is not on it, which keeps an absent
    // folder apart from an empty one.
    const auto mapped = [&](const std::string& name) -> std::int64_t {
        if (!state.xray() || !state.xray()->children.contains("")) return -1;
        for (const XRayChild& c : state.xray()->children.at(""))
            if (c.name == name) return c.bytes;
        return -1;
    };
    state.scan();
    // These scans walk a real folder tree, so they get a longer limit than the fakes need.
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }, 30s));
    EXPECT_GT(mapped("Eski"), 0);
    // Proves that the folder was not there in the first map, so its presence after the second scan
    // means that the tree was walked again.
    EXPECT_EQ(mapped("Yeni"), -1);

    testfs::writeFile(world.home / "Yeni/b.bin", tile);
    state.scan();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }, 30s));
    EXPECT_GE(mapped("Yeni"), static_cast<std::int64_t>(tile)) << "the new folder is on the map";
    EXPECT_GT(mapped("Eski"), 0);
}

// Only the scan the user asks for and the manual clean drop the index; the scans that follow
// an archive reuse it, and a scan asked for while one runs changes nothing.
TEST(AppStateScan, TheIndexIsDroppedOncePerScanTheUserStarts) {
    World world;
    world.volumes = {"/media/u/D"};
    world.scanGate.close();
    AppState state(world.services(), World::quietTimers());
    state.scan();
    state.scan();
    // Checked while the first scan is still held: the index is dropped as soon as the scan is
    // asked for, and the second request, which starts nothing, does not drop it again.
    EXPECT_EQ(world.locked([&] { return world.invalidations; }), 1);
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    state.performArchive("/media/u/D");
    ASSERT_TRUE(waitFor([&] { return !state.isArchiving() && !state.isScanning(); }));
    // The second scan must have taken place, or the unchanged count of invalidations below would
    // prove nothing.
    EXPECT_EQ(world.locked([&] { return world.scans; }), 2) << "the archive was followed by a scan";
    EXPECT_EQ(world.locked([&] { return world.invalidations; }), 1) << "an archive keeps the index";
}

// An application moved to the Trash took its size off the disk: the next map walks again. A
// removal that did not happen (the application would not quit) keeps the index.
TEST(AppStateUninstall, ARemovalDropsTheHomeIndexAFailedOneKeepsIt) {
    for (const bool quits : {true, false}) {
        SCOPED_TRACE(quits ? "quits" : "keeps running");
        World world;
        AppState::Services services = world.services();
        // Decides whether the application appears to have quit. With false it never does, and the
        // removal gives up.
        services.uninstaller.ended = [quits](const RunningApps::Instance&) { return quits; };
        AppState state(std::move(services), World::quietTimers());
        InstalledApp app;
        app.url = world.home / "Applications/Eski.AppImage";
        app.bundleID = "com.example.eski";
        std::optional<bool> succeeded;
        // Read inside the completion, so the index must be dropped before the caller is told, not
        // some time after. A scan started from the completion would otherwise draw the old sizes.
        int invalidationsAtDone = -1;
        state.uninstaller().uninstall(app, {}, [&](bool ok, const std::string&) {
            succeeded = ok;
            invalidationsAtDone = world.locked([&] { return world.invalidations; });
        });
        ASSERT_TRUE(waitFor([&] { return succeeded.has_value(); }));
        EXPECT_EQ(*succeeded, quits);
        EXPECT_EQ(invalidationsAtDone, quits ? 1 : 0);
    }
}

TEST(AppStateScan, ModelDestroyedWhileAScanBlocksDropsTheResult) {
    World world;
    world.scanResult = twoCategories();
    world.scanGate.close();
    world.xrayGate.close();
    world.progress = {"x"};
    // Held by pointer so that the model can be destroyed in the middle of the test, before world
    // and its gates.
    auto state = std::make_unique<AppState>(world.services());
    state->scan();
    ASSERT_TRUE(waitFor([&] { return world.scanGate.someoneWaiting() && world.xrayGate.someoneWaiting(); }));
    // Both tasks are still blocked here, and the gates open only on the next lines. A destructor
    // that waited for its tasks would hang, so it has to leave them running and cut them off from
    // the model.
    state.reset();
    world.scanGate.open();
    world.xrayGate.open();
    world.joinTasks();
    spin(20ms);  // whatever was queued for the dead model must be dropped
    // There is no value to compare. The test passes if the late progress text, categories and
    // X-ray do not touch the destroyed model.
    SUCCEED();
}

TEST(AppStateClean, ClearsTheBusyFlagRecordsHistoryRunsTheCompletionWithTheResultThenRescans) {
    World world;
    world.scanResult = twoCategories();
    world.cleanResult = CleanResult{4'000, 1, 2, {"x: hata"}};
    world.scanGate.close();  // holds the rescan open
    AppState state(world.services());
    state.setCategories(twoCategories());
    state.settings().setNotifyManual(true);
    std::optional<CleanResult> seen;
    int completions = 0;
    bool scanningAtCompletion = true;
    // The completion is the one place where the result can be read: it runs after the result is
    // set and before the rescan clears it. The test therefore copies it here.
    state.performClean([&] {
        ++completions;
        seen = state.lastResult();
        scanningAtCompletion = state.isScanning();
    });
    EXPECT_TRUE(state.isCleaning());
    EXPECT_EQ(state.cleanStatus(), "Güvenlik denetimi ve silme sürüyor…");
    ASSERT_TRUE(waitFor([&] { return completions == 1; }));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->freedBytes, 4'000);
    EXPECT_EQ(seen->deletedCount, 1);
    EXPECT_EQ(seen->trashedCount, 2);
    EXPECT_EQ(seen->errors, (std::vector<std::string>{"x: hata"}));
    // If the rescan began before the completion, the result would already be gone when the caller
    // looks for it.
    EXPECT_FALSE(scanningAtCompletion);
    EXPECT_TRUE(state.isScanning()) << "the rescan starts right after the completion";
    EXPECT_FALSE(state.lastResult().has_value()) << "the rescan clears the result";
    EXPECT_FALSE(state.isCleaning());
    EXPECT_EQ(state.cleanStatus(), "");
    // The clean drops the index once, and the rescan that follows adds no second drop.
    EXPECT_EQ(world.invalidations, 1);
    ASSERT_EQ(state.history().records().size(), 1u);
    const CleanupRecord& r = state.history().records()[0];
    EXPECT_EQ(r.freedBytes, 4'000);
    EXPECT_EQ(r.deletedCount, 1);
    EXPECT_EQ(r.trashedCount, 2);
    EXPECT_EQ(r.categories, (std::vector<std::string>{"DerivedData"}));
    EXPECT_FALSE(r.automatic);
    EXPECT_EQ(r.date, world.now);
    // The notification names only the 4'000 bytes released, as 4 KB; the error is left to the
    // result.
    EXPECT_EQ(world.posted, (std::vector<std::pair<std::string, std::string>>{{"Quillon · Temizlik tamam", "4 KB yer açıldı."}}));
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
}

TEST(AppStateClean, CleanWhileOneRunsNeverCallsItsCompletion) {
    World world;
    world.cleanGate.close();
    AppState state(world.services(), World::passive());
    int first = 0;
    int second = 0;
    state.performClean([&] { ++first; });
    // Refused while the first clean is held. Its completion is dropped with it, so a caller cannot
    // count on being called back.
    state.performClean([&] { ++second; });
    world.cleanGate.open();
    ASSERT_TRUE(waitFor([&] { return first == 1; }));
    world.joinTasks();
    // Leaves time for a late call of the second completion before it is counted.
    spin(20ms);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(world.cleaned.size(), 1u);
}

TEST(AppStateClean, NothingSelectedStillRecordsAndRescansButPostsNothing) {
    World world;
    // Zero bytes, no items and no errors. The user's clean is recorded even so, while an automatic
    // clean with the same result leaves no record.
    world.cleanResult = CleanResult{};
    world.scanGate.close();
    AppState state(world.services());
    // Switched on, so the missing notification is due to the empty result and not to the setting.
    state.settings().setNotifyManual(true);
    auto cats = twoCategories();
    for (auto& c : cats)
        for (auto& i : c.items) i.selected = false;
    state.setCategories(cats);
    bool done = false;
    state.performClean([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(state.history().records().size(), 1u);
    const CleanupRecord& r = state.history().records()[0];
    EXPECT_EQ(r.freedBytes, 0);
    EXPECT_EQ(r.deletedCount + r.trashedCount, 0);
    EXPECT_TRUE(r.categories.empty());
    EXPECT_TRUE(world.posted.empty());
    EXPECT_TRUE(state.isScanning());
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
}

TEST(AppStateClean, ResultAndHistoryCarryWhatTheCleanReleasedNotTheFreeSpaceDifference) {
    // Other programs write and delete while a clean runs; the free space of the volume moves
    // with them, or cannot be read at all.
    struct Case {
        std::optional<std::int64_t> before;
        std::optional<std::int64_t> after;
    };
    const Case cases[] = {
        {1'000'000'000, 800'000'000},    // a build wrote 200 MB meanwhile
        {1'000'000'000, 3'000'000'000},  // another program deleted 2 GB meanwhile
        {std::nullopt, 3'000},
        {1'000, std::nullopt},
    };
    for (const auto& c : cases) {
        World world;
        world.cleanResult = CleanResult{195'000'000, 3, 0, {}};
        // The first two readings are fillers and the third is the figure before the clean; free
        // supplies the one after it. As a difference the first case would give -200'000'000 and
        // the second 2'000'000'000, yet both must report 195'000'000.
        world.freeScript = {1, 1, c.before};
        world.free = c.after;
        AppState state(world.services(), World::passive());
        std::optional<CleanResult> seen;
        state.performClean([&] { seen = state.lastResult(); });
        ASSERT_TRUE(waitFor([&] { return seen.has_value(); }));
        EXPECT_EQ(seen->freedBytes, 195'000'000) << c.before.value_or(-1) << " -> " << c.after.value_or(-1);
        ASSERT_EQ(state.history().records().size(), 1u);
        EXPECT_EQ(state.history().records()[0].freedBytes, 195'000'000);
        ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    }
}

TEST(AppStateClean, ACleanBesideAWriterReportsWhatItReleasedWithTheRealCleaner) {
    World world;
    // The real cleaner works on real paths, so HOME and the data folder point into the fake home
    // for the length of this test.
    testfs::ScopedEnv home("HOME", world.home.string());
    testfs::ScopedEnv data("XDG_DATA_HOME", (world.home / ".local/share").string());
    constexpr std::uint64_t mib = 1 << 20;
    const fs::path cache = world.home / ".cache/pip";
    const fs::path a = testfs::writeFile(cache / "a.whl", 16 * mib);
    const fs::path b = testfs::writeFile(cache / "b.whl", 16 * mib);
    // Linked from a folder the clean leaves alone: removing it from the cache frees nothing.
    const fs::path shared = testfs::writeFile(cache / "c.whl", 16 * mib);
    testfs::makeDir(world.home / "yedek");
    fs::create_hard_link(shared, world.home / "yedek/c.whl");
    // Measured before the clean, while the files still exist. It sums the allocated size of the
    // folder itself and of the two files with no other link, and leaves c.whl out because its data
    // lives on under yedek.
    const std::int64_t released = testfs::allocated(cache) + testfs::allocated(a) + testfs::allocated(b);

    AppState::Services services = world.services();
    // Real readings of the fake home's file system, which the writer below fills.
    services.freeBytes = [&world] { return std::optional<std::int64_t>(Disk::freeBytes(world.home)); };
    services.clean = [&world](const std::vector<ScanCategory>& c, bool permanent, bool emptyTrash) {
        // A build beside the clean writes 200 MB into the same file system meanwhile.
        std::thread writer([out = world.home / "derleme.bin"] {
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            const std::vector<char> chunk(mib, 'y');
            for (int i = 0; i < 200; ++i) ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(mib));
            ::fsync(fd);
            ::close(fd);
        });
        // The list arrives as const and the stamps have to be written into it, so a copy is made.
        std::vector<ScanCategory> stamped = c;  // as a scan would have stamped them
        ScanStamps::attach(stamped, nullptr);
        const CleanResult result = Cleaner::clean(stamped, permanent, emptyTrash);
        // A std::thread destroyed before it is joined ends the program. Joining here also makes
        // sure that all 200 chunks are written before the model takes over the result.
        writer.join();
        return result;
    };
    AppState state(std::move(services), World::passive());
    // The item's size is the full 3 x 16 MiB = 50'331'648, with the linked file counted in.
    // Reporting the scanned size as freed would thus fail as surely as using the free space.
    state.setCategories({category(CategoryKey::packageCaches, "Paket önbellekleri",
                                  {item("pip", 50'331'648, Safety::safe, true, false, CleanVia::paths(), {cache})})});
    std::optional<CleanResult> seen;
    state.performClean([&] { seen = state.lastResult(); });
    ASSERT_TRUE(waitFor([&] { return seen.has_value(); }, 60'000ms));
    // The message is evaluated only when the check fails, that is when there is an error, so
    // front() is not called on an empty list.
    EXPECT_TRUE(seen->errors.empty()) << seen->errors.front();
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_TRUE(fs::exists(world.home / "yedek/c.whl"));
    // An exact match, although the writer took about 200 MB from the same file system during the
    // clean.
    EXPECT_EQ(seen->freedBytes, released);
    ASSERT_EQ(state.history().records().size(), 1u);
    EXPECT_EQ(state.history().records()[0].freedBytes, released);
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
}

TEST(AppStateClean, EachNotificationSwitchGatesOnlyItsOwnClean) {
    for (const bool manual : {false, true}) {
        World world;
        // No bytes but one item removed, which is enough for a notification when the switch is on.
        world.cleanResult = CleanResult{0, 1, 0, {}};
        AppState state(world.services());
        state.settings().setNotifyManual(manual);
        state.settings().setNotifyAuto(!manual);
        bool done = false;
        state.performClean([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(world.posted.size(), manual ? 1u : 0u) << manual;
        ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    }
}

TEST(AppStateClean, CleanerGetsTheWholeListAndThePersonalFileSettings) {
    World world;
    AppState state(world.services(), World::passive());
    state.setCategories(twoCategories());
    state.settings().setPersonalPolicyPermanent(true);
    state.settings().setEmptyTrashAfter(true);
    bool done = false;
    state.performClean([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(world.cleaned.size(), 1u);
    // The user's clean hands over both categories, the one without any selected item included. The
    // automatic clean, in contrast, filters its list first.
    EXPECT_EQ(world.cleaned[0].size(), 2u);
    // The pair is permanent removal and emptying the Trash. Here the user's choice of permanent
    // removal is passed on, which the automatic clean overrides.
    EXPECT_EQ(world.cleanFlags[0], std::make_pair(true, true));
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
}

TEST(AppStateQuit, QuittingWaitsForEveryRunningRemovalOrMove) {
    // One entry for each kind of change, with the call that starts it. A new kind of change that
    // quitting has to wait for belongs in this table too.
    const std::vector<std::pair<std::string, std::function<void(World&, AppState&)>>> starts = {
        {"clean", [](World&, AppState& s) { s.performClean(); }},
        {"archive", [](World&, AppState& s) { s.performArchive("/media/u/D"); }},
        {"iCloud archive", [](World&, AppState& s) { s.performICloudArchive(); }},
        {"automatic clean",
         [](World&, AppState& s) {
             // No run has been stamped in this fresh world, so switching the setting on is enough
             // to make the clean due.
             s.settings().setAutoCleanEnabled(true);
             s.runAutoCleanIfDue();
         }},
        // An application that will not quit holds the removal until its checks run out.
        {"uninstall",
         [](World& w, AppState& s) {
             InstalledApp app;
             app.url = w.home / "Applications/Slow.app";
             app.bundleID = "com.example.slow";
             s.uninstaller().uninstall(app, {}, [](bool, const std::string&) {});
             w.cleanGate.open();  // unused by this kind; the checks end it
         }},
    };
    for (const auto& [what, start] : starts) {
        World world;
        world.volumes = {"/media/u/D"};
        // Holds the cleaner and both archives, so those changes are still running when quitting is
        // asked for.
        world.cleanGate.close();
        AppState state(world.services(), World::quietTimers());
        int quits = 0;
        // With nothing running, the callback is called inside the call itself, so the count is
        // already 1 on the next line.
        state.afterChangesFinish([&] { ++quits; });
        EXPECT_EQ(quits, 1) << "nothing runs: at once";
        start(world, state);
        state.afterChangesFinish([&] { ++quits; });
        spin(20ms);
        EXPECT_EQ(quits, 1) << what;
        world.cleanGate.open();
        ASSERT_TRUE(waitFor([&] { return quits == 2; })) << what;
        // The busy flags are down by the time the callback runs, so quitting does not cut off a
        // removal or a move.
        EXPECT_FALSE(state.isCleaning() || state.isArchiving()) << what;
        // The callback waits only for changes. A scan or an eviction pass that follows one may
        // still be running, and the test lets it end before the world is destroyed.
        ASSERT_TRUE(waitFor([&] { return !state.isScanning() && !state.isEvicting(); })) << what;
    }
}
