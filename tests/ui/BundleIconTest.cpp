// Bundle icons: the file Info.plist names, inside an ICNS container or as a plain image, and
// the application symbol where none can be read.
#include "Render.h"

#include "ui/BundleIcon.h"

#include "TestFs.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One flat colour per picture, so a single pixel is enough to tell which picture a reader has
// picked.
QByteArray png(int size, const QColor& color) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Most significant byte first, as ICNS lengths are stored: 48 becomes 00 00 00 30, the last byte
// coming from a shift by 0.
QByteArray bigEndian(quint32 n) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((n >> (24 - 8 * i)) & 0xff);
    return out;
}

// An ICNS file with a 32 px and a 64 px PNG entry and one entry of another kind.
QByteArray icns() {
    // An entry is a four-letter type, a length and the body, and the length counts its own 8-byte
    // header: the 40 bytes of the middle entry are announced as 48. That entry is not a PNG and
    // stands between the two that are, so a reader must step over it by its length to reach the
    // larger picture.
    QByteArray entries;
    for (const auto& [type, body] : {std::pair{"ic05", png(32, Qt::red)}, std::pair{"is32", QByteArray(40, 'x')},
                                     std::pair{"ic06", png(64, Qt::blue)}})
        entries += QByteArray(type) + bigEndian(static_cast<quint32>(body.size() + 8)) + body;
    // The file header follows the same rule: its length covers all entries plus the 8 bytes of the
    // header itself.
    return "icns" + bigEndian(static_cast<quint32>(entries.size() + 8)) + entries;
}

// Writes the smallest Info.plist that serves the tests and returns the bundle's path. An empty
// iconFile leaves the icon key out altogether. The name goes into the XML unescaped, so it must
// not contain markup characters.
fs::path bundle(const fs::path& at, const std::string& iconFile) {
    std::string keys = "<key>CFBundleIdentifier</key><string>com.x.y</string>";
    if (!iconFile.empty()) keys += "<key>CFBundleIconFile</key><string>" + iconFile + "</string>";
    testfs::writeText(at / "Contents/Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + keys + "</dict></plist>");
    return at;
}

}  // namespace

TEST(BundleIcon, ReadsTheNamedIconOrFallsBackToTheSymbol) {
    testfs::TempDir dir("icons");
    // The name is given without an extension, as bundles often do; the file on disk is
    // AppIcon.icns.
    const fs::path fromIcns = bundle(dir / "A.app", "AppIcon");
    const QByteArray container = icns();
    testfs::writeText(fromIcns / "Contents/Resources/AppIcon.icns", std::string(container.constData(), static_cast<size_t>(container.size())));
    const fs::path fromPng = bundle(dir / "B.app", "logo.png");
    const QByteArray plain = png(48, Qt::green);
    testfs::writeText(fromPng / "Contents/Resources/logo.png", std::string(plain.constData(), static_cast<size_t>(plain.size())));
    const fs::path outside = bundle(dir / "C.app", "../../B.app/Contents/Resources/logo.png");
    const fs::path none = bundle(dir / "D.app", "");

    const QImage a = BundleIcon::image(fromIcns);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.width(), 64) << "the largest PNG of the container";
    // Blue is the colour of the 64 px entry, so the pixel confirms that the picture itself was
    // read and not merely scaled up from the red one.
    EXPECT_EQ(QColor(a.pixel(10, 10)), QColor(Qt::blue));
    EXPECT_EQ(BundleIcon::image(fromPng).width(), 48);
    EXPECT_TRUE(BundleIcon::image(outside).isNull()) << "a name never leads out of Resources";
    EXPECT_TRUE(BundleIcon::image(none).isNull());

    // Cached: a changed file is not read again during the process.
    fs::remove(fromPng / "Contents/Resources/logo.png");
    // The first read of this bundle, a few lines up, filled the cache; the file has been deleted
    // since.
    EXPECT_EQ(BundleIcon::image(fromPng).width(), 48);

    const QPixmap scaled = BundleIcon::pixmap(fromIcns, 30, 1.5, Qt::gray);
    // The size is given in logical pixels: 30 × 1.5 = 45 device pixels, and the ratio is stored in
    // the pixmap so that it is drawn at 30.
    EXPECT_EQ(scaled.width(), 45);
    EXPECT_DOUBLE_EQ(scaled.devicePixelRatio(), 1.5);
    // For the same bundle image() returns a null picture; pixmap() draws the application symbol
    // instead, so a caller has something to show.
    const QPixmap glyph = BundleIcon::pixmap(none, 30, 1.5, Qt::gray);
    EXPECT_FALSE(render::isBlank(glyph.toImage()));
}
