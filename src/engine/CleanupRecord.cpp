/*
 * Turns a cleanup history entry into a JSON object and back. Reading is all or nothing: fromJson
 * first checks each field's presence and type, then converts, so a damaged entry yields no record
 * rather than a partly filled one.
 */
#include "engine/CleanupRecord.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// The library can hold positive integers as unsigned, and reading one above INT64_MAX as signed
// would wrap: 9223372036854775808 is refused here, 9223372036854775807 passes. A number stored as
// floating point, such as 5.0, is refused too.
bool isInt64(const Json& j) {
    return j.is_number_integer() &&
           !(j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX));
}

}  // namespace

Json CleanupRecord::toJson() const {
    return Json{{"id", id.text()},
                {"date", ReferenceDate::fromTimePoint(date)},
                {"freedBytes", freedBytes},
                {"deletedCount", deletedCount},
                {"trashedCount", trashedCount},
                {"categories", categories},
                {"automatic", automatic}};
}

std::optional<CleanupRecord> CleanupRecord::fromJson(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    const auto field = [&j](const char* key) -> const Json* {
        const auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    const Json* id = field("id");
    const Json* date = field("date");
    const Json* freed = field("freedBytes");
    const Json* deleted = field("deletedCount");
    const Json* trashed = field("trashedCount");
    const Json* categories = field("categories");
    const Json* automatic = field("automatic");
    // These checks must come before the reads below, because get and get_ref throw on a mismatched
    // type.
    if (id == nullptr || !id->is_string() || date == nullptr || !date->is_number() || freed == nullptr ||
        !isInt64(*freed) || deleted == nullptr || !isInt64(*deleted) || trashed == nullptr || !isInt64(*trashed) ||
        categories == nullptr || !categories->is_array() || automatic == nullptr || !automatic->is_boolean())
        return std::nullopt;
    const auto uuid = Uuid::parse(id->get_ref<const std::string&>());
    if (!uuid) return std::nullopt;
    CleanupRecord r;
    r.id = *uuid;
    r.date = ReferenceDate::toTimePoint(date->get<double>());
    r.freedBytes = freed->get<std::int64_t>();
    r.deletedCount = deleted->get<std::int64_t>();
    r.trashedCount = trashed->get<std::int64_t>();
    for (const auto& c : *categories) {
        // One non-string element rejects the whole record; an empty array is accepted.
        if (!c.is_string()) return std::nullopt;
        r.categories.push_back(c.get<std::string>());
    }
    r.automatic = automatic->get<bool>();
    return r;
}
