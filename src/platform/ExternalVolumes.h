// The mounted volumes a user can archive to: block-device file systems that are mounted
// writable and are either removable (the kernel's removable flag for the disk) or mounted
// where the desktop mounts plugged-in media (/media/$USER/..., /run/media/$USER/...). The
// selection is a pure function over a mount table and a sysfs root, so it runs on fixtures;
// list() applies it to this process's table. Reads only; safe from any thread.
#pragma once

#include "platform/MountInfo.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ExternalVolumes {

// The mount points of the external volumes in `mounts`, in table order. `sysRoot` stands for
// "/sys" and `user` is the login name.
std::vector<std::filesystem::path> select(const std::vector<MountInfo>& mounts, const std::filesystem::path& sysRoot,
                                          const std::string& user);
std::vector<std::filesystem::path> list();

// The file-system label of the volume mounted at `mountPoint` (from /dev/disk/by-label), or
// "" when it has none or cannot be read.
std::string label(const std::filesystem::path& mountPoint);

}  // namespace ExternalVolumes
