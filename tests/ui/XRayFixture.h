// A realistic X-ray report for the screen tests: long Turkish folder names, a few levels of
// treemap data with a remainder, every kind of line (home items with details and notes, the
// applications line, growth, the system lines with and without size or button).
#pragma once

#include "analysis/DiskXRay.h"

#include <memory>

namespace xrayfixture {

// Builds one line of the report. Zero bytes, an empty detail or a missing action give a line
// without size and bar, without detail or without button, and the screen tests count on these
// gaps.
inline XRayEntry line(std::string name, std::int64_t bytes, std::string detail, std::string note,
                      std::optional<XRayAction> action, std::optional<std::filesystem::path> url = std::nullopt) {
    XRayEntry e;
    e.name = std::move(name);
    e.bytes = bytes;
    e.detail = std::move(detail);
    e.note = std::move(note);
    e.action = std::move(action);
    e.url = std::move(url);
    return e;
}

// Each call makes a new report, so a test may change the one it gets, as the bar test does by
// replacing the top lines. With growthAndSystem false the growth and system lists stay empty, and
// their sections must then not appear.
inline std::shared_ptr<DiskXRay> report(bool growthAndSystem = true) {
    auto r = std::make_shared<DiskXRay>();
    const std::filesystem::path home = "/home/ayşe";
    // Keys are paths relative to the home folder: "" is the home itself, and deeper levels join
    // the names with a slash. The entry labelled as the remainder also sets the third value, which
    // the ordinary folders leave out.
    r->children[""] = {{"Library", 182'400'000'000},
                       {"Müzik Arşivi ve Eski Kayıtlarım", 96'300'000'000},
                       {"Belgeler", 41'000'000'000},
                       {".colima", 32'500'000'000},
                       {"İndirilenler", 18'700'000'000},
                       {"Masaüstü Çalışmaları 2024", 9'100'000'000},
                       {"Şirket Projeleri — Müşteri Teslimleri", 4'200'000'000},
                       {"Videolar", 1'300'000'000},
                       {"📁", 450'000'000},
                       {std::string(DiskXRay::remainderLabel), 2'900'000'000, true}};
    // Adds up to the size Library has one level higher: 90 + 51 + 22 + 12 + 4 + 1.1 + 2.3 = 182.4
    // GB. Keep the sums equal when changing a number.
    r->children["Library"] = {{"Application Support", 90'000'000'000},
                              {"Caches", 51'000'000'000},
                              {"Containers", 22'000'000'000},
                              {"Developer", 12'000'000'000},
                              {"Group Containers", 4'000'000'000},
                              {"Logs", 1'100'000'000},
                              {std::string(DiskXRay::remainderLabel), 2'300'000'000, true}};
    // No remainder at this level: 30 + 12 + 9 GB are exactly the 51 GB of Caches.
    r->children["Library/Caches"] = {{"com.örnek.uzun-isimli-önbellek-klasörü", 30'000'000'000},
                                     {"pip", 12'000'000'000},
                                     {"Homebrew", 9'000'000'000}};
    r->children["Müzik Arşivi ve Eski Kayıtlarım"] = {{"Canlı Kayıtlar", 60'000'000'000},
                                                     {"Stüdyo Çalışmaları", 36'300'000'000}};

    // Joining with an absolute path drops the left side, so "Library" becomes /home/ayşe/Library
    // while "/Applications" stays as it is.
    const auto reveal = [&](const char* rel) { return XRayAction::showInFinder(home / rel); };
    r->top = {
        line("Library", 182'400'000'000, "Application Support 90 GB · Caches 51 GB · Containers 22 GB",
             "Uygulama verileri — en büyük klasörler kategorisinden detaylı bak", reveal("Library"), home / "Library"),
        line("Müzik Arşivi ve Eski Kayıtlarım", 96'300'000'000, "Canlı Kayıtlar 60 GB · Stüdyo Çalışmaları 36,3 GB", "",
             reveal("Müzik Arşivi ve Eski Kayıtlarım")),
        line(".colima (gizli)", 32'500'000'000, "_lima 32,4 GB",
             "Docker (Colima) sanal diski — içinden silsen de kendiliğinden küçülmez. Docker kategorisinden temizle.",
             reveal(".colima")),
        line("Uygulamalar", 0, "", "Kurulu programlar — kullanmadıklarını Çöp Kutusu'na at", reveal("/Applications")),
    };
    // The same details as names and raw bytes, so that the sizes can be written in the language of
    // the interface; the ready-made text above has "36,3 GB" fixed in Turkish notation. The
    // indexes follow the order of the top lines, and the fourth line has no parts.
    r->top[0].detailParts = {{"Application Support", 90'000'000'000}, {"Caches", 51'000'000'000}, {"Containers", 22'000'000'000}};
    r->top[1].detailParts = {{"Canlı Kayıtlar", 60'000'000'000}, {"Stüdyo Çalışmaları", 36'300'000'000}};
    r->top[2].detailParts = {{"_lima", 32'400'000'000}};
    if (!growthAndSystem) return r;
    r->growth = {
        line("Library/Containers/com.anthropic.claude/Data/vm_bundles", 6'200'000'000, "",
             "Claude uygulamasının sanal makinesi — uygulama yönetir", reveal("Library/Containers")),
        line("Library/Caches/com.örnek.uzun-isimli-önbellek-klasörü", 700'000'000, "", "Önbellek — yeniden oluşur",
             reveal("Library/Caches")),
    };
    // Set on its own, not summed from the lines: they make 6.2 + 0.7 = 6.9 GB. The subtitle of the
    // growth section shows this total.
    r->growthTotal = 7'400'000'000;
    // The three lines cover different parts: size and button, size alone, and neither. The
    // snapshot line is last, so its long note is the one that must still fit at the bottom of the
    // unscrolled screen.
    r->system = {
        line("Bekleyen macOS güncellemesi", 3'100'000'000, "",
             "İndirilmiş, kurulum bekliyor. Güncellemeyi kurunca boşalır. İstemiyorsan Otomatik Güncellemeler'de "
             "\"Yeni güncellemeleri indir\"i kapatıp yeniden başlat.",
             XRayAction::openSoftwareUpdate(), std::filesystem::path("/System/Volumes/Update")),
        line("Takas alanı (swap)", 2'000'000'000, "",
             "RAM yetmeyince diske yazılan bellek. Mac'i yeniden başlatınca boşalır.", std::nullopt),
        line("Yerel anlık görüntüler (3)", 0, "",
             "Time Machine / güncelleme anlık görüntüleri. Sildiğin dosyaların yeri bunlar kalkana dek gelmeyebilir; "
             "macOS yer gerektiğinde kendisi siler.",
             std::nullopt),
    };
    return r;
}

}  // namespace xrayfixture
