/*
 * Drives the category scan over temporary home folders and checks what it reports, returns,
 * refuses and leaves alone. Many tests hand the runner a factory of handmade jobs, so the outcome
 * shows the runner's own work: ordering, progress texts, thread priority, errors and the audit
 * after the jobs. Others go through `Scanner::scanAll` or read the job table, where the enabled
 * set decides which jobs exist. Jobs may run on several threads at once, so what they share with a
 * test is a locked log, an atomic or a promise. The last test carries a scan result on into the
 * cleaner.
 */
#include "engine/ScanAll.h"
#include "engine/ScanStamps.h"

#include "engine/Cleaner.h"
#include "engine/SafetyGuard.h"

#include "platform/SystemPaths.h"
#include "platform/ThreadPriority.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <stdexcept>

namespace {

// Progress texts as they arrive, from any thread; a job can wait for another job's text.
class ProgressLog {
public:
    // The returned function holds a pointer to this log, so the log must outlive the scan it is
    // handed to.
    ProgressCallback callback() {
        return [this](const std::string& text) {
            std::lock_guard lock(mutex_);
            texts_.push_back(text);
            changed_.notify_all();
        };
    }
    // Waits (at most 20 s) until a text ending in `suffix` arrived.
    bool waitFor(const std::string& suffix) {
        std::unique_lock lock(mutex_);
        // The check reads the whole list under the lock, so a text that arrived before the wait
        // began counts at once. After 20 s without a match it returns false, which turns a scan
        // that runs jobs one by one into a failed expectation instead of a hang. Matching only the
        // end lets "· C bitti" find "Taranıyor… 1/3 · C bitti" without knowing the count.
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const auto& t : texts_)
                if (t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0)
                    return true;
            return false;
        });
    }
    std::vector<std::string> texts() {
        // Returns a copy made under the lock, so the caller can compare it without holding
        // anything.
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

ScanCategory categoryWith(CategoryKey key, std::vector<ScanItem> items) {
    return ScanCategory{.key = key, .name = std::string(CategoryKeys::rawValue(key)), .items = std::move(items)};
}

// The size of 1 byte and the preset selection are there to be noticed: a size measured again or a
// selection taken away by the scan differs from them.
ScanItem pathItem(const std::string& title, std::vector<fs::path> paths) {
    return ScanItem{.title = title, .paths = std::move(paths), .bytes = 1, .selected = true};
}

ScanJob job(CategoryKey key, const std::string& name, std::vector<ScanItem> items) {
    // Key and items are captured by value, so the job owns its data and can run after the
    // arguments are gone, on whichever thread takes it.
    return ScanJob{key, name, [key, items] { return categoryWith(key, items); }};
}

std::vector<CategoryKey> keys(const std::vector<ScanCategory>& cats) {
    std::vector<CategoryKey> out;
    for (const auto& c : cats) out.push_back(c.key);
    return out;
}

std::vector<std::string> titles(const std::vector<ScanCategory>& cats) {
    std::vector<std::string> out;
    for (const auto& c : cats)
        for (const auto& i : c.items) out.push_back(i.title);
    return out;
}

// Ignores the discovered projects and returns the same jobs for any list, which keeps project
// discovery out of the result.
ScanAll::JobFactory fixed(std::vector<ScanJob> jobs) {
    return [jobs](const std::vector<fs::path>&) { return jobs; };
}

// No tool folders: no docker, no xcrun, whatever this machine has installed.
SystemPaths::ScopedOverride noTools(const testfs::TempDir& dir) {
    // The folder "none" is not created, so a lookup there finds no tool. The caller has to keep
    // the returned object in a variable for as long as the scan runs.
    return SystemPaths::ScopedOverride(std::nullopt, std::vector<std::string>{(dir / "none").string() + "/"});
}

}  // namespace

TEST(ScanAll, JobsFinishingInReverseOrderComeBackInTableOrder) {
    testfs::TempDir home("home");
    ProgressLog log;
    // Each job waits until the one after it in the table has reported: they can only finish
    // in reverse order, and only if they run side by side.
    std::vector<ScanJob> jobs{
        {CategoryKey::derivedData, "A",
         [&] {
             // A waits for B and B waits for C, while C waits for nothing. All three must
             // therefore be in flight at once; with only A and B started, both would sit until
             // their waits time out.
             EXPECT_TRUE(log.waitFor("· B bitti"));
             return categoryWith(CategoryKey::derivedData, {ScanItem{.title = "a"}});
         }},
        {CategoryKey::archives, "B",
         [&] {
             EXPECT_TRUE(log.waitFor("· C bitti"));
             return categoryWith(CategoryKey::archives, {ScanItem{.title = "b"}});
         }},
        {CategoryKey::docker, "C", [&] { return categoryWith(CategoryKey::docker, {ScanItem{.title = "c"}}); }},
    };
    const auto result = ScanAll::run(Scanner{home.path()}, ScanConfig{}, log.callback(), fixed(jobs));
    EXPECT_EQ(keys(result), (std::vector<CategoryKey>{CategoryKey::derivedData, CategoryKey::archives,
                                                      CategoryKey::docker}));
    // The full list can be compared exactly because each job returns only after the text of the
    // next one was logged. C is counted 1/3, B 2/3 and A 3/3, between the discovery text and the
    // audit text.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Projeler keşfediliyor…", "Taranıyor… 1/3 · C bitti",
                                                     "Taranıyor… 2/3 · B bitti", "Taranıyor… 3/3 · A bitti",
                                                     "Güvenlik denetimi…"}));
}

// A scan that keeps every core busy must leave the window's thread a core: every job runs below
// the priority of the thread that asked for the scan, which itself stays as it was.
TEST(ScanAll, JobsRunBelowTheCallersPriority) {
    testfs::TempDir home("home");
    const int caller = ThreadPriority::current();
    // No nice value is this low, so a job that never ran leaves a number that cannot match the
    // expected priority.
    std::atomic<int> first{-100};
    std::atomic<int> second{-100};
    const auto seen = [](std::atomic<int>& into, CategoryKey key) {
        // `into` refers to the test's atomic, which outlives the scan, so it may be captured by
        // reference. `key` is a parameter that ends with this call and has to be copied.
        return [&into, key] {
            into = ThreadPriority::current();
            return categoryWith(key, {ScanItem{.title = "x"}});
        };
    };
    ScanAll::run(Scanner{home.path()}, ScanConfig{}, {},
                 fixed({{CategoryKey::derivedData, "A", seen(first, CategoryKey::derivedData)},
                        {CategoryKey::docker, "B", seen(second, CategoryKey::docker)}}));
    // A higher number means a lower priority. The minimum caps the expectation for a test process
    // that was itself started at low priority, where adding the steps would go past the lowest
    // level.
    const int lowered = std::min(ThreadPriority::lowestPriority, ThreadPriority::process() + ThreadPriority::backgroundSteps);
    EXPECT_EQ(first.load(), lowered);
    EXPECT_EQ(second.load(), lowered);
    // The calling thread may run jobs itself, so its priority has to be put back once the scan is
    // over.
    EXPECT_EQ(ThreadPriority::current(), caller);
}

TEST(ScanAll, AJobThatThrowsEndsTheScanWithItsErrorOnceTheOtherJobsEnded) {
    testfs::TempDir home("home");
    // Whichever of the two runs on the calling thread, the failing job throws while the other
    // one still runs; the scan must wait for that one before it hands the error on.
    for (const bool throwerFirst : {true, false}) {
        SCOPED_TRACE(throwerFirst ? "failing job first" : "failing job second");
        // Made anew in each round, because a promise can be fulfilled only once and hands out its
        // future only once.
        std::promise<void> otherStarted;
        std::promise<void> throwing;
        std::atomic<bool> otherEnded{false};
        const ScanJob other{CategoryKey::docker, "B", [&] {
                                otherStarted.set_value();
                                // The two jobs meet in a handshake: this one reports that it
                                // started, then waits until the other is about to throw. Neither
                                // can finish before both are running, so the error always arises
                                // beside a live job.
                                EXPECT_EQ(throwing.get_future().wait_for(std::chrono::seconds(20)),
                                          std::future_status::ready);
                                otherEnded = true;
                                return categoryWith(CategoryKey::docker, {});
                            }};
        // The return type is spelled out because the body only throws; it would be deduced as void
        // and would not fit a job that returns a category.
        const ScanJob failing{CategoryKey::archives, "A", [&]() -> ScanCategory {
                                  EXPECT_EQ(otherStarted.get_future().wait_for(std::chrono::seconds(20)),
                                            std::future_status::ready);
                                  throwing.set_value();
                                  throw std::runtime_error("job failed");
                              }};
        const std::vector<ScanJob> jobs = throwerFirst ? std::vector{failing, other} : std::vector{other, failing};
        EXPECT_THROW(ScanAll::run(Scanner{home.path()}, ScanConfig{}, {}, fixed(jobs)), std::runtime_error);
        // The job sets this flag as its last step before returning. It also refers to locals of
        // this loop, so a scan that returned early would leave it using objects that are gone.
        EXPECT_TRUE(otherEnded);
    }
}

TEST(ScanAll, OnlyDockerEnabledSendsTheThreeTexts) {
    testfs::TempDir home("home"), tools("tools");
    const auto scoped = noTools(tools);
    // A Docker.raw of zero bytes is enough to yield one item.
    const auto raw = testfs::writeFile(home / "Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw", 0);
    // Other categories have something to find but are not enabled.
    testfs::allocatedFile(home / "Library/Developer/Xcode/DerivedData/App-x/x", 6'000'000);

    ProgressLog log;
    const auto result = Scanner{home.path()}.scanAll(ScanConfig{.enabled = {CategoryKey::docker}}, log.callback());
    // The count 1/1 shows that a category that is not enabled gets no job at all; its result is
    // not merely dropped afterwards.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Projeler keşfediliyor…", "Taranıyor… 1/1 · Docker bitti",
                                                     "Güvenlik denetimi…"}));
    ASSERT_EQ(keys(result), std::vector<CategoryKey>{CategoryKey::docker});
    ASSERT_EQ(result[0].items.size(), 1u);
    EXPECT_EQ(result[0].items[0].paths, std::vector<fs::path>{raw});
    EXPECT_FALSE(result[0].items[0].locked);
}

TEST(ScanAll, NothingEnabledSendsOnlyTheTwoFixedTexts) {
    testfs::TempDir home("home"), tools("tools");
    const auto scoped = noTools(tools);
    testfs::allocatedFile(home / "Library/Developer/Xcode/DerivedData/App-x/x", 6'000'000);
    ProgressLog log;
    EXPECT_TRUE(Scanner{home.path()}.scanAll(ScanConfig{}, log.callback()).empty());
    // Discovery and audit are announced even with no job between them, so a listener sees a start
    // and an end for every scan here.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Projeler keşfediliyor…", "Güvenlik denetimi…"}));
    // Without a callback nothing is sent and the scan still runs.
    EXPECT_TRUE(Scanner{home.path()}.scanAll(ScanConfig{}).empty());
}

TEST(ScanAll, EverythingEnabledOnAnEmptyMachineFindsNothing) {
    testfs::TempDir home("home"), root("root");
    // Both the system root and the tool folders point into the temporary folder, so the result
    // does not depend on what this machine holds.
    SystemPaths::ScopedOverride scoped(root.path(), std::vector<std::string>{(root / "none").string() + "/"});
    ScanConfig config{.bases = {home.path()}};
    for (CategoryKey k : CategoryKeys::allCases()) config.enabled.insert(k);
    ProgressLog log;
    // Every job runs and reports, yet the result is empty: a category without items is left out of
    // it.
    EXPECT_TRUE(Scanner{home.path()}.scanAll(config, log.callback()).empty());
    const auto texts = log.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "Projeler keşfediliyor…");
    EXPECT_EQ(texts.back(), "Güvenlik denetimi…");
    const size_t jobs = ScanAll::jobTable(Scanner{home.path()}, config, {}, false).size();
    // One text per job, plus discovery in front and audit at the end.
    ASSERT_EQ(texts.size(), jobs + 2);
    // Each count once; two jobs finishing together may send theirs in either order, as the
    // texts go out after the lock is released.
    std::vector<std::string> counts(texts.begin() + 1, texts.end() - 1);
    // Cuts off the job name, so "Taranıyor… 3/15 · Docker bitti" becomes "Taranıyor… 3/15".
    for (auto& t : counts) t = t.substr(0, t.find(" · "));
    // Shorter texts come first, which gives numeric order: 2/15 before 10/15. Plain text order
    // would put 10/15 ahead of 2/15.
    std::sort(counts.begin(), counts.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (size_t i = 1; i <= jobs; ++i)
        EXPECT_EQ(counts[i - 1], "Taranıyor… " + std::to_string(i) + "/" + std::to_string(jobs));
}

TEST(ScanAll, JobTableFollowsTheFixedOrderAndTheEnabledSet) {
    testfs::TempDir home("home");
    const Scanner s{home.path()};
    using Rows = std::vector<std::pair<CategoryKey, std::string>>;
    const auto rows = [&](const ScanConfig& config) {
        Rows out;
        // Only key and name are compared, as the functions inside the jobs have no equality. The
        // jobs are built but not run.
        for (const ScanJob& j : ScanAll::jobTable(s, config, {}, false)) out.emplace_back(j.key, j.name);
        return out;
    };
    ScanConfig config;
    for (CategoryKey k : CategoryKeys::allCases()) config.enabled.insert(k);
    EXPECT_EQ(rows(config), (Rows{
                                {CategoryKey::videoProduction, "Video üretim artıkları"},
                                {CategoryKey::systemJunk, "Sistem çöpü"},
                                {CategoryKey::appLeftovers, "Uygulama artıkları"},
                                {CategoryKey::aiModels, "AI modelleri"},
                                {CategoryKey::projectDeps, "Eski proje bağımlılıkları"},
                                {CategoryKey::derivedData, "DerivedData"},
                                {CategoryKey::projectBuilds, "Proje build çıktıları"},
                                {CategoryKey::packageCaches, "Paket cache'leri"},
                                {CategoryKey::archives, "Xcode Archives"},
                                {CategoryKey::simulator, "Simülatör"},
                                {CategoryKey::docker, "Docker"},
                                {CategoryKey::duplicates, "Duplike dosyalar"},
                                {CategoryKey::downloads, "İndirilenler"},
                                {CategoryKey::largeFiles, "En büyük dosyalar"},
                                {CategoryKey::largeFolders, "En büyük klasörler"},
                            }));
    config.enabled = {CategoryKey::docker, CategoryKey::archives};
    // Docker is named first in the enabled set and still comes second: the order is that of the
    // table.
    EXPECT_EQ(rows(config), (Rows{{CategoryKey::archives, "Xcode Archives"}, {CategoryKey::docker, "Docker"}}));
}

TEST(ScanAll, TimingLinePerJobWithADecimalPoint) {
    testfs::TempDir home("home");
    ::setenv("ORBELLE_TIMING", "", 1);
    // Copied into a string because the next `setlocale` call may overwrite the text the pointer
    // refers to.
    const std::string savedLocale = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "tr_TR.UTF-8");  // decimal comma where installed
    testing::internal::CaptureStdout();
    ScanAll::run(Scanner{home.path()}, ScanConfig{}, {},
                 fixed({job(CategoryKey::docker, "Docker", {}), job(CategoryKey::archives, "Xcode Archives", {})}));
    const std::string out = testing::internal::GetCapturedStdout();
    // Locale and variable are restored before the first assertion, since a failing ASSERT leaves
    // the test at once and would carry them into later tests.
    std::setlocale(LC_NUMERIC, savedLocale.c_str());
    ::unsetenv("ORBELLE_TIMING");

    std::vector<std::string> lines;
    // Collects only text closed by a newline, so an unterminated last line would be missing from
    // the count.
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 2u) << out;
    // The jobs may finish in either order, so the lines are sorted before they are compared.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines[0], "    ⏱ Docker: 0.0 sn");
    EXPECT_EQ(lines[1], "    ⏱ Xcode Archives: 0.0 sn");

    testing::internal::CaptureStdout();
    ScanAll::run(Scanner{home.path()}, ScanConfig{}, {}, fixed({job(CategoryKey::docker, "Docker", {})}));
    // The same process printed timings a moment ago and now prints none, so the variable has to be
    // looked up for each scan and not remembered from the first.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ScanAll, AuditTrimsOrLocksWhatTheRulesRefuse) {
    testfs::TempDir home("home");
    const fs::path h = home.path();
    // The .git folder makes Code/app a repository, which the rules refuse as a whole, while the
    // build folder inside it may go.
    testfs::makeDir(h / "Code/app/.git");
    const auto build = testfs::writeFile(h / "Code/app/build/out.o", 300'000).parent_path();
    const auto cache = testfs::writeFile(h / "Library/Caches/com.example/blob", 50'000).parent_path();
    const fs::path repo = h / "Code/app", documents = h / "Documents";
    testfs::makeDir(documents);

    ScanItem partly = pathItem("partly", {repo, build});
    ScanItem partlyNoted = pathItem("partly noted", {build, repo, documents});
    partlyNoted.note = "eski not";
    ScanItem whole = pathItem("whole", {documents});
    whole.bytes = 777;
    whole.policy = DeletePolicy::trash;
    ScanItem wholeNoted = pathItem("whole noted", {documents});
    wholeNoted.note = "kendi notu";
    ScanItem fine = pathItem("fine", {cache});
    // This item and the next two name folders that would lock an ordinary item. They are cleaned
    // by a tool and not by deleting their paths, so the audit leaves them as they are.
    ScanItem prune = pathItem("prune", {documents});
    prune.cleanVia = CleanVia::dockerPrune();
    ScanItem command = pathItem("command", {repo});
    command.cleanVia = CleanVia::command("ollama", {"rm", "x"});
    ScanItem erase = pathItem("erase", {documents});
    erase.cleanVia = CleanVia::simctlErase();

    const auto result = ScanAll::run(
        Scanner{h}, ScanConfig{}, {},
        fixed({job(CategoryKey::largeFolders, "L",
                   {partly, partlyNoted, whole, wholeNoted, fine, prune, command, erase})}));
    ASSERT_EQ(result.size(), 1u);
    const auto& items = result[0].items;
    ASSERT_EQ(items.size(), 8u);

    const ScanItem& p = items[0];
    // An item the audit changes gets a new id, here and for the locked item below.
    EXPECT_NE(p.id, partly.id);
    EXPECT_EQ(p.paths, std::vector<fs::path>{build});
    // The size is measured again for the one path that is left; the item came in with 1 byte.
    EXPECT_EQ(p.bytes, Scanner::dirSize(build));
    EXPECT_EQ(p.note, "1 alt öğe korunduğu için dışarıda bırakıldı (git deposu (kaynak kod)).");
    EXPECT_TRUE(p.selected);
    EXPECT_FALSE(p.locked);
    EXPECT_EQ(p.safety, Safety::safe);
    EXPECT_EQ(p.title, "partly");

    const ScanItem& pn = items[1];
    EXPECT_EQ(pn.paths, std::vector<fs::path>{build});
    // The old note stays in front. Two paths were dropped, the repository and Documents, but only
    // the reason of the first one refused stands in the brackets.
    EXPECT_EQ(pn.note, "eski not 2 alt öğe korunduğu için dışarıda bırakıldı (git deposu (kaynak kod)).");

    const ScanItem& w = items[2];
    EXPECT_NE(w.id, whole.id);
    EXPECT_EQ(w.paths, std::vector<fs::path>{documents});
    // With no path left to offer, the item is locked but stays visible: paths, size and policy are
    // kept, while rating, selection and lock reason change. The 777 shows that nothing was
    // measured again.
    EXPECT_EQ(w.bytes, 777);
    EXPECT_EQ(w.policy, DeletePolicy::trash);
    EXPECT_EQ(w.safety, Safety::danger);
    EXPECT_FALSE(w.selected);
    EXPECT_TRUE(w.locked);
    EXPECT_EQ(w.lockReason, "Korunuyor: ana klasör");
    EXPECT_EQ(w.note, "Quillon bunu silmez: ana klasör.");
    // The explaining note is written only where the item has none; an existing note stays, and the
    // lock reason is still set.
    EXPECT_EQ(items[3].note, "kendi notu");
    EXPECT_TRUE(items[3].locked);

    // Allowed and tool-cleaned items pass untouched, keeping their identity.
    for (const auto& [index, original] :
         std::vector<std::pair<size_t, const ScanItem*>>{{4, &fine}, {5, &prune}, {6, &command}, {7, &erase}}) {
        EXPECT_EQ(items[index].id, original->id) << original->title;
        EXPECT_FALSE(items[index].locked) << original->title;
        EXPECT_EQ(items[index].paths, original->paths) << original->title;
        EXPECT_EQ(items[index].note, "") << original->title;
    }
}

// A model file in the cache rated safe by the largest files and "needs confirmation" by the
// AI models is not rated safe (and preselected) in one place while the other asks: the more
// careful rating stands in both.
TEST(ScanAll, OnePathOfferedTwiceTakesTheMoreCarefulRatingInBoth) {
    testfs::TempDir home("home");
    const fs::path h = home.path();
    const auto model = testfs::writeFile(h / ".cache/huggingface/hub/model.safetensors", 1000);
    const auto other = testfs::writeFile(h / ".cache/pip/wheel.whl", 1000);
    ScanItem big = pathItem("model.safetensors", {model});
    ScanItem bigOther = pathItem("wheel.whl", {other});
    // Shares its path with `big` but sits in another category, so the ratings can only be brought
    // together after both jobs have ended.
    ScanItem careful = pathItem("hub model", {model});
    careful.safety = Safety::confirm;
    careful.selected = false;
    careful.policy = DeletePolicy::trash;

    const auto result = ScanAll::run(Scanner{h}, ScanConfig{}, {},
                                     fixed({job(CategoryKey::aiModels, "A", {careful}),
                                            job(CategoryKey::largeFiles, "L", {big, bigOther})}));
    ASSERT_EQ(result.size(), 2u);
    const ScanItem& ai = result[0].items.at(0);
    const ScanItem& large = result[1].items.at(0);
    EXPECT_EQ(ai.id, careful.id);
    EXPECT_EQ(ai.safety, Safety::confirm);
    EXPECT_EQ(large.safety, Safety::confirm);
    // Selection and delete policy follow the stricter rating, so the file is neither preselected
    // nor removed by a different route in the second list.
    EXPECT_FALSE(large.selected);
    EXPECT_EQ(large.policy, DeletePolicy::trash);
    // Only the item that was changed gets a new id. The careful one kept its own, and so does the
    // wheel, whose path nobody else offers.
    EXPECT_NE(large.id, big.id);
    EXPECT_EQ(result[1].items.at(1).id, bigOther.id);
    EXPECT_EQ(result[1].items.at(1).safety, Safety::safe);
}

// Protection works in both directions: a path is refused when it lies in an entry and when an
// entry lies in it. Names are compared whole, which is why Work does not cover Workshop. None of
// these folders needs to exist.
TEST(ScanAll, ProtectedPathRule) {
    const fs::path home = "/U/u";
    const struct {
        const char* entry;
        const char* path;
        bool isProtected;
    } cases[] = {
        {"/U/u/Work", "/U/u/Work", true},
        {"/U/u/Work", "/U/u/Work/app", true},
        {"/U/u/Work", "/U/u/Workshop", false},
        {"/U/u/Work", "/U/u/Wor", false},
        {"/U/u/Work", "/U/u", true},             // a folder above a protected entry
        {"/U/u/Work", "/U", true},
        {"/U/u/Work", "/U/u/Other", false},
        {"/U/u/Work/", "/U/u/Work/app", true},   // trailing "/"
        {"/U/u/Work/", "/U/u/Workshop", false},
        {"~/Work", "/U/u/Work/app", true},       // "~/" is this scan's home
        {"~", "/U/u/anything", true},
        {"/U/u/./Work", "/U/u/Work", true},
        {"/U/u/Work", "/U/u/Work/../Work/x", true},
        {"", "/U/u/Work", false},                // empty entries protect nothing
        {"Work", "/U/u/Work", false},            // nor relative ones
        {"/u/u/work", "/U/u/Work", false},       // exact letter case
    };
    for (const auto& c : cases) {
        // The entries are prepared once per home: "~" is expanded, and empty or relative entries
        // end up matching nothing. The checked path is normalized as well, so
        // "/U/u/Work/../Work/x" counts as "/U/u/Work/x".
        const auto entries = ScanAll::protectedEntries({c.entry}, home);
        EXPECT_EQ(ScanAll::isProtected(c.path, entries), c.isProtected) << c.entry << " vs " << c.path;
    }
}

TEST(ScanAll, ProtectedItemsAndProjectsAreDroppedWhole) {
    testfs::TempDir home("home");
    const fs::path h = home.path();
    testfs::writeText(h / "Code/kept/package.json", "{}");
    testfs::writeText(h / "Code/secret/package.json", "{}");
    testfs::writeText(h / "Code/outer/package.json", "{}");
    ScanConfig config;
    config.bases = {h / "Code"};
    // Four spellings in one list: a trailing slash, the home shorthand, an empty entry and a plain
    // path. The private folder does not exist, yet it is enough to protect the outer project above
    // it.
    config.protectedPaths = {h.string() + "/Code/secret/", "~/Code/outer/private", "", h.string() + "/Work"};

    std::vector<fs::path> seen;
    const auto result = ScanAll::run(Scanner{h}, config, {}, [&](const std::vector<fs::path>& projects) {
        // Records the projects as the job factory receives them, which shows that protected ones
        // are gone before any job is built.
        seen = projects;
        return std::vector<ScanJob>{
            job(CategoryKey::derivedData, "A",
                {pathItem("inside", {h / "Work/app"}), pathItem("mixed", {h / "Other/x", h / "Work/y"}),
                 pathItem("sibling", {h / "Workshop/x"}), pathItem("above", {h / "Code/outer"}),
                 ScanItem{.title = "no paths"}}),
            job(CategoryKey::archives, "B", {pathItem("all protected", {h / "Work"})}),
        };
    });
    EXPECT_EQ(seen, std::vector<fs::path>{h / "Code/kept"});
    // The only item of the archives job is protected, so its category disappears too.
    EXPECT_EQ(keys(result), std::vector<CategoryKey>{CategoryKey::derivedData});
    // "mixed" is dropped whole although one of its two paths is free, because trimming would offer
    // half of what the job had put together. An item without paths has nothing to match and stays.
    EXPECT_EQ(titles(result), (std::vector<std::string>{"sibling", "no paths"}));
}

// A base folder that is a link to another folder of the home: the scan reaches the project
// through it, the user protected the folder by its real path (or the other way round). Neither the scan nor the cleaner may
// take it.
TEST(ScanAll, ProtectedFolderReachedThroughALinkedBaseSurvivesScanAndClean) {
    testfs::TempDir dir("linked");
    const fs::path h = testfs::makeDir(dir / "home");
    const fs::path real = h / "Work/dev";
    fs::create_directories(real);
    fs::create_directory_symlink(real, h / "Dev");
    const auto project = [&](const std::string& name) {
        const fs::path p = real / name;
        testfs::writeText(p / "package.json", "{}");
        // An age of 120.5 days lies well past the 30 active days set below, so the project counts
        // as old and its node_modules is offered.
        testfs::setAgeDays(testfs::writeText(p / "index.js", "x"), 120.5);
        testfs::allocatedFile(p / "node_modules/lib/a.js", 40'000'000);
        return p;
    };
    project("app");
    project("web");
    const SystemPaths::ScopedOverride system((dir / "root").string(), std::nullopt);

    struct Row {
        std::vector<fs::path> bases;
        std::string protectedPath;
    };
    // Base and protected path are each written through the link or by the real folder: link
    // against real, real against link, and link for both with the whole project protected.
    const std::vector<Row> rows = {
        {{h / "Dev"}, (real / "app/node_modules").string()},
        {{real}, "~/Dev/app/node_modules"},
        {{h / "Dev"}, "~/Dev/app"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.protectedPath);
        const ScanConfig config{.bases = r.bases, .protectedPaths = {r.protectedPath}, .activeDays = 30,
                                .enabled = {CategoryKey::projectDeps}};
        auto categories = Scanner{h}.scanAll(config);
        ASSERT_EQ(categories.size(), 1u);
        ASSERT_EQ(categories[0].items.size(), 1u);
        // Both projects are alike apart from the protection, so finding "web" alone shows that
        // "app" was held back and that protection did not spread to its neighbour.
        EXPECT_EQ(categories[0].items[0].title, "web");

        // Handed an item that names it anyway, the cleaner's guard refuses it.
        ScanItem item = categories[0].items[0];
        // The item has to be selected and unlocked, so that the refusal below comes from the guard
        // and not from these flags.
        ASSERT_TRUE(item.selected && !item.locked) << item.subtitle << " " << item.lockReason.value_or("");
        // One folder under two names, through the link and by its real path; the guard has to
        // recognize both.
        item.paths = {h / "Dev/app/node_modules", real / "app/node_modules"};
        const SafetyGuard guard = SafetyGuard::standard(h, config.bases, config.protectedPaths);
        std::vector<ScanCategory> handed{categoryWith(CategoryKey::projectDeps, {item})};
        // Runs after the paths were exchanged, so it works on the same paths the cleaner is about
        // to get.
        ScanStamps::attach(handed, nullptr);
        const CleanResult result = Cleaner::clean(handed, true, false, &guard);
        EXPECT_EQ(result.deletedCount, 0);
        // One message per refused path. It names only the last part of the path, so both read the
        // same.
        EXPECT_EQ(result.errors, (std::vector<std::string>{"Korundu: node_modules — ayarlarda korunuyor",
                                                           "Korundu: node_modules — ayarlarda korunuyor"}));
        EXPECT_TRUE(fs::exists(real / "app/node_modules/lib/a.js"));
    }
}
