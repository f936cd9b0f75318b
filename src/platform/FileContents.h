// Reading a whole small file (a manifest, a sysfs flag, /proc/self/mountinfo) the way the rest
// of the product opens files: close-on-exec, so a child another thread starts at that moment
// never inherits it; non-blocking, so a pipe put in a file's place cannot hang the reader;
// without touching the access date. Stateless; any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace FileContents {

// The bytes of the regular file `path` (links followed), read to its end; no value when it
// cannot be opened or read, is not a regular file, or holds more than `maxBytes`.
std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace FileContents
