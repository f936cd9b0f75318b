// Archives to an external volume and to iCloud Drive, the pending list and the eviction pass.
#include "AppStateWorld.h"

#include <fstream>
#include <memory>

using namespace appstate_test;

namespace {

// The arguments of item run title, bytes, safety, selected, locked, way of cleaning, paths. The
// clip and the cache are selected and the dmg is not. Only the clip counts as archivable: a test
// below expects 3'000'000'000 selected bytes, without the 500 under Library/Caches.
std::vector<ScanCategory> personalFiles(const fs::path& home) {
    return {
        category(CategoryKey::largeFiles, "Büyük dosyalar",
                 {item("clip", 3'000'000'000, Safety::confirm, true, false, CleanVia::paths(), {home / "Movies/clip.mov"}),
                  item("cache", 500, Safety::confirm, true, false, CleanVia::paths(), {home / "Library/Caches/x"})}),
        category(CategoryKey::downloads, "İndirilenler",
                 {item("dmg", 7, Safety::confirm, false, false, CleanVia::paths(), {home / "Downloads/a.dmg"})}),
    };
}

// Opens the defaults file afresh, so the tests see what was stored and not what the model holds in
// memory. The marker text keeps a missing or malformed value apart from a stored empty list.
std::vector<std::string> pendingTexts(const World& world) {
    return Defaults(world.defaultsFile).stringArray(AppState::pendingKey).valueOr({"<not an array>"});
}

}  // namespace

TEST(AppStateArchive, ExternalArchiveMovesRecordsWhatItReleasedAndRescans) {
    World world;
    world.volumes = {"/media/u/YEDEK"};
    // A partly failed archive: two files moved and one error. 2'499'999'000 bytes are 2.499999 GB,
    // which the notification rounds to "2,5 GB" while the record keeps the exact figure.
    world.archiveResult = CleanResult{2'499'999'000, 2, 0, {"a: hata"}};
    // Taken from the free space, 1'000 before and 9'000'000'000 after, the freed amount would be
    // 8'999'999'000. The record must carry the archive's own 2'499'999'000 instead.
    world.freeScript = {1'000, 1'000, 1'000};
    world.free = 9'000'000'000;  // another program deleted meanwhile: not the archive's doing
    // The closed gates hold first the archive and then the scan behind it, so that each busy state
    // lasts long enough to be checked.
    world.cleanGate.close();
    world.scanGate.close();
    AppState state(world.services(), World::quietTimers());
    state.settings().setNotifyManual(true);
    state.setCategories(personalFiles(world.home));
    state.performArchive("/media/u/YEDEK");
    EXPECT_TRUE(state.isArchiving());
    EXPECT_EQ(state.scanStatus(), "YEDEK diskine taşınıyor…");
    // Both requests arrive while the first archive is held. They are dropped, not queued, or the
    // archived list below would hold more than one entry.
    state.performArchive("/media/u/YEDEK");
    state.performICloudArchive();
    world.cleanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isArchiving(); }));
    EXPECT_TRUE(state.isScanning()) << "a scan follows";
    ASSERT_EQ(world.archived.size(), 1u) << "one archive at a time, of either kind";
    EXPECT_EQ(world.archiveVolumes, (std::vector<fs::path>{"/media/u/YEDEK"}));
    ASSERT_EQ(state.history().records().size(), 1u);
    const CleanupRecord& r = state.history().records()[0];
    EXPECT_EQ(r.freedBytes, 2'499'999'000);
    EXPECT_EQ(r.deletedCount, 2);
    // Downloads has no selected item, so the record does not name it.
    EXPECT_EQ(r.categories, (std::vector<std::string>{"Büyük dosyalar"}));
    EXPECT_FALSE(r.automatic);
    EXPECT_EQ(world.posted,
              (std::vector<std::pair<std::string, std::string>>{{"Quillon · Harici diske taşındı", "2,5 GB yer açıldı."}}));
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
}

TEST(AppStateArchive, VolumeUnpluggedSinceTheMenuWasBuiltTakesNothing) {
    World world;
    world.volumes = {"/media/u/YEDEK"};
    AppState state(world.services(), World::quietTimers());
    state.setCategories(personalFiles(world.home));
    ASSERT_EQ(state.externalVolumes().size(), 1u);
    // std::filesystem compares paths element by element, and a trailing slash adds an empty last
    // element. A plain == would therefore take the two names for different disks and refuse the
    // archive.
    world.volumes = {"/media/u/YEDEK/"};  // the same disk, named with a trailing slash
    state.performArchive("/media/u/YEDEK");
    EXPECT_TRUE(state.isArchiving());
    ASSERT_TRUE(waitFor([&] { return !state.isArchiving(); }));
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
    ASSERT_EQ(world.archived.size(), 1u);

    // The disk goes after the model last listed the volumes, so performArchive has to look at the
    // current list and not at the one the menu was built from.
    world.volumes = {};
    state.performArchive("/media/u/YEDEK");
    EXPECT_FALSE(state.isArchiving()) << "nothing starts for a disk that is gone";
    EXPECT_FALSE(state.isScanning());
    EXPECT_TRUE(state.externalVolumes().empty()) << "the menu shows the list as it is now";
    // Gives an archive started by mistake time to show up before the counts are checked.
    spin(50ms);
    EXPECT_EQ(world.archived.size(), 1u);
    // The single record belongs to the first archive, the one that ran.
    EXPECT_EQ(state.history().records().size(), 1u) << "no record of a move that never began";
    EXPECT_TRUE(world.posted.empty());
}

TEST(AppStateArchive, ICloudArchiveRecordsTheNotedBytesAndQueuesTheMovedFilesForEviction) {
    World world;
    world.iCloudRoot = world.home / "Library/Mobile Documents/com~apple~CloudDocs";
    const fs::path movedTo = *world.iCloudRoot / "Orbelle Arşiv/Movies/clip.mov";
    world.iCloudMoved = {movedTo};
    world.archiveResult = CleanResult{0, 1, 0, {}};
    // An entry left from earlier. The archive must append to the stored list, not replace it, and
    // keep this entry in front.
    world.defaults().set(AppState::pendingKey, Defaults::Json::array({"/old"}));
    // With both gates closed, the scan and the eviction pass that follow the archive are still
    // running when the checks below look at them.
    world.scanGate.close();
    world.evictGate.close();
    AppState state(world.services(), World::quietTimers());
    state.settings().setNotifyManual(true);
    state.setCategories(personalFiles(world.home));
    ASSERT_EQ(state.archivableSelectedBytes(), 3'000'000'000);
    state.performICloudArchive();
    EXPECT_EQ(state.scanStatus(), "iCloud Drive'a taşınıyor…");
    ASSERT_TRUE(waitFor([&] { return !state.isArchiving(); }));
    // The result and the record differ on purpose here: the result says 0 because the files still
    // take up space, while the record below carries the 3'000'000'000 bytes selected when the
    // archive began.
    EXPECT_EQ(state.lastResult()->freedBytes, 0) << "nothing is freed before eviction";
    EXPECT_TRUE(state.isScanning());
    EXPECT_TRUE(state.isEvicting()) << "an eviction pass is requested";
    EXPECT_EQ(state.iCloudPendingBytes(), 3'000'000'000);
    ASSERT_EQ(state.history().records().size(), 1u);
    const CleanupRecord& r = state.history().records()[0];
    EXPECT_EQ(r.freedBytes, 3'000'000'000);
    EXPECT_EQ(r.deletedCount, 1);
    EXPECT_EQ(r.trashedCount, 0);
    EXPECT_EQ(r.categories, (std::vector<std::string>{"Büyük dosyalar → iCloud"}));
    EXPECT_EQ(world.posted, (std::vector<std::pair<std::string, std::string>>{
                                {"Quillon · iCloud'a taşındı", "3 GB yükleniyor; yüklendikçe Mac'ten boşalacak."}}));
    world.scanGate.open();
    world.evictGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isEvicting() && !state.isScanning(); }));
    EXPECT_EQ(pendingTexts(world), (std::vector<std::string>{"/old", movedTo.string()}));
    ASSERT_EQ(world.evictions.size(), 1u);
    // The pass received the moved file too, so the list was extended before the pass read it.
    EXPECT_EQ(world.evictions[0], (std::vector<fs::path>{"/old", movedTo}));
}

TEST(AppStateArchive, ICloudArchiveThatMovedNothingRecordsZeroAndAddsNothingPending) {
    World world;
    // No file moved and one error. Unlike an archive to a disk that is gone, which leaves no
    // record, this attempt did run and is recorded with zero bytes.
    world.archiveResult = CleanResult{0, 0, 0, {"iCloud Drive kapalı — Sistem Ayarları → Apple Hesabı → iCloud → iCloud Drive"}};
    AppState state(world.services(), World::quietTimers());
    state.settings().setNotifyManual(true);
    state.setCategories(personalFiles(world.home));
    state.performICloudArchive();
    ASSERT_TRUE(waitFor([&] { return !state.isArchiving(); }));
    EXPECT_EQ(state.iCloudPendingBytes(), 0);
    ASSERT_EQ(state.history().records().size(), 1u);
    EXPECT_EQ(state.history().records()[0].freedBytes, 0);
    EXPECT_EQ(state.lastResult()->errors.size(), 1u);
    EXPECT_TRUE(world.posted.empty());
    // The key stays absent; not even an empty array is written when there is nothing to add.
    EXPECT_FALSE(Defaults(world.defaultsFile).stringArray(AppState::pendingKey).found()) << "nothing stored";
    ASSERT_TRUE(waitFor([&] { return !state.isScanning(); }));
}

TEST(AppStatePending, ListSurvivesANewModelAndItsCounterWaitsForTheFirstPass) {
    World world;
    world.defaults().set(AppState::pendingKey, Defaults::Json::array({"/c/a", "/c/b"}));
    // The fake pass answers with the files still waiting and their bytes. From "/c/a" and "/c/b"
    // it keeps the last, so "/c/b" and 4'096 become the new list and counter.
    world.evict = [](const std::vector<fs::path>& urls) { return Cleaner::Eviction{{urls.back()}, 4'096}; };
    {
        // The first model only reads the list and is gone before the second is built, so what the
        // second one finds can come only from the defaults file.
        AppState first(world.services(), World::quietTimers());
        EXPECT_EQ(first.pendingList(), (std::vector<fs::path>{"/c/a", "/c/b"}));
    }
    AppState state(world.services(), World::quietTimers());
    EXPECT_EQ(state.iCloudPendingBytes(), 0) << "0 until the first pass ends";
    state.evictICloudPending();
    ASSERT_TRUE(waitFor([&] { return !state.isEvicting(); }));
    EXPECT_EQ(state.iCloudPendingBytes(), 4'096);
    EXPECT_EQ(pendingTexts(world), (std::vector<std::string>{"/c/b"}));

    world.evict = [](const std::vector<fs::path>&) { return Cleaner::Eviction{{}, 0}; };
    state.evictICloudPending();
    ASSERT_TRUE(waitFor([&] { return !state.isEvicting(); }));
    // The marker from pendingTexts would show here if the key had been removed, so this also tells
    // an emptied list from a missing one.
    EXPECT_EQ(pendingTexts(world), std::vector<std::string>{}) << "an empty list stays stored as []";
    EXPECT_TRUE(Defaults(world.defaultsFile).value(AppState::pendingKey).found());
}

TEST(AppStatePending, UnreadableOrEmptyListSetsTheCounterToZeroWithoutAPass) {
    // Absent, empty, a bare string, an array with a number in it and an object. One element that
    // is not text voids the whole list: from "/c/a" and 3 nothing is kept, not even "/c/a".
    const std::vector<std::optional<Defaults::Json>> stored = {
        std::nullopt, Defaults::Json::array(), Defaults::Json("/c/a"), Defaults::Json::array({"/c/a", 3}),
        Defaults::Json::object()};
    for (const auto& value : stored) {
        World world;
        if (value) world.defaults().set(AppState::pendingKey, *value);
        AppState state(world.services(), World::quietTimers());
        EXPECT_TRUE(state.pendingList().empty()) << (value ? value->dump() : "absent");
        state.evictICloudPending();
        // Checked right after the call with no wait, since a pass would have raised the flag by
        // then.
        EXPECT_FALSE(state.isEvicting());
        EXPECT_EQ(state.iCloudPendingBytes(), 0);
        EXPECT_TRUE(world.evictions.empty());
    }
}

// An eviction pass is a change like an archive: an archive asked for while a pass runs starts
// nothing (the two would rewrite the pending list over each other); once the pass has ended
// the archive runs and its files join the list behind what the pass left.
TEST(AppStatePending, ArchiveAskedForDuringAPassWaitsForItsEnd) {
    World world;
    world.defaults().set(AppState::pendingKey, Defaults::Json::array({"/c/a"}));
    world.iCloudRoot = world.home / "iCloud";
    world.iCloudMoved = {"/c/new"};
    world.archiveResult = CleanResult{0, 1, 0, {}};
    world.evict = [](const std::vector<fs::path>&) { return Cleaner::Eviction{{"/c/a"}, 5}; };
    world.evictGate.close();
    AppState state(world.services(), World::quietTimers());
    state.setCategories(personalFiles(world.home));
    state.evictICloudPending();
    // Waits until the pass is really held at its gate, so the requests below are certain to meet a
    // running change.
    ASSERT_TRUE(waitFor([&] { return world.evictGate.someoneWaiting(); }));
    EXPECT_TRUE(state.changeRunning());
    state.performICloudArchive();
    state.performArchive("/media/u/YEDEK");
    EXPECT_FALSE(state.isArchiving());
    state.evictICloudPending();  // a pass is running: nothing more
    world.evictGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isEvicting(); }));
    EXPECT_FALSE(state.changeRunning());
    // The refused requests are not kept for later either: nothing was archived once the pass had
    // ended.
    EXPECT_TRUE(world.locked([&] { return world.archived.empty(); }));
    EXPECT_EQ(pendingTexts(world), (std::vector<std::string>{"/c/a"}));
    EXPECT_EQ(state.iCloudPendingBytes(), 5);

    // Holds the archive's own pass. The fake pass returns only "/c/a", so once it ends it would
    // overwrite the list, and "/c/new" can be seen only before that.
    world.evictGate.close();
    state.performICloudArchive();
    ASSERT_TRUE(waitFor([&] { return !state.isArchiving(); }));
    EXPECT_EQ(pendingTexts(world), (std::vector<std::string>{"/c/a", "/c/new"}));
    EXPECT_TRUE(state.isEvicting()) << "the archive's own pass follows it";
    world.evictGate.open();
    ASSERT_TRUE(waitFor([&] { return !state.isEvicting() && !state.isScanning(); }));
}
