// The icon of an application bundle, as its Info.plist names it: CFBundleIconFile inside
// Contents/Resources (".icns" added when the name has no extension). The file is read with
// QImageReader; an ICNS container is opened here and its largest PNG image taken (the format
// has no reader plugin on this platform). The name is a single file name: one holding "/" or
// ".." is not followed out of the bundle. Files are capped in size since bundles are outside
// input. Where no icon can be read, the "app.fill" symbol stands in.
//
// Decoded images are cached per bundle path for the life of the process (an uninstaller list
// asks for every row again on each refresh). Main thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <filesystem>

namespace BundleIcon {

// The bundle's own icon at its largest readable size; a null image when there is none.
QImage image(const std::filesystem::path& bundle);
// The icon scaled to `size` × `size` logical pixels at pixel ratio `dpr`, or the application
// symbol tinted `fallback` when the bundle has no readable icon.
QPixmap pixmap(const std::filesystem::path& bundle, int size, qreal dpr, const QColor& fallback);

}  // namespace BundleIcon
