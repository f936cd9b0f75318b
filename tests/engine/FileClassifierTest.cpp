#include "engine/FileClassifier.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using enum Safety;
using enum DeletePolicy;

struct Expected {
    std::string hint;
    Safety safety;
    DeletePolicy policy;
};

// Rule number -> what it yields (1-based; index 0 unused).
const std::vector<Expected> ruleResults{
    {},
    {"WhatsApp iCloud yedeği — silersen eski sohbetleri geri getiremezsin", danger, trash},
    {"iCloud uygulama yedeği — silmeden emin ol", danger, trash},
    {"Docker sanal diski — tüm image/container/volume burada. Direkt silme! Docker Desktop → Troubleshoot → Clean, "
     "ya da 'docker system prune -a --volumes'",
     danger, trash},
    {"Docker/VM sanal diski (Colima, OrbStack, Podman) — tüm image ve container'lar burada. Dosyayı silme; "
     "Quillon'un Docker kategorisindeki güvenli temizliği kullan.",
     danger, trash},
    {"Sanal makine diski — VM'i kullanmıyorsan sil, kullanıyorsan DOKUNMA", danger, trash},
    {"Xcode derleme cache'i — yeniden üretilir, güvenli", safe, permanent},
    {"Xcode cihaz destek dosyaları — telefon bağlanınca yeniden iner, güvenli", safe, permanent},
    {"Xcode uygulama arşivi — yayınladığın sürümler, gerekmiyorsa sil", confirm, trash},
    {"CapCut verisi — taslakların olabilir! CapCut → Ayarlar → Önbelleği temizle ile yap", confirm, trash},
    {"Claude uygulama verisi — uygulama yönetir, elle silme (içinden temizle)", confirm, trash},
    {"Editör durum yedeği — çöp, güvenli", safe, permanent},
    {"Editör durumu (Cursor/VS Code) — uygulama kapalıyken sil", confirm, trash},
    {"Cursor kod indeksi — yeniden oluşur, güvenli", safe, permanent},
    {"Chrome yapay zeka modeli — tekrar iner, güvenli", safe, permanent},
    {"Chrome güncelleyici cache'i — güvenli", safe, permanent},
    {"Android emülatör diski — kullanmıyorsan sil", confirm, trash},
    {"Android sistem imajı — yeniden indirilir", confirm, permanent},
    {"Simülatör varlığı — yeniden iner, güvenli", safe, permanent},
    {"Log dosyası — çöp, güvenli", safe, permanent},
    {"Uygulama cache'i — yeniden oluşur", safe, permanent},
    {"Kurulum dosyası — kurduysan silebilirsin", confirm, trash},
    {"Arşiv dosyası — içindekini çıkardıysan silebilirsin", confirm, trash},
    {"Video — kişisel olabilir, silmeden emin ol", confirm, trash},
    {"Disk imajı — ne olduğunu kontrol et, bir VM/yedek olabilir", danger, trash},
    {"Görsel — kişisel olabilir", confirm, trash},
    {"Veritabanı — uygulama verisi, dikkatli ol", confirm, trash},
    {"Kişisel dosya — silmeden emin ol", confirm, trash},
    {"Büyük dosya — ne olduğunu kontrol et", confirm, trash},
};

struct Case {
    const char* path;
    int rule;
};

int ruleOf(const FileClassifier::Info& info) {
    for (size_t i = 1; i < ruleResults.size(); ++i)
        if (ruleResults[i].hint == info.hint) return static_cast<int>(i);
    return 0;
}

// The places of the home "/h" as a machine without user-dirs.dirs names them.
const FileClassifier::Places& places() {
    static const FileClassifier::Places p = FileClassifier::Places::of("/h");
    return p;
}

void expectRule(const Case& c, const FileClassifier::Places& where = places()) {
    const auto info = FileClassifier::classify(c.path, where);
    const Expected& want = ruleResults.at(static_cast<size_t>(c.rule));
    EXPECT_EQ(info.hint, want.hint) << c.path << " gave rule " << ruleOf(info) << ", want " << c.rule;
    EXPECT_EQ(info.safety, want.safety) << c.path;
    EXPECT_EQ(info.policy, want.policy) << c.path;
}

}  // namespace

// One path per rule, each matched by nothing earlier in the table.
TEST(FileClassifier, EveryRuleInItsOwnCase) {
    const Case cases[] = {
        {"/h/Library/Application Support/WhatsApp/Backup/chat.db", 1},
        {"/h/Library/Mobile Documents/iCloud~com~x/Backup/data.bin", 2},
        {"/h/Library/Mobile Documents/iCloud~com~x/dump.tar", 2},
        {"/h/Library/Containers/com.docker.docker/Data/vms/0/disk.bin", 3},
        {"/h/other/Docker.raw", 3},
        {"/h/.colima/_lima/_disks/colima/datadisk", 4},
        {"/h/.lima/default/diffdisk", 4},
        {"/h/Library/Group Containers/HUC.dev.orbstack/data.img", 4},
        {"/h/.local/share/containers/podman/machine/qemu/disk.raw", 4},
        {"/h/VMs/ubuntu.qcow2", 5},
        {"/h/VMs/win.VMDK", 5},
        {"/h/VMs/x.utm", 5},
        {"/h/Parallels/Windows 11.pvm/disk.bin", 5},
        {"/h/Virtual Machines.localized/VMware/x.bin", 5},
        {"/h/.tart/vms/sonoma/disk.bin", 5},
        {"/h/Library/Developer/Xcode/DerivedData/App-abc", 6},
        {"/h/Library/Developer/Xcode/iOS DeviceSupport/17.0", 7},
        {"/h/Library/Developer/Xcode/Archives/2024-01-01", 8},
        {"/h/Desktop/App 2024.xcarchive", 8},
        {"/h/Movies/CapCut/User Data/drafts.bin", 9},
        {"/h/Library/Application Support/Claude/vm_bundles", 10},
        {"/h/Library/Application Support/Code/User/globalStorage/state.vscdb.backup", 11},
        {"/h/Library/Application Support/Code/User/globalStorage/state.vscdb", 12},
        {"/h/Library/Application Support/Cursor/User/other.vscdb", 12},
        {"/h/Library/Application Support/Cursor/snapshots/blob", 13},
        {"/h/Library/Application Support/Cursor/User/globalStorage/anysphere.cursor-retrieval/index.bin", 13},
        {"/h/Library/Application Support/Google/Chrome/OptGuideOnDeviceModel/2024.1/weights.bin", 14},
        {"/h/Library/Application Support/Google/GoogleUpdater/crx_cache/x.crx3", 15},
        {"/h/Library/Application Support/Google/Chrome/component_crx_cache/blob", 15},
        {"/h/.android/avd/Pixel.avd/userdata.bin", 16},
        {"/h/emu/userdata-qemu.img.qcow", 16},
        {"/h/Library/Android/sdk/system-images/android-34/google_apis/arm64-v8a", 17},
        {"/h/Downloads/system.img", 17},
        {"/h/Library/Developer/CoreSimulator/Volumes/iOS_21A.dmg", 18},
        {"/h/Library/Logs/server.LOG", 19},
        {"/h/.config/app/logs/run.h5", 19},
        {"/h/Library/Caches/com.x/blob", 20},
        {"/h/.cache/huggingface/model.safetensors", 20},
        {"/h/.config/Slack/Cache/blob", 20},
        {"/h/Downloads/Tool.dmg", 21},
        {"/h/x/macOS.xip", 21},
        {"/h/x/data.tgz", 22},
        {"/h/x/data.7z", 22},
        {"/h/x/clip.MKV", 23},
        {"/h/x/backup.sparsebundle", 24},
        {"/h/x/disk.img", 24},
        {"/h/x/photo.CR2", 25},
        {"/h/x/app.realm", 26},
        {"/h/Documents/thesis", 27},
        {"/h/Desktop/stuff/blob", 27},
        {"/h/Pictures/Lib/x.bin", 27},
        {"/h/Music/Logic", 28},
    };
    std::set<int> covered;
    for (const Case& c : cases) {
        expectRule(c);
        covered.insert(c.rule);
    }
    EXPECT_EQ(covered.size(), 28u);
}

// Where more than one rule could match, the earlier one wins; lower-casing is applied to every
// test; extensions follow the platform's rule (last dot, hidden names have none).
TEST(FileClassifier, FirstMatchingRuleWinsAndCaseDoesNotMatter) {
    const Case cases[] = {
        {"/h/Library/Caches/Foo/big.bin", 20},
        {"/H/LIBRARY/CACHES/FILE.BIN", 20},
        {"/h/Library/Caches/app/debug.log", 19},
        {"/h/Downloads/Installer.dmg", 21},
        {"/h/Documents/photos.zip", 22},
        {"/h/.android/avd/Pixel.avd/disk.qcow2", 5},
        {"/h/Library/Mobile Documents/com~apple~CloudDocs/old.tar", 2},
        {"/h/projects/old.tar", 22},
        {"/h/projects/x.tar.gz", 22},
        {"/h/Movies/Project Folder", 27},
        {"/h/Music/Project Folder", 28},
        {"/h/Library/Caches", 28},            // no trailing "/": not inside a caches folder
        {"/h/Library/Caches/", 28},           // a trailing "/" changes nothing
        {"/h/Library/Containers/com.docker.docker", 3},
        {"/h/Library/Application Support/WhatsApp/x.tar", 22},  // WhatsApp without "backup"
        {"/h/Desktop/.log", 27},              // a hidden name has no extension
        {"/h/Desktop/file.", 27},
        {"/h/Library/Developer/CoreSimulator/Caches/x.log", 18},
    };
    for (const Case& c : cases) expectRule(c);
}

// A file that merely has the model file's name is somebody's own data, never a rebuildable
// browser model; nor is a disk image called system.img outside the Android SDK taken by
// anything but its own rule.
TEST(FileClassifier, WeightsBinIsRebuildableOnlyInTheBrowserModelFolder) {
    expectRule({"/h/projects/ml/run3/weights.bin", 28});
    expectRule({"/h/Documents/ml/weights.bin", 27});
    expectRule({"/h/Library/Caches/x/weights.bin", 20});
    expectRule({"/h/Library/Application Support/Google/Chrome/OptGuideOnDeviceModel/weights.bin", 14});
}

// Linux installers in Downloads were rated as plain large files ("Büyük dosya") or as personal
// files; they are installers like a .dmg, and a cache folder still comes first.
TEST(FileClassifier, LinuxPackagesAndAppImagesAreInstallers) {
    const Case cases[] = {
        {"/h/Downloads/tool_1.0_amd64.deb", 21},
        {"/h/Downloads/tool-1.0.x86_64.RPM", 21},
        {"/h/Downloads/Tool-1.2-x86_64.AppImage", 21},
        {"/h/Downloads/org.example.App.flatpakref", 21},
        {"/h/Downloads/tool_12.snap", 21},
        {"/h/Downloads/NVIDIA-Linux-x86_64-535.run", 21},
        {"/h/.cache/debs/tool_1.0_amd64.deb", 20},
        {"/h/Downloads/runbook", 27},
    };
    for (const Case& c : cases) expectRule(c);
}

// A personal file is never a rebuildable application cache, however its folders are called:
// the rule holds only inside the cache folders and the cache-named folders of applications'
// data, and never below a personal folder, under its English name or the desktop's own.
TEST(FileClassifier, CacheNamedFoldersOutsideTheCachesAreNeverSafe) {
    testfs::TempDir dir;
    const fs::path home = testfs::makeDir(dir / "h");
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n");
    const FileClassifier::Places where = FileClassifier::Places::of(home);
    const std::string h = home.string();
    const std::pair<std::string, int> cases[] = {
        {h + "/Documents/thesis-data/cache/results-2023.h5", 27},
        {h + "/Belgeler/tez/.cache/sonuclar.h5", 28},
        {h + "/Videos/kurgu/cache/render.bin", 28},
        {h + "/research/cache/results.h5", 28},
        {h + "/projects/app/.cache/data.bin", 28},
        {h + "/.cache/huggingface/model.safetensors", 20},
        {h + "/Library/Caches/com.x/blob", 20},
        {h + "/.config/Code/Cache/data_1", 20},
        {h + "/.local/share/app/caches/blob", 20},
        {h + "/.config/app/settings.bin", 28},
    };
    for (const auto& [path, rule] : cases) expectRule({path.c_str(), rule}, where);
}

// A rule that rates a file rebuildable by the words of its path holds only in the places the
// words are made for: the cache folders, the developer tools' data, the logs folder and the
// applications' data. The same words in the user's own folders (a training run's logs/ in a
// project, a drone's flight logs in Documents, a survey folder called DeviceSupport) name
// their data, which is then rated by the rules after them: never safe, always to the Trash.
TEST(FileClassifier, ANameRuleHoldsOnlyInThePlacesItIsMadeFor) {
    testfs::TempDir dir;
    const fs::path home = testfs::makeDir(dir / "h");
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n");
    const FileClassifier::Places where = FileClassifier::Places::of(home);
    const std::string h = home.string();
    const std::pair<std::string, int> inPlace[] = {
        {h + "/Library/Developer/Xcode/DerivedData/App-abc", 6},
        {h + "/Library/Developer/Xcode/iOS DeviceSupport/17.0", 7},
        {h + "/.config/Code/User/globalStorage/state.vscdb.backup", 11},
        {h + "/.config/Cursor/snapshots/blob", 13},
        {h + "/.config/Cursor/User/globalStorage/anysphere.cursor-retrieval/index.bin", 13},
        {h + "/.config/google-chrome/OptGuideOnDeviceModel/2024.1/weights.bin", 14},
        {h + "/.cache/google-chrome/component_crx_cache/blob", 15},
        {h + "/Library/Developer/CoreSimulator/Volumes/iOS_21A.dmg", 18},
        {h + "/Library/Logs/app/server.log", 19},
        {h + "/.local/state/app/logs/run.bin", 19},
        {h + "/.cache/tool/debug.log", 19},
        {h + "/.cache/huggingface/blob", 20},
    };
    const std::pair<std::string, int> usersOwn[] = {
        {h + "/Projects/ml/logs/checkpoint-0420.pt", 28},
        {h + "/Documents/drone/logs/flight.bin", 27},
        {h + "/Belgeler/drone/logs/ucus.bin", 28},
        {h + "/Documents/survey/DeviceSupport", 27},
        {h + "/Documents/survey/DeviceSupport/points.bin", 27},
        {h + "/Projects/app/DerivedData/model.bin", 28},
        {h + "/research/CoreSimulator/results.h5", 28},
        {h + "/Projects/site/build.log", 28},
        {h + "/Documents/notes/server.LOG", 27},
        {h + "/Projects/cursor/snapshots/blob", 28},
        {h + "/code/anysphere-fork/index.bin", 28},
        {h + "/Projects/ml/optguideondevicemodel/weights.bin", 28},
        {h + "/Downloads/googleupdater/x.bin", 27},
        {h + "/Documents/state.vscdb.backup", 12},  // the editor's state rule, which asks
        {h + "/Projects/app/logs/dump.sqlite", 26},
    };
    for (const auto& [path, rule] : inPlace) expectRule({path.c_str(), rule}, where);
    for (const auto& [path, rule] : usersOwn) {
        expectRule({path.c_str(), rule}, where);
        const auto info = FileClassifier::classify(path, where);
        EXPECT_NE(info.safety, safe) << path;
        EXPECT_EQ(info.policy, trash) << path;
    }
}
