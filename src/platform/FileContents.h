// Reading a whole small file (a manifest, a sysfs flag, /proc/self/mountinfo) and replacing one
// the way the rest of the product opens files: close-on-exec, so a child another thread starts
// at that moment never inherits it. Reads are non-blocking, so a pipe put in a file's place
// cannot hang the reader, and leave the access date alone; a replacement is written beside the
// file and renamed over it, so a reader sees the old content or the new, never a part.
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace FileContents {

// The bytes of the regular file `path` (links followed), read to its end; no value when it
// cannot be opened or read, is not a regular file, or holds more than `maxBytes`.
std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes);

// Replaces `path` with a file holding `bytes` (mode 0600): written to a new temporary file in
// the same folder, named temporaryPrefix(path) and six more characters, flushed to the disk
// and renamed over `path`. False when a step failed; the temporary is then gone and `path`
// untouched.
bool replace(const std::filesystem::path& path, std::string_view bytes);

// The start of the names of replace()'s temporary files for `path`, for whoever clears the
// ones a killed writer left behind.
std::string temporaryPrefix(const std::filesystem::path& path);

}  // namespace FileContents
