/*
 * Checks the safety audit from two sides: the fake home that its self-test builds, and the audit
 * of a list of scan categories. The fixture tests make that build run out of room and check the
 * ages it derives from paths. The audit tests create real files below a temporary home, put their
 * paths into hand-made categories and pass a simple rule function. They then compare the returned
 * counts and the text collected through a LineWriter. Files have to exist before the audit runs,
 * because it counts a missing path as a violation.
 */
#include "cli/SafetyAudit.h"

#include "platform/OsError.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Seconds in a day: the table of ages is in days, while fixtureAgeSeconds answers in seconds.
constexpr double day = 86'400;

TEST(SafetyAuditFixture, ATemporaryFolderWithoutRoomNamesTheFixtureThatFailed) {
    testfs::TempDir dir;
    // A file system of 1 MiB (1 << 20 bytes), too small for the first large file. Locals are
    // destroyed in reverse order, so the mount goes before the folder that holds it.
    testfs::ScopedTmpfs small(dir / "tmp", 1 << 20);
    if (!small.mounted()) GTEST_SKIP() << "mounting is not permitted here";
    // Sends the self-test's fake home to the small mount; it has to be set before runSelfTest is
    // called.
    testfs::ScopedEnv tmp("TMPDIR", small.path().string());
    std::ostringstream text;
    LineWriter out(text);
    EXPECT_EQ(SafetyAudit::runSelfTest(out), SafetyAudit::fixtureFailed);
    // The first large file does not fit: it is named with the reason, and no rule check runs.
    EXPECT_EQ(text.str(), "== Öz-test (sahte ev dizini)\n"
                          "  ⚠️  Sahte ev kurulamadı: Movies/Kanal/bolum-1/PAYLAS/final.mp4 — " +
                              OsError::describe(ENOSPC) +
                              "\n"
                              "Öz-test: YAPILAMADI (koruma kuralları denenmedi)\n");
    EXPECT_TRUE(fs::is_empty(small.path())) << "what was made is removed again";
}

// The age depends on the path text alone; no file is created. A component starting with "eski"
// gives 200 days to itself and everything below it, while "yeni-eski.mp4" keeps the usual 10. For
// final_v followed by a digit the age is 10 minus that digit, so final_v3 is 7 days old; without a
// digit it is 9.
TEST(SafetyAuditFixture, AgesFollowThePathBelowTheHome) {
    const struct {
        const char* path;
        double days;
    } cases[] = {
        {"/Movies/Kanal/bolum-1/_yedek/eski.mp4", 200},
        {"/Documents/eski", 200},
        {"/Documents/eski/node_modules/y/.git/HEAD", 200},
        {"/Movies/Kanal/bolum-1/final_v1.mp4", 9},
        {"/Movies/Kanal/bolum-1/final_v2.mp4", 8},
        {"/Movies/Kanal/bolum-1/final_v3.mp4", 7},
        {"/Movies/final_v.mp4", 9},
        {"/Movies/final_vx", 9},
        {"/Movies/Kanal/bolum-1/_yedek", 10},
        {"/Documents/kod/app/.git", 10},
        {"/Movies/yeni-eski.mp4", 10},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(SafetyAudit::fixtureAgeSeconds(c.path), c.days * day) << c.path;
}

// A scan result with known paths, judged by a rule that refuses everything named "korunan".
struct AuditWorld {
    testfs::TempDir dir{"audit"};
    // Members are built in the order they are declared: home needs dir, and out needs text, so
    // these pairs must not be swapped.
    fs::path home = testfs::makeDir(dir / "home");
    std::ostringstream text;
    LineWriter out{text};

    // Looks at the last path component only. A returned text means refused and becomes the reason
    // printed after the dash; nullopt means the path may go.
    static std::optional<std::string> check(const fs::path& p) {
        if (p.filename() == "korunan") return std::string("korunuyor");
        return std::nullopt;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        std::istringstream in(text.str());
        for (std::string l; std::getline(in, l);) all.push_back(l);
        return all;
    }
};

ScanItem pathsItem(std::vector<fs::path> paths, std::int64_t bytes, bool selected, bool locked = false) {
    return ScanItem{.title = "ö", .paths = std::move(paths), .bytes = bytes, .selected = selected, .locked = locked};
}

// The seven paths are kept, kept2, kept again, gone, plain, the link and plain again; the command
// item's path is not among them. Protected are the first three, violations the first two and the
// missing one. A path suggested by two categories gives a warning, not a violation.
TEST(SafetyAuditCore, CountsViolationsAndPrintsEachFinding) {
    AuditWorld w;
    const fs::path kept = testfs::writeFile(w.home / "a/korunan");
    const fs::path kept2 = testfs::writeFile(w.home / "b/korunan");
    const fs::path plain = testfs::writeFile(w.home / "c/dosya");
    const fs::path gone = w.home / "d/yok";
    testfs::makeDir(w.home / "l");
    std::error_code ec;
    // The existence check must look at the link itself. If it followed the link, this path would
    // count as missing and make a fourth violation.
    fs::create_symlink(w.home / "nowhere", w.home / "l/bag", ec);  // dangling: still there to remove

    ScanCategory first{.name = "Bir"};
    first.items.push_back(pathsItem({kept, kept2}, 2'000'000, true));  // 2 violations
    first.items.push_back(pathsItem({kept}, 1'000'000, true, true));   // locked: shield only
    first.items.push_back(pathsItem({gone}, 1'000, false));            // missing: violation
    ScanItem command = pathsItem({w.home / "x/korunan"}, 5'000'000, true);
    // An item cleaned by a command has its path left unchecked, though it is both missing and
    // named "korunan". Its 5 MB still count in the category's line.
    command.cleanVia = CleanVia::command("ollama", {"rm", "m"});
    first.items.push_back(command);  // skipped entirely
    ScanCategory second{.name = "İki"};
    second.items.push_back(pathsItem({plain, w.home / "l/bag"}, 3'000'000, true));
    ScanCategory third{.name = "Üç"};
    third.items.push_back(pathsItem({plain}, 3'000'000, true));  // suggested twice

    const auto totals = SafetyAudit::audit({first, second, third}, AuditWorld::check, w.home, w.out);
    EXPECT_EQ(totals.paths, 7);
    EXPECT_EQ(totals.protectedPaths, 3);
    EXPECT_EQ(totals.violations, 3);

    const std::string h = w.home.string();
    // In "Bir" the selected sum is 2 MB + 5 MB = 7 MB over two items, since the locked one is left
    // out. The 8 MB total covers all four. Findings come before the summary line of their
    // category.
    const std::vector<std::string> expected{
        "  ❌ İHLAL [Bir] seçili ama korunuyor: " + kept.string() + " — korunuyor",
        "  ❌ İHLAL [Bir] seçili ama korunuyor: " + kept2.string() + " — korunuyor",
        "  🛡  [Bir] silinmez: ~/a/korunan — korunuyor",
        "  ❌ İHLAL [Bir] yok olan yol: " + gone.string(),
        "== Bir: 4 öğe, 8 MB · seçili 2 (7 MB) · 3 yol korumada",
        "== İki: 1 öğe, 3 MB · seçili 1 (3 MB)",
        "  ⚠️  [Üç] ve [İki] aynı yolu öneriyor: " + plain.string(),
        "== Üç: 1 öğe, 3 MB · seçili 1 (3 MB)",
    };
    EXPECT_EQ(w.lines(), expected);
    EXPECT_EQ(SafetyAudit::auditSummaryLine(totals, 3.9), "Denetim: 7 yol, 3 korumada, 3 ihlal · 3 sn");
}

// Three categories suggest one file, and silence has two separate causes: "again" has the same
// name as a, and b's item is not selected. b comes last, so the path is already known when its
// turn comes.
TEST(SafetyAuditCore, SamePathTwiceIsOnlyReportedForASelectedItem) {
    AuditWorld w;
    const fs::path plain = testfs::writeFile(w.home / "c/dosya");
    ScanCategory a{.name = "A"};
    a.items.push_back(pathsItem({plain}, 1'000, true));
    ScanCategory b{.name = "B"};
    b.items.push_back(pathsItem({plain}, 1'000, false));
    ScanCategory again{.name = "A"};
    again.items.push_back(pathsItem({plain}, 1'000, true));  // same name: not another category
    // b's item is not selected, so the second suggestion goes unmentioned.
    const auto totals = SafetyAudit::audit({a, again, b}, AuditWorld::check, w.home, w.out);
    EXPECT_EQ(totals.violations, 0);
    for (const auto& line : w.lines()) EXPECT_EQ(line.find("aynı yolu"), std::string::npos) << line;
}

}  // namespace
