/*
 * Checks how the kernel's mount table is parsed and which of its mounts are then picked as
 * external volumes. The parsed list goes to the selection together with a sysfs root and a user
 * name, so a fake sysfs and invented names can stand in for the real machine. Switching either one
 * off shows which rule made the choice.
 */
#include "platform/ExternalVolumes.h"
#include "platform/MountInfo.h"

#include "TestFs.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::vector<MountInfo> fixture() { return MountInfo::parse(testfs::readText(fs::path(ORBELLE_FIXTURES) / "mountinfo.txt")); }

// A sysfs where the disk sdb (holding partition 8:17) is removable and the internal disk
// (holding 259:3 and 259:4) is not.
void fakeSys(const fs::path& sys) {
    testfs::writeText(sys / "devices/pci0/block/sdb/removable", "1\n");
    // The partition folder has no removable file of its own; the flag sits one level up, in the
    // disk's folder.
    testfs::makeDir(sys / "devices/pci0/block/sdb/sdb1");
    testfs::writeText(sys / "devices/pci0/block/nvme0n1/removable", "0\n");
    for (const char* p : {"nvme0n1p2", "nvme0n1p3", "nvme0n1p4"}) testfs::makeDir(sys / "devices/pci0/block/nvme0n1" / p);
    testfs::makeDir(sys / "dev/block");
    // The target is relative to dev/block, so two steps up lead back to the fake sysfs root and
    // the link stays inside the temporary folder.
    fs::create_directory_symlink("../../devices/pci0/block/sdb/sdb1", sys / "dev/block/8:17");
    fs::create_directory_symlink("../../devices/pci0/block/nvme0n1/nvme0n1p2", sys / "dev/block/259:2");
    fs::create_directory_symlink("../../devices/pci0/block/nvme0n1/nvme0n1p3", sys / "dev/block/259:3");
    fs::create_directory_symlink("../../devices/pci0/block/nvme0n1/nvme0n1p4", sys / "dev/block/259:4");
}

}  // namespace

TEST(MountInfo, ParsesTheKernelTable) {
    const auto mounts = fixture();
    ASSERT_EQ(mounts.size(), 12u);  // the line that is not a mount is skipped
    const auto& data = mounts[5];
    // The kernel writes a space in a mount point as \040, so this also checks that the escape is
    // decoded.
    EXPECT_EQ(data.mountPoint, "/mnt/Veri Diski");
    EXPECT_EQ(data.major, 259u);
    EXPECT_EQ(data.minor, 3u);
    EXPECT_EQ(data.fsType, "ext4");
    EXPECT_EQ(data.source, "/dev/nvme0n1p3");
    EXPECT_FALSE(data.readOnly());
    EXPECT_TRUE(mounts[6].readOnly());
    EXPECT_TRUE(mounts[7].readOnly());
    EXPECT_EQ(mounts[7].fsType, "squashfs");
    const auto& usb = mounts[10];
    EXPECT_EQ(usb.mountPoint, "/media/u/USB BELLEK");
    EXPECT_EQ(usb.fsType, "vfat");
    EXPECT_EQ(usb.options.front(), "rw");
    EXPECT_EQ(usb.options.back(), "errors=remount-ro");
}

TEST(MountInfo, OnlyTheWritableRemovableBlockVolumeIsExternal) {
    testfs::TempDir dir;
    fakeSys(dir / "sys");
    const auto mounts = fixture();
    const std::vector<fs::path> usb = {"/media/u/USB BELLEK"};
    // Either rule alone is enough: the removable flag, or a mount where the desktop puts media.
    EXPECT_EQ(ExternalVolumes::select(mounts, dir / "sys", "u"), usb);
    // No media folder belongs to this user, so the removable flag alone has to select the volume.
    EXPECT_EQ(ExternalVolumes::select(mounts, dir / "sys", "someone"), usb);
    // Without a sysfs the flag cannot be read, so only the location under /media/u is left to
    // decide.
    EXPECT_EQ(ExternalVolumes::select(mounts, dir / "nosys", "u"), usb);
    EXPECT_TRUE(ExternalVolumes::select(mounts, dir / "nosys", "someone").empty());
    // An empty user name must not turn the media folder rule into one that matches every user's
    // mounts.
    EXPECT_TRUE(ExternalVolumes::select(mounts, dir / "nosys", "").empty());
}

TEST(MountInfo, RunMediaCountsAndItsOwnFolderDoesNot) {
    // The sysfs is absent, so location decides. The second line mounts the user's media folder
    // itself, and the third belongs to "ux", which merely starts with "u".
    const auto mounts = MountInfo::parse(
        "40 26 8:33 / /run/media/u/Yedek rw,relatime - exfat /dev/sdc1 rw\n"
        "41 26 8:49 / /run/media/u rw,relatime - ext4 /dev/sdd1 rw\n"
        "42 26 8:65 / /media/ux/Other rw,relatime - ext4 /dev/sde1 rw\n");
    EXPECT_EQ(ExternalVolumes::select(mounts, "/nonexistent-sys", "u"), std::vector<fs::path>{"/run/media/u/Yedek"});
}
