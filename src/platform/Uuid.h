// Random (version 4) identifiers. Drawing one is thread-safe: scanners build items on many
// worker threads at once. Text is the usual 8-4-4-4-12 form in upper case.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);
    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

template <>
struct std::hash<Uuid> {
    size_t operator()(const Uuid& u) const noexcept {
        size_t h = 0;
        for (auto b : u.bytes) h = h * 131 + b;
        return h;
    }
};
