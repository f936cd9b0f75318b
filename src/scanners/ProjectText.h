// Decoding the text of editing projects: the escapes of JSON strings, the references of XML
// text and attributes, the percent-encoding of file URLs, and ISO Latin-1 bytes. Every
// decoder keeps what it cannot decode as it was written, so a malformed escape never loses
// text. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace ProjectText {

// ISO Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);
// Percent-decoding as file URLs use it; an invalid escape or a result that is not UTF-8 keeps
// the text as it was.
std::string percentDecoded(const std::string& text);
// The value of a JSON string's contents: "\/", "\"", "\\", the control escapes and "\uXXXX"
// (a surrogate pair as one character).
std::string jsonDecoded(std::string_view raw);
// The value of XML text or an attribute: the five predefined entities and decimal or
// hexadecimal character references.
std::string xmlDecoded(std::string_view raw);

}  // namespace ProjectText
