#include "engine/HistoryStore.h"

#include "platform/Saturating.h"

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

// The stored text of `records`. Record texts are display names: a stray byte that is not UTF-8
// is stored as U+FFFD rather than failing the write.
std::string encode(const std::vector<CleanupRecord>& records) {
    Json array = Json::array();
    for (const auto& r : records) array.push_back(r.toJson());
    return array.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

HistoryStore::HistoryStore(Defaults store) : store_(std::move(store)) { load(); }

void HistoryStore::load() {
    const auto value = store_.value(storageKey);
    if (!value.found()) return;
    if (auto records = decode(value.value)) records_ = std::move(*records);
}

void HistoryStore::save() { noteWrite(store_.set(storageKey, encode(records_), decodable)); }

void HistoryStore::noteWrite(bool ok) { saveLog_.note(ok, "Temizlik geçmişi kaydedilemedi: " + store_.file().string()); }

std::int64_t HistoryStore::totalFreed() const {
    std::int64_t total = 0;
    for (const auto& r : records_) total = Saturating::add(total, r.freedBytes);
    return total;
}

void HistoryStore::add(CleanupRecord record) {
    const auto withRecord = [&](std::vector<CleanupRecord> list) {
        list.insert(list.begin(), record);
        if (list.size() > maxRecords) list.resize(maxRecords);
        return list;
    };
    std::vector<CleanupRecord> latest;
    bool read = false;
    const bool ok = store_.modify(
        storageKey,
        [&](const Json& current) {
            latest = withRecord(decode(current).value_or(std::vector<CleanupRecord>{}));
            read = true;
            return Json(encode(latest));
        },
        decodable);
    noteWrite(ok);
    records_ = read ? std::move(latest) : withRecord(records_);
    observers_.notify();
}

void HistoryStore::clear() {
    records_.clear();
    save();
    observers_.notify();
}
