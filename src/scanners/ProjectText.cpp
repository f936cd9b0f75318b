/*
 * Each decoder makes one pass from left to right, copying ordinary bytes and replacing the escapes
 * it recognises. Output is not scanned again, so "&amp;lt;" gives "&lt;" and not "<". The JSON and
 * XML decoders build numeric characters through appendUtf8 and, when it refuses one, keep just
 * that escape as written. percentDecoded instead gives back its whole input, because its escapes
 * are single bytes that can be judged only together.
 */
#include "scanners/ProjectText.h"

#include "platform/Text.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace ProjectText {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends the UTF-8 form of a Unicode scalar value; false for a surrogate, zero or a value
// past U+10FFFF, which no file name can hold.
bool appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC becomes E2 82 AC: the top 4 bits go in the lead byte, then 6 bits in each of the
        // two that follow.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return true;
}

// Text that ends too early and a character that is not a hex digit both give no value, so the
// caller has one failure to handle.
std::optional<std::uint32_t> hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return std::nullopt;
    std::uint32_t v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int h = hexValue(text[i]);
        if (h < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(h);
    }
    return v;
}

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Latin-1 byte values equal their code points, so two bytes are enough: E9 becomes C3
            // A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3Fu));
        }
    }
    return out;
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
        // One bad escape undoes the good ones too: "a%20b%" comes back unchanged, with its "%20".
        if (i + 2 >= text.size() || hexValue(text[i + 1]) < 0 || hexValue(text[i + 2]) < 0) return text;
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    // Validity is tested only here because a character may span several escapes: "%C3%A9" is one
    // character, but C3 alone is not valid.
    return Text::isValidUtf8(out) ? out : text;
}

// The value of a JSON string's contents: "\/", "\"", "\\", the control escapes and "\uXXXX"
// (a surrogate pair as one character). An escape that is not valid stays as written.
std::string jsonDecoded(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is copied.
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            out += raw[i];
            continue;
        }
        const char e = raw[i + 1];
        const char* simple = nullptr;
        switch (e) {
            case '"': simple = "\""; break;
            case '\\': simple = "\\"; break;
            case '/': simple = "/"; break;
            case 'b': simple = "\b"; break;
            case 'f': simple = "\f"; break;
            case 'n': simple = "\n"; break;
            case 'r': simple = "\r"; break;
            case 't': simple = "\t"; break;
            default: break;
        }
        if (simple != nullptr) {
            out += simple;
            ++i;
            continue;
        }
        if (e == 'u') {
            if (const auto high = hex4(raw, i + 2)) {
                std::uint32_t cp = *high;
                size_t used = 6;
                if (cp >= 0xD800 && cp <= 0xDBFF && i + 12 <= raw.size() && raw[i + 6] == '\\' && raw[i + 7] == 'u') {
                    const auto low = hex4(raw, i + 8);
                    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                        used = 12;
                    }
                }
                if (appendUtf8(out, cp)) {
                    // One less than the escape's length, since the loop's own ++i adds the last
                    // step.
                    i += used - 1;
                    continue;
                }
            }
        }
        // Only the backslash is copied here; the following rounds copy the rest of the invalid
        // escape as ordinary characters.
        out += raw[i];
    }
    return out;
}

// The value of XML text or an attribute: the five predefined entities and decimal or
// hexadecimal character references. A reference that is not valid stays as written.
std::string xmlDecoded(std::string_view raw) {
    // The names include the semicolon, so "&amp" without one is not taken as an entity. Adding the
    // name's length to i then lands on that semicolon, and the loop steps past it.
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        const std::string_view rest = raw.substr(i + 1);
        bool done = false;
        for (const auto& [name, value] : kEntities) {
            if (rest.substr(0, name.size()) == name) {
                out += value;
                i += name.size();
                done = true;
                break;
            }
        }
        if (!done && rest.size() >= 3 && rest[0] == '#') {
            const bool hex = rest[1] == 'x' || rest[1] == 'X';
            const size_t digitsFrom = hex ? 2 : 1;
            const size_t semicolon = rest.find(';', digitsFrom);
            // At least one digit and at most 16 are accepted, so a stray "&#" does not pair with a
            // semicolon far away.
            if (semicolon != std::string_view::npos && semicolon > digitsFrom && semicolon <= digitsFrom + 16) {
                std::uint64_t cp = 0;
                bool ok = true;
                for (size_t k = digitsFrom; k < semicolon && ok; ++k) {
                    const int d = hex ? hexValue(rest[k]) : (rest[k] >= '0' && rest[k] <= '9' ? rest[k] - '0' : -1);
                    ok = d >= 0;
                    cp = cp * (hex ? 16 : 10) + static_cast<std::uint64_t>(d < 0 ? 0 : d);
                    // Stopping at the first value past the Unicode range keeps cp far from
                    // overflow and makes the cast to 32 bits below lossless.
                    if (cp > 0x10FFFF) ok = false;
                }
                if (ok && appendUtf8(out, static_cast<std::uint32_t>(cp))) {
                    // For "&#233;" the semicolon is at 4 in rest, so i moves 5 places from the "&"
                    // onto it.
                    i += semicolon + 1;
                    done = true;
                }
            }
        }
        // The characters after the "&" have not been consumed, so "&foo;" comes out whole over the
        // next rounds.
        if (!done) out += '&';
    }
    return out;
}

}  // namespace ProjectText
