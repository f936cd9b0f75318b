// Byte sums keyed by home-relative path ("a", "a/b", ...), as the home index publishes them.
//
// The keys are split over a fixed number of shards by their hash, so that the index's build
// can fill the shards on all of its threads at once (one thread per shard at a time); readers
// see one map: find, count, at and iteration over every key in no defined order. Never
// changed once published, so readers need no lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

class PrefixSums {
public:
    using Map = std::unordered_map<std::string, std::int64_t>;
    using value_type = Map::value_type;
    static constexpr int kShardBits = 6;
    static constexpr std::size_t kShards = std::size_t{1} << kShardBits;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PrefixSums::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return *it_; }
        pointer operator->() const { return &*it_; }
        const_iterator& operator++() {
            ++it_;
            settle();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.shard_ == b.shard_ && (a.shard_ == kShards || a.it_ == b.it_);
        }

    private:
        friend class PrefixSums;
        const_iterator(const PrefixSums* sums, std::size_t shard, Map::const_iterator it)
            : sums_(sums), shard_(shard), it_(it) {}
        // Moves past the ends of empty shards.
        void settle();

        const PrefixSums* sums_ = nullptr;
        std::size_t shard_ = kShards;  // kShards: the end
        Map::const_iterator it_;
    };
    using iterator = const_iterator;

    PrefixSums() = default;
    explicit PrefixSums(const Map& map);

    const_iterator begin() const;
    const_iterator end() const { return const_iterator(this, kShards, {}); }
    const_iterator find(const std::string& key) const;
    std::size_t count(const std::string& key) const { return shards_[shardOf(key)].count(key); }
    // Throws std::out_of_range for a key that is not there.
    std::int64_t at(const std::string& key) const { return shards_[shardOf(key)].at(key); }
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    // The shard that holds `key`, and the shard itself: for a builder filling the shards, or a
    // reader going through them on several threads.
    static std::size_t shardOf(std::string_view key) {
        static_assert(std::numeric_limits<std::size_t>::digits > kShardBits);
        // The high bits: the shard's own buckets use the hash modulo their count.
        return std::hash<std::string_view>{}(key) >> (std::numeric_limits<std::size_t>::digits - kShardBits);
    }
    Map& shard(std::size_t i) { return shards_[i]; }
    const Map& shard(std::size_t i) const { return shards_[i]; }

private:
    std::array<Map, kShards> shards_;
};
