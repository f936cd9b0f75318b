// Test seam of the directory layer: while one lives, listing any of the given folders (the
// same folders, by device and inode) through Directory::list fails as listing a folder this
// user may not read does, whoever runs the test (root reads every folder, so a permission
// change cannot show such a failure there). Listings outside such tests cost one atomic load.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace Directory {

class ScopedUnlistable {
public:
    explicit ScopedUnlistable(const std::vector<std::filesystem::path>& folders);
    ~ScopedUnlistable();
    ScopedUnlistable(const ScopedUnlistable&) = delete;
    ScopedUnlistable& operator=(const ScopedUnlistable&) = delete;

private:
    std::vector<std::pair<dev_t, ino_t>> added_;
};

}  // namespace Directory
