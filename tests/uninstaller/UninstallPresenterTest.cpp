/*
 * Checks the functions that turn installed applications into the rows, sums and texts of the
 * uninstall screen. The tests build InstalledApp and Leftover values by hand and pass the present
 * moment in, so they need neither a disk nor a model. Several are tables whose rows hold an input
 * and its expected result. Texts come out in Turkish, and the same Turkish text is the key when a
 * test passes a translation function.
 */
#include "uninstaller/UninstallPresenter.h"

#include "TestFs.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
namespace P = UninstallPresenter;
using namespace std::chrono;

namespace {

// A fixed moment, so ages are exact to the hour on any run; a last use 10000 days back still lies
// after the clock's epoch.
const P::Clock::time_point kNow = P::Clock::time_point{} + hours(24 * 20000);

InstalledApp named(const std::string& name, std::optional<hours> idle = std::nullopt, std::int64_t bytes = 0) {
    InstalledApp app{.url = "/Applications/" + name + ".app", .name = name, .appBytes = bytes};
    if (idle) app.lastUsed = kNow - *idle;
    return app;
}

std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
}

}  // namespace

TEST(UninstallPresenter, SearchIgnoresCaseUnderTurkishAndRootRules) {
    const std::vector<InstalledApp> apps = {named("KALEM Pro"), named("İstanbul Harita"), named("IntelliJ IDEA"),
                                            named("ılık"), named("Zed")};
    struct Case {
        QString query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {"KALEM Pro", "İstanbul Harita", "IntelliJ IDEA", "ılık", "Zed"}},
        {"kalem", {"KALEM Pro"}},
        {"ist", {"İstanbul Harita"}},
        {"İST", {"İstanbul Harita"}},
        {"intellij", {"IntelliJ IDEA"}},
        {"ILIK", {"ılık"}},
        {" ", {"KALEM Pro", "İstanbul Harita", "IntelliJ IDEA"}},  // not trimmed: a blank is searched
        {"yok", {}},
    };
    testfs::inEveryLocale([&] {
        for (const auto& c : cases)
            EXPECT_EQ(names(P::filtered(apps, c.query, false, kNow)), c.expected) << c.query.toStdString();
    });
}

TEST(UninstallPresenter, LongestUnusedOrderPutsUnknownBetween10000And400Days) {
    // Ages are compared in whole days: Tie1 (121 hours) and Tie2 (140 hours) are both 5 days and
    // keep their input order, while a comparison by hours would put Tie2 first.
    const std::vector<InstalledApp> apps = {named("A400", hours(24 * 400)), named("Unknown"),
                                            named("B10000", hours(24 * 10000)), named("Tie1", hours(24 * 5 + 1)),
                                            named("Tie2", hours(24 * 5 + 20))};
    EXPECT_EQ(names(P::filtered(apps, "", true, kNow)),
              (std::vector<std::string>{"B10000", "Unknown", "A400", "Tie1", "Tie2"}));
    EXPECT_EQ(names(P::filtered(apps, "tie", true, kNow)), (std::vector<std::string>{"Tie1", "Tie2"}));
}

TEST(UninstallPresenter, BannerCountsNinetyWholeDaysWhateverTheSearch) {
    // 2160 hours are 90 whole days and count; 2159 hours are 89 and do not, nor does an unknown
    // last use. The sum is therefore 5,000,000 + 1,000,000.
    const std::vector<InstalledApp> apps = {named("Ninety", hours(24 * 90), 5'000'000),
                                            named("Almost", hours(24 * 90 - 1), 7'000'000), named("Unknown"),
                                            named("Old", hours(24 * 400), 1'000'000)};
    const auto unused = P::unused(apps, kNow);
    EXPECT_EQ(names(unused), (std::vector<std::string>{"Ninety", "Old"}));
    EXPECT_EQ(P::totalBytes(unused), 6'000'000);
    // The banner reads the model's list; the search narrows only the rows.
    EXPECT_EQ(P::filtered(apps, "Old", false, kNow).size(), 1u);
    EXPECT_EQ(P::unused(apps, kNow).size(), 2u);
}

TEST(UninstallPresenter, UsageTextAndItsColour) {
    struct Case {
        std::optional<long long> days;
        const char* text;
        bool old;
    };
    // From 60 days on the text counts months of 30 days, rounded down: 89 / 30 gives 2, 90 / 30
    // gives 3. The old mark starts at 90, later than the first month text. A last use in the
    // future (-1) reads as today.
    const Case cases[] = {
        {-1, "Bugün kullanıldı", false},
        {0, "Bugün kullanıldı", false},
        {1, "1 gün önce kullanıldı", false},
        {59, "59 gün önce kullanıldı", false},
        {60, "2 aydır açılmadı", false},
        {89, "2 aydır açılmadı", false},
        {90, "3 aydır açılmadı", true},
        {std::nullopt, "Son kullanım bilinmiyor", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(P::usageText(c.days), c.text) << c.days.value_or(-999);
        EXPECT_EQ(P::usageIsOld(c.days), c.old) << c.days.value_or(-999);
    }
    // The key still has its placeholder in it, so the number is put in after the lookup. An
    // unknown key comes back unchanged.
    const auto english = [](const std::string& key) -> std::string {
        if (key == "%lld aydır açılmadı") return "unused for %lld months";
        if (key == "%lld gün önce kullanıldı") return "used %lld days ago";
        if (key == "%lld gün önce kullanıldı|one") return "used %lld day ago";
        return key;
    };
    EXPECT_EQ(P::usageText(95, english), "unused for 3 months");
    // "1 days ago" reads wrong: the singular variant serves a count of one.
    EXPECT_EQ(P::usageText(1, english), "used 1 day ago");
    EXPECT_EQ(P::usageText(2, english), "used 2 days ago");
}

TEST(UninstallPresenter, ChosenTracesAndTotalFollowTheCheckboxes) {
    InstalledApp app = named("Kalem", std::nullopt, 1000);
    app.leftovers = {Leftover{"/h/Library/Caches/k", 300, "Önbellek", false},
                     Leftover{"/h/Library/Logs/Kalem", 0, "Kayıtlar", true}};
    // The traces give 300 + 0, the bundle adds 1000. The trace of 0 bytes is still chosen: size
    // does not decide whether it goes.
    EXPECT_EQ(P::traceBytes(app), 300);
    EXPECT_EQ(P::total(app, {}), 1300);
    EXPECT_EQ(P::chosen(app, {}).size(), 2u);

    // The set holds the unchecked paths, so an empty set means that all traces go.
    std::set<std::string> excluded = {"/h/Library/Caches/k", "/h/Library/Logs/Kalem"};
    EXPECT_TRUE(P::chosen(app, excluded).empty());
    EXPECT_EQ(P::total(app, excluded), 1000) << "with every trace unchecked the bundle alone counts";
    excluded.erase("/h/Library/Caches/k");
    EXPECT_EQ(P::chosen(app, excluded), std::vector<Leftover>{app.leftovers[0]});
    EXPECT_EQ(P::total(app, excluded), 1300);

    InstalledApp none = named("Empty");
    none.leftovers = {Leftover{"/h/Library/Preferences/x.plist", 0, "Ayarlar", false}};
    EXPECT_EQ(P::traceBytes(none), 0) << "no \"+ iz\" line for traces of 0 bytes";
}

TEST(UninstallPresenter, TraceFolderAndKindTexts) {
    const fs::path home = "/home/ayşe";
    struct Case {
        const char* trace;
        const char* folder;
    };
    // The home is replaced by ~ as whole leading components: "/home/ayşe2" merely begins with the
    // same letters, and a home path further inside is left as it is.
    const Case cases[] = {
        {"/home/ayşe/Library/Caches/com.x", "~/Library/Caches"},
        {"/home/ayşe/x", "~"},
        {"/home/ayşe2/Library/Caches/com.x", "/home/ayşe2/Library/Caches"},
        {"/data/home/ayşe/Library/x", "/data/home/ayşe/Library"},
        {"/home/ayşe/Library/home/ayşe/x", "~/Library/home/ayşe"},
    };
    for (const auto& c : cases) EXPECT_EQ(P::traceFolder(Leftover{c.trace}, home), c.folder) << c.trace;

    EXPECT_EQ(P::traceKind(Leftover{"/x", 0, "Önbellek", false}), "Önbellek");
    EXPECT_EQ(P::traceKind(Leftover{"/x", 0, "Önbellek", true}), "Önbellek · 🟡 adla eşleşti");
    // Kind and match note are looked up separately; the dot and the mark are joined outside the
    // translated texts.
    const auto english = [](const std::string& key) {
        return key == "Önbellek" ? std::string("Cache") : key == "adla eşleşti" ? std::string("matched by name") : key;
    };
    EXPECT_EQ(P::traceKind(Leftover{"/x", 0, "Önbellek", true}, english), "Cache · 🟡 matched by name");
}

// The first dropped local path goes to the inventory, which takes only exact bundles and the
// user's own Linux applications (see AppInventory's drop test).
TEST(UninstallPresenter, OnlyTheFirstDroppedLocalPathIsPrepared) {
    // Takes percent-encoded text so that a row can hold invalid UTF-8: %E9 alone must arrive in
    // the path as the byte 0xE9.
    const auto file = [](const char* encoded) { return QUrl(QString::fromLatin1(encoded)); };
    struct Case {
        const char* name;
        QList<QUrl> urls;
        std::optional<fs::path> bundle;
    };
    // The first URL alone decides: a document there is returned as it is and the bundle behind it
    // is not tried. The extension is not checked here, and a slash at the end is dropped.
    const Case cases[] = {
        {"first of three", {file("file:///A/One.app"), file("file:///A/Two.app"), file("file:///A/Three.app")}, "/A/One.app"},
        {"capital extension", {file("file:///A/FOO.APP")}, "/A/FOO.APP"},
        {"folder", {file("file:///A/Belgeler/")}, "/A/Belgeler"},
        {"AppImage", {file("file:///A/Tool-1.2-x86_64.AppImage")}, "/A/Tool-1.2-x86_64.AppImage"},
        {"trailing slash", {file("file:///A/Foo.app/")}, "/A/Foo.app"},
        {"not UTF-8", {file("file:///A/caf%E9.app")}, fs::path("/A/caf\xE9.app")},
        {"blank and Turkish letters", {file("file:///A/%C4%B0%C5%9F%20Takip.app")}, "/A/İş Takip.app"},
        {"not a local file", {file("https://example.com/x.app")}, std::nullopt},
        {"first is a document", {file("file:///A/a.txt"), file("file:///A/B.app")}, "/A/a.txt"},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(P::droppedBundle(c.urls), c.bundle) << c.name;
}

TEST(UninstallPresenter, FillTakesArgumentsInOrderAndNeverRescansThem) {
    // The argument "A%@" brings a placeholder of its own, which must stay as text, or "1 MB" would
    // land inside the name. Below, %% gives one percent sign, and a placeholder without an
    // argument stays visible.
    EXPECT_EQ(P::fill("%@ kaldırıldı · %@ gitti", {"A%@", "1 MB"}), "A%@ kaldırıldı · 1 MB gitti");
    EXPECT_EQ(P::fill("%lld uygulama %@ yer, %%5", {"3", "2 GB"}), "3 uygulama 2 GB yer, %5");
    EXPECT_EQ(P::fill("%@ ve %@", {"tek"}), "tek ve %@");
}
