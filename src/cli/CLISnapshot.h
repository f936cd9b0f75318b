// The screenshot modes of the command line: the main window's pages in the dark and the light
// appearance, the clean confirmation sheet, the three welcome steps and the disk X-ray view,
// each written as a PNG file. They fill the screens from a real scan of the given home folder
// (the command line's default configuration), held by a passive model: no timers, welcome
// window, automatic clean, update check, notification or stored-value write, so taking
// pictures never changes the machine beyond the files asked for.
//
// Every image goes through renderToPng: the widget laid out at a logical size, drawn at a
// device pixel ratio on its window colour and written through QSaveFile, so a failed write
// leaves no partial file. A failure to draw or write is silent; only the X-ray mode prints,
// and only after its file was written.
//
// Threading: main thread only, inside a QApplication (the modes do nothing without one). The
// scan and the X-ray run on the main thread, blocking it; only the window pages let the event
// loop turn (the waits), so the model's monitor and the pages' own work go on as in the
// application.
#pragma once

#include "cli/LineWriter.h"
#include "engine/Models.h"
#include "platform/Uuid.h"

#include <QSize>
#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AppState;
class QWidget;

namespace CLISnapshot {

namespace fs = std::filesystem;

// Logical sizes of what is drawn, and the ratio every image is drawn at.
inline constexpr qreal scale = 1.5;
inline constexpr QSize windowContent{1080, 720};
inline constexpr int xrayWidth = 760;

// How long the window pages let the event loop turn: once before the first page, then before
// each capture ("apps" loads the installed applications, which takes longest).
struct Waits {
    std::chrono::milliseconds settle{3200};
    std::chrono::milliseconds page{2000};
    std::chrono::milliseconds apps{25000};
};

// Lays `widget` out at `size`, draws it at `ratio` over its window colour and writes a PNG to
// `path`. False when nothing was drawn or the file could not be written (nothing is left at
// `path` then).
bool renderToPng(QWidget& widget, QSize size, qreal ratio, const QString& path);

// A passive model over `home`, reading the stored values without writing them.
std::unique_ptr<AppState> passiveModel(const fs::path& home);

// The pages to photograph: the raw values of the first two categories' keys, then the X-ray,
// the disk activity and the applications.
std::vector<std::string> pageTags(const std::vector<ScanCategory>& categories);
// The confirmation picture's one addition to the scan's selection: the first item of the first
// largest-files category. Only that first such category is looked at.
void selectFirstLargeFile(std::vector<ScanCategory>& categories);
// The categories the confirmation picture shows unfolded: the first two.
std::set<Uuid> firstTwoIds(const std::vector<ScanCategory>& categories);

// The confirmation picture's model: the scan of `home` with that one addition.
std::unique_ptr<AppState> sheetModel(const fs::path& home);

// "dark_<tag>.png" then "light_<tag>.png" for every tag into `folder`.
void windowPages(const fs::path& folder, const fs::path& home, const Waits& waits = {});
// The confirmation sheet (620 × 640) to the file `path`.
void confirmationSheet(const std::string& path, const fs::path& home);
// `folder` + "/karsilama<step>.png" for the steps 0, 1 and 2 (560 × 520); the folder is not
// created.
void welcomeSteps(const std::string& folder, const fs::path& home);
// The X-ray view, 760 wide at its natural height, to the file `path`; prints "yazıldı: " and
// the path as given once the file is written.
void run(const std::string& path, LineWriter& out, const fs::path& home);

}  // namespace CLISnapshot
