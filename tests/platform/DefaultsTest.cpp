/*
 * Exercises a settings store kept in one JSON file: where the file lies, how typed reads tell a
 * missing key from a wrong type, and what a write must preserve. The file on disk is the shared
 * state, and several tests look at it past the store by parsing it directly or through a second
 * store value. Forked children play the part of other processes, one killed in mid-write and
 * several writing at once, so whole-file replacement and locking are observed from outside.
 */
#include "platform/Defaults.h"

#include "TestFs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Status = Defaults::Status;

// Sets or unsets environment variables for one scope.
class ScopedEnv {
public:
    // A null `value` unsets the variable. The old state is saved only the first time a name is
    // set, so setting the same name twice still restores what stood there before the scope.
    void set(const char* name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }

private:
    // An empty optional means the variable did not exist before, so the destructor unsets it
    // instead of leaving an empty string behind.
    std::map<std::string, std::optional<std::string>> saved_;
};

Json fileObject(const fs::path& file) { return Json::parse(testfs::readText(file)); }

// Runs `body` in a forked child that exits with its result; returns the child's pid.
template <class F>
pid_t forkChild(F body) {
    const pid_t pid = ::fork();
    // _exit ends the child without unwinding the stack, so the copied TempDir destructor cannot
    // delete the folder the parent still uses, and no later test runs a second time in the child.
    if (pid == 0) ::_exit(body());
    return pid;
}

// Reaps the child and folds both endings into one number: the exit code, or 128 plus the signal,
// so SIGKILL (9) reads as 137.
int waitExit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(Defaults, LocationFollowsTheEnvironment) {
    struct Case {
        const char* own;
        const char* xdg;
        const char* expected;
    };
    // The store's own variable wins over XDG_CONFIG_HOME, which wins over HOME. An empty own path
    // counts as unset, and a relative XDG path is ignored in favour of ~/.config.
    const Case cases[] = {
        {"/x/own.json", "/cfg", "/x/own.json"},
        {"", "/cfg", "/cfg/orbelle/defaults.json"},
        {nullptr, "/cfg", "/cfg/orbelle/defaults.json"},
        {nullptr, "relative", "/h/.config/orbelle/defaults.json"},
        {nullptr, nullptr, "/h/.config/orbelle/defaults.json"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that each case's variables are restored before the next one
        // starts.
        ScopedEnv env;
        env.set("HOME", "/h");
        env.set("ORBELLE_DEFAULTS", c.own);
        env.set("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(Defaults::standardLocation(), fs::path(c.expected)) << c.expected;
    }
}

TEST(Defaults, TypedReadsTellMissingFromWrongType) {
    testfs::TempDir dir;
    // "mixed" shows that one element of another type spoils the whole array, and "nil" that a
    // stored null is a wrong type rather than a missing key.
    testfs::writeText(dir / "d.json", R"({"s":"x","b":false,"a":["p","q"],"n":3,"mixed":["p",1],"nil":null})");
    const Defaults d(dir / "d.json");
    struct Case {
        const char* key;
        Status asString, asBool, asArray;
    };
    const Case cases[] = {
        {"s", Status::found, Status::wrongType, Status::wrongType},
        {"b", Status::wrongType, Status::found, Status::wrongType},
        {"a", Status::wrongType, Status::wrongType, Status::found},
        {"n", Status::wrongType, Status::wrongType, Status::wrongType},
        {"mixed", Status::wrongType, Status::wrongType, Status::wrongType},
        {"nil", Status::wrongType, Status::wrongType, Status::wrongType},
        {"absent", Status::missing, Status::missing, Status::missing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.string(c.key).status, c.asString) << c.key;
        EXPECT_EQ(d.boolean(c.key).status, c.asBool) << c.key;
        EXPECT_EQ(d.stringArray(c.key).status, c.asArray) << c.key;
    }
    EXPECT_EQ(d.string("s").value, "x");
    // The fallback is the opposite of the stored value, so a false result can only come from the
    // file.
    EXPECT_FALSE(d.boolean("b").valueOr(true));
    EXPECT_EQ(d.stringArray("a").value, (std::vector<std::string>{"p", "q"}));
    EXPECT_TRUE(d.boolean("absent").valueOr(true));
    // A missing file reads as nothing stored.
    EXPECT_EQ(Defaults(dir / "none.json").string("s").status, Status::missing);
}

TEST(Defaults, WritesChangeOneKeyAndKeepTheOthers) {
    testfs::TempDir dir;
    // The folder "sub" does not exist yet; the first write has to create it.
    const Defaults d(dir / "sub" / "d.json");
    // 2^60 + 7 needs more bits than a double holds: doubles near 2^60 are 256 apart, so a detour
    // through floating point would lose the 7.
    const std::int64_t big = (std::int64_t{1} << 60) + 7;
    ASSERT_TRUE(d.set("a", "Türkçe ı"));
    ASSERT_TRUE(d.set("b", big));
    ASSERT_TRUE(d.set("c", std::vector<std::string>{"x"}));
    ASSERT_TRUE(d.remove("a"));
    // Removing a key that was never stored counts as success.
    ASSERT_TRUE(d.remove("never-there"));
    const Json object = fileObject(dir / "sub" / "d.json");
    EXPECT_EQ(object, Json::parse(R"({"b":1152921504606846983,"c":["x"]})"));
    // Another store value over the same file sees every change.
    EXPECT_EQ(Defaults(dir / "sub" / "d.json").value("b").value.get<std::int64_t>(), big);
}

TEST(Defaults, UndecodableValueIsKeptBeforeItIsOverwritten) {
    const auto isNumber = [](const Json& v) { return v.is_number(); };
    struct Case {
        const char* name;
        std::optional<Json> before;
        bool backup;
    };
    const Case cases[] = {
        {"decodable", Json(1), false},
        {"undecodable", Json("garbage"), true},
        {"missing", std::nullopt, false},
    };
    for (const auto& c : cases) {
        testfs::TempDir dir;
        const Defaults d(dir / "d.json");
        if (c.before) {
            // Stored without the check, which is how the undecodable "garbage" gets into the file
            // in the first place.
            ASSERT_TRUE(d.set("k", *c.before));
        }
        // With "garbage" stored, this write first copies it to "k.bozuk". The next one finds 2,
        // which passes isNumber, and so leaves that backup alone.
        ASSERT_TRUE(d.set("k", 2, isNumber));
        ASSERT_TRUE(d.set("k", 3, isNumber));  // the second overwrite keeps the first backup
        EXPECT_EQ(d.value("k").value, Json(3)) << c.name;
        const auto backup = d.value("k.bozuk");
        EXPECT_EQ(backup.found(), c.backup) << c.name;
        if (c.backup) {
            EXPECT_EQ(backup.value, *c.before) << c.name;
        }
    }
}

TEST(Defaults, FileThatIsNotAnObjectIsKeptAsideOnTheNextWrite) {
    // Broken JSON, valid JSON that is not an object, and an empty file are treated alike: reads
    // find nothing, and the next write starts a new object.
    for (const char* content : {"{\"a\": tru", "[1,2]", ""}) {
        testfs::TempDir dir;
        testfs::writeText(dir / "d.json", content);
        const Defaults d(dir / "d.json");
        EXPECT_EQ(d.value("a").status, Status::missing);
        ASSERT_TRUE(d.set("b", true));
        EXPECT_EQ(fileObject(dir / "d.json"), Json::parse(R"({"b":true})"));
        // The old bytes must survive exactly as they were, since text that does not parse cannot
        // be written out again from a parsed value.
        EXPECT_EQ(testfs::readText(dir / "d.json.bozuk"), content);
    }
}

TEST(Defaults, AKilledWriterNeverLeavesATruncatedFile) {
    testfs::TempDir dir;
    const Defaults d(dir / "d.json");
    const std::string a(300000, 'a');
    // The two values differ in length and letter, so a truncated or mixed file could match neither
    // of them.
    const std::string b(200000, 'b');
    ASSERT_TRUE(d.set("big", a));
    // The fixed seed repeats the same series of delays in every run; each lies between 1,000 and
    // 20,999 microseconds.
    std::mt19937 random(7);
    for (int round = 0; round < 25; ++round) {
        const pid_t pid = forkChild([&] {
            // Runs until the kill. The return after it is never reached, but it gives the lambda
            // the int result that forkChild passes to _exit.
            for (int i = 0;; ++i) d.set("big", i % 2 ? a : b);
            return 0;
        });
        ASSERT_GT(pid, 0);
        // The file is whole at every moment of the writes, hence also at the moment of the kill.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(1000 + random() % 20000);
        bool killed = false;
        while (!killed) {
            // Decided before the read below, so the loop makes one last read after the writer is
            // dead and reaped.
            killed = std::chrono::steady_clock::now() >= until;
            if (killed) {
                ::kill(pid, SIGKILL);
                EXPECT_EQ(waitExit(pid), 128 + SIGKILL);
            }
            const auto big = d.string("big");
            ASSERT_TRUE(big.found()) << "round " << round;
            ASSERT_TRUE(big.value == a || big.value == b) << "round " << round;
        }
    }
    // The lock died with the writer, and the next write clears what it left half-written.
    ASSERT_TRUE(d.set("after", true));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The lock file stays in place by design of this expectation; any other name would be a
    // leftover of an interrupted write.
    EXPECT_EQ(names, (std::vector<std::string>{"d.json", "d.json.lock"}));
}

TEST(Defaults, ConcurrentProcessesKeepEachOthersKeys) {
    testfs::TempDir dir;
    const Defaults d(dir / "d.json");
    constexpr int perProcess = 60;
    std::vector<pid_t> children;
    for (const char* prefix : {"A", "B", "C"}) {
        children.push_back(forkChild([&] {
            // Each child works on its own copy of the store object, so only the file and its lock
            // can keep the three writers from undoing each other's changes.
            for (int i = 0; i < perProcess; ++i)
                if (!d.set(std::string(prefix) + std::to_string(i), i)) return 1;
            return 0;
        }));
    }
    for (const pid_t pid : children) EXPECT_EQ(waitExit(pid), 0);
    // 3 × 60 = 180 distinct keys. A writer that read the object before another's write and saved
    // after it would drop keys and lower the count.
    EXPECT_EQ(fileObject(dir / "d.json").size(), 3u * perProcess);
}
