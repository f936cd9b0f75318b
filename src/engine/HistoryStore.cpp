#include "engine/HistoryStore.h"

#include "platform/Saturating.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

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

// `list` with `record` in front, trimmed to the newest maxRecords.
std::vector<CleanupRecord> withRecord(std::vector<CleanupRecord> list, const CleanupRecord& record) {
    list.insert(list.begin(), record);
    if (list.size() > HistoryStore::maxRecords) list.resize(HistoryStore::maxRecords);
    return list;
}

}  // namespace

HistoryStore::HistoryStore(Defaults store) : store_(std::move(store)) { load(); }

void HistoryStore::load() {
    const auto value = store_.value(storageKey);
    if (!value.found()) return;
    if (auto records = decode(value.value)) records_ = std::move(*records);
}

void HistoryStore::save() {
    auto ok = std::make_shared<bool>(false);
    Defaults::carryOut(
        writer_, [store = store_, list = encode(records_), ok] { *ok = store.set(storageKey, list, decodable); },
        [this, ok] { noteWrite(*ok); });
}

void HistoryStore::noteWrite(bool ok) { saveLog_.note(ok, "Temizlik geçmişi kaydedilemedi: " + store_.file().string()); }

std::int64_t HistoryStore::totalFreed() const {
    std::int64_t total = 0;
    for (const auto& r : records_) total = Saturating::add(total, r.freedBytes);
    return total;
}

void HistoryStore::add(CleanupRecord record) {
    records_ = withRecord(std::move(records_), record);
    observers_.notify();
    // The stored list is read afresh under the lock, so a record another process added since
    // this one loaded is kept; that list then replaces the one shown.
    auto ok = std::make_shared<bool>(false);
    auto stored = std::make_shared<std::optional<std::vector<CleanupRecord>>>();
    Defaults::carryOut(
        writer_,
        [store = store_, record = std::move(record), ok, stored] {
            *ok = store.modify(
                storageKey,
                [&](const Json& current) {
                    *stored = withRecord(decode(current).value_or(std::vector<CleanupRecord>{}), record);
                    return Json(encode(**stored));
                },
                decodable);
        },
        [this, ok, stored] {
            noteWrite(*ok);
            if (!*stored || encode(**stored) == encode(records_)) return;
            records_ = std::move(**stored);
            observers_.notify();
        });
}

void HistoryStore::clear() {
    records_.clear();
    save();
    observers_.notify();
}
