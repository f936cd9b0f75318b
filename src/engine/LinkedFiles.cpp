// Shard choice by inode, so the links of one file always meet in the same shard.
#include "engine/LinkedFiles.h"

bool LinkedFiles::insert(dev_t device, ino_t inode) {
    const Key key{static_cast<std::uint64_t>(device), static_cast<std::uint64_t>(inode)};
    Shard& shard = shards_[KeyHash{}(key) % kShards];
    std::lock_guard lock(shard.mutex);
    return shard.seen.insert(key).second;
}
