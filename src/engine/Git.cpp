/*
 * Finds repositories by looking at the file system, and asks git itself only which folders are
 * ignored. outsideSource() uses workTreeAbove() to group folders by work tree, then calls run()
 * once for each tree with all its folders on standard input. Both functions go through
 * resolvedParent(), so a folder and its root are spelled alike and one can be made relative to the
 * other.
 */
#include "engine/Git.h"

#include "engine/SafetyGuard.h"
#include "engine/Shell.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"

#include <sys/stat.h>

#include <map>
#include <set>

namespace Git {

namespace {

constexpr double kCheckIgnoreTimeout = 60;

// The path with its parent chain resolved and its last component as it is.
fs::path resolvedParent(const fs::path& path) {
    const fs::path standard = Paths::standardize(path);
    // The root is its own parent and has no last component to put back, so it is returned before
    // the split. For other paths a final link stays unresolved, so it is judged by where it lies,
    // not by where it points.
    if (standard == standard.parent_path()) return standard;
    return Paths::resolveExistingPrefix(standard.parent_path()) / standard.filename();
}

}  // namespace

ProcessResult run(const fs::path& workTree, const std::vector<std::string>& args, double timeout, std::string input) {
    const auto git = Shell::tool("git");
    if (!git) return {};
    ProcessOptions options;
    options.droppedPrefixes = {"GIT_"};
    options.environment = {
        {"PATH", SystemPaths::childSearchPath()},
        // Never refresh (and so write) the index of a repository we only look at.
        {"GIT_OPTIONAL_LOCKS", "0"},
        {"GIT_TERMINAL_PROMPT", "0"},
    };
    options.input = std::move(input);
    // These are git's global options, which must stand before the subcommand, so the caller's
    // arguments are appended after them. A -c setting outranks the repository's own configuration
    // file, which is what makes these overrides hold.
    std::vector<std::string> all = {"--no-pager",
                                    "-c",
                                    "core.fsmonitor=false",
                                    "-c",
                                    "core.hooksPath=/dev/null",
                                    "-c",
                                    "safe.bareRepository=explicit",
                                    "-C",
                                    workTree.string()};
    all.insert(all.end(), args.begin(), args.end());
    return Process::run(*git, all, timeout, options);
}

std::optional<fs::path> workTreeAbove(const fs::path& path) {
    // The search starts at the parent: for /home/u/p/build the first folder tested is /home/u/p.
    // The check at the end of the body stops at the root, whose parent is itself; without it the
    // loop would not end.
    for (fs::path dir = resolvedParent(path).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        struct stat st {};
        // lstat accepts an entry of any kind, including the .git file that linked work trees and
        // submodules have.
        if (::lstat((dir / ".git").c_str(), &st) == 0) return dir;
        if (dir == dir.parent_path()) break;
    }
    return std::nullopt;
}

std::optional<fs::path> repositoryAtOrBelow(const fs::path& folder) {
    if (SafetyGuard::isRepository(folder.string())) return folder;
    std::optional<fs::path> found;
    Directory::walk(folder, [&](const fs::path& path, const struct stat& st) {
        const std::string name = Paths::lastComponent(path);
        // The name .git is enough by itself. For a bare repository a regular file named HEAD is
        // just a hint, and isRepository() on its folder decides, so that fuller check runs for few
        // folders.
        if (name == ".git") {
            found = path.parent_path();
        } else if (name == "HEAD" && S_ISREG(st.st_mode) && SafetyGuard::isRepository(path.parent_path().string())) {
            found = path.parent_path();
        }
        return found ? Directory::Step::stop : Directory::Step::next;
    });
    return found;
}

std::vector<fs::path> outsideSource(const std::vector<fs::path>& folders) {
    // Each folder's resolved path relative to its work tree, grouped by work tree.
    std::map<fs::path, std::vector<std::pair<size_t, std::string>>> byWorkTree;
    // Folders start as not kept, so each early exit below leaves its group out without further
    // work.
    std::vector<bool> keep(folders.size(), false);
    for (size_t i = 0; i < folders.size(); ++i) {
        const auto root = workTreeAbove(folders[i]);
        if (!root) {
            keep[i] = true;
            continue;
        }
        // With root /home/u/p, the folder /home/u/p/build becomes "build". The index stored beside
        // it leads back to the caller's entry once git has answered.
        const fs::path rel = resolvedParent(folders[i]).lexically_relative(*root);
        byWorkTree[*root].emplace_back(i, rel.string());
    }
    for (const auto& [root, members] : byWorkTree) {
        std::string input;
        // "./" keeps a name that begins with "-" or ":" a plain path.
        for (const auto& member : members) input += "./" + member.second + '\0';
        // With -z both input and answer are NUL-separated, so a name holding a newline stays whole
        // and comes back unquoted.
        const ProcessResult r = run(root, {"check-ignore", "-z", "--stdin"}, kCheckIgnoreTimeout, std::move(input));
        // check-ignore exits 1 when nothing is ignored; anything else is a failure.
        if (!r.launched || r.timedOut || !r.exited || r.exitStatus != 0) continue;
        // Git repeats each ignored path as it was sent, so cutting the two characters of "./build"
        // gives back "build", the text stored for the member. An empty piece after the last NUL
        // fails the prefix test.
        std::set<std::string> ignored;
        for (const auto& answer : Text::split(r.output, '\0'))
            if (Text::startsWith(answer, "./")) ignored.insert(answer.substr(2));
        for (const auto& member : members)
            if (ignored.count(member.second) != 0) keep[member.first] = true;
    }
    // Grouping by tree loses the caller's order; walking the indexes restores it.
    std::vector<fs::path> out;
    for (size_t i = 0; i < folders.size(); ++i)
        if (keep[i]) out.push_back(folders[i]);
    return out;
}

}  // namespace Git
