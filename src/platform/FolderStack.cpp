/*
 * Keeps each level's device and inode after its descriptor is closed: push closes the level that
 * falls out of the open window, and pop reopens it when the walk climbs back.
 */
#include "platform/FolderStack.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

int FolderStack::current() const {
    if (broken_) return -1;
    return levels_.empty() ? top_ : levels_.back().fd.get();
}

int FolderStack::push(Fd child) {
    struct stat st {};
    if (!child.valid()) return EBADF;
    if (::fstat(child.get(), &st) != 0) return errno;
    push(std::move(child), st.st_dev, st.st_ino);
    return 0;
}

void FolderStack::push(Fd child, dev_t device, ino_t inode) {
    levels_.push_back(Level{std::move(child), device, inode});
    // With keepOpen_ 8, the ninth push closes levels_[0] and leaves indices 1 to 8 open.
    if (levels_.size() > keepOpen_) levels_[levels_.size() - 1 - keepOpen_].fd = Fd();
}

int FolderStack::pop() {
    if (broken_ || levels_.empty()) return EINVAL;
    // Kept alive past pop_back, because ".." is looked up from this descriptor.
    Fd below = std::move(levels_.back().fd);
    levels_.pop_back();
    if (levels_.empty() || levels_.back().fd.valid()) return 0;
    Level& parent = levels_.back();
    Fd reopened(::openat(below.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    int error = 0;
    if (!reopened.valid() || ::fstat(reopened.get(), &st) != 0) error = errno;
    else if (st.st_dev != parent.device || st.st_ino != parent.inode) error = ESTALE;
    if (error != 0) {
        broken_ = true;
        return error;
    }
    parent.fd = std::move(reopened);
    return 0;
}
