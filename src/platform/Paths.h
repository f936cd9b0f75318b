// Path helpers shared by every subsystem. Paths are raw bytes (std::filesystem::path on
// Linux) and are compared as text, the way the deletion rules are written: one canonical form
// with no trailing "/", and "is under" always at a folder boundary ("/a/bc" is not under
// "/a/b"). Pure functions except resolveExistingPrefix, which reads the file system; all are
// safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Paths {

namespace fs = std::filesystem;

// Lexical standardisation: absolute against the working folder when relative, "." and ".."
// removed, repeated and trailing "/" dropped ("/" stays "/"). Reads nothing from disk.
fs::path standardize(const fs::path& p);
// Expands a leading "~" or "~/" against `home`, then standardises.
fs::path expandTilde(std::string_view p, const fs::path& home);
// Resolves the symbolic links of the longest existing prefix of `p` (after standardising)
// and appends the rest unchanged, so a path that does not exist yet still resolves through
// a linked parent.
fs::path resolveExistingPrefix(const fs::path& p);
// True when `p` is `base` or lies below it, compared as text at a folder boundary. Both are
// expected in the same (standardised) form.
bool isUnder(const fs::path& p, const fs::path& base);
// True when `p` lies strictly below `base`.
bool isStrictlyUnder(const fs::path& p, const fs::path& base);
// "~" display: the leading `home` replaced by "~" at a folder boundary; other paths unchanged.
std::string tildeDisplay(const fs::path& p, const fs::path& home);
// The part of `p` after "home/", or `p` itself when it is not below home; home itself gives "".
std::string relativeToHome(const fs::path& p, const fs::path& home);
// Foundation's extension rule: the text after the last "." of the last component, "" when the
// name has no ".", starts with its only "." or ends with ".".
std::string extension(const fs::path& p);
// The last component as text ("" for "/").
std::string lastComponent(const fs::path& p);
// The last component without its extension.
std::string stem(const fs::path& p);
// The name `name` numbered for a clash: "a.mov" -> "a (n).mov", "Fotoğraflar" -> "Fotoğraflar (n)".
std::string numberedName(const std::string& name, int n);

}  // namespace Paths
