/*
 * Forwards volume queries to the platform and disk code, keeping no state; its only decision of
 * its own is replacing an empty label with a path component.
 */
#include "engine/Volumes.h"

#include "engine/Disk.h"
#include "platform/ExternalVolumes.h"
#include "platform/Paths.h"

namespace Volumes {

std::vector<std::filesystem::path> external() { return ExternalVolumes::list(); }

std::string name(const std::filesystem::path& volume) {
    std::string label = ExternalVolumes::label(volume);
    return label.empty() ? Paths::lastComponent(volume) : label;
}

std::int64_t freeBytes(const std::filesystem::path& volume) { return Disk::freeBytes(volume); }

}  // namespace Volumes
