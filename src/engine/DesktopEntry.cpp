#include "engine/DesktopEntry.h"

#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr std::size_t kMaxBytes = 64 * 1024;

// A string value's escapes: \s, \n, \t, \r and \\ (any other backslash stays as it is, for
// the Exec quoting rules to read).
std::string unescapeValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += value[i]; out += value[i + 1]; break;
        }
        ++i;
    }
    return out;
}

// The arguments of an Exec line: separated by blanks; a double-quoted argument keeps its
// blanks, and inside it a backslash takes the next character literally. No value for an
// unclosed quote.
std::optional<std::vector<std::string>> arguments(std::string_view exec) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t') {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            inArgument = true;
            bool closed = false;
            for (++i; i < exec.size(); ++i) {
                if (exec[i] == '\\' && i + 1 < exec.size()) {
                    current += exec[++i];
                } else if (exec[i] == '"') {
                    closed = true;
                    break;
                } else {
                    current += exec[i];
                }
            }
            if (!closed) return std::nullopt;
        } else {
            inArgument = true;
            current += c;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::read(const std::filesystem::path& file) {
    const auto text = FileContents::read(file, kMaxBytes);
    if (!text) return std::nullopt;
    return parse(*text);
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool found = false;
    bool inGroup = false;
    for (const std::string& raw : Text::lines(text)) {
        const std::string line = Text::trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        const auto eq = line.find('=');
        if (!inGroup || eq == std::string::npos) continue;
        const std::string key = Text::trim(std::string_view(line).substr(0, eq));
        const std::string value = unescapeValue(Text::trim(std::string_view(line).substr(eq + 1)));
        if (key == "Name") entry.name = value;
        else if (key == "Exec") entry.exec = value;
        else if (key == "TryExec") entry.tryExec = value;
        else if (key == "Icon") entry.icon = value;
    }
    if (!found) return std::nullopt;
    return entry;
}

namespace {

// Where env's command starts in `args` (args[0] is env): after its options, which stop at the
// first argument that is not one or after "--", and after the NAME=value assignments that
// follow them. No value for an option env does not have (the line means something this
// reading cannot tell) and for -S, whose one argument holds the whole command.
std::optional<std::size_t> envCommand(const std::vector<std::string>& args) {
    // The options with a value: -u NAME, -C DIR, -a NAME; as one argument (-uNAME,
    // --unset=NAME) or as the next.
    constexpr std::string_view withValue = "uCa";
    constexpr std::string_view alone = "i0v";
    constexpr std::array<std::string_view, 3> longWithValue = {"--unset", "--chdir", "--argv0"};
    constexpr std::array<std::string_view, 7> longAlone = {"--ignore-environment", "--null", "--debug",
                                                          "--default-signal", "--ignore-signal", "--block-signal",
                                                          "--list-signal-handling"};
    std::size_t at = 1;
    for (; at < args.size(); ++at) {
        const std::string& a = args[at];
        if (a == "--") {
            ++at;
            break;
        }
        if (a == "-") {  // -i, and the end of the options
            ++at;
            break;
        }
        if (a.size() < 2 || a[0] != '-') break;
        if (a[1] == '-') {
            const std::string_view name = std::string_view(a).substr(0, a.find('='));
            const bool hasValue = name.size() < a.size();
            if (std::find(longWithValue.begin(), longWithValue.end(), name) != longWithValue.end()) {
                if (!hasValue) ++at;
            } else if (std::find(longAlone.begin(), longAlone.end(), name) == longAlone.end()) {
                return std::nullopt;
            }
            continue;
        }
        for (std::size_t i = 1; i < a.size(); ++i) {
            if (alone.find(a[i]) != std::string_view::npos) continue;
            if (withValue.find(a[i]) == std::string_view::npos) return std::nullopt;
            if (i + 1 == a.size()) ++at;  // the value is the next argument
            break;
        }
    }
    while (at < args.size() && args[at].find('=') != std::string::npos) ++at;
    if (at >= args.size()) return std::nullopt;
    return at;
}

}  // namespace

std::string DesktopEntry::program(std::string_view exec) {
    const auto args = arguments(exec);
    if (!args || args->empty()) return {};
    std::size_t at = 0;
    if ((*args)[0] == "env" || Text::endsWith((*args)[0], "/env")) {
        const auto command = envCommand(*args);
        if (!command) return {};
        at = *command;
    }
    return (*args)[at];
}
