#include "engine/Scanner.h"

#include "platform/ByteFormat.h"
#include "platform/SystemPaths.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>

namespace {

// A fake `docker` in its own tool folder: records its arguments, one per line, and prints
// `output`. Tool lookups see only this folder while it lives.
class FakeDocker {
public:
    // Naming dir_ in the initialiser of tools_ works only because dir_ is declared first and so
    // already exists. The script is written after the override begins, which is early enough
    // because the lookup happens during the scan.
    explicit FakeDocker(const std::string& output)
        : tools_(std::nullopt, std::vector<std::string>{(dir_ / "bin").string() + "/"}) {
        // Printing the output from a file spares it any shell quoting, so tabs, parentheses and
        // blank lines arrive unchanged.
        testfs::writeText(dir_ / "out", output);
        // The redirection truncates the args file on each run, so args() shows the latest call
        // only.
        const auto script = testfs::writeText(
            dir_ / "bin/docker", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir_ / "args").string() + "'\ncat '" +
                                     (dir_ / "out").string() + "'\n");
        ::chmod(script.c_str(), 0755);
    }
    std::string args() const { return testfs::readText(dir_ / "args"); }

private:
    // Must stay above tools_: members are destroyed in reverse order, so the override ends before
    // its folder is removed.
    testfs::TempDir dir_{"tools"};
    SystemPaths::ScopedOverride tools_;
};

std::vector<std::string> titles(const ScanCategory& c) {
    std::vector<std::string> out;
    for (const auto& i : c.items) out.push_back(i.title);
    return out;
}

const fs::path colima = ".colima/_lima";
const fs::path vms = "Library/Containers/com.docker.docker/Data/vms";

}  // namespace

// Units are decimal, so 1.2GB is 1,200,000,000 bytes. The unit must directly follow the number:
// "1.2GB (45%)" parses, "1.2 GB" gives 0. Unreadable text gives the same 0 as "0B", including
// 1e400, which is beyond the range of a double.
TEST(ParseDockerSize, UnitsAsDockerPrintsThem) {
    const struct {
        const char* text;
        std::int64_t bytes;
    } cases[] = {
        {"1.2GB (45%)", 1'200'000'000}, {"512MB", 512'000'000}, {"2.5kB", 2'500},
        {"12kB", 12'000},               {"12KB", 12'000},       {"1.5TB", 1'500'000'000'000},
        {"0B", 0},                      {"354.5MB", 354'500'000}, {"11.84GB (87%)", 11'840'000'000},
        {"  1.065kB (100%)", 1'065},    {"137B", 137},          {"abcGB", 0},
        {"7", 0},                       {"", 0},                {"GB", 0},
        {"1.2 GB", 0},                  {"1,2GB", 0},           {"1e400GB", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Scanner::parseDockerSize(c.text), c.bytes) << c.text;

    // A Turkish numeric locale (decimal comma) must not change how Docker's points are read.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Null means the locale is not installed, and the check is then left out. The old name was
    // copied into a string because a later setlocale call may overwrite the returned buffer.
    if (std::setlocale(LC_NUMERIC, "tr_TR.UTF-8") != nullptr) {
        // An EXPECT rather than an ASSERT, so a failure still reaches the line restoring the
        // process-wide locale.
        EXPECT_EQ(Scanner::parseDockerSize("1.2GB"), 1'200'000'000);
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

TEST(DockerScanner, PruneItemFromSystemDfOutput) {
    const std::string gb12 = ByteFormat::format(1'200'000'000);
    const std::string mb512 = ByteFormat::format(512'000'000);
    // The first case adds images and cache, 1,200,000,000 + 512,000,000 = 1,712,000,000, and
    // leaves the 2GB of volumes out. The minimum is inclusive: 200MB makes an item, 150MB does
    // not.
    const struct {
        const char* name;
        std::string output;
        std::int64_t bytes;  // 0: no prune item
        std::string subtitle;
    } cases[] = {
        {"images and cache", "Images\t1.2GB (45%)\nContainers\t0B (0%)\nLocal Volumes\t2GB (100%)\nBuild Cache\t512MB\n",
         1'712'000'000, "imajlar " + gb12 + " · build cache " + mb512},
        {"cache only, zero images", "Images\t0B (0%)\nBuild Cache\t512MB\n", 512'000'000, "build cache " + mb512},
        {"exactly the minimum", "Images\t200MB (10%)\n", 200'000'000, "imajlar " + ByteFormat::format(200'000'000)},
        {"below the minimum", "Images\t150MB (12%)\nBuild Cache\t0B\n", 0, ""},
        {"volumes never count", "Local Volumes\t2GB (100%)\n", 0, ""},
        {"three fields", "Images\t1.2GB (45%)\textra\n", 0, ""},
        {"blank lines and doubled tabs", "\n\nImages\t\t1.2GB (45%)\n\n", 1'200'000'000, "imajlar " + gb12},
        {"daemon not answering", "", 0, ""},
        {"other format", "TYPE TOTAL ACTIVE SIZE RECLAIMABLE\nImages 5 2 3GB 1.2GB (40%)\n", 0, ""},
    };
    testfs::TempDir home("home");
    for (const auto& c : cases) {
        // Built anew in each round, so its override also ends when the loop continues early.
        FakeDocker docker(c.output);
        const ScanCategory cat = Scanner{home.path()}.scanDocker();
        // The template holds a real tab character, which is what separates the two fields of each
        // output line.
        EXPECT_EQ(docker.args(), "system\ndf\n--format\n{{.Type}}\t{{.Reclaimable}}\n") << c.name;
        if (c.bytes == 0) {
            EXPECT_TRUE(cat.items.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(cat.items.size(), 1u) << c.name;
        const ScanItem& i = cat.items[0];
        EXPECT_EQ(i.title, "Kullanılmayan Docker imajları ve build cache");
        EXPECT_EQ(i.bytes, c.bytes) << c.name;
        EXPECT_EQ(i.subtitle, c.subtitle) << c.name;
        // No paths, because the cleaning goes through Docker's own prune commands instead of
        // deleting files.
        EXPECT_TRUE(i.paths.empty());
        EXPECT_EQ(i.safety, Safety::confirm);
        EXPECT_EQ(i.policy, DeletePolicy::permanent);
        EXPECT_FALSE(i.selected);
        EXPECT_FALSE(i.locked);
        EXPECT_EQ(i.cleanVia, CleanVia::dockerPrune());
        EXPECT_EQ(i.note,
                  "docker image prune -af ve docker builder prune -af: çalışan container'lar ve volume'lar "
                  "(veritabanların) KORUNUR; silinen imajlar gerekince yeniden iner. Colima kullanıyorsan disk dosyası "
                  "ardından küçültülür.")
            << "the note names the commands the clean runs";
    }
}

TEST(DockerScanner, NoDockerToolNoPruneItem) {
    testfs::TempDir home("home"), empty("tools");
    // An empty tool folder hides any Docker installed on the machine running the test.
    SystemPaths::ScopedOverride tools(std::nullopt, std::vector<std::string>{empty.path().string() + "/"});
    const ScanCategory c = Scanner{home.path()}.scanDocker();
    // The category keeps its name, icon and explanation even when it has no items.
    EXPECT_EQ(c.key, CategoryKey::docker);
    EXPECT_EQ(c.name, "Docker sanal diski");
    EXPECT_EQ(c.icon, "cube.transparent");
    EXPECT_EQ(c.explanation,
              "Docker Desktop / Colima. Önce kullanılmayan imajları temizle (güvenli); sanal diski silmek tüm "
              "Docker verisini sıfırlar.");
    EXPECT_TRUE(c.items.empty());
}

// Colima disks are measured by allocated blocks: exactly 1,000,000,000 bytes is listed,
// 999,000,000 is not, and neither is the 60 GB sparse file.
TEST(DockerScanner, VirtualDisksAfterThePruneItemInSearchOrder) {
    testfs::TempDir home("home");
    testfs::allocatedFile(home / colima / "_disks/colima/datadisk", 1'000'000'000);
    testfs::allocatedFile(home / colima / "colima/diffdisk", 999'000'000);     // below the minimum
    testfs::sparseFile(home / colima / "colima/disk", 60'000'000'000);          // large but unallocated
    testfs::allocatedFile(home / colima / "colima-dev/disk", 1'000'000'000);
    // Docker.raw is listed even at zero bytes, so the Colima minimum does not apply to it.
    testfs::writeFile(home / vms / "0/data/Docker.raw", 0);
    FakeDocker docker("Images\t1.2GB (45%)\n");

    const ScanCategory c = Scanner{home.path()}.scanDocker();
    ASSERT_EQ(titles(c), (std::vector<std::string>{"Kullanılmayan Docker imajları ve build cache",
                                                   "Colima sanal diski (colima)", "Colima sanal diski (colima-dev)",
                                                   "Docker.raw"}));
    const ScanItem& disk = c.items[1];
    EXPECT_EQ(disk.subtitle, "~/.colima/_lima/_disks/colima/datadisk");
    EXPECT_EQ(disk.paths, std::vector<fs::path>{home / colima / "_disks/colima/datadisk"});
    // Compared with the measured size, since allocation can round up past the requested length.
    EXPECT_EQ(disk.bytes, Scanner::dirSize(home / colima / "_disks/colima/datadisk"));
    EXPECT_EQ(disk.safety, Safety::danger);
    EXPECT_FALSE(disk.selected);
    EXPECT_TRUE(disk.locked);
    EXPECT_EQ(disk.lockReason, "Bilgi: içinden silinen veri dosyayı küçültmez. Yukarıdaki prune + fstrim'i kullan; "
                               "tamamen sıfırlamak için 'colima delete'");
    EXPECT_TRUE(disk.cleanVia.isPaths());
    EXPECT_EQ(disk.note, "Docker'ın tüm imaj, container ve volume'ları bu dosyada.");
    EXPECT_EQ(c.items[2].subtitle, "~/.colima/_lima/colima-dev/disk");

    // Unlike the locked Colima disks, this file can be chosen for permanent deletion, so its
    // subtitle carries the warning.
    const ScanItem& raw = c.items[3];
    EXPECT_EQ(raw.subtitle, "TÜM image/container/volume sıfırlanır — önce Docker'ı kapat");
    EXPECT_EQ(raw.paths, std::vector<fs::path>{home / vms / "0/data/Docker.raw"});
    EXPECT_EQ(raw.bytes, 0);
    EXPECT_EQ(raw.safety, Safety::danger);
    EXPECT_EQ(raw.policy, DeletePolicy::permanent);
    EXPECT_FALSE(raw.selected);
    EXPECT_FALSE(raw.locked);
    EXPECT_EQ(raw.lockReason, std::nullopt);
    EXPECT_EQ(raw.note, "");
}
