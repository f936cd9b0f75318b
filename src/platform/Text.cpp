/*
 * Splits, trims, joins and compares strings byte by byte, checks and counts UTF-8, and formats
 * numbers, without asking the C locale. lower() alone uses ICU, and only for text that
 * isValidUtf8() accepts and that holds more than ASCII; otherwise, or when ICU fails, it ends in
 * asciiLower(). utf8Length() relies on the same check before it counts.
 */
#include "platform/Text.h"

#include <fmt/format.h>
#include <unicode/ucasemap.h>

#include <memory>

namespace Text {

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string lower(std::string_view s) {
    bool ascii = true;
    for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii || !isValidUtf8(s)) return asciiLower(s);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, void (*)(UCaseMap*)> map(ucasemap_open("", 0, &status), ucasemap_close);
    if (U_FAILURE(status)) return asciiLower(s);
    // Lower-casing can lengthen UTF-8: "İ" (2 bytes) becomes "i" plus a combining dot (3 bytes).
    // The buffer leaves room for growth, and `n` then cuts it to the bytes written.
    std::string out(s.size() * 3 + 4, '\0');
    status = U_ZERO_ERROR;
    const int32_t n = ucasemap_utf8ToLower(map.get(), out.data(), static_cast<int32_t>(out.size()), s.data(),
                                           static_cast<int32_t>(s.size()), &status);
    if (U_FAILURE(status) || n < 0) return asciiLower(s);
    out.resize(static_cast<size_t>(n));
    return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view s, std::string_view suffix) {
    // The length test must come first: with a longer suffix the unsigned subtraction would wrap
    // and substr would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string trim(std::string_view s) {
    // A fixed list instead of isspace(), whose answer depends on the C locale.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b])) ++b;
    while (e > b && space(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Gives one part more than there are separators: "a,,b" gives "a", "", "b", and "a," gives "a",
// "". An empty string gives one empty part.
std::vector<std::string> split(std::string_view s, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t pos = s.find(separator, start);
        if (pos == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// "a\r\n\nb\n" gives "a", "", "b": empty lines inside are kept, but the loop ends once `start`
// reaches the end. Unlike split(), an empty string gives nothing.
std::vector<std::string> lines(std::string_view s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t pos = s.find('\n', start);
        if (pos == std::string_view::npos) pos = s.size();
        std::string_view line = s.substr(start, pos - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.emplace_back(line);
        start = pos + 1;
    }
    return out;
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        unsigned cp = 0;
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1Fu; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0Fu; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07u; }
        else return false;
        // A sequence cut off by the end of the text is refused here, before its missing bytes are
        // read.
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Refuses a character written in more bytes than it needs: C0 AF decodes to 0x2F, which is
        // below 0x80 and belongs in one byte.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
        // Surrogate halves (ED A0 80 decodes to 0xD800) and values past the end of Unicode are not
        // characters.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

size_t utf8Length(std::string_view s) {
    if (!isValidUtf8(s)) return s.size();
    size_t count = 0;
    // Counts the bytes that start a character by skipping continuation bytes (10xxxxxx): "é" is C3
    // A9 and counts once.
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

std::string fixed(double value, int decimals) {
    // fmt never reads the C locale unless asked to with the 'L' specifier.
    return fmt::format("{:.{}f}", value, decimals);
}

}  // namespace Text
