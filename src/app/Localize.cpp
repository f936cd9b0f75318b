// Parsing of the strings table and placeholder filling. The table and the language are
// function-local statics (initialised once under the compiler's thread-safe guard, never
// destroyed before other statics use them); the override is an atomic.
#include "app/Localize.h"

#include "platform/Text.h"

#include <QFile>

#include <atomic>
#include <cstdlib>

namespace {

// Must differ from the integer value of every Language, since the override is stored as that
// integer.
constexpr int noOverride = -1;
std::atomic<int> overridden{noOverride};

// Reads one quoted string starting at s[i] == '"'; leaves i after the closing quote.
std::optional<std::string> quoted(std::string_view s, size_t& i) {
    if (i >= s.size() || s[i] != '"')
        return std::nullopt;
    std::string out;
    // Works on bytes: in UTF-8 no byte of a multi-byte character equals a quote, a backslash or a
    // newline, so Turkish letters are copied through intact.
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c == '\\') {
            if (++i >= s.size())
                return std::nullopt;
            switch (s[i]) {
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                // An unknown escape fails the whole string, so parseStrings reports the line
                // instead of storing a guessed text.
                default: return std::nullopt;
            }
            continue;
        }
        if (c == '\n')
            return std::nullopt;
        out += c;
    }
    return std::nullopt;
}

void skipBlanks(std::string_view s, size_t& i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r'))
        ++i;
}

}  // namespace

namespace Localize {

// A stored value other than the two codes counts as absent. The first non-empty variable then
// decides alone: LC_ALL "C" with LANG "en_US.UTF-8" gives Turkish, because LANG is not consulted.
Language languageFrom(const Defaults& defaults, const char* lcAll, const char* lcMessages, const char* lang) {
    const auto stored = defaults.string("OrbelleLanguage");
    if (stored.found() && stored.value == "tr")
        return Language::turkish;
    if (stored.found() && stored.value == "en")
        return Language::english;
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value != nullptr && *value != '\0')
            return Text::startsWith(value, "en") ? Language::english : Language::turkish;
    }
    return Language::turkish;
}

Language language() {
    // Tested on every call, ahead of the cached decision, so an override works even after the
    // language has already been decided.
    const int forced = overridden.load();
    if (forced != noOverride)
        return static_cast<Language>(forced);
    static const Language decided =
        languageFrom(Defaults::standard(), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return decided;
}

void overrideLanguage(Language lang) { overridden.store(static_cast<int>(lang)); }

std::map<std::string, std::string, std::less<>> parseStrings(std::string_view text,
                                                             std::vector<std::string>* problems) {
    std::map<std::string, std::string, std::less<>> table;
    const auto problem = [&](size_t line, const std::string& what) {
        if (problems != nullptr)
            problems->push_back("line " + std::to_string(line) + ": " + what);
    };
    size_t i = 0;
    size_t line = 1;
    bool inComment = false;
    while (i < text.size()) {
        // The last row may lack a newline: find then gives npos and min turns it into the text's
        // size. The step to end + 1 passes the size and ends the loop.
        const size_t end = std::min(text.find('\n', i), text.size());
        const std::string_view row = text.substr(i, end - i);
        size_t j = 0;
        // Block comments may span lines; keys never do.
        while (true) {
            // Each round either closes an open comment or enters a new one, so a row may hold
            // several comments before its key. A comment still open at the row's end consumes the
            // row, and inComment carries over to the next.
            if (inComment) {
                const size_t close = row.find("*/", j);
                if (close == std::string_view::npos) {
                    j = row.size();
                    break;
                }
                inComment = false;
                j = close + 2;
            }
            skipBlanks(row, j);
            if (row.substr(j, 2) == "/*") {
                inComment = true;
                j += 2;
                continue;
            }
            break;
        }
        // Blank rows and rows used up by comments have j at the end and are skipped without a
        // report.
        if (j < row.size() && row.substr(j, 2) != "//") {
            size_t k = j;
            auto key = quoted(row, k);
            skipBlanks(row, k);
            bool ok = key.has_value() && k < row.size() && row[k] == '=';
            std::optional<std::string> value;
            if (ok) {
                ++k;
                skipBlanks(row, k);
                value = quoted(row, k);
                skipBlanks(row, k);
                ok = value.has_value() && k < row.size() && row[k] == ';';
                if (ok) {
                    ++k;
                    skipBlanks(row, k);
                    // After the semicolon only blanks or a "//" comment may follow; a block
                    // comment there makes the row malformed.
                    ok = k == row.size() || row.substr(k, 2) == "//";
                }
            }
            if (!ok)
                problem(line, "malformed: " + std::string(row));
            else if (!table.emplace(std::move(*key), std::move(*value)).second)
                problem(line, "duplicate key: " + std::string(row));
        }
        i = end + 1;
        ++line;
    }
    if (inComment)
        problem(line, "unterminated comment");
    return table;
}

const std::map<std::string, std::string, std::less<>>& englishTable() {
    // Never freed, so the returned reference holds until the process ends. If the resource cannot
    // be opened the text stays empty, the table is empty, and text() gives back the keys.
    static const auto* table = [] {
        QFile file(QStringLiteral(":/en.lproj/Localizable.strings"));
        std::string text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll().toStdString();
        return new std::map<std::string, std::string, std::less<>>(parseStrings(text));
    }();
    return *table;
}

std::string text(std::string_view key, Language lang) {
    if (lang == Language::english) {
        const auto& table = englishTable();
        // The map's transparent comparator lets the string_view be looked up without building a
        // string.
        if (const auto it = table.find(key); it != table.end())
            return it->second;
    }
    return std::string(key);
}

std::vector<std::string> placeholders(std::string_view format) {
    std::vector<std::string> out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // Stepping over both signs keeps the second from starting a placeholder: "%%@" holds none.
        if (format.substr(i, 2) == "%%")
            ++i;
        else if (format.substr(i, 2) == "%@")
            out.emplace_back("%@"), ++i;
        else if (format.substr(i, 4) == "%lld")
            out.emplace_back("%lld"), i += 3;
    }
    return out;
}

std::optional<std::string> filledValue(std::string_view format, std::string_view text) {
    const std::size_t at = format.find("%@");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view head = format.substr(0, at);
    const std::string_view tail = format.substr(at + 2);
    // The length test stops head and tail from sharing characters. With "ab%@ba" the text "aba"
    // passes both other tests but has 3 characters where 4 are needed, so it is refused; "abba"
    // gives an empty value.
    if (text.size() < head.size() + tail.size() || !text.starts_with(head) || !text.ends_with(tail))
        return std::nullopt;
    return std::string(text.substr(head.size(), text.size() - head.size() - tail.size()));
}

// Inserted values go straight to the output and only the format is scanned. "%lld%% %@" with "5"
// and "%@" gives "5% %@".
QString fill(const QString& format, const std::vector<QString>& args) {
    QString out;
    out.reserve(format.size());
    size_t next = 0;
    const auto n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (i + 1 < n && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype length = 0;
        if (i + 1 < n && format[i + 1] == u'@')
            length = 2;
        else if (QStringView(format).mid(i + 1, 3) == u"lld")
            length = 4;
        if (length == 0 || next >= args.size()) {
            // Not a placeholder, or no argument left for it: shown as written.
            out += c;
            continue;
        }
        out += args[next++];
        // The loop's own increment accounts for the last character of the placeholder.
        i += length - 1;
    }
    return out;
}

// Texts leave no mark in the suffix: one, none, other gives "|one,other". With no form "one" the
// result is empty even when there are numbers, so a variant made only of "other" is never looked
// up.
std::string variantKey(std::string_view key, const std::vector<CountForm>& forms) {
    std::string suffix;
    bool anyOne = false;
    for (const CountForm form : forms) {
        if (form == CountForm::none) continue;
        anyOne = anyOne || form == CountForm::one;
        suffix += suffix.empty() ? "|" : ",";
        suffix += form == CountForm::one ? "one" : "other";
    }
    return anyOne ? std::string(key) + suffix : std::string();
}

QString countedText(std::string_view key, const std::vector<CountForm>& forms) {
    if (language() == Language::english) {
        const std::string variant = variantKey(key, forms);
        const auto& table = englishTable();
        // An empty variant skips the lookup; that case and a variant missing from the table both
        // end at the plain key below.
        if (const auto it = variant.empty() ? table.end() : table.find(variant); it != table.end())
            return QString::fromStdString(it->second);
    }
    return L(key);
}

}  // namespace Localize

QString L(std::string_view key) {
    // The language is asked for on each call, so an override affects texts fetched after it, not
    // strings already returned.
    const std::string value = Localize::text(key, Localize::language());
    return QString::fromStdString(value);
}
