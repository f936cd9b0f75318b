/*
 * Filters files by name, size and type for the searches. One shared test, the caller's excluded
 * names plus the package suffixes, serves both ways in: walk applies it to entries as it meets
 * them on disk, parentsExcluded to the components of a path already known.
 */
#include "engine/CandidateFiles.h"

#include "platform/Directory.h"
#include "platform/ReferenceDate.h"
#include "platform/Text.h"

#include <array>

namespace CandidateFiles {

namespace {

constexpr std::array<std::string_view, 8> packageSuffixes{
    ".app", ".photoslibrary", ".framework", ".bundle", ".xcarchive", ".photolibrary", ".musiclibrary", ".tvlibrary"};

bool isExcluded(std::string_view name, std::span<const std::string_view> excluded) {
    for (std::string_view e : excluded)
        if (name == e) return true;
    return isPackageName(name);
}

}  // namespace

bool isPackageName(std::string_view name) {
    for (std::string_view suffix : packageSuffixes)
        if (Text::endsWith(name, suffix)) return true;
    return false;
}

bool parentsExcluded(const std::vector<std::string>& rel, std::span<const std::string_view> excluded) {
    // Adding to i instead of subtracting from size() keeps an empty `rel` from wrapping around.
    // The last component is not tested, so a file is not dropped for its own name here, unlike in
    // walk.
    for (size_t i = 0; i + 1 < rel.size(); ++i)
        if (isExcluded(rel[i], excluded)) return true;
    return false;
}

void walk(const std::vector<std::filesystem::path>& bases, std::span<const std::string_view> excluded,
          std::int64_t minBytes, const std::function<void(const Found&)>& visit) {
    for (const auto& base : bases) {
        Directory::walk(base, [&](const std::filesystem::path& path, const struct stat& st) {
            // Tested before the entry's type, so a plain file named like a package is passed over
            // too.
            if (isExcluded(path.filename().native(), excluded)) return Directory::Step::skipChildren;
            if (S_ISREG(st.st_mode) && st.st_size >= minBytes)
                visit(Found{path, static_cast<std::int64_t>(st.st_size),
                            ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)});
            return Directory::Step::next;
        });
    }
}

}  // namespace CandidateFiles
