/*
 * Gives the scan's plain values their behaviour: category keys become text and come back through
 * one constant table, while items and categories get equality, renewal, sums and ordering. JSON
 * encoding and decoding go through that same table, so a key written out reads back as the same
 * key. Nothing here keeps state that changes between calls.
 */
#include "engine/Models.h"

#include "platform/Saturating.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace CategoryKeys {

namespace {
struct Entry {
    CategoryKey key;
    std::string_view raw;
    std::string_view title;
};
// Rows must stand in the enum's declaration order, because rawValue and title index by the key's
// number: docker is 5, so it must be row 5. A swapped or dropped row still compiles but pairs keys
// with the wrong text.
constexpr std::array<Entry, 15> kEntries{{
    {CategoryKey::derivedData, "derivedData", "Xcode DerivedData"},
    {CategoryKey::projectBuilds, "projectBuilds", "Proje build çıktıları"},
    {CategoryKey::packageCaches, "packageCaches", "Paket cache'leri"},
    {CategoryKey::archives, "archives", "Xcode Archives"},
    {CategoryKey::simulator, "simulator", "Simülatör & DeviceSupport"},
    {CategoryKey::docker, "docker", "Docker sanal diski"},
    {CategoryKey::duplicates, "duplicates", "Duplike dosyalar"},
    {CategoryKey::downloads, "downloads", "İndirilenler (büyük/eski)"},
    {CategoryKey::largeFiles, "largeFiles", "En büyük dosyalar"},
    {CategoryKey::largeFolders, "largeFolders", "En büyük klasörler"},
    {CategoryKey::videoProduction, "videoProduction", "Video üretim artıkları"},
    {CategoryKey::projectDeps, "projectDeps", "Eski projelerin bağımlılıkları"},
    {CategoryKey::appLeftovers, "appLeftovers", "Silinmiş uygulama artıkları"},
    {CategoryKey::systemJunk, "systemJunk", "Sistem çöpü"},
    {CategoryKey::aiModels, "aiModels", "AI modelleri"},
}};
}  // namespace

const std::array<CategoryKey, 15>& allCases() {
    static const std::array<CategoryKey, 15> keys = [] {
        std::array<CategoryKey, 15> out{};
        for (size_t i = 0; i < kEntries.size(); ++i) out[i] = kEntries[i].key;
        return out;
    }();
    return keys;
}

std::string_view rawValue(CategoryKey key) { return kEntries[static_cast<size_t>(key)].raw; }

std::optional<CategoryKey> fromRawValue(std::string_view raw) {
    for (const auto& e : kEntries)
        if (e.raw == raw) return e.key;
    return std::nullopt;
}

std::string_view title(CategoryKey key) { return kEntries[static_cast<size_t>(key)].title; }

}  // namespace CategoryKeys

void to_json(nlohmann::json& j, CategoryKey key) { j = std::string(CategoryKeys::rawValue(key)); }

void from_json(const nlohmann::json& j, CategoryKey& key) {
    if (!j.is_string()) throw nlohmann::json::type_error::create(302, "category key is not a string", &j);
    const auto k = CategoryKeys::fromRawValue(j.get_ref<const std::string&>());
    if (!k) throw nlohmann::json::other_error::create(501, "unknown category key", &j);
    // Assigned only after both checks, so a failed decode leaves the caller's key as it was.
    key = *k;
}

namespace Safeties {
int rawValue(Safety s) { return static_cast<int>(s); }
std::optional<Safety> fromRawValue(long long raw) {
    // Checked at full width before the cast, so 3 or -1 gives no value instead of a Safety outside
    // the enum.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Safety>(raw);
}
}  // namespace Safeties

CleanVia CleanVia::command(std::string tool, std::vector<std::string> args) {
    return CleanVia{Kind::command, std::move(tool), std::move(args)};
}

bool operator==(const CleanVia& a, const CleanVia& b) {
    if (a.kind != b.kind) return false;
    // The tool and arguments count only for command; other kinds are equal whatever those fields
    // hold.
    if (a.kind != CleanVia::Kind::command) return true;
    return a.tool == b.tool && a.args == b.args;
}

ScanItem ScanItem::renewed() const {
    ScanItem copy = *this;
    // The copy brings the old id along, so it is replaced; stamps and keeps stay.
    copy.id = Uuid::random();
    return copy;
}

std::int64_t ScanCategory::selectedBytes() const {
    std::int64_t sum = 0;
    // A locked item adds nothing even when selected: 5 selected, 7 selected but locked and 9
    // unselected give 5.
    for (const auto& item : items)
        if (item.selected && !item.locked) sum = Saturating::add(sum, item.bytes);
    return sum;
}

std::int64_t ScanCategory::totalBytes() const {
    std::int64_t sum = 0;
    for (const auto& item : items) sum = Saturating::add(sum, item.bytes);
    return sum;
}

void sortByBytesDescending(std::vector<ScanItem>& items) {
    // Items of equal size keep their earlier order, so results stay repeatable.
    std::stable_sort(items.begin(), items.end(), [](const ScanItem& a, const ScanItem& b) { return a.bytes > b.bytes; });
}
