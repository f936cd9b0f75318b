// What makes a folder a software project: a build tool's or package manager's file at its
// root, or a project file by its extension. Project discovery stops at such folders, and a
// folder named by an environment variable never lends a category's licence inside one.
// Pure tests of one entry name; any thread.
#pragma once

#include <string_view>

namespace ProjectMarkers {

// Whether an entry of this name, directly in a folder, makes the folder a project root.
bool isMarker(std::string_view entryName);

}  // namespace ProjectMarkers
