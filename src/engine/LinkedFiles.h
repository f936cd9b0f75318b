// The files with more than one hard link already counted in one measurement, so a file that
// several paths name adds its bytes once, the way du counts. Only files whose link count is
// above 1 are looked up: the common file costs one comparison and no lock.
//
// Threads: one instance may be shared by the threads of one measurement (the home index's
// walk); the set is split into shards, each under its own mutex, so threads rarely meet.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_set>

class LinkedFiles {
public:
    // True when the file (device, inode, link count) has not been counted yet in this
    // measurement, and marks it counted. Always true for a file with a single link.
    bool firstMeeting(dev_t device, ino_t inode, std::uint64_t links) {
        if (links <= 1) return true;
        return insert(device, inode);
    }

private:
    struct Key {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            return static_cast<std::size_t>(k.inode * 0x9E3779B97F4A7C15ULL ^ k.device);
        }
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_set<Key, KeyHash> seen;
    };

    bool insert(dev_t device, ino_t inode);

    static constexpr std::size_t kShards = 16;
    std::array<Shard, kShards> shards_;
};
