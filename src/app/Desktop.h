// The few desktop actions the interface triggers: show a file in the file manager, open a web
// address, open a folder. Views call the free functions; what they do is a replaceable set of
// callbacks, so tests, the screenshot renderers and the passive model install fakes and nothing
// ever reaches the real desktop from them.
//
// The system actions: reveal asks the file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems, asynchronously) and opens the parent folder when no
// file manager answers; URLs and folders go through QDesktopServices. Main thread only.
#pragma once

#include <QUrl>

#include <filesystem>
#include <functional>

namespace Desktop {

struct Actions {
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<void(const QUrl&)> openUrl;
    std::function<void(const std::filesystem::path&)> openFolder;
};

// The real desktop's actions (described above).
Actions system();
// Replaces the actions for the rest of the process (or until the next install); an empty
// callback does nothing.
void install(Actions actions);

void reveal(const std::filesystem::path& path);
void openUrl(const QUrl& url);
void openFolder(const std::filesystem::path& folder);

}  // namespace Desktop
