// SHA-256 through OpenSSL's EVP interface over positional reads (pread), so one descriptor
// needs no seeking and each stage reads only the bytes it hashes. Whole-file reads use 8 MiB
// chunks into a buffer owned by the calling thread.
#include "engine/FileHash.h"

#include "platform/Directory.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace FileHash {

namespace {

constexpr std::int64_t chunkBytes = 8 * mebibyte;
constexpr int sampleCount = 32;

// The calling thread's read buffer of at least `bytes` bytes (at most one chunk), grown on
// demand and never zeroed: a thread that hashes only samples never pays for a whole chunk.
unsigned char* threadBuffer(std::int64_t bytes) {
    thread_local std::unique_ptr<unsigned char[]> buffer;
    thread_local std::int64_t capacity = 0;
    const std::int64_t wanted = bytes < chunkBytes ? bytes : chunkBytes;
    if (wanted > capacity) {
        capacity = wanted;
        buffer = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(capacity));
    }
    return buffer.get();
}

class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new()) { ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1; }
    void update(const unsigned char* data, std::int64_t length) {
        ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), data, static_cast<size_t>(length)) == 1;
    }
    // Lower-case hex of the digest, with `prefix` in front; none if OpenSSL failed.
    std::optional<std::string> hex(std::string prefix = {}) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) return std::nullopt;
        static constexpr char digits[] = "0123456789abcdef";
        std::string text = std::move(prefix);
        for (unsigned int i = 0; i < length; ++i) {
            text.push_back(digits[digest[i] >> 4]);
            text.push_back(digits[digest[i] & 0x0f]);
        }
        return text;
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> ctx_;
    bool ok_ = false;
};

// Hashes `length` bytes at `offset`; false when they cannot all be read.
bool hashRange(Sha256& sha, int fd, std::int64_t offset, std::int64_t length) {
    unsigned char* buffer = threadBuffer(length);
    while (length > 0) {
        const std::int64_t n = length < chunkBytes ? length : chunkBytes;
        if (!readExactly(fd, buffer, n, offset)) return false;
        sha.update(buffer, n);
        offset += n;
        length -= n;
    }
    return true;
}

}  // namespace

int openForReading(const std::filesystem::path& path) {
    return Directory::openQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
}

bool readExactly(int fd, unsigned char* buffer, std::int64_t length, std::int64_t offset) {
    while (length > 0) {
        const ssize_t r = ::pread(fd, buffer, static_cast<size_t>(length), static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        buffer += r;
        offset += r;
        length -= r;
    }
    return true;
}

bool endsAt(int fd, std::int64_t size) {
    unsigned char probe = 0;
    ssize_t r;
    do r = ::pread(fd, &probe, 1, static_cast<off_t>(size));
    while (r < 0 && errno == EINTR);
    return r == 0;
}

std::optional<std::string> partial(int fd, std::int64_t size, std::int64_t sample) {
    Sha256 sha;
    if (!hashRange(sha, fd, 0, size < sample ? size : sample)) return std::nullopt;
    if (size > 2 * sample && !hashRange(sha, fd, size - sample, sample)) return std::nullopt;
    return sha.hex();
}

std::optional<std::string> full(int fd, std::int64_t size) {
    Sha256 sha;
    if (size > sampledAbove) {
        // First sample at 0, last one ending at the end of the file.
        const std::int64_t span = size - mebibyte;
        for (int i = 0; i < sampleCount; ++i)
            if (!hashRange(sha, fd, span * i / (sampleCount - 1), mebibyte)) return std::nullopt;
        return sha.hex("s");
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (!hashRange(sha, fd, 0, size) || !endsAt(fd, size)) return std::nullopt;
    return sha.hex();
}

std::optional<std::string> full(const std::filesystem::path& url) {
    const int fd = openForReading(url);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) result = full(fd, static_cast<std::int64_t>(st.st_size));
    ::close(fd);
    return result;
}

}  // namespace FileHash
