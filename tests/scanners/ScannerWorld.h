// A fake machine for scanner tests: a home folder and a system root ("/Applications", ...)
// in a fresh temporary folder, with no running applications, so scanners see only what the
// test builds.
#pragma once

#include "engine/RunningApps.h"
#include "engine/Scanner.h"
#include "platform/SystemPaths.h"

#include "TestFs.h"

#include <plist/plist.h>

#include <cstdlib>
#include <string>
#include <vector>

struct ScannerWorld {
    testfs::TempDir dir{"world"};
    std::filesystem::path home = testfs::makeDir(dir / "home");
    std::filesystem::path root = testfs::makeDir(dir / "root");
    SystemPaths::ScopedOverride roots{root, std::nullopt};
    RunningApps::ScopedOverride running{{}};
    Scanner scanner{home};

    std::filesystem::path sys(const std::string& absolute) const { return root / absolute.substr(1); }
};

// The item of a category's items with this title, or null.
inline const ScanItem* findItem(const std::vector<ScanItem>& items, const std::string& title) {
    for (const auto& i : items)
        if (i.title == title) return &i;
    return nullptr;
}

// Writes an Info.plist (XML, or binary when `binary`) with string keys.
inline void writePlist(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& strings,
                       bool binary = false, std::optional<double> dateKeySeconds = std::nullopt,
                       const std::string& dateKey = "") {
    plist_t dict = plist_new_dict();
    for (const auto& [k, v] : strings) plist_dict_set_item(dict, k.c_str(), plist_new_string(v.c_str()));
    if (dateKeySeconds) {
        const auto sec = static_cast<int32_t>(*dateKeySeconds);
        plist_dict_set_item(dict, dateKey.c_str(), plist_new_date(sec, 0));
    }
    char* out = nullptr;
    uint32_t length = 0;
    if (binary) plist_to_bin(dict, &out, &length);
    else plist_to_xml(dict, &out, &length);
    testfs::writeText(file, std::string(out, length));
    std::free(out);
    plist_free(dict);
}

// An application bundle with an Info.plist.
inline std::filesystem::path makeApp(const std::filesystem::path& bundle, const std::string& id, const std::string& name,
                                     bool binary = false) {
    writePlist(bundle / "Contents/Info.plist", {{"CFBundleIdentifier", id}, {"CFBundleName", name}}, binary);
    return bundle;
}
