/*
 * Turns application values into the texts, lists and sums on screen, keeping no state between
 * calls. A text goes through the caller's lookup first and gets its numbers afterwards, so a
 * translation may word the format differently but has to keep the placeholders in the same order.
 * Paths serve as the keys by which traces are excluded. The 90-day limit appears in both `unused`
 * and `usageIsOld`, and the two have to agree for the banner and the orange rows to match.
 */
#include "uninstaller/UninstallPresenter.h"

#include "platform/Paths.h"
#include "uninstaller/AppInventory.h"

#include <QByteArray>

#include <algorithm>
#include <limits>

namespace UninstallPresenter {

namespace {

std::string look(const Translate& translate, const std::string& text) { return translate ? translate(text) : text; }

// A text with one count: the table's singular variant (key + "|one") when the count is 1 and
// the table has one ("1 day ago", not "1 days ago"), else the text itself.
std::string lookCount(const Translate& translate, const std::string& text, long long count) {
    // A lookup that returns the key unchanged has no singular entry, so the plain text is used
    // instead of showing "|one" to the user.
    if (count == 1 && translate) {
        const std::string variant = text + "|one";
        if (std::string found = translate(variant); found != variant) return found;
    }
    return look(translate, text);
}

std::int64_t add(std::int64_t a, std::int64_t b) {
    // Testing b > 0 first keeps `max - b` itself from overflowing.
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
    return a + b;
}

QString turkishLower(QString s) {
    s.replace(QChar(0x0130), QChar(u'i'));  // İ
    s.replace(QChar(u'I'), QChar(0x0131));  // ı
    return s.toLower();
}

}  // namespace

std::string fill(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    std::size_t next = 0;
    // The scan runs over `format`, never `out`, so an application named "%@" is inserted as it is.
    // "%% %@" with {"a"} gives "% a". Once `args` is used up, a further placeholder is copied
    // literally.
    for (std::size_t i = 0; i < format.size();) {
        const std::string_view rest = format.substr(i);
        if (rest.starts_with("%%")) {
            out += '%';
            i += 2;
        } else if (rest.starts_with("%@") && next < args.size()) {
            out += args[next++];
            i += 2;
        } else if (rest.starts_with("%lld") && next < args.size()) {
            out += args[next++];
            i += 4;
        } else {
            out += format[i++];
        }
    }
    return out;
}

bool nameMatches(const QString& name, const QString& query) {
    if (query.isEmpty()) return true;
    // Each folding finds names the others miss: "ISPARTA" lowers to "ısparta" by the Turkish rules
    // alone, while "IntelliJ" becomes "ıntellij" there and matches "intellij" only through the
    // root rules.
    return turkishLower(name).contains(turkishLower(query)) || name.toLower().contains(query.toLower()) ||
           name.contains(query, Qt::CaseInsensitive);
}

std::vector<InstalledApp> filtered(const std::vector<InstalledApp>& apps, const QString& query, bool sortUnused,
                                   Clock::time_point now) {
    std::vector<InstalledApp> out;
    for (const auto& app : apps)
        if (nameMatches(QString::fromStdString(app.name), query)) out.push_back(app);
    // Sorts the copy, so the caller's own order survives for when the option is switched off.
    if (sortUnused) AppInventory::sortByIdle(out, now);
    return out;
}

std::vector<InstalledApp> unused(const std::vector<InstalledApp>& apps, Clock::time_point now) {
    std::vector<InstalledApp> out;
    for (const auto& app : apps) {
        const auto days = app.daysUnused(now);
        // An unknown last use is left out here, although the idle sort places it as very old.
        if (days && *days >= 90) out.push_back(app);
    }
    return out;
}

std::int64_t totalBytes(const std::vector<InstalledApp>& apps) {
    std::int64_t sum = 0;
    for (const auto& app : apps) sum = add(sum, app.totalBytes());
    return sum;
}

std::string usageText(std::optional<long long> daysUnused, const Translate& translate) {
    if (!daysUnused) return look(translate, "Son kullanım bilinmiyor");
    const long long days = *daysUnused;
    if (days <= 0) return look(translate, "Bugün kullanıldı");
    if (days < 60) return fill(lookCount(translate, "%lld gün önce kullanıldı", days), {std::to_string(days)});
    // Starting at 60 days, the smallest month count is 60 / 30 = 2, so no singular form is looked
    // up; 89 days still give 2.
    return fill(look(translate, "%lld aydır açılmadı"), {std::to_string(days / 30)});
}

bool usageIsOld(std::optional<long long> daysUnused) { return daysUnused && *daysUnused >= 90; }

std::int64_t traceBytes(const InstalledApp& app) {
    std::int64_t sum = 0;
    for (const auto& l : app.leftovers) sum = add(sum, l.bytes);
    return sum;
}

std::vector<Leftover> chosen(const InstalledApp& app, const std::set<std::string>& excluded) {
    std::vector<Leftover> out;
    for (const auto& l : app.leftovers)
        if (excluded.count(l.url.native()) == 0) out.push_back(l);
    return out;
}

std::int64_t total(const InstalledApp& app, const std::set<std::string>& excluded) {
    std::int64_t sum = app.appBytes;
    // Applies the same test as `chosen`, so the total shown fits the traces handed on for removal.
    for (const auto& l : app.leftovers)
        if (excluded.count(l.url.native()) == 0) sum = add(sum, l.bytes);
    return sum;
}

std::string traceFolder(const Leftover& trace, const std::filesystem::path& home) {
    return Paths::tildeDisplay(trace.url.parent_path(), home);
}

std::string traceKind(const Leftover& trace, const Translate& translate) {
    std::string text = look(translate, trace.kind);
    if (trace.byName) text += " · 🟡 " + look(translate, "adla eşleşti");
    return text;
}

std::optional<std::filesystem::path> droppedBundle(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.front().isLocalFile()) return std::nullopt;
    // The encoded path keeps bytes that are not UTF-8 as %XX; decoding gives the name's bytes.
    const QByteArray encoded = urls.front().path(QUrl::FullyEncoded).toLatin1();
    // Decoding happens on bytes: "%20" becomes a space and "%FF" stays the single byte 0xFF, which
    // a detour through QString would not preserve.
    std::string path = QByteArray::fromPercentEncoding(encoded).toStdString();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty()) return std::nullopt;
    return std::filesystem::path(path);
}

}  // namespace UninstallPresenter
