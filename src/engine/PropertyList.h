// Reading property lists (XML or binary) such as an application's Info.plist or a device
// backup's info file. The file is read with a size cap, since bundles and backups are outside
// input; anything malformed simply yields no values. A PropertyList owns its parsed tree and is
// used by one thread at a time.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class PropertyList {
public:
    static constexpr std::uintmax_t maxFileBytes = 4u << 20;

    // Parses the file; no value when it is missing, too large or not a property list.
    static std::optional<PropertyList> read(const std::filesystem::path& file);
    static std::optional<PropertyList> parse(const std::string& bytes);

    bool isDictionary() const;
    // Top-level dictionary values of the given type; no value when missing or of another type.
    std::optional<std::string> string(const std::string& key) const;
    std::optional<std::chrono::system_clock::time_point> date(const std::string& key) const;

private:
    struct Free {
        void operator()(void* node) const;
    };
    std::shared_ptr<void> root_;
};
