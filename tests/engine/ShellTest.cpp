/*
 * Starts real system programs through Shell and checks what the caller gets back: standard output
 * as text from run, the exit status from exec. Output that is missing or unusable arrives as an
 * empty string, not as an error. The tool lookup searches folders built in a temporary directory,
 * so its answers do not depend on which tools the machine has.
 */
#include "engine/Shell.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void makeTool(const std::filesystem::path& path) {
    testfs::writeText(path, "#!/bin/sh\necho tool\n");
    ::chmod(path.c_str(), 0755);
}

}  // namespace

TEST(Shell, RunReturnsStandardOutputOnly) {
    EXPECT_EQ(Shell::run("/bin/sh", {"-c", "echo out; echo err >&2"}, 10), "out\n");
    EXPECT_EQ(Shell::run("/bin/sh", {"-c", "echo err >&2"}, 10), "");
    EXPECT_EQ(Shell::run("/bin/true", {}, 10), "");
    EXPECT_EQ(Shell::run("/no/such/program", {}, 10), "");
}

TEST(Shell, FailingProgramStillReturnsWhatItPrinted) {
    EXPECT_EQ(Shell::run("/bin/sh", {"-c", "echo partial; exit 1"}, 10), "partial\n");
    EXPECT_EQ(Shell::exec("/bin/sh", {"-c", "exit 4"}, 10).exitStatus, 4);
}

TEST(Shell, InvalidUtf8GivesEmptyText) {
    // The octal escapes 377 and 376 are the bytes 255 and 254, which cannot occur in UTF-8.
    EXPECT_EQ(Shell::run("/usr/bin/printf", {"\\377\\376"}, 10), "");
}

TEST(Shell, ChildSeesTheFixedSearchPath) {
    EXPECT_EQ(Shell::run("/bin/sh", {"-c", "printf %s \"$PATH\""}, 10),
              "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
}

TEST(Shell, ToolLookupTakesTheFirstFolderAndOnlyExecutableFiles) {
    testfs::TempDir dir;
    const std::string first = (dir / "first").string() + "/";
    const std::string second = (dir / "second").string() + "/";
    makeTool(dir / "first/docker");
    makeTool(dir / "second/docker");
    makeTool(dir / "second/colima");
    // A file of the right name without the execute bit must not end the search, so second/plain is
    // the expected answer.
    testfs::writeText(dir / "first/plain", "not executable");
    makeTool(dir / "second/plain");
    testfs::makeDir(dir / "first/adir");
    const std::vector<std::string> folders{first, second};

    EXPECT_EQ(Shell::toolIn(folders, "docker"), first + "docker");
    EXPECT_EQ(Shell::toolIn(folders, "colima"), second + "colima");
    EXPECT_EQ(Shell::toolIn(folders, "plain"), second + "plain");
    EXPECT_EQ(Shell::toolIn(folders, "adir"), std::nullopt);
    EXPECT_EQ(Shell::toolIn(folders, "missing"), std::nullopt);
    for (const char* bad : {"", ".", "..", "../first/docker", "second/docker"})
        EXPECT_EQ(Shell::toolIn({first + "x/"}, bad), std::nullopt) << bad;
}
