/*
 * Formats engine results as the lines of the command-line reports, without printing or scanning
 * anything itself. Small helpers pad, cut and mark single values; the line builders join them into
 * rows, and the list builders add headers and limit long lists. The functions keep no state, and
 * the items appear in the order the caller passes, so sorting has to happen beforehand. Widths are
 * counted in Unicode scalar values rather than bytes, since the Turkish text and the symbols take
 * several bytes each.
 */
#include "cli/ReportText.h"

#include "platform/ByteFormat.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ReportText {

namespace {

// Byte length of the first `n` Unicode scalar values of `s` (all of `s` when it has fewer);
// text that is not valid UTF-8 is measured in bytes.
std::size_t prefixBytes(std::string_view s, std::size_t n) {
    if (!Text::isValidUtf8(s)) return std::min(n, s.size());
    std::size_t i = 0;
    // Each round takes one lead byte and then its continuation bytes, which have the bit form
    // 10xxxxxx. For "çöp" and n = 2 the index goes from 0 to 2 to 4, so the cut never falls inside
    // a character.
    for (std::size_t count = 0; i < s.size() && count < n; ++count) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

// The row layout shared by the extra categories and the video section; the caller picks the first
// mark.
std::string itemColumns(std::string_view mark, const ScanItem& item) {
    return std::string(mark) + " " + std::string(safetyMark(item.safety)) + " " + pad9(size(item.bytes)) + " " +
           item.title + " — " + item.subtitle;
}

// Limits on printed entries. Of these lists, only the paths of a video item get a line counting
// what was left out.
constexpr std::size_t maxWriters = 12;
constexpr std::size_t maxApps = 15;
constexpr std::size_t maxTraces = 6;
constexpr std::size_t maxExtraItems = 25;
constexpr std::size_t maxVideoPaths = 6;
constexpr std::size_t maxTop = 12;

}  // namespace

std::string size(std::int64_t bytes) { return ByteFormat::format(bytes); }

std::int64_t totalBytes(const ScanCategory& category) {
    // The typed zero sets the type of the running sum; a plain 0 would add up in int and lose
    // totals above about 2 GB. An empty category gives 0.
    return std::accumulate(category.items.begin(), category.items.end(), std::int64_t{0},
                           [](std::int64_t sum, const ScanItem& item) { return sum + item.bytes; });
}

// Cuts or fills valid UTF-8 to exactly nine scalar values: "abc" gets six spaces, while an
// eleven-letter text loses its last two.
std::string pad9(std::string_view s) {
    const std::size_t cut = prefixBytes(s, 9);
    std::string out(s.substr(0, cut));
    const std::size_t length = Text::utf8Length(out);
    if (length < 9) out.append(9 - length, ' ');
    return out;
}

// Never cuts: text longer than the width is kept whole and pushes the rest of the row to the
// right.
std::string padLeft(std::string_view s, std::size_t width) {
    const std::size_t length = Text::utf8Length(s);
    std::string out;
    // The comparison also protects the unsigned subtraction, which would wrap to a huge count for
    // longer text.
    if (length < width) out.assign(width - length, ' ');
    out += s;
    return out;
}

std::string secs(double seconds) {
    if (!std::isfinite(seconds)) return "0";
    // Drops the fraction, so 59.9 gives "59". The clamp keeps the value within the range of long
    // long, about ±9.22e18, because converting a larger double is undefined.
    return std::to_string(static_cast<long long>(std::trunc(std::clamp(seconds, -9.0e18, 9.0e18))));
}

std::string_view safetyMark(Safety safety) {
    switch (safety) {
    case Safety::safe: return "🟢";
    case Safety::confirm: return "🟡";
    case Safety::danger: return "🔴";
    }
    // A value outside the enumeration is shown as dangerous, the most cautious mark.
    return "🔴";
}

// U+FE0E asks for the plain text form of the ticked box instead of the emoji form.
std::string_view selectionMark(bool selected) { return selected ? "\u2611\uFE0E" : "\u2610"; }

std::string rate(double bytesPerSecond, const std::string& perSecond) {
    // Written as a negated comparison so that NaN gets the dash too; 0.5 also gives the dash,
    // while 1.0 is formatted.
    if (!(bytesPerSecond >= 1.0)) return "—";
    return ByteFormat::rate(bytesPerSecond, perSecond);
}

std::string cleanItemLine(const ScanItem& item) { return "→ " + item.title + " " + size(item.bytes); }

std::string cleanItemLine(const std::string& categoryName, const ScanItem& item) {
    return "→ [" + categoryName + "] " + item.title + " " + size(item.bytes);
}

// The summary line is present even when nothing was removed; each error follows on an indented
// line of its own.
std::vector<std::string> cleanResultLines(const CleanResult& result) {
    std::vector<std::string> out{"silinen: " + std::to_string(result.deletedCount) + ", çöp: " +
                                 std::to_string(result.trashedCount) + ", açılan: " + size(result.freedBytes)};
    for (const auto& e : result.errors) out.push_back("  ! " + e);
    return out;
}

std::string writerLine(const WriterStat& writer, const std::string& perSecond) {
    // The three numbers are right-aligned to 12, 10 and 10 characters; the name and detail come
    // after them because their length varies.
    return padLeft(rate(writer.ratePerSec, perSecond), 12) + " " + padLeft(size(writer.sinceWatch), 10) + " " +
           padLeft(size(writer.lifetime), 10) + "  " + writer.name + "  [" + writer.detail + "]" +
           (writer.killable ? "" : " (korumalı)");
}

std::vector<std::string> watchLines(double totalRate, const std::vector<WriterStat>& writers,
                                    const std::string& perSecond) {
    // The total is the caller's figure, not a sum of the rows below, which stop at maxWriters.
    std::vector<std::string> out{"toplam şimdi: " + rate(totalRate, perSecond)};
    for (std::size_t i = 0; i < writers.size() && i < maxWriters; ++i) out.push_back(writerLine(writers[i], perSecond));
    return out;
}

std::vector<std::string> applicationLines(const std::vector<InstalledApp>& apps,
                                          std::chrono::system_clock::time_point now) {
    std::vector<std::string> out{std::to_string(apps.size()) + " uygulama"};
    for (std::size_t i = 0; i < apps.size() && i < maxApps; ++i) {
        const InstalledApp& app = apps[i];
        std::string lastUse = "?";
        // An application without a recorded last use keeps the "?".
        if (app.lastUsed) {
            const double seconds = std::chrono::duration<double>(now - *app.lastUsed).count();
            // Counts completed days: 129,600 seconds are 1.5 days and print as "1 gün", and
            // anything under a day prints as "0 gün".
            lastUse = std::to_string(static_cast<long long>(std::trunc(seconds / 86400.0))) + " gün";
        }
        out.push_back(size(app.totalBytes()) + " " + app.name + " [" + app.bundleID + "] app " + size(app.appBytes) +
                      " · " + lastUse);
        for (std::size_t j = 0; j < app.leftovers.size() && j < maxTraces; ++j) {
            const Leftover& trace = app.leftovers[j];
            // "≈" matched by the application's name, "=" by its bundle identifier.
            out.push_back(std::string("    ") + (trace.byName ? "≈" : "=") + " " + size(trace.bytes) + " " +
                          trace.url.string());
        }
    }
    return out;
}

std::string timingLine(double categorySeconds, std::size_t categoryCount, double xraySeconds, double totalSeconds) {
    return "kategoriler: " + secs(categorySeconds) + " sn (" + std::to_string(categoryCount) +
           " kategori) · röntgen: " + secs(xraySeconds) + " sn · toplam: " + secs(totalSeconds) + " sn";
}

std::vector<std::string> extraCategoryLines(const std::vector<ScanCategory>& categories) {
    std::vector<std::string> out;
    for (const auto& category : categories) {
        // Both sums cover the whole category, so they can exceed what the printed rows add up to
        // once the item limit cuts the list.
        out.push_back("== " + category.name + ": " + size(totalBytes(category)) + " (seçili " +
                      size(category.selectedBytes()) + ")");
        for (std::size_t i = 0; i < category.items.size() && i < maxExtraItems; ++i) {
            const ScanItem& item = category.items[i];
            out.push_back("  " + itemColumns(selectionMark(item.selected), item));
        }
    }
    return out;
}

std::string durationLine(double seconds) { return "süre: " + secs(seconds) + " sn"; }

std::string videoHeader(std::size_t referencedCount) {
    return "== Video üretim artıkları  (proje referansı: " + std::to_string(referencedCount) + " dosya)";
}

std::vector<std::string> videoItemLines(const ScanCategory& category, const std::filesystem::path& home) {
    const std::filesystem::path standardHome = Paths::standardize(home);
    std::vector<std::string> out;
    for (const auto& item : category.items) {
        // The lock takes the place of the selection mark, so a locked item does not show whether
        // it is selected.
        out.push_back(itemColumns(item.locked ? "🔒" : selectionMark(item.selected), item));
        for (std::size_t i = 0; i < item.paths.size() && i < maxVideoPaths; ++i)
            out.push_back("      " + Paths::tildeDisplay(item.paths[i], standardHome));
        // With nine paths, six are printed and this adds "… +3". The check keeps the unsigned
        // subtraction from wrapping when there are fewer.
        if (item.paths.size() > maxVideoPaths)
            out.push_back("      … +" + std::to_string(item.paths.size() - maxVideoPaths));
    }
    return out;
}

std::string videoTotalLine(const ScanCategory& category, double seconds) {
    return "   toplam: " + size(totalBytes(category)) + ", seçili: " + size(category.selectedBytes()) +
           ", süre: " + secs(seconds) + " sn";
}

// Prints every item, without a selection mark or padded sizes; a locked one is tagged as
// information.
std::vector<std::string> dockerLines(const ScanCategory& category) {
    std::vector<std::string> out{"== Docker"};
    for (const auto& item : category.items)
        out.push_back("  " + std::string(safetyMark(item.safety)) + " " + size(item.bytes) + " " + item.title + " — " +
                      item.subtitle + (item.locked ? " [bilgi]" : ""));
    return out;
}

std::vector<std::string> xrayLines(const DiskXRay& xray, double seconds) {
    std::vector<std::string> out{"== Disk röntgeni (" + secs(seconds) + " sn)"};
    // Only this list is limited; the growth and system entries below are printed in full.
    for (std::size_t i = 0; i < xray.top.size() && i < maxTop; ++i)
        out.push_back("  " + pad9(size(xray.top[i].bytes)) + " " + xray.top[i].name + "  " + xray.top[i].detail);
    out.push_back("-- son 24 saat: " + size(xray.growthTotal));
    for (const auto& e : xray.growth) out.push_back("  " + pad9(size(e.bytes)) + " " + e.name);
    out.push_back("-- sistem");
    for (const auto& e : xray.system) out.push_back("  " + size(e.bytes) + " " + e.name);
    return out;
}

}  // namespace ReportText
