// The walk keeps one folder open at a time (an explicit stack of paths), so a deep tree cannot
// run out of descriptors; folders are opened with O_NOFOLLOW and entries examined with
// fstatat(AT_SYMLINK_NOFOLLOW), so no link is ever followed.
#include "engine/CandidateFiles.h"

#include "platform/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::chrono::system_clock::time_point modificationOf(const struct stat& st) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

}  // namespace

bool isPackageName(std::string_view name) {
    for (std::string_view suffix : packageSuffixes)
        if (Text::endsWith(name, suffix)) return true;
    return false;
}

bool parentsExcluded(const std::vector<std::string>& rel, std::span<const std::string_view> excluded) {
    for (size_t i = 0; i + 1 < rel.size(); ++i)
        if (isExcluded(rel[i], excluded)) return true;
    return false;
}

void walk(const std::vector<std::filesystem::path>& bases, std::span<const std::string_view> excluded,
          std::int64_t minBytes, const std::function<void(const Found&)>& visit) {
    for (const auto& base : bases) {
        struct stat root {};
        if (::stat(base.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) continue;
        std::vector<std::filesystem::path> pending{base};
        while (!pending.empty()) {
            const std::filesystem::path folder = std::move(pending.back());
            pending.pop_back();
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder == base ? 0 : O_NOFOLLOW));
            if (fd < 0) continue;
            DIR* dir = ::fdopendir(fd);
            if (dir == nullptr) {
                ::close(fd);
                continue;
            }
            std::vector<std::filesystem::path> subfolders;
            while (const dirent* e = ::readdir(dir)) {
                const std::string_view name = e->d_name;
                if (name == "." || name == ".." || isExcluded(name, excluded)) continue;
                struct stat st {};
                if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISDIR(st.st_mode)) {
                    if (st.st_dev == root.st_dev) subfolders.push_back(folder / name);
                } else if (S_ISREG(st.st_mode) && st.st_size >= minBytes) {
                    visit(Found{folder / name, static_cast<std::int64_t>(st.st_size), modificationOf(st)});
                }
            }
            ::closedir(dir);
            // Reversed so folders are visited in listing order.
            pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
        }
    }
}

}  // namespace CandidateFiles
