#include "engine/HistoryStore.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

using Json = nlohmann::json;

std::optional<std::vector<CleanupRecord>> decode(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const Json array = Json::parse(value.get_ref<const std::string&>(), nullptr, false);
    if (!array.is_array()) return std::nullopt;
    std::vector<CleanupRecord> records;
    records.reserve(array.size());
    for (const auto& element : array) {
        auto record = CleanupRecord::fromJson(element);
        if (!record) return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

bool decodable(const Json& value) { return decode(value).has_value(); }

}  // namespace

HistoryStore::HistoryStore(Defaults store) : store_(std::move(store)) { load(); }

void HistoryStore::load() {
    const auto value = store_.value(storageKey);
    if (!value.found()) return;
    if (auto records = decode(value.value)) records_ = std::move(*records);
}

void HistoryStore::save() const {
    Json array = Json::array();
    for (const auto& r : records_) array.push_back(r.toJson());
    store_.setJsonText(storageKey, array, decodable);
}

std::int64_t HistoryStore::totalFreed() const {
    std::int64_t total = 0;
    for (const auto& r : records_) {
        if (__builtin_add_overflow(total, r.freedBytes, &total))
            total = r.freedBytes < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    return total;
}

void HistoryStore::add(CleanupRecord record) {
    records_.insert(records_.begin(), std::move(record));
    if (records_.size() > maxRecords) records_.resize(maxRecords);
    save();
    observers_.notify();
}

void HistoryStore::clear() {
    records_.clear();
    save();
    observers_.notify();
}
