// The chain of folders of a deep walk, from the folder it starts in down to the one it is in,
// with only a few of them open. Walks keep their own per-level state in their own explicit
// stack (never one call frame per level); this keeps the descriptors: the deepest few levels
// stay open, and going up past them reopens the parent through ".." and checks that it is the
// very folder the walk came down from (same device and inode). A tree of any depth is walked
// with a bounded number of open descriptors, and a folder moved away under the walk stops it
// (ESTALE) instead of leading it somewhere else. Descriptors are opened close-on-exec.
// A plain value owned by one walk on one thread.
#pragma once

#include "platform/Fd.h"

#include <sys/types.h>

#include <cstddef>
#include <vector>

class FolderStack {
public:
    // Starts in the open folder `top`, which is borrowed (never closed here) and stays open.
    // `keepOpen` levels below the deepest stay open (more: fewer reopens, more descriptors).
    explicit FolderStack(int top, std::size_t keepOpen = openLevels) : top_(top), keepOpen_(keepOpen) {}

    // The folder the walk is in.
    int current() const;
    // Folders entered below the top.
    std::size_t depth() const { return levels_.size(); }

    // Enters `child`, an open folder inside current(). Returns 0 or the errno of reading its
    // identity (the folder is then not entered).
    int push(Fd child);
    // The same, for a caller that has already read the child's device and inode.
    void push(Fd child, dev_t device, ino_t inode);
    // Back to the folder above current(). Returns 0, or an errno: ESTALE when the folder found
    // through ".." is no longer the one the walk came down from. After a failure the stack is
    // unusable except for its destruction.
    int pop();

    // Levels kept open below the top.
    static constexpr std::size_t openLevels = 8;

private:
    struct Level {
        Fd fd;  // invalid once the level is deeper than `openLevels` from the bottom
        dev_t device = 0;
        ino_t inode = 0;
    };
    int top_;
    std::size_t keepOpen_;
    std::vector<Level> levels_;
    bool broken_ = false;
};
