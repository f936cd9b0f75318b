// The media paths that video-editing projects below the home folder still reference, and the
// test whether a path is, or holds, one of them. Every call reads the project files afresh
// (no cache): the CapCut project files, the Edits project files, and the interchange files
// anywhere under ~/Movies. Each file is streamed in chunks through one PCRE2 pattern (the home
// path as literal text, a slash, then everything up to a quote, "<", ">", backslash or line
// feed), so even a huge file is searched in bounded memory. Stateless; any thread, several at
// once.
#include "engine/Scanner.h"

#include "platform/Directory.h"
#include "platform/Fd.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace {

constexpr std::string_view kCapCutProjects = "Movies/CapCut/User Data/Projects";
constexpr std::array<std::string_view, 3> kCapCutFiles = {"draft_content.json", "draft_info.json",
                                                          "draft_meta_info.json"};
constexpr std::string_view kEditsProjects = "Movies/Edits";
constexpr std::array<std::string_view, 4> kEditsExtensions = {"json", "plist", "xml", "fcpxml"};
// Project files of the two project folders above this size are not searched.
constexpr off_t kProjectFileLimit = 59'999'999;
constexpr std::array<std::string_view, 3> kMoviesSkipped = {"node_modules", ".git", "CapCut"};
constexpr int kMoviesEntryCap = 400'000;

constexpr size_t kChunk = 1 << 20;
// A path written without an end for this long is no path anything could open; it is dropped
// rather than held in memory.
constexpr size_t kLongestMatch = 1 << 20;

template <size_t N>
bool isOneOf(std::string_view value, const std::array<std::string_view, N>& table) {
    for (const auto& entry : table)
        if (entry == value) return true;
    return false;
}

// Every byte that is not an ASCII letter or digit is escaped, which PCRE2 always reads as the
// literal character; bytes of multi-byte characters stay as they are.
std::string escapedLiteral(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
        if (!plain) out += '\\';
        out += c;
    }
    return out;
}

// The home path as the bytes an ISO Latin-1 text would hold; no value when a character of it
// has no Latin-1 form (then such a text cannot quote it).
std::optional<std::string> latin1Bytes(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[++i]);
            out += static_cast<char>(((c & 0x03u) << 6) | (next & 0x3Fu));
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3Fu));
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding as file URLs use it; an invalid escape or a result that is not UTF-8 keeps
// the text as it was.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return text;
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    return Text::isValidUtf8(out) ? out : text;
}

using Code = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;
using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

Code compilePattern(std::string_view homeBytes) {
    const std::string pattern = "(?:file://)?(" + escapedLiteral(homeBytes) + "/[^\"<>\\\\\\n]+)";
    int error = 0;
    PCRE2_SIZE offset = 0;
    return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset, nullptr),
                &pcre2_code_free);
}

// An open regular file, read in chunks. FIFOs, devices and folders that merely carry a project
// file's name are never opened for reading (a FIFO would block).
class ChunkReader {
public:
    explicit ChunkReader(const fs::path& path) : fd_(Directory::openQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK)) {
        struct stat st {};
        if (fd_.valid() && (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))) fd_ = Fd();
    }

    bool ok() const { return fd_.valid(); }
    bool rewind() { return ::lseek(fd_.get(), 0, SEEK_SET) == 0; }
    // Appends up to kChunk bytes to `buffer`; 0 at the end, -1 on a read error.
    ssize_t readInto(std::string& buffer) {
        const size_t old = buffer.size();
        buffer.resize(old + kChunk);
        ssize_t n;
        do {
            n = ::read(fd_.get(), buffer.data() + old, kChunk);
        } while (n < 0 && errno == EINTR);
        buffer.resize(old + static_cast<size_t>(n > 0 ? n : 0));
        return n;
    }

private:
    Fd fd_;
};

// Whether the whole file is valid UTF-8, checked chunk by chunk (a character cut by a chunk
// border is carried over). No value when the file cannot be read.
std::optional<bool> isUtf8(ChunkReader& reader) {
    std::string buffer;
    while (true) {
        const ssize_t n = reader.readInto(buffer);
        if (n < 0) return std::nullopt;
        if (n == 0) return Text::isValidUtf8(buffer);
        // Keep back a lead byte whose continuation bytes have not arrived yet.
        size_t cut = buffer.size();
        for (size_t back = 1; back <= 3 && back <= buffer.size(); ++back) {
            const auto c = static_cast<unsigned char>(buffer[buffer.size() - back]);
            if ((c & 0xC0) == 0x80) continue;
            const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (need > back) cut = buffer.size() - back;
            break;
        }
        if (!Text::isValidUtf8(std::string_view(buffer).substr(0, cut))) return false;
        buffer.erase(0, cut);
    }
}

// Finds every match of `code` in the file, streaming: a match that may go on past the end of
// the bytes read so far (a partial match) is carried into the next round; one that grows past
// kLongestMatch is dropped up to its end. Calls `take` with each capture's raw bytes. False
// when the file could not be read to its end.
template <typename Take>
bool scanFile(ChunkReader& reader, const pcre2_code* code, pcre2_match_data* match, Take&& take) {
    std::string buffer;
    bool skippingLongMatch = false;
    bool atEnd = false;
    while (!atEnd) {
        const ssize_t n = reader.readInto(buffer);
        if (n < 0) return false;
        atEnd = n == 0;
        size_t from = 0;
        if (skippingLongMatch) {
            const size_t end = buffer.find_first_of(std::string_view("\"<>\\\n", 5));
            if (end == std::string::npos) {
                buffer.clear();
                continue;
            }
            skippingLongMatch = false;
            from = end;
        }
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(buffer.data());
        size_t keepFrom = buffer.size();
        while (from < buffer.size()) {
            const int rc = pcre2_match(code, subject, buffer.size(), from, atEnd ? 0 : PCRE2_PARTIAL_HARD, match, nullptr);
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match);
            if (rc == PCRE2_ERROR_PARTIAL) {
                keepFrom = ov[0];
                break;
            }
            if (rc < 0) break;
            if (rc >= 2 && ov[2] != PCRE2_UNSET) take(std::string_view(buffer).substr(ov[2], ov[3] - ov[2]));
            from = ov[1] > ov[0] ? ov[1] : ov[0] + 1;
        }
        if (buffer.size() - keepFrom > kLongestMatch) {
            skippingLongMatch = true;
            buffer.clear();
        } else {
            buffer.erase(0, keepFrom);
        }
    }
    return true;
}

struct Collector {
    std::unordered_set<std::string> found;

    void add(const std::string& captured) {
        std::string path = percentDecoded(captured);
        while (!path.empty() && path.back() == '/') path.pop_back();
        found.insert(path);
        if (path.find('\0') != std::string::npos) return;  // no file-system name holds a NUL
        const std::string resolved = Paths::resolveExistingPrefix(path).native();
        if (resolved != path) found.insert(resolved);
    }
};

// The folder to walk: a linked project folder is walked at its target.
std::optional<fs::path> existingFolder(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_directory(real, ec)) return std::nullopt;
    return real;
}

}  // namespace

std::vector<std::string> Scanner::referencedMediaPaths() const {
    const fs::path standardHome = Paths::standardize(home);
    if (standardHome.empty()) return {};  // an empty home would make every absolute path match
    std::vector<fs::path> files;

    // The two editing applications' project folders.
    for (const bool capCut : {true, false}) {
        const auto folder = existingFolder(standardHome / (capCut ? kCapCutProjects : kEditsProjects));
        if (!folder) continue;
        Directory::walk(*folder, [&](const fs::path& path, const struct stat& st) {
            if (!S_ISREG(st.st_mode) || st.st_size > kProjectFileLimit) return Directory::Step::next;
            const bool wanted = capCut ? isOneOf(Paths::lastComponent(path), kCapCutFiles)
                                       : isOneOf(Text::asciiLower(Paths::extension(path)), kEditsExtensions);
            if (wanted) files.push_back(path);
            return Directory::Step::next;
        });
    }

    // Interchange files anywhere under ~/Movies, whatever their size; the CapCut folder's own
    // files were read above.
    if (const auto movies = existingFolder(standardHome / "Movies")) {
        int seen = 0;
        Directory::walk(*movies, [&](const fs::path& path, const struct stat&) {
            if (++seen > kMoviesEntryCap) return Directory::Step::stop;
            const std::string name = Paths::lastComponent(path);
            if (isOneOf(name, kMoviesSkipped)) return Directory::Step::skipChildren;
            if (Text::asciiLower(Paths::extension(name)) == "fcpxml") files.push_back(path);
            return Directory::Step::next;
        });
    }

    const Code utf8Pattern = compilePattern(standardHome.native());
    const auto latin1Home = latin1Bytes(standardHome.native());
    const Code latin1Pattern = latin1Home ? compilePattern(*latin1Home) : Code(nullptr, &pcre2_code_free);
    if (!utf8Pattern) return {};
    const MatchData match(pcre2_match_data_create(2, nullptr), &pcre2_match_data_free);
    if (!match) return {};

    Collector collector;
    for (const auto& file : files) {
        ChunkReader reader(file);
        if (!reader.ok()) continue;
        const auto utf8 = isUtf8(reader);
        if (!utf8 || !reader.rewind() || (!*utf8 && !latin1Pattern)) continue;
        // A file that cannot be read to its end contributes nothing, as if unreadable.
        std::vector<std::string> captured;
        const bool complete = scanFile(reader, *utf8 ? utf8Pattern.get() : latin1Pattern.get(), match.get(),
                                       [&](std::string_view bytes) {
                                           captured.push_back(*utf8 ? std::string(bytes) : latin1ToUtf8(bytes));
                                       });
        if (complete)
            for (const auto& text : captured) collector.add(text);
    }
    return {collector.found.begin(), collector.found.end()};
}

bool Scanner::isReferenced(const fs::path& path, const std::vector<std::string>& refs) {
    const fs::path written = Paths::standardize(path);
    const fs::path resolved = Paths::resolveExistingPrefix(path);
    for (const auto& ref : refs) {
        const fs::path r = ref;
        if (Paths::isUnder(r, written) || Paths::isUnder(r, resolved)) return true;
    }
    return false;
}
