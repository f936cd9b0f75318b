// Which folders running processes are using, read from /proc the way lsof reads it: every
// descriptor link (/proc/<pid>/fd/*), the working and root folders (cwd, root), the executable
// (exe) and the mapped files (maps) of each process we may inspect. Only the given folders are
// looked for, so the cost follows the number of processes, never the size of the folders.
//
// The answer fails closed: when the process table cannot be read at all (no /proc, or not even
// our own process is listed) there is no answer, and callers must then treat every folder as
// in use. Processes that end while they are read, and other users' processes we may not
// inspect, are skipped, as lsof skips them. The table's folder is a parameter so tests can
// point it elsewhere. Pure reads; safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace OpenFiles {

// The members of `folders` that some process uses at or below the folder, compared with the
// folder as given and with its links resolved; no value when `procRoot` cannot be read.
std::optional<std::vector<std::filesystem::path>> inUse(const std::vector<std::filesystem::path>& folders,
                                                        const std::filesystem::path& procRoot = "/proc");

}  // namespace OpenFiles
