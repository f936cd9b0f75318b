// Proof that files have the same content: a byte-by-byte comparison of files of one size,
// which a matching hash alone never gives (samples miss differences between them, and any
// hash may collide). Used by the duplicate search before two files are ever offered as copies.
//
// Bounded whatever the group's size: at most maxOpenFiles descriptors and two read buffers per
// call. The first file of the group is compared with the others in batches; files that differ
// from it are compared among themselves in the next round, so groups of one content (the
// usual case once the hashes agree) cost one round. No shared state; each call blocks its
// thread, and calls on different threads are independent.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace SameContent {

// A candidate as it was found: the file at `path` must still be this inode when it is read.
struct File {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
};

// A candidate opened for reading, checked to be still the same regular file of the same size.
class OpenFile {
public:
    OpenFile(const File& file, std::int64_t size);
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;

    int fd() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

inline constexpr std::size_t maxOpenFiles = 32;

// Splits `files`, all of `size` bytes, into sets of at least two files whose whole content is
// equal, each set's indices ascending. A file that cannot be opened as the same file, read to
// its end, or that grew meanwhile, is in no set.
std::vector<std::vector<std::size_t>> equalSets(const std::vector<File>& files, std::int64_t size);
// The same for the bytes from `from` to `to` only (each file still checked to be `size` bytes
// and to end there): files in one set are equal in that range. A file is equal to another
// whole exactly when they share a set in every range of a cover of the file.
std::vector<std::vector<std::size_t>> equalSets(const std::vector<File>& files, std::int64_t size, std::int64_t from,
                                                std::int64_t to);

}  // namespace SameContent
