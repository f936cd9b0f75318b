// Byte-exact formats of every command-line report line, on synthetic values.
#include "cli/ReportText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace RT = ReportText;

// The subtitle is fixed to "alt", which is why expected lines show "— alt" after a title. The last
// two arguments can be left out, giving an unlocked item without paths.
ScanItem item(std::string title, std::int64_t bytes, Safety safety, bool selected, bool locked = false,
              std::vector<fs::path> paths = {}) {
    return ScanItem{.title = std::move(title),
                    .subtitle = "alt",
                    .paths = std::move(paths),
                    .bytes = bytes,
                    .safety = safety,
                    .selected = selected,
                    .locked = locked};
}

TEST(ReportText, ColumnsAndUnits) {
    const struct {
        std::string in;
        std::string out;
    } pads[] = {
        {"12,3 MB", "12,3 MB  "},     {"Sıfır KB", "Sıfır KB "},  // "ı" is one character, two bytes
        {"123,45 GB", "123,45 GB"},                               // exactly nine
        {"1.234,56 GB", "1.234,56 "}, {"", "         "},
    };
    // pad9 fills or cuts to nine characters, not bytes. "Sıfır KB" is eight characters in ten
    // bytes and gets one space; "1.234,56 GB" has eleven characters, so the unit is cut and the
    // space before it stays.
    for (const auto& p : pads) EXPECT_EQ(RT::pad9(p.in), p.out) << p.in;
    // Sizes use decimal units: 1,234,560,000,000 bytes divided by 10^9 is 1.234,56, and the
    // nine-character column then drops the unit.
    EXPECT_EQ(RT::pad9(RT::size(1'234'560'000'000)), "1.234,56 ");

    // The dash takes three bytes in UTF-8 but counts as one character, so 11 spaces bring it to
    // width 12. Unlike pad9, padLeft never cuts: the 14-character text below comes back whole.
    EXPECT_EQ(RT::padLeft("—", 12), std::string(11, ' ') + "—");
    EXPECT_EQ(RT::padLeft("12345678901234", 12), "12345678901234");

    // Seconds are cut, not rounded: 4.99 gives 4 and 0.2 gives 0.
    EXPECT_EQ(RT::secs(4.99), "4");
    EXPECT_EQ(RT::secs(0.2), "0");
    EXPECT_EQ(RT::secs(61.0), "61");

    // Below 1 byte per second the rate is a bare dash without the suffix. At exactly 1.0 a size
    // appears, and that single byte already reads 1 KB.
    EXPECT_EQ(RT::rate(0.5, "/sn"), "—");
    EXPECT_EQ(RT::rate(0.99, "/sn"), "—");
    EXPECT_EQ(RT::rate(1.0, "/sn"), "1 KB/sn");
    EXPECT_EQ(RT::rate(2'500'000.9, "/sn"), "2,5 MB/sn");

    // The ticked mark is six bytes and the empty one three. The escapes spell out trailing bytes
    // that would be invisible in a plain literal.
    EXPECT_EQ(RT::selectionMark(true), "\xE2\x98\x91\xEF\xB8\x8E");
    EXPECT_EQ(RT::selectionMark(false), "\xE2\x98\x90");
    EXPECT_EQ(RT::safetyMark(Safety::safe), "🟢");
    EXPECT_EQ(RT::safetyMark(Safety::confirm), "🟡");
    EXPECT_EQ(RT::safetyMark(Safety::danger), "🔴");
}

TEST(ReportText, CleanLines) {
    const ScanItem i = item("DerivedData", 1'500'000, Safety::safe, true);
    EXPECT_EQ(RT::cleanItemLine(i), "→ DerivedData 1,5 MB");
    EXPECT_EQ(RT::cleanItemLine("Xcode", i), "→ [Xcode] DerivedData 1,5 MB");
    // Zero freed bytes read "Sıfır KB". Each error gets its own line after the counts, in the
    // given order and with its text unchanged.
    const CleanResult result{.freedBytes = 0, .deletedCount = 2, .trashedCount = 1, .errors = {"a: olmadı", "b"}};
    EXPECT_EQ(RT::cleanResultLines(result),
              (std::vector<std::string>{"silinen: 2, çöp: 1, açılan: Sıfır KB", "  ! a: olmadı", "  ! b"}));
}

TEST(ReportText, WatchLines) {
    WriterStat w{.name = "kopya", .detail = "~/bin/kopya", .ratePerSec = 0.5, .sinceWatch = 0, .lifetime = 5'000'000};
    // The rate, the bytes since the watch began and the lifetime bytes take 12, 11 and 11
    // characters, aligned right. The "(korumalı)" ending belongs to a writer that is not killable;
    // setting killable below removes it.
    EXPECT_EQ(RT::writerLine(w, "/sn"),
              std::string(11, ' ') + "—" + "   Sıfır KB       5 MB  kopya  [~/bin/kopya] (korumalı)");
    w.killable = true;
    w.ratePerSec = 12'345'678;
    w.sinceWatch = 61'000'000;
    EXPECT_EQ(RT::writerLine(w, "/sn"), "  12,3 MB/sn      61 MB       5 MB  kopya  [~/bin/kopya]");

    // Of 14 writers only the first 12 are listed, which with the total line makes 13. An empty
    // list still gives the total line.
    const std::vector<WriterStat> many(14, w);
    const auto lines = RT::watchLines(0.2, many, "/sn");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "toplam şimdi: —");
    EXPECT_EQ(RT::watchLines(3'000, {}, "/sn"), std::vector<std::string>{"toplam şimdi: 3 KB/sn"});
}

TEST(ReportText, ApplicationLines) {
    // The same instant is used for lastUsed and for the report, so the age cannot shift between
    // the two. 3 days and 23 hours count as 3 whole days.
    const auto now = std::chrono::system_clock::now();
    InstalledApp used{.url = "/Applications/A.app",
                      .name = "A",
                      .bundleID = "com.a",
                      .appBytes = 2'000'000,
                      .lastUsed = now - 3 * 24h - 23h};
    // Eight leftovers of 1 MB and the 2 MB app make the 10 MB in the app's line. Only index 1 was
    // matched by name, so it alone gets "≈" instead of "=".
    for (int i = 0; i < 8; ++i)
        used.leftovers.push_back(Leftover{.url = "/h/Library/Caches/com.a" + std::to_string(i),
                                          .bytes = 1'000'000,
                                          .kind = "Önbellek",
                                          .byName = i == 1});
    const InstalledApp unknown{.url = "/Applications/B.app", .name = "B", .bundleID = "com.b"};
    std::vector<InstalledApp> apps{used};
    for (int i = 0; i < 16; ++i) apps.push_back(unknown);

    const auto lines = RT::applicationLines(apps, now);
    // One header, 15 of the 17 apps and 6 of the 8 leftovers. The header and the app's total still
    // count what the lists leave out.
    ASSERT_EQ(lines.size(), 1u + 15u + 6u);
    EXPECT_EQ(lines[0], "17 uygulama");
    EXPECT_EQ(lines[1], "10 MB A [com.a] app 2 MB · 3 gün");
    EXPECT_EQ(lines[2], "    = 1 MB /h/Library/Caches/com.a0");
    EXPECT_EQ(lines[3], "    ≈ 1 MB /h/Library/Caches/com.a1");
    EXPECT_EQ(lines[7], "    = 1 MB /h/Library/Caches/com.a5");
    // An app without a lastUsed value shows "?" in place of the days.
    EXPECT_EQ(lines[8], "Sıfır KB B [com.b] app Sıfır KB · ?");
}

TEST(ReportText, TimingAndExtraCategories) {
    // Each duration is cut to whole seconds separately, so the printed parts need not add up to
    // the printed total.
    EXPECT_EQ(RT::timingLine(12.9, 7, 3.2, 13.01), "kategoriler: 12 sn (7 kategori) · röntgen: 3 sn · toplam: 13 sn");

    ScanCategory junk{.name = "Sistem çöpü"};
    for (int i = 0; i < 30; ++i)
        junk.items.push_back(item("ö" + std::to_string(i), 1'000'000, Safety::confirm, i == 0));
    junk.items[1].safety = Safety::safe;
    junk.items[1].selected = true;
    // A locked item keeps its tick here but does not count as selected: items 0 and 1 are both
    // ticked, yet the header says 1 MB, not 2.
    junk.items[1].locked = true;
    const ScanCategory empty{.name = "Boş"};
    const auto lines = RT::extraCategoryLines({junk, empty});
    // A header, the first 25 of 30 items, then a header alone for the empty category. The 30 MB in
    // the first header covers all 30 items.
    ASSERT_EQ(lines.size(), 1u + 25u + 1u);
    EXPECT_EQ(lines[0], "== Sistem çöpü: 30 MB (seçili 1 MB)");
    EXPECT_EQ(lines[1], "  ☑︎ 🟡 1 MB      ö0 — alt");
    EXPECT_EQ(lines[2], "  ☑︎ 🟢 1 MB      ö1 — alt");
    EXPECT_EQ(lines[3], "  ☐ 🟡 1 MB      ö2 — alt");
    EXPECT_EQ(lines[26], "== Boş: Sıfır KB (seçili Sıfır KB)");
    EXPECT_EQ(RT::durationLine(2.7), "süre: 2 sn");
}

TEST(ReportText, VideoAndDockerSections) {
    EXPECT_EQ(RT::videoHeader(3), "== Video üretim artıkları  (proje referansı: 3 dosya)");

    // Two paths more than the six that are listed, so the item's block ends with "… +2".
    std::vector<fs::path> eight;
    for (int i = 0; i < 8; ++i) eight.push_back("/home/a/Movies/p/_yedek" + std::to_string(i));
    ScanCategory video{.name = "Video"};
    video.items.push_back(item("Yedek", 120'000'000, Safety::safe, true, false, eight));
    // Neither path lies below /home/a/: one only begins with similar letters, the other has it in
    // the middle. Both must stay unshortened. The lock replaces the tick although the item is
    // selected.
    video.items.push_back(item("Kilitli", 1'000, Safety::danger, true, true, {"/home/ab/x", "/elsewhere/home/a/y"}));
    const auto lines = RT::videoItemLines(video, "/home/a/");
    const std::vector<std::string> expected{
        "☑︎ 🟢 120 MB    Yedek — alt",
        "      ~/Movies/p/_yedek0",
        "      ~/Movies/p/_yedek1",
        "      ~/Movies/p/_yedek2",
        "      ~/Movies/p/_yedek3",
        "      ~/Movies/p/_yedek4",
        "      ~/Movies/p/_yedek5",
        "      … +2",
        "🔒 🔴 1 KB      Kilitli — alt",
        "      /home/ab/x",
        "      /elsewhere/home/a/y",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(RT::videoTotalLine(video, 1.5), "   toplam: 120 MB, seçili: 120 MB, süre: 1 sn");

    ScanCategory docker{.name = "Docker"};
    docker.items.push_back(item("İmajlar", 2'000'000'000, Safety::confirm, false));
    docker.items.push_back(item("Disk dosyası", 5'000'000'000, Safety::danger, false, true));
    // Docker lines have no selection box and do not pad the size. The locked item ends in
    // "[bilgi]".
    EXPECT_EQ(RT::dockerLines(docker), (std::vector<std::string>{"== Docker", "  🟡 2 GB İmajlar — alt",
                                                                 "  🔴 5 GB Disk dosyası — alt [bilgi]"}));
}

TEST(ReportText, XRaySection) {
    DiskXRay x;
    for (int i = 0; i < 15; ++i) x.top.push_back(XRayEntry{.name = "Ö" + std::to_string(i), .bytes = 1'000'000});
    // Only the first entry has a detail. The others keep the two spaces that separate name and
    // detail, so their lines end in blanks.
    x.top[0].detail = "ayrıntı";
    x.growthTotal = 900'000'000;
    x.growth = {XRayEntry{.name = "Library/Caches", .bytes = 600'000'000},
                XRayEntry{.name = "Movies", .bytes = 300'000'000}};
    x.system = {XRayEntry{.name = "Takas", .bytes = 2'000'000'000}};
    const auto lines = RT::xrayLines(x, 4.2);
    // In order: the header, 12 of the 15 top entries, the growth heading with its two entries, and
    // the system heading with its one. The system sizes are not padded, unlike the other two
    // lists.
    ASSERT_EQ(lines.size(), 1u + 12u + 1u + 2u + 1u + 1u);
    EXPECT_EQ(lines[0], "== Disk röntgeni (4 sn)");
    EXPECT_EQ(lines[1], "  1 MB      Ö0  ayrıntı");
    EXPECT_EQ(lines[2], "  1 MB      Ö1  ");
    EXPECT_EQ(lines[12], "  1 MB      Ö11  ");
    EXPECT_EQ(lines[13], "-- son 24 saat: 900 MB");
    EXPECT_EQ(lines[14], "  600 MB    Library/Caches");
    EXPECT_EQ(lines[15], "  300 MB    Movies");
    EXPECT_EQ(lines[16], "-- sistem");
    EXPECT_EQ(lines[17], "  2 GB Takas");
}

}  // namespace
