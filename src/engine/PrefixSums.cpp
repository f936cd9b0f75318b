/*
 * Splits one map of byte counts into shards chosen by key, and makes lookup, iteration and size
 * work across them as if they were one map.
 */
#include "engine/PrefixSums.h"

void PrefixSums::const_iterator::settle() {
    // Loops because several shards in a row may be empty; past the last, shard_ equals kShards.
    while (shard_ < kShards && it_ == sums_->shards_[shard_].end()) {
        if (++shard_ < kShards) it_ = sums_->shards_[shard_].begin();
    }
}

PrefixSums::PrefixSums(const Map& map) {
    for (const auto& [key, bytes] : map) shards_[shardOf(key)].emplace(key, bytes);
}

PrefixSums::const_iterator PrefixSums::begin() const {
    const_iterator it(this, 0, shards_[0].begin());
    it.settle();
    return it;
}

PrefixSums::const_iterator PrefixSums::find(const std::string& key) const {
    const std::size_t i = shardOf(key);
    const auto it = shards_[i].find(key);
    return it == shards_[i].end() ? end() : const_iterator(this, i, it);
}

std::size_t PrefixSums::size() const {
    std::size_t n = 0;
    for (const Map& m : shards_) n += m.size();
    return n;
}
