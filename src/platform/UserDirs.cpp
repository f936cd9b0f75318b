/*
 * Builds the six personal folders by starting from the English names below the home and replacing
 * each one that a valid entry of user-dirs.dirs renames. UserDirs::of splits the text into lines
 * and matches the name before "=", then hands the rest to lineValue, which unquotes it and expands
 * the home. A value it rejects, or one not strictly below the home, leaves the folder as it was,
 * so one bad line never spoils the others.
 */
#include "platform/UserDirs.h"

#include "platform/FileContents.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/VariablePlaces.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The value of one `NAME="..."` line: the shell's double-quoted form as xdg-user-dirs writes
// it, "$HOME" or "${HOME}" at the start standing for the home, backslash escaping the next
// character. No value for any other form (unquoted text, other variables).
std::optional<fs::path> lineValue(std::string_view quoted, const fs::path& home) {
    if (quoted.size() < 2 || quoted.front() != '"') return std::nullopt;
    quoted.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        const char c = quoted[i];
        // A backslash as the very last character has nothing to escape and is kept as text; the
        // value then ends unclosed and is rejected below.
        if (c == '\\' && i + 1 < quoted.size()) {
            value += quoted[++i];
        } else if (c == '"') {
            closed = true;
            quoted.remove_prefix(i + 1);
            break;
        } else {
            value += c;
        }
    }
    if (!closed) return std::nullopt;
    // After the closing quote only blanks, a carriage return from a CRLF file or a # comment may
    // follow: "$HOME/A" # x passes, "$HOME/A"B does not.
    const auto rest = quoted.find_first_not_of(" \t\r");
    if (rest != std::string_view::npos && quoted[rest] != '#') return std::nullopt;
    for (std::string_view prefix : {"${HOME}", "$HOME"}) {
        if (std::string_view(value).substr(0, prefix.size()) != prefix) continue;
        const std::string tail = value.substr(prefix.size());
        if (!tail.empty() && tail.front() != '/') return std::nullopt;  // "$HOMEX" is another variable
        return Paths::standardize(home.string() + tail);
    }
    // The home prefix is dealt with by now, so a remaining $ means a variable that is not expanded
    // here, and a relative path has no defined base.
    if (value.empty() || value.front() != '/' || value.find('$') != std::string::npos) return std::nullopt;
    return Paths::standardize(value);
}

}  // namespace

std::vector<fs::path> UserDirs::all() const { return {desktop, documents, downloads, music, pictures, videos}; }

UserDirs UserDirs::of(const fs::path& homeIn) {
    const fs::path home = Paths::standardize(homeIn);
    UserDirs dirs{home / "Desktop", home / "Documents", home / "Downloads",
                  home / "Music",   home / "Pictures",  home / "Videos"};
    const auto text = FileContents::read(SystemPaths::namedConfigHome(home) / "user-dirs.dirs", kMaxFileBytes);
    if (!text) return dirs;
    const std::pair<std::string_view, fs::path UserDirs::*> keys[] = {
        {"XDG_DESKTOP_DIR", &UserDirs::desktop}, {"XDG_DOCUMENTS_DIR", &UserDirs::documents},
        {"XDG_DOWNLOAD_DIR", &UserDirs::downloads}, {"XDG_MUSIC_DIR", &UserDirs::music},
        {"XDG_PICTURES_DIR", &UserDirs::pictures},  {"XDG_VIDEOS_DIR", &UserDirs::videos},
    };
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // The last line may lack a newline. Without the npos case, end + 1 would wrap to 0 and
        // that line would be read forever.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos || line[start] == '#') continue;
        line.remove_prefix(start);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, eq);
        for (const auto& [key, member] : keys) {
            if (name != key) continue;
            const auto value = lineValue(line.substr(eq + 1), home);
            // "$HOME" alone expands to the home itself and fails this test. When a key occurs
            // twice, the last acceptable value wins.
            if (value && Paths::isStrictlyUnder(*value, home)) dirs.*member = *value;
        }
    }
    return dirs;
}
