/*
 * Checks how the welcome flow restarts the program and what it shows at each step. A relaunch is a
 * set of replaceable parts: the tests swap in a stub executable, a recording or failing starter
 * and a counting quit, so the test process itself survives. Control runs from the executable path
 * through the starter to the quit, and a refusal at either earlier stage must leave the quit
 * uncalled. The page rules are plain functions of step and access state, compared with a table.
 */
#include "app/Onboarding.h"

#include "QtTestApp.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The relaunch runs the real shell with the real detached starter on a stub program in a
// folder whose name a shell would expand: the stub runs with exactly the windows to reopen as
// its arguments, and nothing in its path is executed.
TEST(Onboarding, RelaunchStartsExactlyTheOwnExecutableThenQuits) {
    QtTestApp::ensure();
    const testfs::TempDir dir("relaunch");
    const fs::path folder = dir / "a \"b\" $(touch x) `touch y` 'c'";
    const fs::path stub = folder / "orbelle; touch z";
    // The stub writes its argument count and then each argument closed by a bar into a file beside
    // itself, so a split, lost or extra argument changes the text.
    testfs::writeText(stub, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/ran\"\n");
    ::chmod(stub.c_str(), 0755);
    const fs::path savedCwd = fs::current_path();
    fs::current_path(dir.path());  // where a shell expansion would create its files

    Onboarding::Relaunch parts = Onboarding::standardRelaunch({"--ana-pencere", "--ayarlar=2"});
    parts.executable = stub;
    std::vector<std::string> started;
    // Copied before the member is replaced; calling parts.start from inside the new lambda would
    // recurse forever.
    const auto realStart = parts.start;
    parts.start = [&](const std::string& program, const std::vector<std::string>& args) {
        started = args;
        started.insert(started.begin(), program);
        return realStart(program, args);
    };
    int quits = 0;
    parts.quit = [&] { ++quits; };
    EXPECT_TRUE(Onboarding::relaunch(parts));
    EXPECT_EQ(quits, 1);
    // The program, -c, the command text, the stub path and the two window arguments make six. With
    // sh -c, the word after the command text becomes $0 and the rest $1 and $2, so the path
    // travels as data.
    ASSERT_EQ(started.size(), 6u);
    EXPECT_EQ(started[0], "/bin/sh");
    EXPECT_EQ(started[1], "-c");
    EXPECT_EQ(started[2].find(stub.string()), std::string::npos) << "the path never enters the command text";
    EXPECT_EQ(started[3], stub.string());

    const bool ran = QTest::qWaitFor([&] { return fs::exists(folder / "ran"); }, 20'000);
    fs::current_path(savedCwd);
    ASSERT_TRUE(ran);
    // The shell creates the output file before printf fills it, so its existence alone does not
    // prove the text is there yet.
    QTest::qWait(100);
    EXPECT_EQ(testfs::readText(folder / "ran"), "2|--ana-pencere|--ayarlar=2|")
        << "the windows to reopen, and nothing of this process's own arguments";
    // Each name belongs to one touch embedded in the path: $(...), backquotes and the semicolon.
    for (const char* name : {"x", "y", "z"}) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
}

TEST(Onboarding, NoQuitWhenTheNewProcessDidNotStart) {
    struct Case {
        const char* name;
        fs::path executable;
        bool starts;
        int startCalls;
    };
    // The last two cases have a starter that would succeed, so zero calls shows the path was
    // refused before starting; the byte \xff never occurs in valid UTF-8.
    const Case cases[] = {
        {"starter fails", "/opt/quillon/orbelle", false, 1},
        {"no executable", "", true, 0},
        {"path not UTF-8", "/opt/\xff/orbelle", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int starts = 0;
        int quits = 0;
        const Onboarding::Relaunch parts{c.executable,
                                         [&](const std::string&, const std::vector<std::string>&) {
                                             ++starts;
                                             return c.starts;
                                         },
                                         [&] { ++quits; }};
        EXPECT_FALSE(Onboarding::relaunch(parts));
        EXPECT_EQ(starts, c.startCalls);
        EXPECT_EQ(quits, 0);
    }
}

}  // namespace

// Which page, capsules and footer buttons the welcome shows for each step and access state.
TEST(Onboarding, PagesCapsulesAndButtonsPerStep) {
    struct Row {
        int step;
        bool access;
        Onboarding::Page page;
        const char* capsules;  // "A" accent, "-" grey
        bool back, forward;
        const char* label;
    };
    const Row rows[] = {
        {0, false, Onboarding::Page::intro, "A--", false, true, "Devam"},
        {0, true, Onboarding::Page::intro, "A--", false, true, "Devam"},
        {1, false, Onboarding::Page::access, "AA-", true, true, "Şimdilik atla"},
        {1, true, Onboarding::Page::access, "AA-", true, true, "Devam"},
        {2, false, Onboarding::Page::start, "AAA", true, false, "Devam"},
        {2, true, Onboarding::Page::start, "AAA", true, false, "Devam"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "step " << r.step << " access " << r.access);
        EXPECT_EQ(Onboarding::page(r.step), r.page);
        std::string capsules;
        // A capsule is filled up to and including the current step: step 1 fills 0 and 1, giving
        // "AA-".
        for (int i = 0; i < 3; ++i)
            capsules += Onboarding::capsuleFilled(i, r.step) ? 'A' : '-';
        EXPECT_EQ(capsules, r.capsules);
        EXPECT_EQ(Onboarding::showsBack(r.step), r.back);
        EXPECT_EQ(Onboarding::showsForward(r.step), r.forward);
        // The last step has no forward button, so the label in its rows is not compared.
        if (r.forward) {
            EXPECT_STREQ(Onboarding::forwardLabel(r.step, r.access), r.label);
        }
        EXPECT_EQ(Onboarding::pollsAccess(r.step), r.step == 1);
    }
}
