// The long operations of the application model: the scan with its X-ray, the user's clean,
// the automatic clean, both archives and the eviction pass.
//
// Each starts on the main thread (guard, busy flag, status text, copies of what the task
// needs), runs its work through the model's task service, and ends in one finish step on the
// main thread. A task's work captures only the shared services and its copies, never the model,
// so it may outlive the model; its progress comes back through the service's poster. A task
// that throws ends like one that failed: its result carries the error line.
#include "app/AppState.h"

#include "app/AppStateSelection.h"
#include "platform/Paths.h"
#include "platform/Saturating.h"

#include <algorithm>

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

// What a change reports when its work threw: nothing counted, the reason as its error line.
CleanResult failedResult(const std::string& error) {
    CleanResult r;
    r.errors.push_back("Beklenmeyen hata: " + error);
    return r;
}

CleanResult resultOf(Tasks::Outcome<CleanResult> outcome) {
    return outcome.value ? std::move(*outcome.value) : failedResult(outcome.error);
}

// The automatic clean's work: the result, or none when it did not run (a build ran, or the
// application quit before anything was removed), and the names of the categories it cleaned.
struct AutoClean {
    std::optional<CleanResult> result;
    std::vector<std::string> names;
};

}  // namespace

void AppState::scan() {
    if (isScanning_) return;
    services_->invalidateIndex();
    rescan();
}

void AppState::rescan() {
    if (isScanning_) return;
    isScanning_ = true;
    lastResult_.reset();
    scanStatus_ = "Başlıyor…";
    emit changed();
    scanParts_ = 2;
    scanStart_ = services_->steadyNow();
    scanSawBuild_ = false;
    // The X-ray runs beside the category scan and is shown as soon as it is ready; a failed
    // X-ray only leaves the previous one.
    tasks_->run<DiskXRay>(
        Tasks::Kind::read, [svc = services_, scanner = scanner_] { return svc->diskXRay(scanner); }, this,
        [this](Tasks::Outcome<DiskXRay> xray) {
            if (xray.value) {
                xray_ = std::make_shared<const DiskXRay>(std::move(*xray.value));
                emit changed();
            }
            scanPartEnded();
        });
    // A failed category scan keeps the categories shown.
    struct Found {
        std::vector<ScanCategory> categories;
        SelectionIndex index;
        bool buildRunning = false;
    };
    tasks_->run<Found>(
        Tasks::Kind::read,
        [svc = services_, scanner = scanner_, config = settings_->snapshot(), post = tasks_->poster(this), this] {
            Found found;
            found.buildRunning = svc->isBuildRunning();
            found.categories = svc->scanAll(scanner, config, [&post, this](const std::string& text) {
                // Runs on the main thread, only while the model lives.
                post([this, text] {
                    scanStatus_ = text;
                    emit changed();
                });
            });
            // Paths are standardised here, once per scan result, not on the main thread.
            found.index = SelectionIndex(found.categories);
            return found;
        },
        this,
        [this](Tasks::Outcome<Found> found) {
            if (found.value) {
                replaceCategories(std::move(found.value->categories), std::move(found.value->index));
                scanSawBuild_ = found.value->buildRunning;
            }
            scanStatus_ = "Disk haritası tamamlanıyor…";
            emit changed();
            scanPartEnded();
        });
}

void AppState::scanPartEnded() {
    if (--scanParts_ > 0) return;
    lastScanSeconds_ = std::chrono::duration_cast<std::chrono::seconds>(services_->steadyNow() - scanStart_).count();
    // The categories were published when they arrived; publishing them again would undo
    // what the user selected while the X-ray finished.
    buildRunningWarning_ = scanSawBuild_;
    isScanning_ = false;
    scanStatus_.clear();
    readDisk();
    fullDiskAccess_ = services_->hasFullDiskAccess();
    externalVolumes_ = services_->externalVolumes();
    emit changed();
}

void AppState::performClean(std::function<void()> completion) {
    // The freed figure is the one the cleaner counted as it removed: a difference of free
    // space would also carry whatever other programs wrote or deleted meanwhile.
    const bool started = tasks_->run<CleanResult>(
        Tasks::Kind::change,
        [svc = services_, categories = categories_, permanent = settings_->personalPolicyPermanent(),
         emptyTrash = settings_->emptyTrashAfter()] { return svc->clean(categories, permanent, emptyTrash); },
        this,
        [this, names = Sel::cleanedNames(categories_), completion = std::move(completion)](
            Tasks::Outcome<CleanResult> outcome) { finishClean(resultOf(std::move(outcome)), names, completion); });
    if (!started) return;
    isCleaning_ = true;
    cleanStatus_ = "Güvenlik denetimi ve silme sürüyor…";
    emit changed();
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
    rescan();
}

void AppState::runAutoCleanIfDue() {
    if (options_.passive || !settings_->autoCleanEnabled()) return;
    // Never beside a scan or another change: two removals over the same paths.
    if (isScanning_ || changeRunning()) return;
    if (const auto& last = settings_->lastAutoRun()) {
        const auto since = between(*last, services_->now());
        // A last run in the future (a clock set back, restored settings) counts as due rather
        // than holding every clean off until that date.
        if (since >= WallClock::duration::zero() && since < settings_->autoInterval()) return;
    }
    std::set<CategoryKey> allowed;
    for (const CategoryKey key : settings_->autoCategories())
        if (AppSettings::autoAllowed().contains(key)) allowed.insert(key);
    const bool started = tasks_->run<AutoClean>(
        Tasks::Kind::change,
        [svc = services_, scanner = scanner_, config = settings_->snapshot(), allowed,
         emptyTrash = settings_->emptyTrashAfter(), quitting = tasks_->quitToken()] {
            // The build probe may take long; it runs here so the main thread never waits for it.
            if (svc->isBuildRunning()) return AutoClean{};
            const std::vector<ScanCategory> kept = Sel::automaticCandidates(svc->scanAll(scanner, config, {}), allowed);
            // The application quit during the scan: nothing was removed yet, and nothing is.
            if (quitting->load()) return AutoClean{};
            return AutoClean{svc->clean(kept, false, emptyTrash), Sel::cleanedNames(kept)};
        },
        this,
        [this](Tasks::Outcome<AutoClean> outcome) {
            if (!outcome.value) outcome.value = AutoClean{failedResult(outcome.error), {}};
            finishAutoClean(std::move(outcome.value->result), std::move(outcome.value->names));
        });
    if (!started) return;
    isScanning_ = true;
    autoCleaning_ = true;
    emit changed();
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
}

void AppState::performArchive(const fs::path& volume) {
    if (changeRunning()) return;
    // The disk may have gone since the menu listed it; its mount folder left behind on the
    // internal disk must not receive the files. The list is shown as it is now instead. (The
    // archive itself refuses a destination that is no longer a mount point, for a disk pulled
    // out after this check.)
    std::vector<fs::path> mounted = services_->externalVolumes();
    if (std::none_of(mounted.begin(), mounted.end(),
                     [&](const fs::path& v) { return Paths::standardize(v) == Paths::standardize(volume); })) {
        externalVolumes_ = std::move(mounted);
        emit changed();
        return;
    }
    const bool started = tasks_->run<CleanResult>(
        Tasks::Kind::change,
        [svc = services_, volume, categories = categories_] { return svc->archiveToExternal(categories, volume); },
        this,
        [this, names = Sel::cleanedNames(categories_)](Tasks::Outcome<CleanResult> outcome) {
            finishArchive(resultOf(std::move(outcome)), names);
        });
    if (!started) return;
    isArchiving_ = true;
    scanStatus_ = services_->volumeName(volume) + " diskine taşınıyor…";
    emit changed();
}

void AppState::finishArchive(CleanResult result, std::vector<std::string> names) {
    lastResult_ = result;
    isArchiving_ = false;
    scanStatus_.clear();
    history_->add(record(services_->now(), result.freedBytes, result, result.trashedCount, std::move(names), false));
    if (result.deletedCount > 0 && settings_->notifyManual())
        notify("Quillon · Harici diske taşındı", size(result.freedBytes) + " yer açıldı.");
    emit changed();
    rescan();
}

void AppState::performICloudArchive() {
    using Moved = std::pair<CleanResult, std::vector<fs::path>>;
    const bool started = tasks_->run<Moved>(
        Tasks::Kind::change,
        // Moving within the home's file system frees nothing until the uploaded copies are
        // evicted; the archive counts what a move off the volume released.
        [svc = services_, categories = categories_] { return svc->archiveToICloud(categories); }, this,
        [this, names = Sel::cleanedNames(categories_), noted = archivableSelectedBytes()](Tasks::Outcome<Moved> outcome) {
            if (!outcome.value) outcome.value = Moved{failedResult(outcome.error), {}};
            finishICloudArchive(outcome.value->first, outcome.value->second, names, noted);
        });
    if (!started) return;
    isArchiving_ = true;
    scanStatus_ = "iCloud Drive'a taşınıyor…";
    emit changed();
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
    iCloudPendingBytes_ = Saturating::add(iCloudPendingBytes_, uploading);
    isArchiving_ = false;
    scanStatus_.clear();
    for (auto& name : names) name += " → iCloud";
    history_->add(record(services_->now(), uploading, result, 0, std::move(names), false));
    if (settings_->notifyManual() && result.deletedCount > 0)
        notify("Quillon · iCloud'a taşındı", size(noted) + " yükleniyor; yüklendikçe Mac'ten boşalacak.");
    emit changed();
    rescan();
    // The eviction is a change too: it starts as soon as this one has ended.
    tasks_->whenNoChange([this] { evictICloudPending(); });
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
    // A failed pass leaves the list as it was, to be tried again on the next round.
    const bool started = tasks_->run<Cleaner::Eviction>(
        Tasks::Kind::change, [svc = services_, pending] { return svc->evictUploaded(pending); }, this,
        [this, pending](Tasks::Outcome<Cleaner::Eviction> eviction) {
            finishEviction(pending, eviction.value.value_or(Cleaner::Eviction{pending, iCloudPendingBytes_}));
        });
    if (!started) return;
    evicting_ = true;
}

void AppState::finishEviction(const std::vector<fs::path>& given, Cleaner::Eviction eviction) {
    // The pass answers only for the list it was given; entries stored meanwhile stay pending
    // behind its remaining ones.
    std::vector<fs::path> merged;
    const auto add = [&merged](const fs::path& path) {
        if (std::find(merged.begin(), merged.end(), path) == merged.end()) merged.push_back(path);
    };
    for (const auto& path : eviction.remaining) add(path);
    const std::vector<fs::path> stored = pendingList();
    for (const auto& path : stored)
        if (std::find(given.begin(), given.end(), path) == given.end()) add(path);
    if (merged != stored) storePending(merged);
    iCloudPendingBytes_ = eviction.localBytes;
    evicting_ = false;
    readDisk();
    emit changed();
}
