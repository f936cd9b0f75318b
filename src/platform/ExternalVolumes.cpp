/*
 * Picks volumes by filtering a mount table: the source must be a writable /dev/ device, and then
 * either sysfs or the mount's place under the user's media folders must mark it as external.
 * Listing and label lookup each read the live table anew, so no result is kept between calls. A
 * label is found in reverse, by matching the mounted device's number against the entries of
 * /dev/disk/by-label.
 */
#include "platform/ExternalVolumes.h"

#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

bool flagIsOne(const fs::path& file) {
    const auto value = FileContents::read(file, 4096);
    return value && Text::trim(*value) == "1";
}

// The disk's removable flag; a partition has none of its own and reads its disk's.
bool removable(const MountInfo& m, const fs::path& sysRoot) {
    // For 8:17 this is dev/block/8:17, a link into the device tree. The kernel follows it before
    // applying "..", which then leads from the partition's folder to its disk's; shortening the
    // path as text would lose that.
    const fs::path device = sysRoot / "dev/block" / (std::to_string(m.major) + ":" + std::to_string(m.minor));
    return flagIsOne(device / "removable") || flagIsOne(device / ".." / "removable");
}

bool underMediaOf(const fs::path& mountPoint, const std::string& user) {
    // Without a name the prefixes would shrink to /media/ and /run/media/ and no longer single out
    // one user.
    if (user.empty()) return false;
    return Paths::isStrictlyUnder(mountPoint, fs::path("/media") / user) ||
           Paths::isStrictlyUnder(mountPoint, fs::path("/run/media") / user);
}

std::string loginName() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // pw_name points into `buffer`, so it is copied into the returned string before the buffer
    // goes. USER serves when the lookup fails or finds no entry.
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr) return pw.pw_name;
    const char* user = std::getenv("USER");
    return user != nullptr ? user : "";
}

// udev writes unusual characters of a label as "\xHH".
std::string decodeLabel(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // In "My\x20Disk" the backslash is at 2: "20" becomes a space, and i moves to 5, then to
        // 6, the "D". Checking both digits first keeps stoi from throwing; an incomplete sequence
        // is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

namespace ExternalVolumes {

std::vector<fs::path> select(const std::vector<MountInfo>& mounts, const fs::path& sysRoot, const std::string& user) {
    std::vector<fs::path> out;
    for (const auto& m : mounts) {
        if (!Text::startsWith(m.source, "/dev/") || m.readOnly()) continue;
        if (removable(m, sysRoot) || underMediaOf(m.mountPoint, user)) out.push_back(m.mountPoint);
    }
    return out;
}

std::vector<fs::path> list() { return select(MountInfo::current(), "/sys", loginName()); }

std::string label(const fs::path& mountPoint) {
    const fs::path wanted = Paths::standardize(mountPoint);
    std::string source;
    for (const auto& m : MountInfo::current())
        if (m.mountPoint == wanted) source = m.source;  // the last mount there is the visible one
    struct stat device {};
    if (source.empty() || ::stat(source.c_str(), &device) != 0 || !S_ISBLK(device.st_mode)) return "";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/dev/disk/by-label", ec)) {
        struct stat st {};
        // Device numbers are compared because one device can have several path names; stat follows
        // the label's link to the device node.
        if (::stat(e.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device.st_rdev)
            return decodeLabel(e.path().filename().string());
    }
    return "";
}

}  // namespace ExternalVolumes
