// The deletion protection rules: the single authority on whether a path may be deleted or
// moved to the Trash. Every path a scan suggests is judged here, and judged again just before
// the cleaner touches it. A guard is an immutable value once built (home folder, media paths
// that editing projects still use, resolved temporary folder, the user's protected folders,
// the desktop's personal folders); judging reads the file system (symbolic links, ".git"
// entries, one folder listing) but never changes it, never throws, and is safe from any
// number of threads at once. The fixed tables are process-wide constants built on first use.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

class FolderResolver;

struct SafetyGuard {
    std::filesystem::path home;
    std::vector<std::string> refs;
    std::filesystem::path tempRoot;
    // The folders the user protected in the settings, absolute (or "~/..."), as given; they
    // are compared as written and with their links resolved.
    std::vector<std::string> protectedPaths;
    // The home's personal folders as the desktop names them (~/Videolar, ~/Medya/Belgeler),
    // links resolved: main folders wherever they lie. Read once, when the guard is built.
    std::vector<std::filesystem::path> personalFolders;
    // Whether `refs` came from a search that read every project (see
    // Scanner::mediaReferences); the check before removal offers no video leftover otherwise.
    bool refsComplete = true;

    SafetyGuard(std::filesystem::path home, std::vector<std::string> refs, std::filesystem::path tempRoot,
                std::vector<std::string> protectedPaths = {});

    // The guard the scan and the cleaner use: `home` standardised, the media paths that the
    // editing projects below that home (and below `bases`) reference, read afresh, the
    // process's temporary folder with symbolic links resolved, and the user's protected
    // paths.
    static SafetyGuard standard(const std::filesystem::path& home, const std::vector<std::filesystem::path>& bases = {},
                                std::vector<std::string> protectedPaths = {});

    // `path` is the exact path the rules looked at: standardised, its parent chain with
    // symbolic links resolved, its last component as given (a link is judged as the link).
    // Whoever removes the item must remove exactly this path.
    struct Verdict {
        std::filesystem::path path;
        std::optional<std::string> reason;
    };
    Verdict judge(const std::filesystem::path& url) const;
    // The same, with the folders resolved through `folders`: a search that judges many paths
    // resolves each folder once.
    Verdict judge(const std::filesystem::path& url, FolderResolver& folders) const;
    // No value when the path may be removed, else the Turkish reason.
    std::optional<std::string> check(const std::filesystem::path& url) const;

    // Paths relative to ~/Library that hold personal data, in the order they are tested.
    static const std::vector<std::string>& forbiddenLibrary();
    // Folder names whose contents tools rebuild.
    static const std::set<std::string>& rebuildableNames();
    // Direct entries of the home folder that are caches, not main folders.
    static const std::set<std::string>& topLevelCaches();
    // Whether `folder` is a git repository of its own: it holds ".git", or it is a bare
    // repository (a HEAD file beside objects/ and refs/ folders).
    static bool isRepository(const std::string& folder);
};
