/*
 * Drives HistoryStore through defaults files in a temporary folder and compares the list in memory
 * with the JSON text left on disk. Each call of the fixture's store() opens a Defaults on the same
 * path, so a second HistoryStore built in a test reads what the first one saved, as another
 * process would. The cases cover the cut to a hundred records, stored values that do not decode,
 * totals at the 64-bit limits, exact round trips, writers taking turns and a write that fails.
 */
#include "engine/AppSettings.h"
#include "engine/HistoryStore.h"

#include "TestFs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <functional>

namespace {

using Json = nlohmann::json;

// Only the freed bytes and the automatic flag vary, so tests use the byte count as a marker to
// tell which record stands where.
CleanupRecord record(std::int64_t freed, bool automatic = false) {
    CleanupRecord r;
    r.freedBytes = freed;
    r.deletedCount = 2;
    r.trashedCount = 1;
    r.categories = {"Xcode DerivedData", "Paket cache'leri"};
    r.automatic = automatic;
    return r;
}

Json recordJson(std::int64_t freed) { return record(freed).toJson(); }

class HistoryStoreTest : public ::testing::Test {
protected:
    Defaults store() const { return Defaults(dir_ / "defaults.json"); }
    // The array is stored as its JSON text, not as a nested array; a real array under the key
    // counts as undecodable in the table of bad values below.
    void storeArray(const Json& array) { ASSERT_TRUE(store().set(HistoryStore::storageKey, array.dump())); }
    Json storedArray() const { return Json::parse(store().string(HistoryStore::storageKey).value); }

    testfs::TempDir dir_;
};

}  // namespace

TEST_F(HistoryStoreTest, AddingKeepsTheNewestHundred) {
    HistoryStore h(store());
    EXPECT_TRUE(h.records().empty());
    EXPECT_EQ(h.totalFreed(), 0);
    int heard = 0;
    h.subscribe([&] { ++heard; });
    // One add more than the limit: the record of 1 byte falls off the end and 101 down to 2
    // remain.
    for (int i = 1; i <= 101; ++i) h.add(record(i));
    EXPECT_EQ(heard, 101);
    ASSERT_EQ(h.records().size(), 100u);
    EXPECT_EQ(h.records().front().freedBytes, 101);
    EXPECT_EQ(h.records().back().freedBytes, 2);
    // 1 to 101 add up to 5151; without the dropped record of 1 byte that is 5150.
    EXPECT_EQ(h.totalFreed(), 101 * 102 / 2 - 1);
    const Json stored = storedArray();
    ASSERT_EQ(stored.size(), 100u);
    EXPECT_EQ(stored[0]["freedBytes"], 101);
}

TEST_F(HistoryStoreTest, ALongerStoredListLoadsWholeAndTheNextAddTrimsIt) {
    Json array = Json::array();
    // Pushed from 150 down to 1 because the stored order is newest first.
    for (int i = 150; i >= 1; --i) array.push_back(recordJson(i));
    storeArray(array);
    HistoryStore h(store());
    ASSERT_EQ(h.records().size(), 150u);
    EXPECT_EQ(h.records().front().freedBytes, 150);
    EXPECT_EQ(h.records().back().freedBytes, 1);
    h.add(record(1000));
    ASSERT_EQ(h.records().size(), 100u);
    EXPECT_EQ(h.records().front().freedBytes, 1000);
    // The new record leaves room for 99 old ones, 150 down to 52.
    EXPECT_EQ(h.records().back().freedBytes, 52);
}

TEST_F(HistoryStoreTest, OneBadRecordEmptiesTheHistoryAndTheValueIsKept) {
    // The edited record stands behind a good one, so each of these cases also shows that the good
    // record is given up with the bad one. The outer Json turns the dumped text into a string
    // value, the form the store reads.
    const auto withRecord = [](std::function<void(Json&)> edit) {
        Json bad = recordJson(5);
        edit(bad);
        return Json(Json::array({recordJson(7), bad}).dump());
    };
    const std::pair<const char*, Json> cases[] = {
        {"lacks automatic", withRecord([](Json& r) { r.erase("automatic"); })},
        {"lacks id", withRecord([](Json& r) { r.erase("id"); })},
        {"id not a UUID", withRecord([](Json& r) { r["id"] = "1234"; })},
        {"fractional bytes", withRecord([](Json& r) { r["freedBytes"] = 1.5; })},
        {"bytes beyond 64 bits", withRecord([](Json& r) { r["freedBytes"] = UINT64_MAX; })},
        {"date as text", withRecord([](Json& r) { r["date"] = "2024-01-01"; })},
        {"category not text", withRecord([](Json& r) { r["categories"] = {"a", 1}; })},
        {"not an array", Json(recordJson(5).dump())},
        {"malformed", Json("[{\"id\":")},
        {"array instead of its text", Json::array({recordJson(5)})},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        // Without this the copy kept under the second key by the previous case would still be
        // there and could satisfy the check below.
        fs::remove(dir_ / "defaults.json");
        ASSERT_TRUE(store().set(HistoryStore::storageKey, value));
        HistoryStore h(store());
        EXPECT_TRUE(h.records().empty());
        EXPECT_EQ(store().value(HistoryStore::storageKey).value, value);  // nothing written by the load
        h.add(record(9));
        // The first add after a failed load replaces the main value with a list of one, and the
        // undecodable value survives unchanged under this second key.
        EXPECT_EQ(store().value("OrbelleHistory.v1.bozuk").value, value);
        ASSERT_EQ(storedArray().size(), 1u);
    }
}

TEST_F(HistoryStoreTest, ClearingStoresAnEmptyArray) {
    HistoryStore h(store());
    h.add(record(1));
    h.clear();
    EXPECT_TRUE(h.records().empty());
    EXPECT_EQ(store().string(HistoryStore::storageKey).value, "[]");
    // The copy is made for values that fail to decode, so an ordinary clear leaves none.
    EXPECT_EQ(store().value("OrbelleHistory.v1.bozuk").status, Defaults::Status::missing);
}

TEST_F(HistoryStoreTest, TotalFreedSaturates) {
    struct Case {
        std::vector<std::int64_t> freed;
        std::int64_t total;
    };
    // Negative sizes are summed like others, 5 - 2 + 10 = 13. A sum past either end stays there:
    // INT64_MAX + 1 is still INT64_MAX, and INT64_MIN - 1 is still INT64_MIN.
    const Case cases[] = {
        {{}, 0},
        {{5, -2, 10}, 13},
        {{INT64_MAX, 1, 1}, INT64_MAX},
        {{INT64_MIN, -1}, INT64_MIN},
    };
    for (const auto& c : cases) {
        Json array = Json::array();
        for (const auto f : c.freed) array.push_back(recordJson(f));
        storeArray(array);
        EXPECT_EQ(HistoryStore(store()).totalFreed(), c.total);
    }
}

TEST_F(HistoryStoreTest, RecordsRoundTripExactlyUnderEveryLocale) {
    using namespace std::chrono;
    // 2^53 + 1 is the first whole number a double cannot hold, so a size that passed through a
    // double would come back as 9007199254740992.
    const std::int64_t above53 = (std::int64_t{1} << 53) + 1;
    testfs::inEveryLocale([&] {
        // Each pass starts without a file, so the two adds below give exactly two records.
        fs::remove(dir_ / "defaults.json");
        CleanupRecord r = record(above53, true);
        // The last digits are whole microseconds, so a date cut to milliseconds would fail the
        // comparison.
        r.date = ReferenceDate::Clock::time_point(microseconds(1'700'000'000'123'457));
        r.categories = {"İndirilenler (büyük/eski)"};
        HistoryStore(store()).add(r);
        HistoryStore(store()).add(record(INT64_MAX));

        const std::string text = store().string(HistoryStore::storageKey).value;
        EXPECT_NE(text.find("\"freedBytes\":9007199254740993"), std::string::npos) << text;
        EXPECT_NE(text.find("\"freedBytes\":9223372036854775807"), std::string::npos) << text;
        EXPECT_NE(text.find(r.id.text()), std::string::npos) << text;  // upper case

        const HistoryStore loaded(store());
        ASSERT_EQ(loaded.records().size(), 2u);
        // The INT64_MAX record was added later and stands in front, which puts this one at index
        // 1.
        const CleanupRecord& back = loaded.records()[1];
        EXPECT_EQ(back.id, r.id);
        EXPECT_EQ(back.date, r.date);
        EXPECT_EQ(back.freedBytes, above53);
        EXPECT_EQ(back.deletedCount, 2);
        EXPECT_EQ(back.trashedCount, 1);
        EXPECT_EQ(back.categories, r.categories);
        EXPECT_TRUE(back.automatic);
        EXPECT_EQ(loaded.records()[0].freedBytes, INT64_MAX);
    });
    // Lower-case ids written by hand are read too.
    Json lower = recordJson(1);
    std::string id = lower["id"];
    for (auto& ch : id) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    lower["id"] = id;
    storeArray(Json::array({lower}));
    EXPECT_EQ(HistoryStore(store()).records().size(), 1u);
}

// The windowed application and a command-line run share the stored values: one writes the
// settings, the other the history, in turn, each from the state it loaded at its start.
TEST_F(HistoryStoreTest, ProcessesWritingSettingsAndHistoryInTurnKeepEachOthersKeys) {
    constexpr int rounds = 5;
    // One pipe for each direction carries a one-byte token. Each side blocks in read until the
    // other has finished its write, so the writes to the file alternate strictly.
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Built once before the loop, so the later adds come from a store that loaded before most
        // of the parent's writes.
        HistoryStore history(store());
        char token = 0;
        for (int i = 0; i < rounds; ++i) {
            // The child leaves through _exit, so it neither runs the remaining tests nor destroys
            // the fixture's folder, which the parent still uses.
            if (::read(toChild[0], &token, 1) != 1) ::_exit(1);
            history.add(record(i));
            if (::write(toParent[1], &token, 1) != 1) ::_exit(1);
        }
        ::_exit(0);
    }
    AppSettings settings(store(), dir_.path());
    char token = 't';
    for (int i = 0; i < rounds; ++i) {
        settings.setActiveDays(100 + i);
        ASSERT_EQ(::write(toChild[1], &token, 1), 1);
        ASSERT_EQ(::read(toParent[0], &token, 1), 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);

    // The last round has i = 4, so 104 days and a newest record of 4 bytes are expected.
    EXPECT_EQ(AppSettings(store(), dir_.path()).activeDays(), 100 + rounds - 1);
    const HistoryStore history(store());
    ASSERT_EQ(history.records().size(), static_cast<size_t>(rounds));
    EXPECT_EQ(history.records().front().freedBytes, rounds - 1);
}

// The application and a command-line clean each hold a history: the second add wrote back the
// list it had loaded at its start and dropped the first one's record.
TEST_F(HistoryStoreTest, TwoStoresAddingInTurnKeepEveryRecord) {
    HistoryStore app(store());
    // Both stores load an empty history here; only the file can tell one of them about the other's
    // adds.
    HistoryStore cli(store());
    app.add(record(1));
    cli.add(record(2));
    app.add(record(3));
    ASSERT_EQ(app.records().size(), 3u);
    EXPECT_EQ(app.records()[0].freedBytes, 3);
    EXPECT_EQ(app.records()[1].freedBytes, 2);
    EXPECT_EQ(app.records()[2].freedBytes, 1);
    EXPECT_EQ(HistoryStore(store()).records().size(), 3u);
}

TEST_F(HistoryStoreTest, AFailedWriteIsLoggedOnceAndTheRecordStillShows) {
    // A regular file in place of the parent folder makes the write fail even for root, which
    // permission bits would not stop.
    testfs::writeText(dir_ / "blocked", "a file where the folder should be");
    HistoryStore h(Defaults(dir_ / "blocked/defaults.json"));
    std::vector<std::string> logged;
    h.setFailureLog([&](const std::string& line) { logged.push_back(line); });
    h.add(record(1));
    h.add(record(2));
    EXPECT_EQ(h.records().size(), 2u);
    // Both writes fail, yet only the first is reported.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("blocked/defaults.json"), std::string::npos);
}
