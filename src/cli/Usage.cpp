/*
 * Answers the options that only print text, and builds that text. One function recognises the
 * request from the arguments, and the other two return complete strings ending in a newline, so
 * the caller can write them unchanged.
 */
#include "cli/Usage.h"

#include "app/Localize.h"
#include "app/Updater.h"

#include <algorithm>
#include <utility>

namespace Usage {

// Options match as whole arguments at any position. Help is tested first, so it wins when
// --version is given as well, whatever their order; an empty result means neither was asked for.
std::optional<Request> requested(const std::vector<std::string>& args) {
    const auto has = [&](std::string_view option) { return std::find(args.begin(), args.end(), option) != args.end(); };
    if (has("--help") || has("-h")) return Request::help;
    if (has("--version")) return Request::version;
    return std::nullopt;
}

QString helpText() {
    // The placeholders are translated before the table is built because they are part of the
    // command column, and their length affects its width.
    const QString file = L("DOSYA.png");
    const QString folder = L("KLASÖR");
    const std::pair<QString, QString> lines[] = {
        {"orbelle", L("pencereli uygulamayı başlatır; zaten çalışıyorsa ana penceresini açar")},
        {"orbelle --ana-pencere", L("ana pencereyi açarak başlar")},
        {"orbelle --ayarlar[=0…3]", L("ayarlar penceresini (verilen sekmede) açarak başlar")},
        {"orbelle --rapor", L("ana klasörü tarar, bulduklarını yazar ve çıkar; --video, --docker, --xray yalnızca o bölümleri seçer")},
        {"orbelle --rapor --temizle-guvenli", L("güvenli ve seçili öğeleri temizler (video artıkları hariç)")},
        {"orbelle --rapor --temizle-video", L("video projelerinin güvenli ve seçili artıklarını temizler")},
        {"orbelle --rapor --izle", L("diske yazan süreçleri beş saniye izler")},
        {"orbelle --rapor --uygulamalar", L("kurulu uygulamaları izleriyle birlikte boyuta göre listeler")},
        {"orbelle --rapor --ek-taramalar", L("proje bağımlılıkları, uygulama artıkları, sistem çöpü, AI modelleri ve paket önbellekleri")},
        {"orbelle --rapor --hiz", L("kategori taramasının ve disk röntgeninin sürelerini ölçer")},
        {"orbelle --rapor --oztest", L("koruma kurallarının öz testi; hata bulursa çıkış durumu 1")},
        {"orbelle --rapor --tam-test", L("öz test ve gerçek bir taramanın denetimi; hata bulursa çıkış durumu 1")},
        {"orbelle --rapor --ekran " + file, L("disk röntgeninin görüntüsünü çizer")},
        {"orbelle --rapor --ekran-onay " + file, L("temizlik onayının görüntüsünü çizer")},
        {"orbelle --rapor --ekran-karsilama " + folder, L("karşılama adımlarının görüntülerini çizer")},
        {"orbelle --rapor --ekran-sekmeler " + folder, L("ana pencere sayfalarının görüntülerini çizer")},
        {"orbelle --help, -h", L("bu yardımı yazar")},
        {"orbelle --version", L("sürümü yazar")},
    };
    // The width is measured over the finished commands, so a longer translation or a new row
    // cannot break the alignment. With the placeholders as written here, the longest is the
    // --ekran-karsilama row at 40 characters.
    qsizetype width = 0;
    for (const auto& [command, description] : lines) width = std::max(width, command.size());
    QString text = L("Kullanım:") + QLatin1Char('\n');
    for (const auto& [command, description] : lines) {
        // Padding to width + 2 leaves at least two spaces before each description. At a width of
        // 40, "orbelle" has 7 characters and gets 35 spaces, and with the indent of 2 every
        // description starts after 44 characters.
        text += QStringLiteral("  ") + command.leftJustified(width + 2) + description + QLatin1Char('\n');
    }
    return text;
}

QString versionText() { return QStringLiteral("orbelle ") + QString::fromStdString(Updater::currentVersion()) + QLatin1Char('\n'); }

}  // namespace Usage
