// One trace an application leaves (under ~/Library for a bundle; its desktop entry, icons and
// data folders for a Linux application): the entry, its measured size, the Turkish label of
// the folder it was found in, and whether it was matched by the application's name rather
// than its identifier. A plain value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct Leftover {
    std::filesystem::path url;
    std::int64_t bytes = 0;
    std::string kind;
    bool byName = false;

    const std::string& id() const { return url.native(); }
    friend bool operator==(const Leftover&, const Leftover&) = default;
};
