// Running the command-line tools the scanners and the cleaner need, and finding them in the
// fixed tool folders. Stateless; safe from any thread. Failures collapse into neutral results
// ("" or no value), never exceptions.
#pragma once

#include "platform/Process.h"

#include <optional>
#include <string>
#include <vector>

namespace Shell {

// Runs `program` with exactly `args` (no shell) and returns its standard output as UTF-8, or
// "" when it cannot start or its output is not valid UTF-8. The exit status is not looked at.
std::string run(const std::string& program, const std::vector<std::string>& args, double timeout);

// The same run, reporting whether it started, how it ended and its exit status, for callers
// that must not count a failed command as done.
ProcessResult exec(const std::string& program, const std::vector<std::string>& args, double timeout);

// The first executable file named `name` in the tool folders, in their order.
std::optional<std::string> tool(const std::string& name);
// The same search over the given folders (each ending in "/"). Names holding "/" and the
// names "", "." and ".." find nothing.
std::optional<std::string> toolIn(const std::vector<std::string>& folders, const std::string& name);

}  // namespace Shell
