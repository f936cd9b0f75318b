/*
 * Finds, decodes and caches the icon of an application bundle. pixmap() asks image(), which
 * answers from the cache or calls load(); load() takes the file name from BundleInfo, tries one or
 * two paths under Contents/Resources and sends the bytes to fromIcns() or straight to decode().
 * Failure at any stage is a null QImage, which pixmap() turns into the fallback symbol.
 */
#include "ui/BundleIcon.h"

#include "engine/BundleInfo.h"
#include "platform/Paths.h"
#include "ui/Icons.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fs = std::filesystem;

namespace BundleIcon {

namespace {

constexpr qint64 kMaxFileBytes = 32 << 20;

std::uint32_t bigEndian32(const char* p) {
    // Through unsigned char, bytes from 0x80 up are not sign-extended. The bytes 00 00 01 00 give
    // 256.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{u[0]} << 24) | (std::uint32_t{u[1]} << 16) | (std::uint32_t{u[2]} << 8) | std::uint32_t{u[3]};
}

QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

// The largest PNG entry of an ICNS container ("icns", length, then type/length/data entries).
QImage fromIcns(const QByteArray& data) {
    QImage best;
    if (data.size() < 8 || !data.startsWith("icns")) return best;
    // The smaller of the real and the declared size bounds the walk, so a header that claims too
    // much cannot lead past the data.
    const qsizetype total = std::min<qsizetype>(data.size(), bigEndian32(data.constData() + 4));
    qsizetype pos = 8;
    while (pos + 8 <= total) {
        const qsizetype length = bigEndian32(data.constData() + pos + 4);
        // An entry's length counts its own 8-byte header. A smaller value, such as 0, would stall
        // the loop; a broken entry ends the walk and keeps the best image so far.
        if (length < 8 || pos + length > total) break;
        const QByteArray body = data.mid(pos + 8, length - 8);
        if (body.startsWith("\x89PNG")) {
            const QImage image = decode(body);
            if (!image.isNull() && image.width() > best.width()) best = image;
        }
        pos += length;
    }
    return best;
}

QImage load(const fs::path& bundle) {
    const auto name = BundleInfo::read(bundle).iconFile;
    if (!name || name->empty() || name->find('/') != std::string::npos || *name == "." || *name == "..") return {};
    const fs::path resources = bundle / "Contents" / "Resources";
    std::vector<fs::path> candidates = {resources / *name};
    // For "AppIcon" the order is "AppIcon.icns", then "AppIcon"; a name with an extension is tried
    // only as it stands.
    if (Paths::extension(*name).empty()) candidates.insert(candidates.begin(), resources / (*name + ".icns"));
    for (const auto& file : candidates) {
        QFile f(QFile::decodeName(file.c_str()));
        if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) continue;
        const QByteArray data = f.read(kMaxFileBytes);
        QImage image = data.startsWith("icns") ? fromIcns(data) : decode(data);
        if (!image.isNull()) return image;
    }
    return {};
}

}  // namespace

QImage image(const fs::path& bundle) {
    static auto* cache = new QHash<QByteArray, QImage>;  // never destroyed: used until exit
    const QByteArray key = QByteArray::fromStdString(bundle.native());
    const auto it = cache->constFind(key);
    if (it != cache->constEnd()) return *it;
    const QImage image = load(bundle);
    // Null results are stored too, so a bundle without an icon is read only once.
    cache->insert(key, image);
    return image;
}

QPixmap pixmap(const fs::path& bundle, int size, qreal dpr, const QColor& fallback) {
    const QImage icon = image(bundle);
    if (icon.isNull()) return Icons::pixmap("app.fill", fallback, size, dpr);
    // Size 30 at ratio 2 needs 60 real pixels; the ratio set below brings it back to 30 logical
    // ones.
    const int pixels = qRound(size * dpr);
    QPixmap out = QPixmap::fromImage(icon.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    out.setDevicePixelRatio(dpr);
    return out;
}

}  // namespace BundleIcon
