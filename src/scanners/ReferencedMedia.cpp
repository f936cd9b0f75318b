// The media paths that video-editing projects below the home folder still reference, and the
// test whether a path is, or holds, one of them. Every call reads the project files afresh
// (no cache): the CapCut and Edits project folders, and every project file (CapCut drafts,
// Final Cut interchange files, Kdenlive and Shotcut MLT projects, OpenShot, Pitivi and Olive
// projects) anywhere below the folders the video scanner walks, also behind links and on
// other file systems (ProjectFiles). A search that could not read everything (a folder it
// could not list, its entry cap, a project file it could not read or parse) says so: an
// unread project may use any leftover.
//
// A project file is streamed in chunks and searched two ways at once, each in bounded memory:
// - the raw text through one PCRE2 pattern (the home path as literal text, a slash, then
//   everything up to a quote, "<", ">", backslash or line feed);
// - the file's strings (JSON strings; XML attribute values, text, comments), each decoded
//   first (JSON escapes, XML references), in which every absolute path and file URL is taken
//   to the string's end and to the first of those delimiters, and kept when it lies below
//   the home folder as given or resolved, written or with its links resolved. MLT "resource"
//   properties that are relative count against the project's root; in OpenShot, Pitivi and
//   Olive projects every relative path counts against the project file's folder.
// A binary property list is read in its XML form. Project files are read whatever their size
// (memory stays bounded) and at their target when they are links. A text that can be read
// two ways yields both (a "%20" that may be a name or an escape), so an ambiguity can only
// protect more. Stateless; any thread, several at once.
#include "engine/Scanner.h"

#include "scanners/ProjectFileReader.h"
#include "scanners/ProjectFiles.h"
#include "scanners/ProjectText.h"

#include "platform/Paths.h"
#include "platform/Text.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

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
// interchange files, the MLT projects of Kdenlive and Shotcut, and the projects of OpenShot
// (JSON), Pitivi and Olive (XML).
constexpr std::array<std::string_view, 6> kProjectExtensions = {"fcpxml", "kdenlive", "mlt", "osp", "xges", "ove"};
// The formats that may name media relative to the project file's folder.
constexpr std::array<std::string_view, 3> kRelativePathExtensions = {"osp", "xges", "ove"};
constexpr std::array<std::string_view, 2> kNeverEntered = {"node_modules", ".git"};

// A path written without an end for this long is no path anything could open; it is dropped
// rather than held in memory.
constexpr size_t kLongestMatch = 1 << 20;
// A string longer than this is searched in windows of this size that overlap by
// kWindowOverlap bytes, more than any written path (4096 bytes, escaped) can take.
constexpr size_t kWindow = 1 << 20;
constexpr size_t kWindowOverlap = 1 << 16;
constexpr size_t kPathMax = 4096;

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

// Finds every match of `code` in the file, streaming: a match that may go on past the end of
// the bytes read so far (a partial match) is carried into the next round; one that grows past
// kLongestMatch is dropped up to its end. Calls `take` with each match's raw path bytes and
// whether a "file://" came before it, and `chunk` with every chunk as it was read. False when
// the file could not be read to its end.
template <typename Take, typename Chunk>
bool scanFile(ProjectFileReader& reader, const pcre2_code* code, pcre2_match_data* match, Take&& take, Chunk&& chunk) {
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
    StringScanner(Syntax syntax, bool latin1, fs::path projectFolder, bool relativePaths, Collector& collector)
        : syntax_(syntax),
          latin1_(latin1),
          relativePaths_(relativePaths),
          folder_(projectFolder),
          root_(std::move(projectFolder)),
          collector_(collector) {}

    void feed(std::string_view bytes) {
        for (const char c : bytes) syntax_ == Syntax::json ? json(c) : xml(c);
    }
    // False when the text ended inside a string, tag, comment or section, or with its
    // objects or elements not all closed (or more closed than opened): a cut or broken file,
    // whose unread rest may have named anything.
    bool finish() {
        const bool whole = (state_ == State::outside || state_ == State::text) && depth_ == 0 && !unbalanced_;
        if (state_ == State::text || state_ == State::comment || state_ == State::cdata) emit();
        return whole;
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
                } else if (c == '{' || c == '[') {
                    ++depth_;
                } else if (c == '}' || c == ']') {
                    unbalanced_ = unbalanced_ || depth_ == 0;
                    if (depth_ > 0) --depth_;
                }
        }
    }

    // The tag whose name is in name_ ended with ">": elements opened and closed are counted,
    // so a file cut in the middle shows.
    void tagEnded() {
        if (name_.empty() || name_[0] == '!' || name_[0] == '?') return;
        if (name_[0] == '/') {
            unbalanced_ = unbalanced_ || depth_ == 0;
            if (depth_ > 0) --depth_;
        } else if (!selfClosing_) {
            ++depth_;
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
                    selfClosing_ = c == '/';
                    if (c == '>') {
                        tagEnded();
                        startText();
                    } else {
                        state_ = State::inTag;
                    }
                } else {
                    if (name_.size() < 64) name_ += c;
                    if (name_ == "!--" || name_ == "![CDATA[") {
                        segment_.clear();
                        state_ = name_ == "!--" ? State::comment : State::cdata;
                    }
                }
                break;
            case State::inTag:
                if (c != '/' && c != '>' && !isSpace(c)) selfClosing_ = false;
                if (c == '>') {
                    tagEnded();
                    startText();
                } else if (c == '"' || c == '\'') {
                    quote_ = c;
                    segment_.clear();
                    state_ = State::attrValue;
                } else if (c == '=') {
                    equals_ = true;
                } else if (isSpace(c) || c == '/') {
                    if (c == '/') selfClosing_ = true;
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
        const bool relative = !text.empty() && text.front() != '/' && text.front() != '~' &&
                              text.find("://") == std::string::npos && text.size() <= kPathMax;
        // A relative media path of an MLT project counts against the project's root.
        if (relative && state_ == State::text && element_ == "property" && isResourceProperty(nameAttribute_))
            collector_.add(Paths::standardize(root_ / text).native(), false);
        // In the formats that allow it, any relative path counts against the project file's
        // folder (a name with no "/" or "." is no file name).
        if (relative && relativePaths_ && text.find_first_of("/.") != std::string::npos)
            collector_.add(Paths::standardize(folder_ / text).native(), false);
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
    bool relativePaths_;
    fs::path folder_;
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
    bool selfClosing_ = false;
    bool unbalanced_ = false;
    std::size_t depth_ = 0;
};

std::optional<Syntax> syntaxOf(const fs::path& file) {
    const std::string ext = Text::asciiLower(Paths::extension(file));
    if (ext == "json" || ext == "osp") return Syntax::json;
    if (ext == "xml" || ext == "fcpxml" || ext == "plist" || ext == "kdenlive" || ext == "mlt" || ext == "xges" ||
        ext == "ove")
        return Syntax::xml;
    return std::nullopt;
}


}  // namespace

std::vector<std::string> Scanner::referencedMediaPaths() const { return mediaReferences({}).paths; }

std::vector<std::string> Scanner::referencedMediaPaths(const std::vector<fs::path>& bases) const {
    return mediaReferences(bases).paths;
}

Scanner::MediaReferences Scanner::mediaReferences(const std::vector<fs::path>& bases) const {
    const fs::path standardHome = Paths::standardize(home);
    if (standardHome.empty() || standardHome == "/") return {};  // every absolute path would match
    MediaReferences result;
    const auto never = [](const fs::path&, const std::string&) { return false; };

    // The two editing applications' project folders. No size limit: every file is streamed,
    // and a long project's media matter most.
    const auto capCut =
        ProjectFiles::find({standardHome / kCapCutProjects}, videoWalkEntryCap(), never,
                           [](const fs::path&, const std::string& name) { return isOneOf(name, kCapCutFiles); });
    const auto edits = ProjectFiles::find({standardHome / kEditsProjects}, videoWalkEntryCap(), never,
                                          [](const fs::path&, const std::string& name) {
                                              return isOneOf(Text::asciiLower(Paths::extension(name)), kEditsExtensions);
                                          });
    // Project files anywhere in the folders the video scanner walks, whatever their size; the
    // CapCut folder below ~/Movies was read above.
    const fs::path movies = standardHome / "Movies";
    const auto walked = ProjectFiles::find(
        videoFolders(bases), videoWalkEntryCap(),
        [&movies](const fs::path& path, const std::string& name) {
            return isOneOf(name, kNeverEntered) || (name == "CapCut" && Paths::isUnder(path, movies));
        },
        [](const fs::path&, const std::string& name) {
            return isOneOf(Text::asciiLower(Paths::extension(name)), kProjectExtensions) || isOneOf(name, kCapCutFiles);
        });
    result.complete = capCut.complete && edits.complete && walked.complete;
    std::vector<fs::path> files;
    std::set<fs::path> taken;
    for (const auto* found : {&capCut, &edits, &walked})
        for (const auto& f : found->files)
            if (taken.insert(f).second) files.push_back(f);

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
    const MatchData match(pcre2_match_data_create(3, nullptr), &pcre2_match_data_free);
    if (!utf8Pattern || !match) return {};

    for (const auto& file : files) {
        // A project file that cannot be read whole, or that ends in the middle of its text,
        // hides what it references.
        ProjectFileReader reader(file);
        const auto utf8 = reader.ok() ? reader.isUtf8() : std::nullopt;
        if (!utf8 || !reader.rewind()) {
            result.complete = false;
            continue;
        }
        const pcre2_code* code = *utf8 ? utf8Pattern.get() : latin1Pattern.get();
        Collector found{collector.homes, {}};
        std::optional<StringScanner> strings;
        const std::string ext = Text::asciiLower(Paths::extension(file));
        if (const auto syntax = syntaxOf(file))
            strings.emplace(*syntax, !*utf8, file.parent_path(), isOneOf(ext, kRelativePathExtensions), found);
        // A file that cannot be read to its end contributes nothing, as if unreadable.
        const bool complete = scanFile(
            reader, code != nullptr ? code : utf8Pattern.get(), match.get(),
            [&](std::string_view bytes, bool url) {
                if (code != nullptr) found.add(*utf8 ? std::string(bytes) : latin1ToUtf8(bytes), url);
            },
            [&](std::string_view chunk) {
                if (strings) strings->feed(chunk);
            });
        const bool parsed = strings ? strings->finish() : true;
        // A binary property list keeps its strings as UTF-16 or in pieces: read as its XML form.
        // Property lists and the Edits folder's files are no editor projects: their syntax is
        // not held against the search.
        if (complete && ext == "plist") {
            if (const auto xml = reader.binaryPlistAsXml()) {
                StringScanner plistStrings(Syntax::xml, false, file.parent_path(), false, found);
                plistStrings.feed(*xml);
                plistStrings.finish();
            }
        }
        const bool editorProject = isOneOf(ext, kProjectExtensions) || isOneOf(Paths::lastComponent(file), kCapCutFiles);
        if (!complete || (editorProject && !parsed)) result.complete = false;
        if (complete) collector.found.insert(found.found.begin(), found.found.end());
    }
    result.paths.assign(collector.found.begin(), collector.found.end());
    return result;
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
