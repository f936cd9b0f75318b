// The media paths that video-editing projects below the home folder still reference, and the
// test whether a path is, or holds, one of them. Every call reads the project files afresh
// (no cache): the CapCut and Edits project folders, and every project file (CapCut drafts,
// Final Cut interchange files, Kdenlive and Shotcut MLT projects) anywhere below the folders
// the video scanner walks.
//
// A project file is streamed in chunks and searched two ways at once, each in bounded memory:
// - the raw text through one PCRE2 pattern (the home path as literal text, a slash, then
//   everything up to a quote, "<", ">", backslash or line feed);
// - the file's strings (JSON strings; XML attribute values, text, comments), each decoded
//   first (JSON escapes, XML references), in which every absolute path and file URL is taken
//   to the string's end and to the first of those delimiters, and kept when it lies below
//   the home folder as given or resolved, written or with its links resolved. MLT "resource"
//   properties that are relative count against the project's root.
// A binary property list is read in its XML form. Project files are read whatever their size
// (memory stays bounded) and at their target when they are links. A text that can be read
// two ways yields both (a "%20" that may be a name or an escape), so an ambiguity can only
// protect more. Stateless; any thread, several at once.
#include "engine/Scanner.h"

#include "scanners/ProjectText.h"

#include "platform/Directory.h"
#include "platform/Fd.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <plist/plist.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace {

using ProjectText::jsonDecoded;
using ProjectText::latin1ToUtf8;
using ProjectText::percentDecoded;
using ProjectText::xmlDecoded;

constexpr std::string_view kCapCutProjects = "Movies/CapCut/User Data/Projects";
constexpr std::array<std::string_view, 3> kCapCutFiles = {"draft_content.json", "draft_info.json",
                                                          "draft_meta_info.json"};
constexpr std::string_view kEditsProjects = "Movies/Edits";
constexpr std::array<std::string_view, 4> kEditsExtensions = {"json", "plist", "xml", "fcpxml"};
// Project files found anywhere below the walked folders, by lower-cased extension: the
// interchange files and the MLT projects of the Linux editors (Kdenlive, Shotcut).
constexpr std::array<std::string_view, 3> kProjectExtensions = {"fcpxml", "kdenlive", "mlt"};
constexpr std::array<std::string_view, 2> kNeverEntered = {"node_modules", ".git"};
constexpr int kWalkEntryCap = 400'000;

constexpr size_t kChunk = 1 << 20;
// A path written without an end for this long is no path anything could open; it is dropped
// rather than held in memory.
constexpr size_t kLongestMatch = 1 << 20;
// A string longer than this is searched in windows of this size that overlap by
// kWindowOverlap bytes, more than any written path (4096 bytes, escaped) can take.
constexpr size_t kWindow = 1 << 20;
constexpr size_t kWindowOverlap = 1 << 16;
constexpr size_t kPathMax = 4096;
// A binary property list is decoded in memory, so only up to this size.
constexpr size_t kBinaryPlistLimit = 64 << 20;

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

// The text as the bytes an ISO Latin-1 text would hold; no value when a character of it has
// no Latin-1 form (then such a text cannot quote it).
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

using Code = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;
using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

// Group 1: an optional "file://"; group 2: the path.
// `homes` is one or more escaped home paths joined by "|".
Code compilePattern(std::string_view homes) {
    const std::string pattern = "(file://)?((?:" + std::string(homes) + ")/[^\"<>\\\\\\n]+)";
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
// kLongestMatch is dropped up to its end. Calls `take` with each match's raw path bytes and
// whether a "file://" came before it, and `chunk` with every chunk as it was read. False when
// the file could not be read to its end.
template <typename Take, typename Chunk>
bool scanFile(ChunkReader& reader, const pcre2_code* code, pcre2_match_data* match, Take&& take, Chunk&& chunk) {
    std::string buffer;
    bool skippingLongMatch = false;
    bool atEnd = false;
    while (!atEnd) {
        const size_t old = buffer.size();
        const ssize_t n = reader.readInto(buffer);
        if (n < 0) return false;
        atEnd = n == 0;
        chunk(std::string_view(buffer).substr(old));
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
            if (rc >= 3 && ov[4] != PCRE2_UNSET)
                take(std::string_view(buffer).substr(ov[4], ov[5] - ov[4]), ov[2] != PCRE2_UNSET);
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

// The paths found so far, and the home folder's two forms they must lie below.
struct Collector {
    std::vector<std::string> homes;  // as given and resolved, each without a trailing "/"
    std::unordered_set<std::string> found;

    bool belowHome(const std::string& path) const {
        for (const auto& h : homes)
            if (path.size() > h.size() + 1 && path.compare(0, h.size(), h) == 0 && path[h.size()] == '/') return true;
        return false;
    }

    // One written path; a file URL's path is taken percent-decoded, any other path both as
    // written and decoded.
    void add(std::string_view text, bool url) {
        const std::string written(text);
        const std::string decoded = percentDecoded(written);
        if (!url || decoded == written) insert(written);
        if (decoded != written) insert(decoded);
    }

    void insert(std::string path) {
        while (!path.empty() && path.back() == '/') path.pop_back();
        // Longer than PATH_MAX, it is no path anything could open (a string that merely
        // begins with one).
        if (path.empty() || path.size() > kPathMax || path.front() != '/' || path.find('\0') != std::string::npos)
            return;
        const std::string resolved = Paths::resolveExistingPrefix(path).native();
        if (!belowHome(path) && !belowHome(resolved)) return;
        found.insert(path);
        if (resolved != path) found.insert(resolved);
    }

    // Every absolute path and file URL in a decoded string: from where it begins to the
    // string's end, and to the first delimiter the raw search stops at.
    void addFromString(std::string_view text) {
        const auto take = [&](size_t start, bool url) {
            const size_t cut = text.find_first_of(std::string_view("\"<>\\\n", 5), start);
            const std::string_view rest = text.substr(start);
            add(rest, url);
            const size_t last = rest.find_last_not_of(" \t\r\n");
            if (last + 1 < rest.size()) add(rest.substr(0, last + 1), url);  // blanks after it dropped
            if (cut != std::string_view::npos) add(text.substr(start, cut - start), url);
        };
        // A string that is a path, perhaps after blanks; "~/" stands for the home folder.
        const size_t first = std::min(text.find_first_not_of(" \t\r\n"), text.size());
        if (first < text.size() && text[first] == '/') take(first, false);
        if (text.substr(first, 2) == "~/") {
            const std::string expanded = homes.front() + std::string(text.substr(first + 1));
            addFromString(expanded);
        }
        for (size_t at = text.find("file://"); at != std::string_view::npos; at = text.find("file://", at + 1)) {
            size_t path = at + 7;
            if (text.substr(path, 9) == "localhost") path += 9;
            if (path < text.size() && text[path] == '/') take(path, true);
        }
        // A home path inside the text; one that a file URL begins with was taken above.
        const auto afterUrl = [&](size_t at) {
            const std::string_view before = text.substr(0, at);
            return Text::endsWith(before, "file://") || Text::endsWith(before, "file://localhost");
        };
        for (const auto& h : homes)
            for (size_t at = text.find(h); at != std::string_view::npos; at = text.find(h, at + 1))
                if (at > 0 && at + h.size() < text.size() && text[at + h.size()] == '/' && !afterUrl(at))
                    take(at, false);
    }
};

enum class Syntax { json, xml };

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits a streamed JSON or XML text into its strings (JSON string contents; XML attribute
// values, text, comments and CDATA) and hands each one, decoded, to the collector. Knows just
// enough of MLT to resolve relative "resource" properties against the project's root. A
// string longer than kWindow is handed on in overlapping windows, so memory stays bounded.
class StringScanner {
public:
    StringScanner(Syntax syntax, bool latin1, fs::path projectFolder, Collector& collector)
        : syntax_(syntax), latin1_(latin1), root_(std::move(projectFolder)), collector_(collector) {}

    void feed(std::string_view bytes) {
        for (const char c : bytes) syntax_ == Syntax::json ? json(c) : xml(c);
    }
    void finish() {
        if (state_ == State::text || state_ == State::comment || state_ == State::cdata) emit();
    }

private:
    enum class State { outside, string, escape, text, tagName, inTag, attrValue, comment, cdata };

    void json(char c) {
        switch (state_) {
            case State::string:
                if (c == '"') {
                    emit();
                    state_ = State::outside;
                } else {
                    push(c);
                    if (c == '\\') state_ = State::escape;
                }
                break;
            case State::escape:
                push(c);
                state_ = State::string;
                break;
            default:
                if (c == '"') {
                    segment_.clear();
                    state_ = State::string;
                }
        }
    }

    void xml(char c) {
        switch (state_) {
            case State::outside:
            case State::text:
                if (c == '<') {
                    if (state_ == State::text) emit();
                    name_.clear();
                    state_ = State::tagName;
                } else {
                    if (state_ == State::outside) segment_.clear();
                    state_ = State::text;
                    push(c);
                }
                break;
            case State::tagName:
                if (c == '>' || isSpace(c) || (c == '/' && !name_.empty())) {
                    // An end tag, a declaration or an instruction leaves no element whose
                    // text follows.
                    const bool start = !name_.empty() && name_[0] != '/' && name_[0] != '!' && name_[0] != '?';
                    element_ = start ? name_ : std::string();
                    nameAttribute_.clear();
                    attribute_.clear();
                    equals_ = false;
                    if (c == '>') startText();
                    else state_ = State::inTag;
                } else {
                    if (name_.size() < 64) name_ += c;
                    if (name_ == "!--" || name_ == "![CDATA[") {
                        segment_.clear();
                        state_ = name_ == "!--" ? State::comment : State::cdata;
                    }
                }
                break;
            case State::inTag:
                if (c == '>') {
                    startText();
                } else if (c == '"' || c == '\'') {
                    quote_ = c;
                    segment_.clear();
                    state_ = State::attrValue;
                } else if (c == '=') {
                    equals_ = true;
                } else if (isSpace(c) || c == '/') {
                    spaced_ = true;
                } else {
                    if (spaced_ && !equals_) attribute_.clear();
                    spaced_ = false;
                    if (attribute_.size() < 64) attribute_ += c;
                }
                break;
            case State::attrValue:
                if (c == quote_) {
                    emit();
                    attribute_.clear();
                    equals_ = false;
                    spaced_ = true;
                    state_ = State::inTag;
                } else {
                    push(c);
                }
                break;
            case State::comment:
            case State::cdata: {
                push(c);
                const std::string_view end = state_ == State::comment ? "-->" : "]]>";
                if (segment_.size() >= 3 && std::string_view(segment_).substr(segment_.size() - 3) == end) {
                    segment_.resize(segment_.size() - 3);
                    emit();
                    startText();
                }
                break;
            }
            default: break;
        }
    }

    void startText() {
        segment_.clear();
        state_ = State::text;
    }

    void push(char c) {
        segment_ += c;
        if (segment_.size() >= kWindow) {
            search(segment_);
            segment_.erase(0, segment_.size() - kWindowOverlap);
        }
    }

    // A finished string.
    void emit() {
        if (state_ == State::attrValue && element_ == "mlt" && attribute_ == "root") {
            const std::string value = decoded(segment_);
            if (!value.empty()) root_ = value.front() == '/' ? fs::path(value) : root_ / value;
        }
        if (state_ == State::attrValue && element_ == "property" && attribute_ == "name")
            nameAttribute_ = decoded(segment_);
        search(segment_);
        segment_.clear();
    }

    void search(std::string_view raw) {
        if (raw.empty()) return;
        const std::string text = decoded(raw);
        collector_.addFromString(text);
        // A relative media path of an MLT project counts against the project's root.
        if (state_ == State::text && element_ == "property" && isResourceProperty(nameAttribute_) &&
            !text.empty() && text.front() != '/' && text.find("://") == std::string::npos)
            collector_.add((root_ / text).native(), false);
    }

    static bool isResourceProperty(std::string_view name) {
        return Text::endsWith(name, "resource") || name == "kdenlive:originalurl" || name == "kdenlive:proxy";
    }

    std::string decoded(std::string_view raw) const {
        const std::string utf8 = latin1_ ? latin1ToUtf8(raw) : std::string(raw);
        if (syntax_ == Syntax::json) return jsonDecoded(utf8);
        return state_ == State::cdata ? utf8 : xmlDecoded(utf8);
    }

    Syntax syntax_;
    bool latin1_;
    fs::path root_;
    Collector& collector_;
    State state_ = State::outside;
    std::string segment_;
    std::string name_;
    std::string element_;
    std::string attribute_;
    std::string nameAttribute_;
    char quote_ = '"';
    bool equals_ = false;
    bool spaced_ = false;
};

std::optional<Syntax> syntaxOf(const fs::path& file) {
    const std::string ext = Text::asciiLower(Paths::extension(file));
    if (ext == "json") return Syntax::json;
    if (ext == "xml" || ext == "fcpxml" || ext == "plist" || ext == "kdenlive" || ext == "mlt") return Syntax::xml;
    return std::nullopt;
}

// The XML form of a binary property list of at most kBinaryPlistLimit bytes; no value for any
// other file (or a larger one, which is searched as raw bytes only).
std::optional<std::string> binaryPlistAsXml(ChunkReader& reader) {
    std::string bytes;
    if (!reader.rewind()) return std::nullopt;
    while (bytes.size() <= kBinaryPlistLimit) {
        const ssize_t n = reader.readInto(bytes);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        if (bytes.size() >= 8 && bytes.compare(0, 8, "bplist00") != 0) return std::nullopt;
    }
    if (bytes.size() > kBinaryPlistLimit || bytes.size() < 8 || bytes.compare(0, 8, "bplist00") != 0) return std::nullopt;
    plist_t root = nullptr;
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

// The folder to walk: a linked project folder is walked at its target.
std::optional<fs::path> existingFolder(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::canonical(path, ec);
    if (ec || !fs::is_directory(real, ec)) return std::nullopt;
    return real;
}

}  // namespace

std::vector<std::string> Scanner::referencedMediaPaths() const { return referencedMediaPaths({}); }

std::vector<std::string> Scanner::referencedMediaPaths(const std::vector<fs::path>& bases) const {
    const fs::path standardHome = Paths::standardize(home);
    if (standardHome.empty() || standardHome == "/") return {};  // every absolute path would match
    std::vector<fs::path> files;
    std::set<fs::path> taken;
    const auto takeFile = [&](const fs::path& path) {
        if (taken.insert(path).second) files.push_back(path);
    };

    // The two editing applications' project folders.
    for (const bool capCut : {true, false}) {
        const auto folder = existingFolder(standardHome / (capCut ? kCapCutProjects : kEditsProjects));
        if (!folder) continue;
        Directory::walk(*folder, [&](const fs::path& path, const struct stat& st) {
            // A linked project file counts too (the reader opens only regular files). No size
            // limit: every file is streamed, and a long project's media matter most.
            if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return Directory::Step::next;
            const bool wanted = capCut ? isOneOf(Paths::lastComponent(path), kCapCutFiles)
                                       : isOneOf(Text::asciiLower(Paths::extension(path)), kEditsExtensions);
            if (wanted) takeFile(path);
            return Directory::Step::next;
        });
    }

    // Project files anywhere in the folders the video scanner walks, whatever their size; the
    // CapCut folder below ~/Movies was read above.
    std::vector<fs::path> roots = {standardHome / "Movies", standardHome / "Desktop", standardHome / "Documents"};
    for (const auto& b : bases) roots.push_back(Paths::standardize(b));
    std::set<fs::path> walked;
    for (size_t i = 0; i < roots.size(); ++i) {
        const auto folder = existingFolder(roots[i]);
        if (!folder || !walked.insert(*folder).second) continue;
        const bool movies = i == 0;
        int seen = 0;
        Directory::walk(*folder, [&](const fs::path& path, const struct stat& st) {
            if (++seen > kWalkEntryCap) return Directory::Step::stop;
            const std::string name = Paths::lastComponent(path);
            if (isOneOf(name, kNeverEntered) || (movies && name == "CapCut")) return Directory::Step::skipChildren;
            if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return Directory::Step::next;
            if (isOneOf(Text::asciiLower(Paths::extension(name)), kProjectExtensions) || isOneOf(name, kCapCutFiles))
                takeFile(path);
            return Directory::Step::next;
        });
    }

    Collector collector;
    collector.homes.push_back(standardHome.native());
    const fs::path resolvedHome = Paths::resolveExistingPrefix(standardHome);
    if (resolvedHome != standardHome && resolvedHome != "/") collector.homes.push_back(resolvedHome.native());

    // One pattern over both forms of the home folder, and its Latin-1 twin (absent when a
    // form has no Latin-1 bytes: a Latin-1 text cannot quote it).
    std::string utf8Homes;
    std::string latin1Homes;
    bool latin1Possible = true;
    for (const auto& h : collector.homes) {
        utf8Homes += (utf8Homes.empty() ? "" : "|") + escapedLiteral(h);
        const auto bytes = latin1Bytes(h);
        if (bytes) latin1Homes += (latin1Homes.empty() ? "" : "|") + escapedLiteral(*bytes);
        else latin1Possible = false;
    }
    const Code utf8Pattern = compilePattern(utf8Homes);
    const Code latin1Pattern = latin1Possible ? compilePattern(latin1Homes) : Code(nullptr, &pcre2_code_free);
    if (!utf8Pattern) return {};
    const MatchData match(pcre2_match_data_create(3, nullptr), &pcre2_match_data_free);
    if (!match) return {};

    for (const auto& file : files) {
        ChunkReader reader(file);
        if (!reader.ok()) continue;
        const auto utf8 = isUtf8(reader);
        if (!utf8 || !reader.rewind()) continue;
        const pcre2_code* code = *utf8 ? utf8Pattern.get() : latin1Pattern.get();
        Collector found{collector.homes, {}};
        std::optional<StringScanner> strings;
        if (const auto syntax = syntaxOf(file)) strings.emplace(*syntax, !*utf8, file.parent_path(), found);
        // A file that cannot be read to its end contributes nothing, as if unreadable.
        const bool complete = scanFile(
            reader, code != nullptr ? code : utf8Pattern.get(), match.get(),
            [&](std::string_view bytes, bool url) {
                if (code != nullptr) found.add(*utf8 ? std::string(bytes) : latin1ToUtf8(bytes), url);
            },
            [&](std::string_view chunk) {
                if (strings) strings->feed(chunk);
            });
        if (strings) strings->finish();
        // A binary property list keeps its strings as UTF-16 or in pieces: read as its XML form.
        if (complete && Paths::extension(Text::asciiLower(file.filename().string())) == "plist") {
            if (const auto xml = binaryPlistAsXml(reader)) {
                StringScanner plistStrings(Syntax::xml, false, file.parent_path(), found);
                plistStrings.feed(*xml);
                plistStrings.finish();
            }
        }
        if (complete) collector.found.insert(found.found.begin(), found.found.end());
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
