/*
 * Checks that launch-at-login is switched on and off by writing and removing a desktop entry in an
 * autostart folder, and that its state is read back correctly. Most tests use the fixture's
 * item(), which points at an entry in a temporary folder and collects log lines in memory. An
 * executable path goes through setLaunchAtLogin into the file, then keyValue cuts out the Exec
 * value and parseExec undoes its escaping for comparison with the original. The fixture first
 * marks the process as the windowed application, because changes are refused without that mark. A
 * refused change stays silent, while a failed one logs one line.
 */
#include "app/SystemIntegration.h"

#include "app/WindowedApplication.h"
#include "TestFs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads an Exec value back the way a desktop session does: key-file string escapes, then the
// field codes ("%%" is a literal "%"), then the quoting rules, giving the argument vector.
std::vector<std::string> parseExec(const std::string& value) {
    // This pass must come first, because the backslashes of the quoting rules are themselves
    // escaped in the file. In "/opt/\\$HOME/orbelle" the two backslashes become one here, and the
    // quoting pass below then turns \$ into a plain $. An unknown escape yields its second
    // character, and a lone backslash at the end is kept.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            unescaped += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            unescaped += value[i];
        }
    }
    std::string expanded;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        if (unescaped[i] == '%') {
            if (i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
                expanded += '%';
                ++i;
            } else {
                // A single "%" would be taken as a field code by the session, so it fails the
                // test; a path holding "100%" has to arrive as "100%%".
                ADD_FAILURE() << "field code in " << value;
            }
        } else {
            expanded += unescaped[i];
        }
    }
    std::vector<std::string> args;
    std::string current;
    bool quoted = false;
    // Tells an empty quoted argument from no argument: "" sets it and gives one empty string,
    // while two spaces in a row give nothing.
    bool started = false;
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (quoted) {
            // Inside quotes a backslash may stand only before a double quote, backtick, dollar
            // sign or backslash, and the character after it is taken literally.
            if (c == '\\' && i + 1 < expanded.size() && std::string("\"`$\\").find(expanded[i + 1]) != std::string::npos)
                current += expanded[++i];
            else if (c == '"')
                quoted = false;
            else if (c == '\\' || c == '"' || c == '`' || c == '$')
                ADD_FAILURE() << "unescaped " << c << " inside quotes in " << value;
            else
                current += c;
        } else if (c == ' ') {
            if (started) args.push_back(current);
            current.clear();
            started = false;
        } else if (c == '"') {
            quoted = started = true;
        } else {
            // Outside quotes these characters may not appear at all. The failure is recorded and
            // parsing goes on, so the resulting arguments still show in the output.
            if (reserved.find(c) != std::string::npos) ADD_FAILURE() << "unquoted " << c << " in " << value;
            current += c;
            started = true;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quote in " << value;
    // The last argument has no space after it, so it is added here.
    if (started) args.push_back(current);
    return args;
}

// Returns the first value of the key in whichever group it stands, or an empty string when the key
// is missing.
std::string keyValue(const fs::path& file, const std::string& key) {
    const std::string text = testfs::readText(file);
    // The leading line break ties the key to the start of a line, so "Name" does not match inside
    // "GenericName=". The text gets one in front as well, or a key on its first line would be
    // missed.
    const std::string prefix = "\n" + key + "=";
    const std::size_t at = ("\n" + text).find(prefix);
    if (at == std::string::npos) return {};
    // The searched text is one character longer than the real one, hence the - 1. For
    // "Type=Application" the prefix has 6 characters and is found at 0, so the value begins at 5.
    // On a last line without a line break the length is huge and substr stops at the end of the
    // text.
    const std::size_t begin = at + prefix.size() - 1;
    return text.substr(begin, text.find('\n', begin) - begin);
}

class SystemIntegrationTest : public ::testing::Test {
protected:
    // The mark is set through a static call and outlives the fixture object, so TearDown has to
    // clear it for the tests that follow.
    void SetUp() override { WindowedApplication::setActive(true); }
    void TearDown() override { WindowedApplication::setActive(false); }

    // The autostart folder is not created here, so switching on has to make it. The log function
    // captures the fixture, so the item must not outlive the test.
    SystemIntegration::LoginItem item(const fs::path& executable = "/opt/quillon/orbelle") {
        return {dir / "config" / "autostart" / "com.venhollis.orbelle.desktop", executable,
                [this](const std::string& line) { logged.push_back(line); }};
    }

    testfs::TempDir dir{"login"};
    // Lines passed to the item's log function; successful and refused changes must leave it empty.
    std::vector<std::string> logged;
};

TEST_F(SystemIntegrationTest, DiskAccessIsAlwaysGrantedOnLinux) {
    EXPECT_TRUE(SystemIntegration::hasFullDiskAccess());
    SystemIntegration::openFullDiskAccessSettings();  // must do nothing, and not fail
}

TEST_F(SystemIntegrationTest, LoginItemOnWritesTheEntryAndOffRemovesIt) {
    const auto login = item();
    EXPECT_FALSE(SystemIntegration::isLaunchAtLoginEnabled(login));
    ASSERT_TRUE(SystemIntegration::setLaunchAtLogin(true, login));
    EXPECT_TRUE(SystemIntegration::isLaunchAtLoginEnabled(login));
    const std::string text = testfs::readText(login.file);
    // rfind from position 0 can match only at the very start, so the group header must be the
    // first line.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(keyValue(login.file, "Type"), "Application");
    EXPECT_EQ(keyValue(login.file, "Name"), "Quillon");
    EXPECT_EQ(keyValue(login.file, "X-GNOME-Autostart-enabled"), "true");
    EXPECT_EQ(parseExec(keyValue(login.file, "Exec")), std::vector<std::string>{"/opt/quillon/orbelle"});
    EXPECT_EQ(std::distance(fs::directory_iterator(login.file.parent_path()), fs::directory_iterator()), 1)
        << "no temporary file left beside the entry";

    ASSERT_TRUE(SystemIntegration::setLaunchAtLogin(true, login)) << "switching on twice rewrites the entry";
    ASSERT_TRUE(SystemIntegration::setLaunchAtLogin(false, login));
    EXPECT_FALSE(fs::exists(login.file));
    EXPECT_FALSE(SystemIntegration::isLaunchAtLoginEnabled(login));
    EXPECT_TRUE(SystemIntegration::setLaunchAtLogin(false, login)) << "an absent entry is already off";
    EXPECT_TRUE(logged.empty());
}

TEST_F(SystemIntegrationTest, OutsideTheWindowedApplicationTheLoginItemIsNeverTouched) {
    const auto login = item();
    WindowedApplication::setActive(false);
    EXPECT_FALSE(SystemIntegration::setLaunchAtLogin(true, login));
    // Even the folder must be missing: the refusal comes before anything is created.
    EXPECT_FALSE(fs::exists(login.file.parent_path()));
    // An entry that would count as on in the windowed application. Outside it the state reads as
    // off, and switching off leaves the file in place.
    testfs::writeText(login.file, "[Desktop Entry]\nExec=x\n");
    EXPECT_FALSE(SystemIntegration::isLaunchAtLoginEnabled(login));
    EXPECT_FALSE(SystemIntegration::setLaunchAtLogin(false, login));
    EXPECT_TRUE(fs::exists(login.file));
    EXPECT_TRUE(logged.empty());
}

TEST_F(SystemIntegrationTest, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
    struct Case {
        const char* text;
        bool enabled;
    };
    // An existing file counts as on unless its [Desktop Entry] group says Hidden=true or
    // X-GNOME-Autostart-enabled=false. Spaces around "=" are allowed, and comment lines and other
    // groups do not count; not even an Exec key is needed.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=x\n", true},
        {"[Desktop Entry]\nHidden=true\nExec=x\n", false},
        {"[Desktop Entry]\nHidden = true\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},  // another group
        {"# Hidden=true\n[Desktop Entry]\n", true},
    };
    const auto login = item();
    for (const Case& c : cases) {
        testfs::writeText(login.file, c.text);
        EXPECT_EQ(SystemIntegration::isLaunchAtLoginEnabled(login), c.enabled) << c.text;
    }
}

// The Exec line is run by the session at every login: whatever the executable's path holds,
// it must parse back to exactly that path as the one argument.
TEST_F(SystemIntegrationTest, ExecLineParsesBackToTheExactPath) {
    // The paths strain different layers: percent signs the field codes; quotes, dollar signs and
    // backticks the quoting; line breaks and tabs the key-file escapes. The path ending in a
    // backslash would swallow the closing quote if that backslash were not escaped.
    const char* const paths[] = {
        "/opt/Quillon Uygulama/orbelle",
        "/opt/a\"b\"/orbelle",
        "/opt/it's/orbelle",
        "/opt/$HOME/orbelle",
        "/opt/`id`/orbelle",
        "/opt/100%/%f %u",
        "/opt/back\\slash\\\\/orbelle\\",
        "/opt/new\nline/orbelle",
        "/opt/tab\there/cr\rx",
        "/opt/$(touch x)/orbelle",
        "/opt/Çalışma Klasörü/ğüşiöç",
        "/opt/a;b&c|d<e>f*?#~/orbelle",
    };
    for (const char* path : paths) {
        // All passes use the same file, so each one after the first replaces the entry of the path
        // before it.
        const auto login = item(path);
        ASSERT_TRUE(SystemIntegration::setLaunchAtLogin(true, login)) << path;
        // keyValue stops at the first line break, so a raw one in the path would cut the value
        // short and parseExec would report an unterminated quote.
        const std::string exec = keyValue(login.file, "Exec");
        EXPECT_EQ(exec.find('\n'), std::string::npos);
        EXPECT_EQ(parseExec(exec), std::vector<std::string>{path}) << exec;
        EXPECT_EQ(keyValue(login.file, "X-GNOME-Autostart-enabled"), "true") << "the entry stays one line per key";
    }
}

TEST_F(SystemIntegrationTest, AFailedChangeLogsOneLineAndReportsFailure) {
    // A path that is not UTF-8 cannot be written into a desktop entry.
    const auto bad = item("/opt/\xff\xfe/orbelle");
    EXPECT_FALSE(SystemIntegration::setLaunchAtLogin(true, bad));
    EXPECT_FALSE(fs::exists(bad.file));
    // Must stop the test when it fails, as the next line reads the first element.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Orbelle: launch-at-login değiştirilemedi: ", 0), 0u);

    // The autostart folder is a file (fails for root too).
    logged.clear();
    const auto login = item();
    // With a plain file in the folder's place, the folder can neither be created nor written into.
    testfs::writeText(login.file.parent_path(), "not a folder");
    EXPECT_FALSE(SystemIntegration::setLaunchAtLogin(true, login));
    EXPECT_EQ(logged.size(), 1u);
    // Clears the way for the next case, which needs a real folder under this name.
    fs::remove(login.file.parent_path());

    // The entry's place is taken by a folder: it can be neither replaced nor removed.
    logged.clear();
    // The inner folder matters: an empty folder could be deleted by a plain remove, while one with
    // contents resists both that and a rename over it.
    testfs::makeDir(login.file / "x");
    EXPECT_FALSE(SystemIntegration::setLaunchAtLogin(true, login));
    EXPECT_FALSE(SystemIntegration::setLaunchAtLogin(false, login));
    EXPECT_TRUE(fs::is_directory(login.file / "x"));
    EXPECT_FALSE(SystemIntegration::isLaunchAtLoginEnabled(login));
    // One line for each of the two failed changes; asking for the state logs nothing.
    EXPECT_EQ(logged.size(), 2u);
    for (const std::string& line : logged) EXPECT_EQ(line.rfind("Orbelle: launch-at-login değiştirilemedi: ", 0), 0u);
}

TEST_F(SystemIntegrationTest, AReadOnlyAutostartFolderFailsWithALogLine) {
    // Permission bits do not hold root back, so the changes would succeed and the test would fail
    // for no reason.
    if (testfs::runningAsRoot()) GTEST_SKIP() << "root writes into read-only folders";
    const auto login = item();
    testfs::makeDir(login.file.parent_path());
    ::chmod(login.file.parent_path().c_str(), 0555);
    // Creating and deleting a file both need write permission on its folder, so mode 0555 blocks
    // switching on as well as off. The folder is opened up in between only to place an entry that
    // can then fail to be removed.
    EXPECT_FALSE(SystemIntegration::setLaunchAtLogin(true, login));
    EXPECT_FALSE(fs::exists(login.file));
    EXPECT_EQ(logged.size(), 1u);
    ::chmod(login.file.parent_path().c_str(), 0755);
    testfs::writeText(login.file, "[Desktop Entry]\n");
    ::chmod(login.file.parent_path().c_str(), 0555);
    EXPECT_FALSE(SystemIntegration::setLaunchAtLogin(false, login));
    EXPECT_TRUE(fs::exists(login.file));
    EXPECT_EQ(logged.size(), 2u);
    ::chmod(login.file.parent_path().c_str(), 0755);
}

TEST_F(SystemIntegrationTest, TheStandardEntryLiesInTheConfigFolderAndStartsThisProgram) {
    const testfs::ScopedEnv config("XDG_CONFIG_HOME", (dir / "cfg").string());
    const auto login = SystemIntegration::standardLoginItem();
    EXPECT_EQ(login.file, dir / "cfg" / "autostart" / "com.venhollis.orbelle.desktop");
    // Compares the files themselves, not their spelling; /proc/self/exe leads to the running
    // program, here the test binary.
    EXPECT_TRUE(fs::equivalent(login.executable, "/proc/self/exe"));
    // The XDG base directory rules have a relative path ignored, so the entry must move to .config
    // under HOME. The second call gives a new place, which shows that the environment is read anew
    // each time.
    const testfs::ScopedEnv relative("XDG_CONFIG_HOME", "relative/cfg");
    const testfs::ScopedEnv home("HOME", (dir / "home").string());
    EXPECT_EQ(SystemIntegration::standardLoginItem().file,
              dir / "home" / ".config" / "autostart" / "com.venhollis.orbelle.desktop");
}

}  // namespace
