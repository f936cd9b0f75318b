/*
 * Copies five keys of a bundle's property list into optional fields and finds the bundle around a
 * path by its component names alone, without touching the disk.
 */
#include "engine/BundleInfo.h"

#include "engine/PropertyList.h"
#include "platform/Text.h"

BundleInfo BundleInfo::read(const std::filesystem::path& bundle) {
    BundleInfo info;
    auto list = PropertyList::read(bundle / "Contents" / "Info.plist");
    if (!list) list = PropertyList::read(bundle / "Info.plist");
    if (!list) return info;
    info.identifier = list->string("CFBundleIdentifier");
    info.name = list->string("CFBundleName");
    info.displayName = list->string("CFBundleDisplayName");
    info.version = list->string("CFBundleShortVersionString");
    info.iconFile = list->string("CFBundleIconFile");
    return info;
}

std::optional<std::filesystem::path> BundleInfo::enclosingBundle(const std::filesystem::path& path) {
    std::optional<std::filesystem::path> found;
    std::filesystem::path prefix;
    for (const auto& part : path) {
        prefix /= part;
        // A later match overwrites an earlier one, so /A.app/Contents/B.app/x gives
        // /A.app/Contents/B.app.
        if (Text::endsWith(part.native(), ".app")) found = prefix;
    }
    return found;
}
