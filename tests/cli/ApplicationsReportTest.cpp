// The installed-applications report on a fake machine: an application folder under a fake
// system root and traces in a fake home.
#include "cli/CLIReport.h"

#include "../scanners/ScannerWorld.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Points $HOME at `home` for the life of the value (the inventory reads the user's Library).
class ScopedHome {
public:
    explicit ScopedHome(const fs::path& home) : saved_(std::getenv("HOME") ? std::getenv("HOME") : "") {
        ::setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() { ::setenv("HOME", saved_.c_str(), 1); }

private:
    std::string saved_;
};

std::vector<std::string> run(const fs::path& home) {
    std::ostringstream text;
    LineWriter out(text);
    CLIReport::applications(out, home);
    std::vector<std::string> lines;
    std::istringstream in(text.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(ApplicationsReport, ListsApplicationsBySizeWithTheirTraces) {
    ScannerWorld w;
    ScopedHome home(w.home);
    const fs::path foo = makeApp(w.sys("/Applications/Foo.app"), "com.example.foo", "Foo");
    testfs::allocatedFile(foo / "Contents/MacOS/foo", 2'000'000);
    const fs::path bar = makeApp(w.sys("/Applications/Bar.app"), "com.example.bar", "Bar");
    testfs::allocatedFile(bar / "Contents/MacOS/bar", 9'000'000);
    const fs::path byId = w.home / "Library/Caches/com.example.foo";
    testfs::allocatedFile(byId / "f", 8'000'000);
    const fs::path byName = w.home / "Library/Application Support/Foo";
    testfs::allocatedFile(byName / "g", 1'000'000);

    const auto lines = run(w.home);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "2 uygulama");
    // Foo (2 MB + 9 MB of traces) comes before the larger bundle Bar (9 MB, no traces).
    EXPECT_EQ(lines[1], "11 MB Foo [com.example.foo] app 2 MB · ?");
    EXPECT_EQ(lines[2], "    = 8 MB " + byId.string());
    EXPECT_EQ(lines[3], "    ≈ 1 MB " + byName.string());
    EXPECT_EQ(lines[4], "9 MB Bar [com.example.bar] app 9 MB · ?");
}

TEST(ApplicationsReport, NoApplicationFolderGivesAnEmptyList) {
    ScannerWorld w;
    ScopedHome home(w.home);
    EXPECT_EQ(run(w.home), std::vector<std::string>{"0 uygulama"});
}

}  // namespace
