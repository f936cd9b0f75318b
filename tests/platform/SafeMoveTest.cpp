/*
 * Moves real files and folders inside a temporary directory and checks that nothing is
 * overwritten, lost or left half copied. Results are 0 or an errno value, compared directly. The
 * copy path is reached in two ways: moveByCopy forces it within one file system, while move is
 * given a destination on a small tmpfs. Tests that need such a mount skip themselves where
 * mounting is not permitted. makeTree and expectTree describe the same tree, so a change to one
 * needs the same change in the other.
 */
#include "platform/SafeMove.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder with a nested file, an executable, a hidden file and a link that points outside.
fs::path makeTree(const fs::path& root) {
    testfs::writeFile(root / "Gezi/Sub/deep.mov", 300'000);
    testfs::writeFile(root / "Gezi/.hidden", 10);
    testfs::writeFile(root / "Gezi/run.sh", 20);
    fs::permissions(root / "Gezi/run.sh", fs::perms::owner_all);
    // Nothing creates the target, so the link dangles: a copy that followed it would find no file.
    // From Gezi/Sub the two parent steps lead to the root, outside the moved folder.
    fs::create_symlink("../../elsewhere/target", root / "Gezi/Sub/link");
    return root / "Gezi";
}

void expectTree(const fs::path& moved) {
    EXPECT_EQ(fs::file_size(moved / "Sub/deep.mov"), 300'000u);
    EXPECT_EQ(testfs::readText(moved / ".hidden"), std::string(10, 'x'));
    // Owner-only permissions differ from what a newly created file normally gets, so this fails if
    // the copy does not carry the mode over.
    EXPECT_EQ(fs::status(moved / "run.sh").permissions() & fs::perms::all, fs::perms::owner_all);
    // Reading the target of something that is not a link throws, so stop here first. The assertion
    // leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(fs::is_symlink(moved / "Sub/link"));
    EXPECT_EQ(fs::read_symlink(moved / "Sub/link"), "../../elsewhere/target");
}

// Looks at direct children only, so pass the folder that receives the move. The rfind from
// position 0 is a prefix test.
bool hasTemporaryLeftovers(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".orbelle-", 0) == 0) return true;
    return false;
}

}  // namespace

TEST(SafeMove, NeverReplacesAnExistingFileOrEmptyFolder) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "a.mov", 10, 'a');
    testfs::writeFile(dir / "dest/a.mov", 10, 'b');
    testfs::makeDir(dir / "Fotos");
    testfs::makeDir(dir / "dest/Fotos");
    for (const auto& copy : {false, true}) {
        // A function pointer carries no default arguments, so the calls below pass the third one
        // explicitly.
        const auto move = copy ? SafeMove::moveByCopy : SafeMove::move;
        EXPECT_EQ(move(dir / "a.mov", dir / "dest/a.mov", nullptr), EEXIST);
        // A plain rename replaces an empty folder without an error, so this case needs a move that
        // refuses existing names.
        EXPECT_EQ(move(dir / "Fotos", dir / "dest/Fotos", nullptr), EEXIST);
    }
    EXPECT_EQ(testfs::readText(dir / "dest/a.mov"), std::string(10, 'b'));
    EXPECT_EQ(testfs::readText(dir / "a.mov"), std::string(10, 'a'));
    EXPECT_TRUE(fs::is_directory(dir / "Fotos"));
    EXPECT_FALSE(hasTemporaryLeftovers(dir / "dest"));
}

TEST(SafeMove, AFolderArrivesWholeWithItsLinksAndTheSourceGoes) {
    testfs::TempDir dir;
    testfs::ScopedTmpfs volume(dir / "volume", 8 << 20);
    // The copy path on one file system, then a real move across file systems.
    for (const bool across : {false, true}) {
        // The first pass needs no mount and has already been checked when this skips.
        if (across && !volume.mounted()) GTEST_SKIP() << "mounting is not permitted here";
        // The same source path can be built again because the first pass moved it away.
        const auto source = makeTree(dir / "home");
        const fs::path dest = testfs::makeDir(across ? volume.path() : dir / "dest");
        ASSERT_EQ(across ? SafeMove::move(source, dest / "Gezi") : SafeMove::moveByCopy(source, dest / "Gezi"), 0);
        expectTree(dest / "Gezi");
        EXPECT_FALSE(fs::exists(fs::symlink_status(source)));
        EXPECT_FALSE(hasTemporaryLeftovers(dest));
    }
}

TEST(SafeMove, AFullDestinationLeavesTheSourceIntactAndNoPartialCopy) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "home/Big/one", 600'000, '1');
    testfs::writeFile(dir / "home/Big/two", 600'000, '2');
    testfs::ScopedTmpfs volume(dir / "volume", 1 << 20);
    if (!volume.mounted()) GTEST_SKIP() << "mounting is not permitted here";
    // The files total 1,200,000 bytes against a volume of 1,048,576. Either would fit alone, so
    // space runs out partway, and the part already copied must be removed again.
    EXPECT_EQ(SafeMove::move(dir / "home/Big", dir / "volume/Big"), ENOSPC);
    EXPECT_EQ(testfs::readText(dir / "home/Big/one"), std::string(600'000, '1'));
    EXPECT_EQ(testfs::readText(dir / "home/Big/two"), std::string(600'000, '2'));
    EXPECT_TRUE(fs::is_empty(dir / "volume"));
}

TEST(SafeMove, AMountInsideTheSourceStopsTheMoveBeforeAnythingIsLost) {
    testfs::TempDir dir;
    testfs::writeFile(dir / "home/Proj/file", 100);
    testfs::makeDir(dir / "dest");
    testfs::ScopedTmpfs inner(dir / "home/Proj/mnt", 1 << 20);
    if (!inner.mounted()) GTEST_SKIP() << "mounting is not permitted here";
    // Written after mounting, so the file lies on the inner file system and not in the folder
    // beneath it.
    testfs::writeFile(dir / "home/Proj/mnt/data", 100);
    EXPECT_EQ(SafeMove::moveByCopy(dir / "home/Proj", dir / "dest/Proj"), EBUSY);
    EXPECT_TRUE(fs::exists(dir / "home/Proj/file"));
    EXPECT_TRUE(fs::exists(dir / "home/Proj/mnt/data"));
    EXPECT_TRUE(fs::is_empty(dir / "dest"));
}

// A program still writing into a folder while it is archived to another disk: files written
// after the copy was taken were deleted with the source and never reached the archive.
TEST(SafeMove, WritesDuringACrossDeviceMoveAreNeverLost) {
    testfs::TempDir dir;
    testfs::ScopedTmpfs volume(dir / "volume", 64 << 20);
    if (!volume.mounted()) GTEST_SKIP() << "mounting is not permitted here";
    const fs::path source = dir / "home/Gezi";
    // Many small files keep the copy busy long enough for the writer to overlap it. Even numbers
    // go to the top folder and odd ones to Sub, 750 each.
    for (int i = 0; i < 1500; ++i) testfs::writeFile(source / (i % 2 ? "Sub" : "") / ("old" + std::to_string(i)), 2000);

    std::atomic<bool> stop{false};
    // Filled by the writer alone and read only after the join, so it needs no lock.
    std::vector<std::string> written;  // files the writer created, relative to the folder
    std::thread writer([&] {
        for (int i = 0; !stop && i < 200'000; ++i) {
            const std::string rel = std::string(i % 2 ? "Sub/" : "") + "new" + std::to_string(i);
            const int fd = ::open((source / rel).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                // Each file holds its own relative path, so a truncated or mixed-up copy is
                // noticed too. Only complete writes are recorded, and a failed open, as when the
                // folder has gone, is passed over.
                if (::write(fd, rel.data(), rel.size()) == static_cast<ssize_t>(rel.size())) written.push_back(rel);
                ::close(fd);
            }
        }
    });
    // Gives the writer a head start, so that new files exist before the move begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int r = SafeMove::move(source, volume.path() / "Gezi");
    stop = true;
    writer.join();

    EXPECT_NE(r, 0) << "the source changed during the move, which must say so";
    ASSERT_FALSE(written.empty());
    for (const auto& rel : written) {
        // Either place will do, but the content must be complete in at least one of them.
        const bool kept = fs::exists(source / rel) && testfs::readText(source / rel) == rel;
        const bool moved = fs::exists(volume.path() / "Gezi" / rel) && testfs::readText(volume.path() / "Gezi" / rel) == rel;
        EXPECT_TRUE(kept || moved) << rel << " was lost";
    }
    // The copy itself went through: what was there before the move arrived whole.
    ASSERT_TRUE(fs::exists(volume.path() / "Gezi"));
    for (int i = 0; i < 1500; ++i) {
        const fs::path rel = fs::path(i % 2 ? "Sub" : "") / ("old" + std::to_string(i));
        EXPECT_EQ(fs::file_size(volume.path() / "Gezi" / rel), 2000u) << rel;
    }
}
