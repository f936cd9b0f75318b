/*
 * Turns mount table text into MountInfo records. parse cuts each line into fields, checks their
 * shape and only then decodes escapes, since a blank decoded earlier would read as a separator.
 * current feeds this process's table through parse, and readOnly searches the merged option list.
 */
#include "platform/MountInfo.h"

#include "platform/FileContents.h"
#include "platform/Text.h"

#include <algorithm>
#include <charconv>

namespace {

// The kernel writes blank, tab, newline and backslash in paths as "\ooo".
std::string unescape(std::string_view s) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Anything but three octal digits after the backslash is copied through. "\040" becomes
        // 0<<6 | 4<<3 | 0 = 32, a blank.
        if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) && octal(s[i + 3])) {
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool parseDevice(std::string_view text, unsigned& major, unsigned& minor) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const auto a = std::from_chars(text.data(), text.data() + colon, major);
    const auto b = std::from_chars(text.data() + colon + 1, text.data() + text.size(), minor);
    return a.ec == std::errc() && a.ptr == text.data() + colon && b.ec == std::errc() &&
           b.ptr == text.data() + text.size();
}

}  // namespace

// Compares whole options, so "errors=remount-ro" does not count; "ro" on either the mount or its
// file system is enough.
bool MountInfo::readOnly() const { return std::find(options.begin(), options.end(), "ro") != options.end(); }

std::vector<MountInfo> MountInfo::parse(std::string_view text) {
    std::vector<MountInfo> mounts;
    for (const auto& line : Text::lines(text)) {
        std::vector<std::string> fields;
        for (auto& f : Text::split(line, ' '))
            if (!f.empty()) fields.push_back(std::move(f));
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        // The number of optional fields varies, so the dash is searched for. With none found,
        // fields.end() - dash is 0 and the line is skipped, which keeps the reads up to dash + 3
        // in range.
        if (fields.size() < 10 || dash - fields.begin() < 6 || fields.end() - dash < 4) continue;
        MountInfo m;
        if (!parseDevice(fields[2], m.major, m.minor)) continue;
        m.mountPoint = unescape(fields[4]);
        m.options = Text::split(fields[5], ',');
        m.fsType = unescape(*(dash + 1));
        m.source = unescape(*(dash + 2));
        for (auto& o : Text::split(*(dash + 3), ',')) m.options.push_back(std::move(o));
        mounts.push_back(std::move(m));
    }
    return mounts;
}

std::vector<MountInfo> MountInfo::current() {
    return parse(FileContents::read("/proc/self/mountinfo", std::size_t{64} << 20).value_or(""));
}
