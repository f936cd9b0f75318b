/*
 * Works on path text, component by component. standardize builds the form that the containment
 * tests compare; those tests standardise nothing themselves. resolveExistingPrefix follows links,
 * and standardises both before and after doing so. The display and naming helpers build on
 * isStrictlyUnder, lastComponent and extension.
 */
#include "platform/Paths.h"

#include <system_error>
#include <vector>

namespace Paths {

fs::path standardize(const fs::path& p) {
    if (p.empty()) return p;
    std::error_code ec;
    fs::path abs = p.is_absolute() ? p : fs::absolute(p, ec);
    if (ec) abs = p;
    // Own normalisation: lexically_normal keeps a trailing "/" as an empty last component and
    // lets ".." climb above the root on some inputs.
    std::vector<std::string> parts;
    const std::string text = abs.string();
    size_t i = 0;
    // The last pass may see the empty part after a trailing "/", which is dropped. "/a/./b//../c/"
    // keeps a, loses b at "..", and ends as "/a/c".
    while (i <= text.size()) {
        size_t j = text.find('/', i);
        if (j == std::string::npos) j = text.size();
        std::string part = text.substr(i, j - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            // Purely textual: "/a/link/.." gives "/a" wherever link points, and ".." at the root
            // is ignored.
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(std::move(part));
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? fs::path("/") : fs::path(out);
}

fs::path expandTilde(std::string_view p, const fs::path& home) {
    if (p == "~") return standardize(home);
    if (p.substr(0, 2) == "~/") return standardize(home / std::string(p.substr(2)));
    return standardize(fs::path(std::string(p)));
}

fs::path resolveExistingPrefix(const fs::path& p) {
    const fs::path s = standardize(p);
    std::error_code ec;
    fs::path prefix = s;
    std::vector<fs::path> rest;
    while (true) {
        fs::path resolved = fs::canonical(prefix, ec);
        if (!ec) {
            for (auto it = rest.rbegin(); it != rest.rend(); ++it) resolved /= *it;
            return standardize(resolved);
        }
        // The parent of the root is the root again, so without this test the loop could run
        // forever.
        if (prefix == prefix.root_path() || prefix.empty()) return s;
        // Names are collected deepest first, hence the reverse append: if /link leads to /data and
        // has no "new", "/link/new/f" collects f, then new, and gives "/data/new/f".
        rest.push_back(prefix.filename());
        prefix = prefix.parent_path();
    }
}

bool isUnder(const fs::path& p, const fs::path& base) {
    const std::string& a = p.native();
    const std::string& b = base.native();
    if (a == b) return true;
    return isStrictlyUnder(p, base);
}

bool isStrictlyUnder(const fs::path& p, const fs::path& base) {
    const std::string& a = p.native();
    const std::string& b = base.native();
    // The size test also keeps a[b.size()] below in range; an empty base contains nothing.
    if (b.empty() || a.size() <= b.size()) return false;
    if (a.compare(0, b.size(), b) != 0) return false;
    if (b.back() == '/') return true;  // base "/"
    return a[b.size()] == '/';
}

std::string tildeDisplay(const fs::path& p, const fs::path& home) {
    const std::string& h = home.native();
    const std::string& s = p.native();
    // With home "/", "/etc" would lose its slash and show as "~etc".
    if (h.empty() || h == "/") return s;
    if (s == h) return "~";
    if (isStrictlyUnder(p, home)) return "~" + s.substr(h.size());
    return s;
}

std::string relativeToHome(const fs::path& p, const fs::path& home) {
    const std::string& h = home.native();
    const std::string& s = p.native();
    if (s == h) return "";
    if (isStrictlyUnder(p, home)) return s.substr(h == "/" ? 1 : h.size() + 1);
    return s;
}

std::string lastComponent(const fs::path& p) {
    const std::string& s = p.native();
    size_t end = s.size();
    while (end > 1 && s[end - 1] == '/') --end;
    // Starting at end - 1 skips trailing slashes: "/a/b//" has end 4, finds the slash at 2 and
    // returns "b".
    const size_t slash = s.rfind('/', end - 1);
    if (slash == std::string::npos) return s.substr(0, end);
    if (end == 1 && s[0] == '/') return "";
    return s.substr(slash + 1, end - slash - 1);
}

std::string extension(const fs::path& p) {
    const std::string name = lastComponent(p);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
    return name.substr(dot + 1);
}

std::string stem(const fs::path& p) {
    const std::string name = lastComponent(p);
    const std::string ext = extension(p);
    return ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
}

// Only the last extension is split off: "a.tar.gz" with 2 gives "a.tar (2).gz".
std::string numberedName(const std::string& name, int n) {
    const std::string ext = extension(fs::path(name));
    const std::string base = stem(fs::path(name));
    return base + " (" + std::to_string(n) + ")" + (ext.empty() ? "" : "." + ext);
}

}  // namespace Paths
