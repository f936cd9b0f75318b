// Content hashes for the duplicate search: SHA-256 (OpenSSL EVP) as 64 lower-case hex digits.
// Files above 256 MiB are not read whole: their hash covers 32 evenly spaced samples of 1 MiB
// and is marked with a leading "s", so it only ever narrows candidates and never proves two
// files equal on its own.
//
// Every read is checked: a read that fails, or a file that turns out shorter or longer than
// expected, gives no hash, so a file that cannot be read whole never matches anything. Files
// are opened without following a final symbolic link and, where allowed, without touching
// their access time. No state; each thread uses its own read buffer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace FileHash {

inline constexpr std::int64_t sampledAbove = 268'435'456;  // files larger than this are sampled
inline constexpr std::int64_t mebibyte = 1'048'576;

// The full-hash text of a file, or none when it cannot be opened or read whole.
std::optional<std::string> full(const std::filesystem::path& url);

// The same for a file the caller has opened (openForReading) and checked to have `size` bytes.
std::optional<std::string> full(int fd, std::int64_t size);
// Hash of the first `sample` bytes and, for files above twice that, the last `sample` bytes.
std::optional<std::string> partial(int fd, std::int64_t size, std::int64_t sample = mebibyte);

// Opens a regular file for reading: no final symbolic link followed, no access-time update
// where the file's owner allows it, never blocking on a FIFO. -1 on failure.
int openForReading(const std::filesystem::path& path);
// Reads exactly `length` bytes at `offset`, retrying short reads; false on error or early end.
bool readExactly(int fd, unsigned char* buffer, std::int64_t length, std::int64_t offset);
// True when the file ends exactly at `size` (it has not grown).
bool endsAt(int fd, std::int64_t size);

}  // namespace FileHash
