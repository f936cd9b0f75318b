/*
 * Turns model values passed in as arguments into tags, page choices, translated texts and enabled
 * flags, keeping no state between calls. Tags link the selection functions: categoryKeys() yields
 * the raw keys that syncSelection() checks a tag against, and pageFor() compares the same raw keys
 * to find a category's index. footerState() and moveMenu() draw the same line at zero archivable
 * bytes, so an enabled move button does not open onto the hint to select files first. The
 * functions can be called in any order.
 */
#include "ui/ContentPresenter.h"

#include "analysis/DiskActivityMonitor.h"
#include "app/Localize.h"
#include "engine/Scanner.h"
#include "ui/Style.h"

#include <algorithm>

namespace ContentPresenter {

namespace {
bool isToolTag(const std::string& tag) { return tag == xrayTag || tag == activityTag || tag == appsTag; }
}  // namespace

// A tool tag stays even when the key list is empty. A category tag stays only while its key is
// listed, so after its category vanishes the selection falls back to "xray".
std::string syncSelection(const std::optional<std::string>& tag, const std::vector<std::string>& categoryKeys) {
    if (tag && (isToolTag(*tag) || std::find(categoryKeys.begin(), categoryKeys.end(), *tag) != categoryKeys.end()))
        return *tag;
    return xrayTag;
}

std::vector<std::string> categoryKeys(const std::vector<ScanCategory>& categories) {
    std::vector<std::string> keys;
    keys.reserve(categories.size());
    for (const ScanCategory& c : categories)
        keys.emplace_back(CategoryKeys::rawValue(c.key));
    return keys;
}

// All four conditions must hold for the start screen. An unset tag does not count as "xray" and
// therefore gives the split view, where pageFor() answers the same unset tag with the start page.
MainArea mainArea(bool hasCategories, bool hasXRay, const std::optional<std::string>& tag, bool scanning) {
    const bool onXRay = tag && *tag == xrayTag;
    return !hasCategories && !hasXRay && onXRay && !scanning ? MainArea::start : MainArea::split;
}

// Tool tags are tested before the categories, so they win over a category with the same raw key.
// The index has a meaning only for Page::category; the other answers carry 0. A tag that matches
// nothing gives the start page, the same as no tag.
PageChoice pageFor(const std::optional<std::string>& tag, const std::vector<ScanCategory>& categories) {
    if (!tag)
        return {Page::start, 0};
    if (*tag == activityTag)
        return {Page::activity, 0};
    if (*tag == appsTag)
        return {Page::apps, 0};
    if (*tag == xrayTag)
        return {Page::xray, 0};
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (CategoryKeys::rawValue(categories[i].key) == *tag)
            return {Page::category, i};
    return {Page::start, 0};
}

QString monitorSub(std::optional<double> hoursUntilFull) {
    if (!hoursUntilFull)
        return L("Diskime ne yazıyor?");
    // hoursText() takes its lookup as a function returning std::string, so the QString from L() is
    // converted on the way.
    const std::string hours =
        DiskActivityMonitor::hoursText(*hoursUntilFull, [](const std::string& key) { return L(key).toStdString(); });
    return Lf("⚠︎ %@ içinde dolar", hours);
}

QString categorySub(const ScanCategory& category) {
    return Lf("%lld öğe · %@", static_cast<long long>(category.items.size()), Style::size(category.totalBytes()));
}

QString diskLine(std::int64_t freeBytes, int usedPercent) {
    // In the format, "%%" prints a percent sign and "%lld" the number after it: 42 appears as
    // "%42", with the sign in front as Turkish writes it.
    return Lf("%@ boş · disk %%%lld dolu", Style::size(freeBytes), usedPercent);
}

// A last result takes the summary's place, but the buttons still follow the selection: cleaning
// can be enabled while a result is shown.
FooterState footerState(const FooterInput& in) {
    FooterState s;
    s.showsResult = in.lastResult.has_value();
    s.summary = s.showsResult ? Lf("%@ açıldı · %lld silindi · %lld çöpe", Style::size(in.lastResult->freedBytes),
                                   in.lastResult->deletedCount, in.lastResult->trashedCount)
                              : Lf("Temizlenecek: %@", Style::size(in.totalSelectedBytes));
    s.showsArchiving = in.isArchiving;
    // An absent text also tells the footer to hide the upload label, so it must stay unset at
    // zero.
    if (in.iCloudPendingBytes > 0)
        s.iCloudPending = Lf("iCloud'a yükleniyor: %@", Style::size(in.iCloudPendingBytes));
    s.moveLabel = in.archivableSelectedBytes < 1 ? L("Taşı") : Lf("Taşı (%@)", Style::size(in.archivableSelectedBytes));
    s.moveEnabled = !in.changeRunning && in.archivableSelectedBytes > 0;
    s.smartLabel = Lf("Akıllı seçim (%@)", Style::size(in.safeAvailableBytes));
    // Smart selection only alters what is selected, so it is held back by archiving alone, while
    // moving and cleaning wait for any running change.
    s.smartEnabled = in.safeAvailableBytes > 0 && !in.isArchiving;
    s.cleanEnabled = in.totalSelectedBytes > 0 && !in.changeRunning;
    return s;
}

QString explanation(const ScanCategory& category) {
    // If the explanation is the downloads template with folders filled in, the folders are taken
    // out and put into the translated template. A lookup of the filled text as a whole would have
    // to know each folder list. Other explanations are looked up directly.
    if (const auto folders = Localize::filledValue(Scanner::downloadsExplanation, category.explanation))
        return Lf(Scanner::downloadsExplanation, *folders);
    return L(category.explanation);
}

std::vector<MoveEntry> moveMenu(std::int64_t archivableBytes, bool iCloudAvailable,
                                const std::vector<std::filesystem::path>& volumes,
                                const std::function<std::string(const std::filesystem::path&)>& name,
                                const std::function<std::int64_t(const std::filesystem::path&)>& freeBytes) {
    using Kind = MoveEntry::Kind;
    // With nothing to move, the hint is the whole menu and neither volumes nor free space are
    // read.
    if (archivableBytes <= 0)
        return {{Kind::hint, L("Önce taşınacak kişisel dosya seç"), false, {}}};
    std::vector<MoveEntry> entries;
    // Without an iCloud Drive folder (every Linux home) there is nothing to switch on: the
    // entry and its separator are left out rather than shown as "off".
    if (iCloudAvailable) {
        entries.push_back({Kind::iCloud, L("iCloud Drive'a taşı — yüklenince Mac'ten boşalır"), true, {}});
        entries.push_back({Kind::separator, {}, false, {}});
    }
    // The refresh entry is offered only when no volume is known. An iCloud entry added above stays
    // in the list, so this case can still offer a target.
    if (volumes.empty()) {
        entries.push_back({Kind::noVolume, L("Harici disk takılı değil"), false, {}});
        entries.push_back({Kind::refresh, L("Diskleri yenile"), true, {}});
        return entries;
    }
    // Volumes keep the order they came in. The title is only for display; the path in the entry is
    // what the footer archives to.
    for (const auto& volume : volumes)
        entries.push_back({Kind::volume, Lf("%@'e taşı (%@ boş)", name(volume), Style::size(freeBytes(volume))), true, volume});
    return entries;
}

}  // namespace ContentPresenter
