// The long operations of the application model: the scan with its X-ray, the user's clean,
// the automatic clean, both archives and the eviction pass.
//
// Each starts on the main thread (guard, busy flag, status text, copies of what the task
// needs), runs its work through the task runner, and ends in one finish step on the main
// thread, reached through the mailbox. A task captures only the shared services, the mailbox
// and its copies, never the model, so it may outlive the model.
#include "app/AppState.h"

#include "app/AppStateMailbox.h"
#include "app/AppStateSelection.h"
#include "platform/Paths.h"

#include <algorithm>
#include <future>

namespace Sel = AppStateSelection;

namespace {

CleanupRecord record(AppState::WallClock::time_point date, std::int64_t freed, const CleanResult& result,
                     std::int64_t trashed, std::vector<std::string> names, bool automatic) {
    CleanupRecord r;
    r.date = date;
    r.freedBytes = freed;
    r.deletedCount = result.deletedCount;
    r.trashedCount = trashed;
    r.categories = std::move(names);
    r.automatic = automatic;
    return r;
}

bool removedSomething(const CleanResult& r) { return r.deletedCount + r.trashedCount > 0; }

}  // namespace

void AppState::scan() {
    if (isScanning_) return;
    isScanning_ = true;
    lastResult_.reset();
    scanStatus_ = "Başlıyor…";
    emit changed();
    const ScanConfig config = settings_->snapshot();
    const SteadyClock::time_point start = services_->steadyNow();
    services_->run([svc = services_, box = mailbox_, scanner = scanner_, config, start] {
        const bool buildRunning = svc->isBuildRunning();
        // The X-ray runs beside the category scan and is shown as soon as it is ready.
        auto xrayPromise = std::make_shared<std::promise<std::optional<DiskXRay>>>();
        std::future<std::optional<DiskXRay>> xrayFuture = xrayPromise->get_future();
        svc->run([svc, box, scanner, xrayPromise] {
            std::optional<DiskXRay> xray;
            // A throw on a task's own thread would end the program; a failed X-ray only
            // leaves the previous one.
            try {
                xray = svc->diskXRay(scanner);
            } catch (...) {
            }
            if (xray)
                box->post([x = *xray](AppState& s) {
                    s.xray_ = x;
                    emit s.changed();
                });
            xrayPromise->set_value(std::move(xray));
        });
        std::optional<std::vector<ScanCategory>> categories;
        try {
            categories = svc->scanAll(scanner, config, [box](const std::string& text) {
                box->post([text](AppState& s) {
                    s.scanStatus_ = text;
                    emit s.changed();
                });
            });
        } catch (...) {
        }
        box->post([c = std::move(categories)](AppState& s) mutable {
            if (c) s.categories_ = std::move(*c);
            s.scanStatus_ = "Disk haritası tamamlanıyor…";
            emit s.changed();
        });
        std::optional<DiskXRay> xray = xrayFuture.get();
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(svc->steadyNow() - start).count();
        box->post([elapsed, x = std::move(xray), buildRunning](AppState& s) mutable {
            s.finishScan(static_cast<std::int64_t>(elapsed), std::move(x), buildRunning);
        });
    });
}

void AppState::finishScan(std::int64_t seconds, std::optional<DiskXRay> xray, bool buildRunning) {
    lastScanSeconds_ = seconds;
    if (xray) xray_ = std::move(xray);
    // The categories were published when they arrived; publishing them again would undo
    // what the user selected while the X-ray finished.
    buildRunningWarning_ = buildRunning;
    isScanning_ = false;
    scanStatus_.clear();
    readDisk();
    fullDiskAccess_ = services_->hasFullDiskAccess();
    externalVolumes_ = services_->externalVolumes();
    emit changed();
}

void AppState::performClean(std::function<void()> completion) {
    if (isCleaning_) return;
    isCleaning_ = true;
    cleanStatus_ = "Güvenlik denetimi ve silme sürüyor…";
    emit changed();
    // The freed figure is the one the cleaner counted as it removed: a difference of free
    // space would also carry whatever other programs wrote or deleted meanwhile.
    services_->run([svc = services_, box = mailbox_, names = Sel::cleanedNames(categories_), categories = categories_,
                    permanent = settings_->personalPolicyPermanent(), emptyTrash = settings_->emptyTrashAfter(),
                    completion = std::move(completion)] {
        CleanResult result = svc->clean(categories, permanent, emptyTrash);
        box->post([result, names, completion](AppState& s) { s.finishClean(result, names, completion); });
    });
}

void AppState::finishClean(CleanResult result, std::vector<std::string> names, std::function<void()> completion) {
    lastResult_ = result;
    history_->add(record(services_->now(), result.freedBytes, result, result.trashedCount, std::move(names), false));
    if (settings_->notifyManual() && removedSomething(result))
        notify("Quillon · Temizlik tamam", size(result.freedBytes) + " yer açıldı.");
    isCleaning_ = false;
    cleanStatus_.clear();
    services_->invalidateIndex();
    emit changed();
    if (completion) completion();
    scan();
    runWaitersIfIdle();
}

void AppState::runAutoCleanIfDue() {
    if (options_.passive || !settings_->autoCleanEnabled()) return;
    // Never beside the user's clean or an archive: two removals over the same paths.
    if (isScanning_ || changesRunning()) return;
    if (const auto& last = settings_->lastAutoRun()) {
        const auto since = between(*last, services_->now());
        // A last run in the future (a clock set back, restored settings) counts as due rather
        // than holding every clean off until that date.
        if (since >= WallClock::duration::zero() && since < settings_->autoInterval()) return;
    }
    isScanning_ = true;
    autoCleaning_ = true;
    emit changed();
    std::set<CategoryKey> allowed;
    for (const CategoryKey key : settings_->autoCategories())
        if (AppSettings::autoAllowed().contains(key)) allowed.insert(key);
    services_->run([svc = services_, box = mailbox_, scanner = scanner_, config = settings_->snapshot(), allowed,
                    emptyTrash = settings_->emptyTrashAfter()] {
        // The build probe may take long; it runs here so the main thread never waits for it.
        if (svc->isBuildRunning()) {
            box->post([](AppState& s) { s.finishAutoClean(std::nullopt, {}); });
            return;
        }
        const std::vector<ScanCategory> kept = Sel::automaticCandidates(svc->scanAll(scanner, config, {}), allowed);
        const CleanResult result = svc->clean(kept, false, emptyTrash);
        box->post([result, names = Sel::cleanedNames(kept)](AppState& s) { s.finishAutoClean(result, names); });
    });
}

void AppState::finishAutoClean(std::optional<CleanResult> result, std::vector<std::string> names) {
    autoCleaning_ = false;
    isScanning_ = false;
    if (result) {
        settings_->setLastAutoRun(services_->now());
        lastResult_ = result;
        if (removedSomething(*result)) {
            history_->add(record(services_->now(), result->freedBytes, *result, result->trashedCount, std::move(names), true));
            if (settings_->notifyAuto())
                notify("Quillon · Otomatik temizlik", size(result->freedBytes) + " yer açıldı.");
        }
        updateAutoRunText();
        readDisk();
    }
    emit changed();
    runWaitersIfIdle();
}

void AppState::performArchive(const fs::path& volume) {
    if (isArchiving_) return;
    isArchiving_ = true;
    scanStatus_ = services_->volumeName(volume) + " diskine taşınıyor…";
    emit changed();
    services_->run([svc = services_, box = mailbox_, volume, names = Sel::cleanedNames(categories_),
                    categories = categories_] {
        CleanResult result;
        // A disk unplugged since the menu was built leaves its mount folder behind on the
        // internal disk; files moved there would not leave the machine at all.
        const std::vector<fs::path> mounted = svc->externalVolumes();
        const bool stillMounted = std::any_of(mounted.begin(), mounted.end(), [&](const fs::path& v) {
            return Paths::standardize(v) == Paths::standardize(volume);
        });
        if (stillMounted)
            result = svc->archiveToExternal(categories, volume);
        else
            result.errors.push_back(svc->volumeName(volume) + ": disk takılı değil");
        box->post([result, names](AppState& s) { s.finishArchive(result, names); });
    });
}

void AppState::finishArchive(CleanResult result, std::vector<std::string> names) {
    lastResult_ = result;
    isArchiving_ = false;
    scanStatus_.clear();
    history_->add(record(services_->now(), result.freedBytes, result, result.trashedCount, std::move(names), false));
    if (result.deletedCount > 0 && settings_->notifyManual())
        notify("Quillon · Harici diske taşındı", size(result.freedBytes) + " yer açıldı.");
    emit changed();
    scan();
    runWaitersIfIdle();
}

void AppState::performICloudArchive() {
    if (isArchiving_) return;
    isArchiving_ = true;
    scanStatus_ = "iCloud Drive'a taşınıyor…";
    emit changed();
    services_->run([svc = services_, box = mailbox_, names = Sel::cleanedNames(categories_), categories = categories_,
                    noted = archivableSelectedBytes()] {
        // Moving within the home's file system frees nothing until the uploaded copies are
        // evicted; the archive counts what a move off the volume released.
        auto [result, moved] = svc->archiveToICloud(categories);
        box->post([result, moved, names, noted](AppState& s) { s.finishICloudArchive(result, moved, names, noted); });
    });
}

void AppState::finishICloudArchive(CleanResult result, std::vector<fs::path> moved, std::vector<std::string> names,
                                   std::int64_t noted) {
    // An archive that moved nothing has nothing on its way up.
    const std::int64_t uploading = result.deletedCount > 0 ? noted : 0;
    lastResult_ = result;
    if (!moved.empty()) {
        std::vector<fs::path> pending = pendingList();
        for (auto& path : moved)
            if (std::find(pending.begin(), pending.end(), path) == pending.end()) pending.push_back(std::move(path));
        storePending(pending);
    }
    iCloudPendingBytes_ = Sel::saturatingAdd(iCloudPendingBytes_, uploading);
    if (evicting_) notedDuringPass_ = Sel::saturatingAdd(notedDuringPass_, uploading);
    isArchiving_ = false;
    scanStatus_.clear();
    for (auto& name : names) name += " → iCloud";
    history_->add(record(services_->now(), uploading, result, 0, std::move(names), false));
    if (settings_->notifyManual() && result.deletedCount > 0)
        notify("Quillon · iCloud'a taşındı", size(noted) + " yükleniyor; yüklendikçe Mac'ten boşalacak.");
    emit changed();
    scan();
    evictICloudPending();
    runWaitersIfIdle();
}

std::vector<fs::path> AppState::pendingList() const {
    const std::vector<std::string> stored = services_->defaults->stringArray(pendingKey).valueOr({});
    return {stored.begin(), stored.end()};
}

void AppState::storePending(const std::vector<fs::path>& list) const {
    Defaults::Json array = Defaults::Json::array();
    for (const auto& path : list) array.push_back(path.string());
    services_->defaults->set(pendingKey, std::move(array));
}

void AppState::evictICloudPending() {
    if (options_.passive) return;
    const std::vector<fs::path> pending = pendingList();
    if (pending.empty()) {
        if (iCloudPendingBytes_ != 0) {
            iCloudPendingBytes_ = 0;
            emit changed();
        }
        return;
    }
    if (evicting_) return;
    evicting_ = true;
    notedDuringPass_ = 0;
    services_->run([svc = services_, box = mailbox_, pending] {
        Cleaner::Eviction eviction = svc->evictUploaded(pending);
        box->post([pending, eviction](AppState& s) { s.finishEviction(pending, eviction); });
    });
}

void AppState::finishEviction(const std::vector<fs::path>& given, Cleaner::Eviction eviction) {
    // The pass answers only for the list it was given; entries stored meanwhile (an iCloud
    // archive that ended during the pass) stay pending behind its remaining ones.
    std::vector<fs::path> merged;
    const auto add = [&merged](const fs::path& path) {
        if (std::find(merged.begin(), merged.end(), path) == merged.end()) merged.push_back(path);
    };
    for (const auto& path : eviction.remaining) add(path);
    const std::vector<fs::path> stored = pendingList();
    for (const auto& path : stored)
        if (std::find(given.begin(), given.end(), path) == given.end()) add(path);
    if (merged != stored) storePending(merged);
    iCloudPendingBytes_ = Sel::saturatingAdd(eviction.localBytes, notedDuringPass_);
    notedDuringPass_ = 0;
    evicting_ = false;
    readDisk();
    emit changed();
}
