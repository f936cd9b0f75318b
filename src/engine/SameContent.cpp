// Rounds of "first file against the rest", each round in batches of at most maxOpenFiles - 1
// open members read side by side 128 KiB at a time (small enough to stay in the cache while it
// is compared): the first file's chunk is read once per batch, each member's chunk into one
// shared buffer and compared at once.
#include "engine/SameContent.h"

#include "engine/FileHash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace SameContent {

namespace {

constexpr std::int64_t kChunk = 128 * 1024;

struct Round {
    std::vector<std::size_t> same;     // equal to the first file, the first file included
    std::vector<std::size_t> differ;   // readable, but different from the first file
};

// Compares every file of `members` with `first`. No value when `first` itself cannot be read
// whole: the round then proves nothing.
std::optional<Round> compareWithFirst(const std::vector<File>& files, std::int64_t size, std::int64_t from,
                                      std::int64_t to, std::size_t first,
                                      const std::vector<std::size_t>& members, std::vector<unsigned char>& firstBuffer,
                                      std::vector<unsigned char>& buffer) {
    const OpenFile head(files[first], size);
    if (!head.ok()) return std::nullopt;
    Round round;
    round.same.push_back(first);
    for (std::size_t start = 0; start < members.size(); start += maxOpenFiles - 1) {
        const std::size_t end = std::min(members.size(), start + maxOpenFiles - 1);
        std::vector<std::pair<std::size_t, OpenFile>> alive;
        for (std::size_t k = start; k < end; ++k) {
            OpenFile open(files[members[k]], size);
            if (open.ok()) alive.emplace_back(members[k], std::move(open));
        }
        for (std::int64_t offset = from; offset < to && !alive.empty(); offset += kChunk) {
            const std::int64_t length = std::min(kChunk, to - offset);
            if (!FileHash::readExactly(head.fd(), firstBuffer.data(), length, offset)) return std::nullopt;
            std::vector<std::pair<std::size_t, OpenFile>> still;
            for (auto& [index, open] : alive) {
                if (!FileHash::readExactly(open.fd(), buffer.data(), length, offset)) continue;  // unreadable: out
                if (std::memcmp(firstBuffer.data(), buffer.data(), static_cast<std::size_t>(length)) != 0)
                    round.differ.push_back(index);
                else
                    still.emplace_back(index, std::move(open));
            }
            alive = std::move(still);
        }
        // A file that grew while it was compared is not the file that was compared.
        for (auto& [index, open] : alive)
            if (FileHash::endsAt(open.fd(), size)) round.same.push_back(index);
    }
    if (!FileHash::endsAt(head.fd(), size)) return std::nullopt;
    std::sort(round.differ.begin(), round.differ.end());
    std::sort(round.same.begin(), round.same.end());
    return round;
}

}  // namespace

OpenFile::OpenFile(const File& file, std::int64_t size) : fd_(FileHash::openForReading(file.path)) {
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != file.device ||
                     st.st_ino != file.inode || st.st_size != size)) {
        ::close(fd_);
        fd_ = -1;
    }
}

OpenFile::~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
}

OpenFile::OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

std::vector<std::vector<std::size_t>> equalSets(const std::vector<File>& files, std::int64_t size) {
    return equalSets(files, size, 0, size);
}

std::vector<std::vector<std::size_t>> equalSets(const std::vector<File>& files, std::int64_t size, std::int64_t from,
                                                std::int64_t to) {
    std::vector<std::vector<std::size_t>> sets;
    std::vector<unsigned char> firstBuffer(static_cast<std::size_t>(std::min(kChunk, std::max<std::int64_t>(to - from, 1))));
    std::vector<unsigned char> buffer(firstBuffer.size());
    std::vector<std::size_t> pending(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) pending[i] = i;
    while (pending.size() >= 2) {
        const std::size_t first = pending.front();
        const std::vector<std::size_t> members(pending.begin() + 1, pending.end());
        std::optional<Round> round = compareWithFirst(files, size, from, to, first, members, firstBuffer, buffer);
        if (!round) {
            pending = members;  // the first file cannot be read whole: the others start again
            continue;
        }
        if (round->same.size() >= 2) sets.push_back(std::move(round->same));
        pending = std::move(round->differ);
    }
    return sets;
}

}  // namespace SameContent
