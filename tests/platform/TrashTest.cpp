/*
 * Moves real files inside temporary homes into the Trash, then checks what landed in files/ and
 * which record went to info/. The home passed to moveToTrash picks the Trash, unless the item lies
 * on another file system, which has a Trash of its own. A move returns 0 or an errno value, so
 * moves that later checks build on are asserted and end the test when they fail. infoOf fetches a
 * record and expectInfo checks its whole layout.
 */
#include "platform/Trash.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

std::string infoOf(const fs::path& trash, const std::string& name) {
    return testfs::readText(trash / "info" / (name + ".trashinfo"));
}

// encodedPath must already be percent-encoded, since it is compared as it stands. rfind from
// position 0 can match only at the start, which makes it a prefix test.
void expectInfo(const std::string& info, const std::string& encodedPath) {
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=", 0), 0u) << info;
    // Local time to the second, no zone: "2026-12-17T20:15:03".
    const std::string date = info.substr(info.find("DeletionDate=") + 13);
    // Each d stands for one digit and every other character for itself. The final newline is part
    // of the shape, so text after the date fails the size check.
    const std::string shape = "dddd-dd-ddTdd:dd:dd\n";
    // An assertion here leaves only this helper, before the loop can index past the end of a short
    // date.
    ASSERT_EQ(date.size(), shape.size()) << info;
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(date[i])) != 0 : shape[i] == date[i]) << info;
}

}  // namespace

TEST(Trash, FolderOfAHome) {
    testfs::TempDir dir;
    // The slash at the end of the home must not change the result.
    EXPECT_EQ(Trash::folder(dir / "u/"), dir / "u/.local/share/Trash");
    // The process's own home keeps its Trash under XDG_DATA_HOME.
    EXPECT_EQ(Trash::folder(std::getenv("HOME")), fs::path(std::getenv("XDG_DATA_HOME")) / "Trash");
}

TEST(Trash, TurkishNamesLandInFilesWithEncodedInfo) {
    testfs::TempDir home;
    const auto file = testfs::writeFile(home / "Belgeler/Özgeçmiş 2024.pdf", 100);
    const auto folder = testfs::writeFile(home / "Fotoğraflar/çiçek.jpg", 100).parent_path();
    const auto trash = Trash::folder(home.path());

    // Receives the final place of the item; the argument is optional, as the second move shows.
    fs::path where;
    ASSERT_EQ(Trash::moveToTrash(file, home.path(), &where), 0);
    EXPECT_EQ(where, trash / "files/Özgeçmiş 2024.pdf");
    ASSERT_EQ(Trash::moveToTrash(folder, home.path()), 0);

    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(fs::file_size(trash / "files/Özgeçmiş 2024.pdf"), 100u);
    EXPECT_TRUE(fs::exists(trash / "files/Fotoğraflar/çiçek.jpg"));
    // The home's own Trash records absolute paths. Encoding works on UTF-8 bytes: Ö becomes %C3%96
    // and a space %20, while slashes stay as they are.
    expectInfo(infoOf(trash, "Özgeçmiş 2024.pdf"),
               Trash::percentEncode(home.path().string()) + "/Belgeler/%C3%96zge%C3%A7mi%C5%9F%202024.pdf");
    expectInfo(infoOf(trash, "Fotoğraflar"), Trash::percentEncode(home.path().string()) + "/Foto%C4%9Fraflar");
}

TEST(Trash, NameClashesTakeTheNextNumber) {
    testfs::TempDir home;
    const auto trash = Trash::folder(home.path());
    for (const char* folder : {"a", "b", "c"}) {
        // The folder's letter fills the file, so the contents tell later which of the three equal
        // names ended up where.
        testfs::writeFile(home / folder / "rapor.txt", 10, folder[0]);
        testfs::writeFile(home / folder / ".env", 10, folder[0]);
        ASSERT_EQ(Trash::moveToTrash(home / folder / "rapor.txt", home.path()), 0);
        ASSERT_EQ(Trash::moveToTrash(home / folder / ".env", home.path()), 0);
    }
    EXPECT_EQ(testfs::readText(trash / "files/rapor.txt"), std::string(10, 'a'));
    // The number goes before the extension. A leading dot starts no extension, so .env becomes
    // ".env (2)".
    EXPECT_EQ(testfs::readText(trash / "files/rapor (1).txt"), std::string(10, 'b'));
    EXPECT_EQ(testfs::readText(trash / "files/rapor (2).txt"), std::string(10, 'c'));
    EXPECT_EQ(testfs::readText(trash / "files/.env (2)"), std::string(10, 'c'));
    // The record is named after the numbered file, but its Path keeps the original name, which a
    // restore needs.
    EXPECT_NE(infoOf(trash, "rapor (1).txt").find("/b/rapor.txt\n"), std::string::npos);
    // An info entry without its file (a crashed trash) still blocks its name.
    testfs::writeText(trash / "info/notlar.trashinfo", "[Trash Info]\n");
    testfs::writeFile(home / "notlar", 1);
    fs::path where;
    ASSERT_EQ(Trash::moveToTrash(home / "notlar", home.path(), &where), 0);
    EXPECT_EQ(where.filename(), "notlar (1)");
}

TEST(Trash, EmptyingRemovesEverythingIncludingHiddenEntries) {
    testfs::TempDir home;
    const auto trash = Trash::folder(home.path());
    testfs::writeFile(home / ".gizli", 10);
    testfs::writeFile(home / "klasör/.a/b", 10);
    ASSERT_EQ(Trash::moveToTrash(home / ".gizli", home.path()), 0);
    ASSERT_EQ(Trash::moveToTrash(home / "klasör", home.path()), 0);
    testfs::writeText(trash / "directorysizes", "1 2 x\n");
    Trash::empty(trash);
    // is_empty throws for a missing path, so these two checks also require that files/ and info/
    // themselves survive the emptying.
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
    EXPECT_FALSE(fs::exists(trash / "directorysizes"));
    Trash::empty(home / "no/such/Trash");  // nothing to do, nothing thrown
}

TEST(Trash, EmptyingNeverFollowsALinkedTrash) {
    testfs::TempDir home;
    // The link's target gets files/ and info/ folders of its own, so it looks just like a Trash;
    // following the link would delete tez.docx.
    const auto precious = testfs::writeFile(home / "Belgeler/files/tez.docx", 10);
    testfs::writeFile(home / "Belgeler/info/x", 10);
    fs::create_directories(home / ".local/share");
    fs::create_directory_symlink(home / "Belgeler", home / ".local/share/Trash");
    Trash::empty(Trash::folder(home.path()));
    EXPECT_TRUE(fs::exists(precious));
    EXPECT_TRUE(fs::exists(home / "Belgeler/info/x"));

    // A real Trash whose files/ is a link: that link's target is left alone as well.
    testfs::TempDir other;
    fs::create_directories(other / ".local/share/Trash/info");
    fs::create_directory_symlink(home / "Belgeler/files", other / ".local/share/Trash/files");
    Trash::empty(Trash::folder(other.path()));
    EXPECT_TRUE(fs::exists(precious));
}

TEST(Trash, AnotherFileSystemUsesItsOwnTopTrash) {
    testfs::TempDir home;
    testfs::TempDir dir;
    testfs::ScopedTmpfs volume(dir / "vol", 1 << 20);
    // Skipping leaves the test at once. Without the mount, vol would share the home's file system
    // and the checks below would not apply.
    if (!volume.mounted()) GTEST_SKIP() << "mounting is not permitted here";
    testfs::writeFile(dir / "vol/Dışarıda/a.mov", 100);
    // The user's number is part of the name: user 1000 gets .Trash-1000.
    const fs::path topTrash = dir / "vol" / (".Trash-" + std::to_string(::getuid()));

    fs::path where;
    ASSERT_EQ(Trash::moveToTrash(dir / "vol/Dışarıda", home.path(), &where), 0);
    EXPECT_EQ(where, topTrash / "files/Dışarıda");
    EXPECT_TRUE(fs::exists(topTrash / "files/Dışarıda/a.mov"));
    // A volume's own Trash records the path relative to the top of the volume, hence no leading
    // slash and no mount point.
    expectInfo(infoOf(topTrash, "Dışarıda"), "D%C4%B1%C5%9Far%C4%B1da");
    EXPECT_FALSE(fs::exists(Trash::folder(home.path()) / "files/Dışarıda"));

    // Where that Trash cannot be made, the move fails instead of copying across.
    fs::remove_all(topTrash);
    // A plain file under the Trash's name keeps a folder from being created there.
    testfs::writeText(topTrash, "not a folder");
    testfs::writeFile(dir / "vol/b.mov", 100);
    EXPECT_EQ(Trash::moveToTrash(dir / "vol/b.mov", home.path()), EXDEV);
    EXPECT_TRUE(fs::exists(dir / "vol/b.mov"));
}
