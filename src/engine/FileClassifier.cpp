// The classification rules, in the order they are tried. Each rule sees the lower-cased full
// path P, last component N and extension E, computed once per call. Lower-casing is ASCII so a
// Turkish process locale cannot turn "I" into a dotless "ı" and miss a rule.
//
// Invariants the table keeps (and the tests check): every `safe` result is removed permanently,
// every `danger` result goes to the Trash, and the Android system image is the only `confirm`
// result removed permanently. Every `safe` rule names the places it holds in; classify() skips
// it anywhere else, so its words alone never make somebody's data "safe, delete permanently".
#include "engine/FileClassifier.h"

#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "platform/Text.h"
#include "platform/UserDirs.h"

#include <array>
#include <initializer_list>
#include <string_view>

namespace FileClassifier {

namespace {

struct Input {
    std::string path;  // P
    std::string name;  // N
    std::string ext;   // E
    const Places* places;
};

bool oneOf(std::string_view value, std::initializer_list<std::string_view> list) {
    for (std::string_view entry : list)
        if (value == entry) return true;
    return false;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        if (Text::contains(text, part)) return true;
    return false;
}

bool underAny(const std::string& path, const std::vector<std::string>& folders) {
    for (const auto& folder : folders)
        if (Paths::isStrictlyUnder(path, folder)) return true;
    return false;
}

// A rebuildable application cache: anything inside a cache folder, or a cache-named part of an
// application's data.
bool isAppCache(const Input& in) {
    return underAny(in.path, in.places->cacheFolders) ||
           (underAny(in.path, in.places->appDataFolders) && containsAny(in.path, {"/caches/", "/cache/", ".cache"}));
}

// The places a safe rule by name holds in.
enum Where : unsigned {
    caches = 1U << 0,     // the cache folders
    developer = 1U << 1,  // the developer tools' data (~/Library/Developer)
    logs = 1U << 2,       // the logs folder (~/Library/Logs)
    appData = 1U << 3,    // an application's data folders
};

// Whether a file lies in one of the places `where` names, and in no personal folder: the one
// spot where a name rule's safe rating is held to its places.
bool madeFor(unsigned where, const Input& in) {
    if (underAny(in.path, in.places->personalFolders)) return false;
    return ((where & caches) != 0 && underAny(in.path, in.places->cacheFolders)) ||
           ((where & developer) != 0 && underAny(in.path, in.places->developerFolders)) ||
           ((where & logs) != 0 && underAny(in.path, in.places->logFolders)) ||
           ((where & appData) != 0 && underAny(in.path, in.places->appDataFolders));
}

struct Rule {
    bool (*matches)(const Input&);
    std::string_view hint;
    Safety safety;
    DeletePolicy policy;
    unsigned where = 0;  // for a safe rule: where it holds (never 0)
};

using enum Safety;
using enum DeletePolicy;

constexpr std::array<Rule, 28> rules{{
    {[](const Input& in) { return Text::contains(in.path, "whatsapp") && Text::contains(in.path, "backup"); },
     "WhatsApp iCloud yedeği — silersen eski sohbetleri geri getiremezsin", danger, trash},
    {[](const Input& in) {
         return Text::contains(in.path, "mobile documents") &&
                (Text::contains(in.path, "backup") || Text::endsWith(in.name, ".tar"));
     },
     "iCloud uygulama yedeği — silmeden emin ol", danger, trash},
    // Docker Desktop's data folder (com.docker.docker) and its virtual disk.
    {[](const Input& in) { return Text::contains(in.path, "com.docker") || in.name == "docker.raw"; },
     "Docker sanal diski — tüm image/container/volume burada. Direkt silme! Docker Desktop → Troubleshoot → "
     "Clean, ya da 'docker system prune -a --volumes'",
     danger, trash},
    {[](const Input& in) {
         return containsAny(in.path, {"/.colima/", "/.lima/", "orbstack", "/.local/share/containers/podman/machine"});
     },
     "Docker/VM sanal diski (Colima, OrbStack, Podman) — tüm image ve container'lar burada. Dosyayı silme; "
     "Quillon'un Docker kategorisindeki güvenli temizliği kullan.",
     danger, trash},
    // Virtual-machine disks by extension, Parallels, VMware, and Tart's ~/.tart store.
    {[](const Input& in) {
         return oneOf(in.ext, {"qcow2", "vmdk", "vdi", "hdd", "pvm", "utm"}) ||
                containsAny(in.path, {"parallels", "vmware", ".tart"});
     },
     "Sanal makine diski — VM'i kullanmıyorsan sil, kullanıyorsan DOKUNMA", danger, trash},
    {[](const Input& in) { return Text::contains(in.path, "deriveddata"); },
     "Xcode derleme cache'i — yeniden üretilir, güvenli", safe, permanent, developer | caches},
    {[](const Input& in) { return Text::contains(in.path, "devicesupport"); },
     "Xcode cihaz destek dosyaları — telefon bağlanınca yeniden iner, güvenli", safe, permanent, developer | caches},
    {[](const Input& in) { return Text::contains(in.path, "xcode/archives") || Text::endsWith(in.name, ".xcarchive"); },
     "Xcode uygulama arşivi — yayınladığın sürümler, gerekmiyorsa sil", confirm, trash},
    {[](const Input& in) { return Text::contains(in.path, "capcut"); },
     "CapCut verisi — taslakların olabilir! CapCut → Ayarlar → Önbelleği temizle ile yap", confirm, trash},
    {[](const Input& in) { return Text::contains(in.path, "application support/claude"); },
     "Claude uygulama verisi — uygulama yönetir, elle silme (içinden temizle)", confirm, trash},
    {[](const Input& in) { return Text::contains(in.name, "state.vscdb.backup"); },
     "Editör durum yedeği — çöp, güvenli", safe, permanent, appData | caches},
    {[](const Input& in) { return Text::contains(in.name, "state.vscdb") || Text::endsWith(in.name, ".vscdb"); },
     "Editör durumu (Cursor/VS Code) — uygulama kapalıyken sil", confirm, trash},
    // Cursor's snapshots and the storage of its maker's indexing extensions (anysphere.*).
    {[](const Input& in) { return containsAny(in.path, {"/cursor/snapshots", "anysphere"}); },
     "Cursor kod indeksi — yeniden oluşur, güvenli", safe, permanent, appData | caches},
    // Only Chrome's on-device model folder: a file merely named weights.bin is as likely to be
    // somebody's own trained model, which must never be rated as rebuildable.
    {[](const Input& in) { return Text::contains(in.path, "optguideondevicemodel"); },
     "Chrome yapay zeka modeli — tekrar iner, güvenli", safe, permanent, appData | caches},
    // Chrome's updater and its component cache (component_crx_cache).
    {[](const Input& in) { return containsAny(in.path, {"googleupdater", "crx_cache"}); },
     "Chrome güncelleyici cache'i — güvenli", safe, permanent, appData | caches},
    {[](const Input& in) { return Text::contains(in.path, "/avd/") || Text::startsWith(in.name, "userdata-qemu"); },
     "Android emülatör diski — kullanmıyorsan sil", confirm, trash},
    {[](const Input& in) { return Text::contains(in.path, "android/sdk/system-images") || in.name == "system.img"; },
     "Android sistem imajı — yeniden indirilir", confirm, permanent},
    {[](const Input& in) { return Text::contains(in.path, "coresimulator"); },
     "Simülatör varlığı — yeniden iner, güvenli", safe, permanent, developer | caches},
    {[](const Input& in) { return in.ext == "log" || Text::contains(in.path, "/logs/"); },
     "Log dosyası — çöp, güvenli", safe, permanent, logs | caches | developer | appData},
    {isAppCache, "Uygulama cache'i — yeniden oluşur", safe, permanent, caches | appData},
    // The Mac's installer kinds and the Linux ones (packages, AppImages, Flatpak references,
    // snaps, self-extracting .run installers).
    {[](const Input& in) {
         return oneOf(in.ext, {"dmg", "pkg", "iso", "xip", "deb", "rpm", "appimage", "flatpakref", "snap", "run"});
     },
     "Kurulum dosyası — kurduysan silebilirsin", confirm, trash},
    {[](const Input& in) { return oneOf(in.ext, {"zip", "tar", "gz", "tgz", "rar", "7z", "bz2"}); },
     "Arşiv dosyası — içindekini çıkardıysan silebilirsin", confirm, trash},
    {[](const Input& in) { return oneOf(in.ext, {"mov", "mp4", "m4v", "avi", "mkv", "webm"}); },
     "Video — kişisel olabilir, silmeden emin ol", confirm, trash},
    {[](const Input& in) { return oneOf(in.ext, {"img", "raw", "sparseimage", "sparsebundle"}); },
     "Disk imajı — ne olduğunu kontrol et, bir VM/yedek olabilir", danger, trash},
    {[](const Input& in) {
         return oneOf(in.ext, {"jpg", "jpeg", "png", "heic", "tiff", "cr2", "nef", "arw", "dng", "psd", "gif"});
     },
     "Görsel — kişisel olabilir", confirm, trash},
    {[](const Input& in) { return oneOf(in.ext, {"sqlite", "db", "realm", "sqlite3"}); },
     "Veritabanı — uygulama verisi, dikkatli ol", confirm, trash},
    {[](const Input& in) {
         return containsAny(in.path, {"/documents/", "/desktop/", "/downloads/", "/movies/", "/pictures/"});
     },
     "Kişisel dosya — silmeden emin ol", confirm, trash},
    {[](const Input&) { return true; }, "Büyük dosya — ne olduğunu kontrol et", confirm, trash},
}};

constexpr bool everySafeRuleNamesItsPlaces() {
    for (const Rule& rule : rules)
        if (rule.safety == safe && rule.where == 0) return false;
    return true;
}
static_assert(everySafeRuleNamesItsPlaces(), "a safe rating by name must hold only in its places");

}  // namespace

Places Places::of(const fs::path& homeIn) {
    const fs::path home = Paths::standardize(homeIn);
    const auto lower = [](const fs::path& p) { return Text::asciiLower(Paths::standardize(p).native()); };
    Places places;
    for (const fs::path& p : {SystemPaths::cacheHome(home), home / ".cache", home / "Library/Caches"})
        places.cacheFolders.push_back(lower(p));
    for (const fs::path& p : {SystemPaths::configHome(home), SystemPaths::dataHome(home), SystemPaths::stateHome(home),
                              home / ".config", home / ".local/share", home / ".local/state", home / ".var/app",
                              home / "Library/Application Support"})
        places.appDataFolders.push_back(lower(p));
    places.developerFolders.push_back(lower(home / "Library/Developer"));
    places.logFolders.push_back(lower(home / "Library/Logs"));
    for (const fs::path& p : UserDirs::of(home).all()) places.personalFolders.push_back(lower(p));
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Movies", "Videos"})
        places.personalFolders.push_back(lower(home / name));
    return places;
}

Info classify(const fs::path& url, const Places& places) {
    std::string path = url.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const Input input{Text::asciiLower(path), Text::asciiLower(Paths::lastComponent(path)),
                      Text::asciiLower(Paths::extension(path)), &places};
    for (const Rule& rule : rules) {
        if (!rule.matches(input)) continue;
        // Out of its places a name says nothing: the user's own data is rated by what follows.
        if (rule.safety == safe && !madeFor(rule.where, input)) continue;
        return Info{std::string(rule.hint), rule.safety, rule.policy};
    }
    return {};  // unreachable: the last rule always matches
}

}  // namespace FileClassifier
