/*
 * Reads one file through a descriptor whose offset the methods share: readInto moves it forward,
 * isUtf8 leaves it at the end, and binaryPlistAsXml rewinds by itself. A caller that wants the
 * content after isUtf8 must call rewind first. When the constructor rejects the path, the
 * descriptor stays empty and ok() is false.
 */
#include "scanners/ProjectFileReader.h"

#include "platform/Directory.h"
#include "platform/Text.h"

#include <plist/plist.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kChunk = 1 << 20;
// A binary property list is decoded in memory, so only up to this size.
constexpr std::size_t kBinaryPlistLimit = 64 << 20;

}  // namespace

ProjectFileReader::ProjectFileReader(const std::filesystem::path& path)
    : fd_(Directory::openQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK)) {
    struct stat st {};
    // The type is checked on the open descriptor, not the path, so the file tested is the file
    // read. O_NONBLOCK above lets the open of a FIFO without a writer return, so this test is
    // reached.
    if (fd_.valid() && (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))) fd_ = Fd();
}

bool ProjectFileReader::rewind() { return ::lseek(fd_.get(), 0, SEEK_SET) == 0; }

ssize_t ProjectFileReader::readInto(std::string& buffer) {
    const std::size_t old = buffer.size();
    buffer.resize(old + kChunk);
    ssize_t n;
    do {
        n = ::read(fd_.get(), buffer.data() + old, kChunk);
    } while (n < 0 && errno == EINTR);
    // On an error or at the end the buffer shrinks back to what the caller had in it.
    buffer.resize(old + static_cast<std::size_t>(n > 0 ? n : 0));
    return n;
}

std::optional<bool> ProjectFileReader::isUtf8() {
    std::string buffer;
    while (true) {
        const ssize_t n = readInto(buffer);
        if (n < 0) return std::nullopt;
        if (n == 0) return Text::isValidUtf8(buffer);
        // Keep back a lead byte whose continuation bytes have not arrived yet.
        std::size_t cut = buffer.size();
        // A chunk ending in E2 82 finds the lead byte at back = 2; it needs 3 bytes, so both wait
        // for the next chunk.
        for (std::size_t back = 1; back <= 3 && back <= buffer.size(); ++back) {
            const auto c = static_cast<unsigned char>(buffer[buffer.size() - back]);
            if ((c & 0xC0) == 0x80) continue;
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (need > back) cut = buffer.size() - back;
            break;
        }
        if (!Text::isValidUtf8(std::string_view(buffer).substr(0, cut))) return false;
        buffer.erase(0, cut);
    }
}

std::optional<std::string> ProjectFileReader::binaryPlistAsXml() {
    std::string bytes;
    if (!rewind()) return std::nullopt;
    while (bytes.size() <= kBinaryPlistLimit) {
        const ssize_t n = readInto(bytes);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        // The first chunk already settles the format, so another kind of file is not read up to
        // the limit.
        if (bytes.size() >= 8 && bytes.compare(0, 8, "bplist00") != 0) return std::nullopt;
    }
    if (bytes.size() > kBinaryPlistLimit || bytes.size() < 8 || bytes.compare(0, 8, "bplist00") != 0) return std::nullopt;
    plist_t root = nullptr;
    // The limit checked above also keeps the size within 32 bits.
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (xml == nullptr) return std::nullopt;
    std::string out(xml, length);
    std::free(xml);
    return out;
}
