/*
 * Runs external programs and finds them in an ordered list of folders. Text output and the full
 * result share one path: run goes through exec, which gives the child its PATH, and then reduces
 * the result to a string.
 */
#include "engine/Shell.h"

#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Shell {

ProcessResult exec(const std::string& program, const std::vector<std::string>& args, double timeout) {
    ProcessOptions options;
    options.environment.emplace_back("PATH", SystemPaths::childSearchPath());
    return Process::run(program, args, timeout, options);
}

std::string run(const std::string& program, const std::vector<std::string>& args, double timeout) {
    ProcessResult r = exec(program, args, timeout);
    if (!r.launched || !Text::isValidUtf8(r.output)) return "";
    return std::move(r.output);
}

std::optional<std::string> toolIn(const std::vector<std::string>& folders, const std::string& name) {
    // A slash or a dot name would let the joined path leave the folder being searched.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    for (const auto& folder : folders) {
        // Plain joining: "/usr/bin/" and "git" give "/usr/bin/git". The regular-file test matters
        // because folders usually carry execute permission too.
        const std::string candidate = folder + name;
        struct stat st {};
        // Follows links: package managers install their tools as links.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> tool(const std::string& name) { return toolIn(SystemPaths::toolFolders(), name); }

}  // namespace Shell
