// One entry of the cleanup history: a value, identified by its id. Its JSON form is an object
// with all seven fields as keys, none optional: the id as upper-case UUID text (either case is
// read), the date as seconds since 2001-01-01, exact 64-bit byte and item counts.
#pragma once

#include "platform/ReferenceDate.h"
#include "platform/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CleanupRecord {
    Uuid id = Uuid::random();
    ReferenceDate::Clock::time_point date = ReferenceDate::Clock::now();
    std::int64_t freedBytes = 0;
    std::int64_t deletedCount = 0;
    std::int64_t trashedCount = 0;
    std::vector<std::string> categories;  // display names, as the caller composed them
    bool automatic = false;

    nlohmann::json toJson() const;
    // Nothing unless every field is present with the right type.
    static std::optional<CleanupRecord> fromJson(const nlohmann::json& j);
};
