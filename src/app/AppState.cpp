// Construction in its fixed order, the timers, the disk status with the low-disk notification,
// the automatic-clean status text, selection and the derived values. The long operations are
// in AppStateOperations.cpp.
#include "app/AppState.h"

#include "app/AppAppearance.h"
#include "app/AppStateSelection.h"
#include "app/Localize.h"
#include "app/Notifier.h"
#include "app/Onboarding.h"
#include "app/SystemIntegration.h"
#include "engine/Disk.h"
#include "engine/DiskIndex.h"
#include "engine/Volumes.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"
#include "platform/Saturating.h"
#include "platform/SystemPaths.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Services = AppState::Services;

// Builds the application's model on replaceable functions and keeps its disk figures, status text
// and selection totals current. withDefaults() fills the gaps in the given Services and freezes
// the result, so later code calls these functions without testing them; presentWelcome may stay
// empty and is tested where it is used. Timers then drive the disk refresh, the automatic clean
// and the eviction pass. Selection edits change flags in categories_, drop the cached totals and
// emit changed(), and the getters compute the totals again on the next read.
std::shared_ptr<const Services> withDefaults(Services s) {
    if (!s.now) s.now = [] { return AppState::WallClock::now(); };
    if (!s.steadyNow) s.steadyNow = [] { return AppState::SteadyClock::now(); };
    if (!s.freeBytes) s.freeBytes = [] { return Disk::readFreeBytes(); };
    if (!s.totalBytes) s.totalBytes = [] { return Disk::totalBytes(); };
    if (!s.externalVolumes) s.externalVolumes = [] { return Volumes::external(); };
    if (!s.volumeName) s.volumeName = [](const fs::path& v) { return Volumes::name(v); };
    if (!s.volumeFreeBytes) s.volumeFreeBytes = [](const fs::path& v) { return Volumes::freeBytes(v); };
    if (!s.hasFullDiskAccess) s.hasFullDiskAccess = [] { return SystemIntegration::hasFullDiskAccess(); };
    if (!s.notify) s.notify = [](const std::string& t, const std::string& b) { Notifier::notify(t, b); };
    if (!s.isBuildRunning) s.isBuildRunning = [] { return Scanner::isBuildRunning(); };
    if (!s.scanAll)
        s.scanAll = [](const Scanner& scanner, const ScanConfig& config, const ProgressCallback& progress) {
            return scanner.scanAll(config, progress);
        };
    if (!s.diskXRay) s.diskXRay = [](const Scanner& scanner) { return scanner.diskXRay(); };
    if (!s.clean)
        s.clean = [](const std::vector<ScanCategory>& c, bool permanent, bool emptyTrash) {
            return Cleaner::clean(c, permanent, emptyTrash);
        };
    if (!s.archiveToExternal)
        s.archiveToExternal = [](const std::vector<ScanCategory>& c, const fs::path& v) {
            return Cleaner::archiveToExternal(c, v);
        };
    if (!s.archiveToICloud) s.archiveToICloud = [](const std::vector<ScanCategory>& c) { return Cleaner::archiveToICloud(c); };
    if (!s.evictUploaded) s.evictUploaded = [](const std::vector<fs::path>& u) { return Cleaner::evictUploaded(u); };
    if (!s.iCloudDriveRoot) s.iCloudDriveRoot = [] { return Cleaner::iCloudDriveRoot(); };
    if (!s.findsNothingHere)
        s.findsNothingHere = [](const Scanner& scanner, CategoryKey key) { return scanner.findsNothingHere(key); };
    if (!s.invalidateIndex) s.invalidateIndex = [] { DiskIndex::invalidate(); };
    if (!s.defaults) s.defaults = Defaults::standard();
    if (!s.home) s.home = SystemPaths::userHome();
    if (!s.applyAppearance) s.applyAppearance = [] { AppAppearance::apply(); };
    if (!s.language) s.language = [] { return Localize::language(); };
    if (!s.translate)
        s.translate = [](const std::string& text) { return Localize::text(text, Localize::language()); };
    // These fall back to the model's own functions, so they must follow the lines that fill
    // notify, translate and home; placed earlier they would copy empty values.
    if (!s.activity.notify) s.activity.notify = s.notify;
    if (!s.activity.translate) s.activity.translate = s.translate;
    if (!s.activity.home) s.activity.home = s.home;
    if (!s.uninstaller.translate) s.uninstaller.translate = s.translate;
    if (!s.uninstaller.home) s.uninstaller.home = s.home;
    return std::make_shared<const Services>(std::move(s));
}

}  // namespace

AppState::AppState() : AppState(Services{}, Options{}) {}

AppState::AppState(Services services) : AppState(std::move(services), Options{}) {}

AppState::AppState(Services services, Options options, QObject* parent)
    : QObject(parent),
      services_(withDefaults(std::move(services))),
      options_(options) {
    // The parameter has been moved from by now, so the rest of the body reads the completed
    // services instead.
    const Services& svc = *services_;
    // First of the model's children, so the last results are dropped before anything else of
    // the model goes.
    tasks_ = new Tasks(svc.run, this);
    // The two figures are set directly and not through readDisk(), because its low-disk check
    // reads settings_, which does not exist yet.
    freeBytes_ = readFree();
    usedFraction_ = readUsedFraction();
    Updater::Options updater = svc.updater.value_or(Updater::Options{});
    if (options_.passive) updater.scheduled = false;
    updater_ = new Updater(std::move(updater), this);
    Uninstaller::Environment uninstaller = svc.uninstaller;
    // The function is called here, not handed on, so the uninstaller gets the language in force at
    // construction.
    uninstaller.language = svc.language();
    // A removal holds the model's one change from its start to its end; the move it runs in
    // the background is part of that change.
    uninstaller.holdChange = [tasks = tasks_] { return tasks->holdChange(); };
    uninstaller.run = tasks_->runner(Tasks::Kind::read);
    uninstaller_ = new Uninstaller(std::move(uninstaller), this);
    // What an application took is gone from the disk: the next map walks the home again.
    connect(uninstaller_, &Uninstaller::removed, this, [this] { services_->invalidateIndex(); });
    DiskActivityMonitor::Environment activity = svc.activity;
    // Whoever renders a passive model ticks its monitor; that must not post anything either.
    if (options_.passive) activity.notify = [](const std::string&, const std::string&) {};
    activity_ = new DiskActivityMonitor(std::move(activity), this);
    // Both optionals can be dereferenced untested because withDefaults() has given each a value.
    settings_ = std::make_unique<AppSettings>(*svc.defaults, *svc.home);
    history_ = std::make_unique<HistoryStore>(*svc.defaults);
    if (!options_.passive) {
        // Each write locks, rewrites and syncs the whole file: never on the main thread, and
        // one after the other so the last state written is the last state set.
        const Defaults::Writer writer = [this](std::function<void()> write, std::function<void()> written) {
            // The work returns an empty Finish because the follow-up, `written`, is handed over
            // separately, with the model as its context.
            tasks_->start(
                Tasks::Kind::store,
                [write = std::move(write)]() -> Tasks::Finish {
                    write();
                    return {};
                },
                this, std::move(written));
        };
        settings_->setWriter(writer);
        history_->setWriter(writer);
    }
    scanner_ = Scanner{*svc.home};
    fullDiskAccess_ = svc.hasFullDiskAccess();
    externalVolumes_ = svc.externalVolumes();
    // The result can be ignored, since no view can be connected to changed() before the
    // constructor returns.
    updateAutoRunText();
    if (!options_.passive) {
        activity_->start();
        // The zero delay leaves this to the event loop, after the constructor has returned, and
        // with the model as context the call is dropped if the model is gone by then.
        QTimer::singleShot(0, this, [this] { services_->applyAppearance(); });
    }
    // Notifications need no permission here. Changes of the updater, the settings and the
    // history redraw whoever observes the model.
    connect(updater_, &Updater::changed, this, &AppState::changed);
    settings_->subscribe([this] { emit changed(); });
    history_->subscribe([this] { emit changed(); });
    if (!options_.passive) scheduleTimers();
}

// What is still to be written is written before the settings and the history go.
AppState::~AppState() { tasks_->flushStores(); }

// Pairs each of the two repeating timers with an earlier single shot, so the first run need not
// wait a whole interval: with the default timings the automatic clean is considered after 3
// seconds and then every 300, eviction after 5 and then every 60. The single shots leave no timer
// object to stop, so each tests timersStopped_ when it fires.
void AppState::scheduleTimers() {
    const Timings& t = options_.timings;
    timer_ = new QTimer(this);
    timer_->setInterval(t.autoCleanEvery);
    connect(timer_, &QTimer::timeout, this, [this] {
        // The relative text ages even when no clean runs.
        if (updateAutoRunText()) emit changed();
        runAutoCleanIfDue();
    });
    timer_->start();
    QTimer::singleShot(t.firstAutoClean, this, [this] {
        if (!timersStopped_) runAutoCleanIfDue();
    });
    evictTimer_ = new QTimer(this);
    evictTimer_->setInterval(t.refreshEvery);
    connect(evictTimer_, &QTimer::timeout, this, [this] {
        refreshDisk();
        evictICloudPending();
    });
    evictTimer_->start();
    QTimer::singleShot(t.firstEviction, this, [this] {
        if (!timersStopped_) evictICloudPending();
    });
    QTimer::singleShot(t.welcomeDelay, this, [this] {
        if (timersStopped_) return;
        // A value that is missing or not a boolean counts as not yet onboarded, so the welcome is
        // still offered.
        if (services_->defaults->boolean(Onboarding::onboardedKey).valueOr(false)) return;
        if (services_->presentWelcome) services_->presentWelcome(*this);
    });
}

// A failed reading becomes 0, which isLowDisk() takes as unknown and not as a full disk, so it
// raises no alert.
std::int64_t AppState::readFree() const { return services_->freeBytes().value_or(0); }

// The share of the volume in use: 500 GB in total with 125 GB free gives 375 / 500 = 0.75. A total
// below 1 returns 0 before the division. Free space is read anew here, so the result can differ
// slightly from what freeBytes_ implies while something is writing.
double AppState::readUsedFraction() const {
    const std::int64_t total = services_->totalBytes();
    if (total < 1) return 0;
    const std::int64_t free = readFree();
    return static_cast<double>(Saturating::subtract(total, free)) / static_cast<double>(total);
}

// Returns true only when the text differs from the one shown, which lets the timer skip changed()
// on ticks that alter nothing visible.
bool AppState::updateAutoRunText() {
    std::string text = autoRunText(settings_->lastAutoRun(), services_->now(), services_->language());
    if (text == lastAutoRunText_) return false;
    lastAutoRunText_ = std::move(text);
    return true;
}

std::string AppState::autoRunText(const std::optional<WallClock::time_point>& lastRun, WallClock::time_point now,
                                  Language language) {
    if (!lastRun) return Localize::text("Otomatik temizlik henüz çalışmadı", language);
    const std::string ago = RelativeDate::relative(*lastRun, now, language);
    // The placeholder is filled after the lookup, so a translation may put the elapsed time
    // wherever its own word order needs it.
    return Localize::fill(QString::fromStdString(Localize::text("Son otomatik: %@", language)), {QString::fromStdString(ago)})
        .toStdString();
}

AppState::WallClock::duration AppState::between(WallClock::time_point from, WallClock::time_point to) {
    // A stored date may lie anywhere the clock can hold; the plain difference could overflow.
    return WallClock::duration(
        Saturating::subtract(to.time_since_epoch().count(), from.time_since_epoch().count()));
}

// A fraction of 0.756 gives 75.6 and so 76. The checks come before the cast because converting a
// NaN or an out-of-range double to int is undefined; a negative fraction ends as 0, while nothing
// caps the result at 100.
int AppState::usedPercent() const {
    const double percent = std::round(usedFraction_ * 100);
    if (!std::isfinite(percent)) return 0;
    return static_cast<int>(std::clamp(percent, 0.0, static_cast<double>(std::numeric_limits<int>::max())));
}

// The setting counts decimal gigabytes, so 10 means 10,000,000,000 bytes, and free space of
// exactly that much is not low. The saturating product keeps a huge stored number from wrapping
// round to a negative threshold.
bool AppState::isLowDisk() const {
    const std::int64_t threshold = Saturating::multiply(settings_->lowDiskGB(), 1'000'000'000);
    return settings_->lowDiskAlert() && freeBytes_ > 0 && freeBytes_ < threshold;
}

std::int64_t AppState::totalSelectedBytes() const {
    // One pass yields both the selected and the archivable figure, so whichever getter runs first
    // fills the cache for the other. The cache is mutable and has no lock, which holds because the
    // model is used on the main thread only.
    if (!selectedTotals_) selectedTotals_ = AppStateSelection::totals(categories_, selectionIndex_, scanner_.home);
    return selectedTotals_->selected;
}
std::int64_t AppState::safeAvailableBytes() const { return safeAvailable_; }
std::int64_t AppState::archivableSelectedBytes() const {
    if (!selectedTotals_) selectedTotals_ = AppStateSelection::totals(categories_, selectionIndex_, scanner_.home);
    return selectedTotals_->archivable;
}
std::shared_ptr<const std::vector<ScanCategory>> AppState::distinctSelection() const {
    // The list is shared and const: selectionChanged() drops only the model's own reference, so a
    // caller still holding the earlier list keeps it intact.
    if (!distinct_)
        distinct_ = std::make_shared<const std::vector<ScanCategory>>(
            AppStateSelection::distinctSelection(categories_, selectionIndex_));
    return distinct_;
}
bool AppState::iCloudAvailable() const { return services_->iCloudDriveRoot().has_value(); }

std::set<CategoryKey> AppState::categoriesFindingNothing() const {
    std::set<CategoryKey> out;
    for (CategoryKey key : CategoryKeys::allCases())
        if (services_->findsNothingHere(scanner_, key)) out.insert(key);
    return out;
}

std::string AppState::size(std::int64_t bytes) const { return ByteFormat::format(bytes, services_->language()); }

void AppState::notify(const std::string& title, const std::string& body) const {
    if (!options_.passive) services_->notify(title, body);
}

// The reading is kept apart from the signal, so code that changes more than the disk figures can
// call readDisk() and still emit changed() just once.
void AppState::refreshDisk() {
    readDisk();
    emit changed();
}

void AppState::readDisk() {
    freeBytes_ = readFree();
    usedFraction_ = readUsedFraction();
    if (!isLowDisk()) return;
    const SteadyClock::time_point now = services_->steadyNow();
    // Spacing is measured on the steady clock, so setting the wall clock neither hastens nor
    // delays an alert. A second alert exactly 21,600 seconds (six hours) after the first is still
    // held back; with no earlier alert the first one passes at once.
    if (lastLowDiskAlert_ && now - *lastLowDiskAlert_ <= lowDiskAlertSpacing) return;
    lastLowDiskAlert_ = now;
    std::string hint;
    // There is no X-ray before the first result arrives, and then the hint stays empty. Taking the
    // front entry as the most written relies on growth being ordered largest first. The hint
    // carries its own leading space, so the message reads correctly with or without it.
    if (xray_ && !xray_->growth.empty()) {
        const XRayEntry& top = xray_->growth.front();
        hint = " Son 24 saatte en çok yazılan: " + Paths::lastComponent(top.name) + " (" + size(top.bytes) + ").";
    }
    notify("Quillon · Disk doluyor",
           "Sadece " + size(freeBytes_) + " boş kaldı." + hint + " Temizlemek için Quillon'u aç.");
}

// The arguments serve only for their ids; the flag is changed in the model's own list, found
// through the index. When the helper returns false the cached figures stay and no signal goes out.
void AppState::toggle(const ScanItem& item, const ScanCategory& category) {
    if (!AppStateSelection::toggle(categories_, selectionIndex_, category.id, item.id)) return;
    selectionChanged();
    emit changed();
}

void AppState::setAll(const ScanCategory& category, bool selected) {
    if (!AppStateSelection::setAll(categories_, selectionIndex_, category.id, selected)) return;
    selectionChanged();
    emit changed();
}

void AppState::selectSafeOnly() {
    AppStateSelection::selectSafeOnly(categories_);
    selectionChanged();
    emit changed();
}

// Only drops the caches, so several edits in a row cost one computation at the next read.
// safeAvailable_ is left alone because it depends on the list and not on what is selected.
void AppState::selectionChanged() {
    selectedTotals_.reset();
    distinct_.reset();
}

// The index must have been built for this very list, as nothing here checks it. Both are stored
// before the safe figure is computed from them, and the caches of the old list are dropped last.
// No signal is sent: that is left to the caller.
void AppState::replaceCategories(std::vector<ScanCategory> categories, SelectionIndex index) {
    categories_ = std::move(categories);
    selectionIndex_ = std::move(index);
    safeAvailable_ = AppStateSelection::safeAvailableBytes(categories_, selectionIndex_);
    selectionChanged();
}

void AppState::refreshVolumes() {
    externalVolumes_ = services_->externalVolumes();
    emit changed();
}

void AppState::setCategories(std::vector<ScanCategory> categories) {
    // The index is built before the list is moved away; afterwards there would be nothing
    // dependable left to index.
    SelectionIndex index(categories);
    replaceCategories(std::move(categories), std::move(index));
    emit changed();
}

void AppState::setXRay(std::optional<DiskXRay> xray) {
    // Each call with a value makes a new object, even for equal contents, so a view comparing
    // pointers notices it, while one still holding the old X-ray can go on reading it. No value
    // clears the X-ray.
    xray_ = xray ? std::make_shared<const DiskXRay>(std::move(*xray)) : nullptr;
    emit changed();
}

void AppState::afterChangesFinish(std::function<void()> fn) { tasks_->whenNoChange(std::move(fn)); }

void AppState::stopTimers() {
    timersStopped_ = true;
    tasks_->quit();
    // Both pointers are null in a passive model, where scheduleTimers() never ran.
    if (timer_ != nullptr) timer_->stop();
    if (evictTimer_ != nullptr) evictTimer_->stop();
    activity_->stop();
    updater_->stopSchedule();
}
