// The light and dark appearance of the windowed application. Qt 6.4 has no colour-scheme
// switch, so an explicit appearance is the Fusion style with one of the two palettes below;
// "follow the system" is the style and palette the application had before the first apply(),
// captured then and restored whenever the stored choice is anything but "light" or "dark".
//
// The palettes are the one source of the interface's base colours: the style kit (src/ui) and
// the screenshot renderers take them from here. Main thread only (the thread of QApplication).
#pragma once

#include <QPalette>

#include <optional>
#include <string>

namespace AppAppearance {

enum class Mode { light, dark };

// The full palette of `mode`: window, base, text, button, highlight (the system blue of that
// mode), links, disabled and inactive groups.
QPalette palette(Mode mode);

// "light" and "dark" (exactly, lower case) name a mode; anything else follows the system.
std::optional<Mode> modeFrom(const std::string& stored);

// Reads "OrbelleAppearance" from the stored values and applies it to the running
// QApplication: Fusion with that mode's palette, or the captured system style and palette.
// Does nothing when the process has no QApplication (command-line mode, engine tests).
void apply();

// True when `palette` reads as dark (its window colour is dark).
bool isDark(const QPalette& palette);

}  // namespace AppAppearance
