// What an application bundle (".app" folder) says about itself in its Info.plist: identifier,
// name and version. A bundle without a readable Info.plist has none of them. Pure reads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct BundleInfo {
    std::optional<std::string> identifier;   // CFBundleIdentifier
    std::optional<std::string> name;         // CFBundleName
    std::optional<std::string> displayName;  // CFBundleDisplayName
    std::optional<std::string> version;      // CFBundleShortVersionString
    std::optional<std::string> iconFile;     // CFBundleIconFile (in Contents/Resources)

    // Reads <bundle>/Contents/Info.plist, else <bundle>/Info.plist.
    static BundleInfo read(const std::filesystem::path& bundle);
    // The ".app" bundle holding `path` (the innermost one), if any.
    static std::optional<std::filesystem::path> enclosingBundle(const std::filesystem::path& path);
};
