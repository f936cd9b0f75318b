// Interface texts. The Turkish text is its own key: L(key) gives the key itself in the
// Turkish interface and the entry of Resources/en.lproj/Localizable.strings in the English one
// (the key again when the table has no entry, so a missing translation shows Turkish rather
// than nothing). Lf(key, args...) looks the key up first and then fills the placeholders of the
// result in one pass over that format: "%@" takes the next argument as text, "%lld" the next
// one as a whole number, "%%" is a percent sign. Inserted values are never scanned again, so an
// argument holding "%@" stays as it is; a placeholder without an argument stays visible as
// written, and arguments beyond the placeholders are ignored.
//
// English counts: "1 items" is wrong where Turkish "1 öğe" is right, so a format with whole
// numbers may have singular variants in the English table, keyed by the Turkish key, "|" and
// one form per whole-number argument in order ("one" for 1, "other" for anything else):
// "%lld öğe · %lld kategori|one,other" = "%lld item · %lld categories". Lf picks the variant
// that matches its arguments and falls back to the plain key; Turkish needs none.
//
// The language is decided once per process, on first use: "OrbelleLanguage" in the stored
// values when it is "tr" or "en", otherwise the first non-empty of LC_ALL, LC_MESSAGES and LANG
// ("en..." English, anything else or nothing Turkish). The table is parsed once, from the
// resource compiled into orbelle_app. Everything here is safe from any thread.
//
// Only texts the interface shows through a lookup go through here; engine output, item data
// and composed report lines stay Turkish whatever the language.
#pragma once

#include "platform/ByteFormat.h"
#include "platform/Defaults.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Localize {

// The interface language of this process (read once, see above).
Language language();
// Replaces the interface language for the rest of the process: for the screenshot renderers
// and tests that show both languages. Call before the first window is built.
void overrideLanguage(Language language);

// The decision behind language(): "OrbelleLanguage" of `defaults`, then the environment
// variables given (null when unset).
Language languageFrom(const Defaults& defaults, const char* lcAll, const char* lcMessages, const char* lang);

// The English table, parsed once from the compiled-in resource.
const std::map<std::string, std::string, std::less<>>& englishTable();

// Parses the text of a Localizable.strings file: `"key" = "value";` lines with the escapes
// \" \\ \n \t, blank lines and /* */ or // comments. A line that does not parse and a repeated
// key are reported in `problems` (when given); the first value of a repeated key is kept.
std::map<std::string, std::string, std::less<>> parseStrings(std::string_view text,
                                                             std::vector<std::string>* problems = nullptr);

// The text of `key` in `language`.
std::string text(std::string_view key, Language language);
// The placeholders of a format in order ("%@", "%lld"; "%%" is none), for checking that a
// translation keeps its key's.
std::vector<std::string> placeholders(std::string_view format);
// Fills "%@", "%lld" and "%%" of `format` with `args` in order (see above).
QString fill(const QString& format, const std::vector<QString>& args);

// The value a text built from `format` (one "%@", nothing else to fill) holds in place of
// its "%@": what engine output made from such a format is looked up by. None when `text` is
// not the format filled.
std::optional<std::string> filledValue(std::string_view format, std::string_view text);

// One argument of Lf: text or a whole number.
inline QString argument(const QString& s) { return s; }
inline QString argument(const char* s) { return QString::fromUtf8(s); }
inline QString argument(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline QString argument(const std::string& s) { return QString::fromStdString(s); }
template <std::integral T>
QString argument(T n) { return QString::number(static_cast<long long>(n)); }

// The count form of one argument: whole numbers are "one" or "other", texts take no part.
enum class CountForm { none, one, other };
template <class T>
CountForm countForm(const T& value) {
    if constexpr (std::integral<T>)
        return value == 1 ? CountForm::one : CountForm::other;
    else
        return CountForm::none;
}
// The format of `key` in the interface language for arguments of these count forms: the
// English singular variant when the table has it, else the key's own text.
QString countedText(std::string_view key, const std::vector<CountForm>& forms);
// The variant key for the forms ("" when no whole number is 1: the plain key serves).
std::string variantKey(std::string_view key, const std::vector<CountForm>& forms);

}  // namespace Localize

// The key in the interface language.
QString L(std::string_view key);

template <class... Args>
QString Lf(std::string_view key, const Args&... args) {
    return Localize::fill(Localize::countedText(key, {Localize::countForm(args)...}),
                          std::vector<QString>{Localize::argument(args)...});
}
