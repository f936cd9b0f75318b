// One project file of a video editor, opened for reading in chunks so a project of any size is
// searched in bounded memory. Only a regular file is opened (a FIFO, a device or a folder that
// merely carries a project file's name would block or mean nothing), without changing its
// access date. One reader per file, on one thread.
#pragma once

#include "platform/Fd.h"

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

class ProjectFileReader {
public:
    explicit ProjectFileReader(const std::filesystem::path& path);

    bool ok() const { return fd_.valid(); }
    bool rewind();
    // Appends up to one chunk (1 MiB) to `buffer`; 0 at the end, -1 on a read error.
    ssize_t readInto(std::string& buffer);
    // Whether the whole file is valid UTF-8, checked chunk by chunk (a character cut by a chunk
    // border is carried over). No value when the file cannot be read. Reads to the end.
    std::optional<bool> isUtf8();
    // The XML form of a binary property list of at most 64 MiB; no value for any other file
    // (or a larger one, which is searched as raw bytes only). Reads from the start.
    std::optional<std::string> binaryPlistAsXml();

private:
    Fd fd_;
};
