// One line of the kernel's mount table (/proc/self/mountinfo): which device is mounted where,
// with which file system and options. The parser is pure, so the rules built on it run on
// fixture text; current() reads the table of this process. Plain value; safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct MountInfo {
    unsigned major = 0;
    unsigned minor = 0;
    std::filesystem::path mountPoint;  // octal escapes ("\040" for a blank) decoded
    std::string fsType;
    std::string source;                // the device, e.g. "/dev/sdb1"
    std::vector<std::string> options;  // the mount's own options, then the file system's

    bool readOnly() const;

    // Lines that do not have the mountinfo shape are skipped.
    static std::vector<MountInfo> parse(std::string_view text);
    static std::vector<MountInfo> current();
};
