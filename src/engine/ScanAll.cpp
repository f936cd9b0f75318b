// The single entry point of a scan. It takes the build flag once, finds the projects once,
// runs every enabled category job, drops what the user protected, audits every path-based
// suggestion with the deletion rules and returns the non-empty categories in the fixed order
// of the job table.
//
// Threads: the scan runs on a thread of its own below the caller's priority (the caller waits),
// and its jobs run side by side on threads it starts (Parallel::forEach, one thread per job,
// that thread among them), all of them inheriting the lower priority; the call returns when all
// have finished; a job that throws ends the scan with its exception once the others have ended.
// Jobs may block for long (a tool's time-out, the home index another job is building), so
// they never go to a bounded shared pool. One mutex guards the result slots and the
// finished-job counter and is held only to store a result; the timing line is printed before
// taking it and the progress callback is called after releasing it, from the job's thread.
// Everything else runs on the scan's own thread. Nothing outlives the call.
#include "engine/ScanAll.h"

#include "engine/Parallel.h"
#include "engine/SafetyGuard.h"
#include "engine/ScanStamps.h"
#include "platform/Normalization.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace {

// The scan's own category jobs, run in parallel; results land in the slot of their job, so
// the order of completion never shows in the result.
std::vector<ScanCategory> runJobs(const std::vector<ScanJob>& jobs, const ProgressCallback& progress) {
    const bool timing = std::getenv("ORBELLE_TIMING") != nullptr;
    std::vector<std::optional<ScanCategory>> slots(jobs.size());
    size_t finished = 0;
    std::mutex lock;

    const auto runJob = [&](size_t i) {
        const ScanJob& job = jobs[i];
        const auto start = std::chrono::steady_clock::now();
        ScanCategory category = job.run();
        if (timing) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            const std::string line = "    ⏱ " + job.name + ": " + Text::fixed(took.count(), 1) + " sn\n";
            std::fwrite(line.data(), 1, line.size(), stdout);  // one write: lines of other jobs never interleave
        }
        size_t done = 0;
        {
            std::lock_guard guard(lock);
            slots[i] = std::move(category);
            done = ++finished;
        }
        if (progress)
            progress("Taranıyor… " + std::to_string(done) + "/" + std::to_string(jobs.size()) + " · " + job.name +
                     " bitti");
    };

    // One thread per job: a job that blocks never holds another back.
    Parallel::forEach(jobs.size(), jobs.size(), runJob);

    std::vector<ScanCategory> out;
    for (auto& slot : slots)
        if (slot) out.push_back(std::move(*slot));
    return out;
}

bool anyProtected(const std::vector<fs::path>& paths, const std::vector<fs::path>& entries) {
    for (const fs::path& p : paths)
        if (ScanAll::isProtected(p, entries)) return true;
    return false;
}

// The item as the deletion rules let it stand: unchanged when every path may go, trimmed to
// the allowed paths when some may not, locked when none may. Tool-command, simulator-erase
// and Docker-prune items are cleaned by their tools, not by path, and pass as they are.
ScanItem audited(const ScanItem& item, const SafetyGuard& guard) {
    if (!item.cleanVia.isPaths()) return item;
    std::vector<fs::path> allowed;
    size_t refused = 0;
    std::string firstReason;
    for (const fs::path& path : item.paths) {
        if (std::optional<std::string> reason = guard.check(path)) {
            if (refused++ == 0) firstReason = std::move(*reason);
        } else {
            allowed.push_back(path);
        }
    }
    if (refused == 0) return item;

    ScanItem renewed = item.renewed();
    if (!allowed.empty()) {
        renewed.bytes = Scanner::dirSize(allowed);
        renewed.paths = std::move(allowed);
        renewed.note = (item.note.empty() ? "" : item.note + " ") + std::to_string(refused) +
                       " alt öğe korunduğu için dışarıda bırakıldı (" + firstReason + ").";
        return renewed;
    }
    renewed.safety = Safety::danger;
    renewed.selected = false;
    renewed.locked = true;
    renewed.lockReason = "Korunuyor: " + firstReason;
    if (item.note.empty()) renewed.note = "Quillon bunu silmez: " + firstReason + ".";
    return renewed;
}

// Where two categories offer the same path with different ratings (a model in the cache rated
// safe by the largest files and "needs confirmation" by the AI models), the more careful
// rating stands in both: an item with such a path takes it, is no longer preselected, and goes
// to the Trash.
void carefulRatingsEverywhere(std::vector<ScanCategory>& categories) {
    std::map<fs::path, Safety> careful;
    for (const ScanCategory& category : categories)
        for (const ScanItem& item : category.items) {
            if (!item.cleanVia.isPaths()) continue;
            for (const fs::path& path : item.paths) {
                auto [it, inserted] = careful.emplace(Paths::standardize(path), item.safety);
                if (!inserted && item.safety > it->second) it->second = item.safety;
            }
        }
    for (ScanCategory& category : categories)
        for (ScanItem& item : category.items) {
            if (!item.cleanVia.isPaths()) continue;
            Safety most = item.safety;
            for (const fs::path& path : item.paths) most = std::max(most, careful[Paths::standardize(path)]);
            if (most == item.safety) continue;
            ScanItem renewed = item.renewed();
            renewed.safety = most;
            renewed.selected = false;
            renewed.policy = DeletePolicy::trash;
            item = std::move(renewed);
        }
}

}  // namespace

namespace ScanAll {

std::vector<ScanJob> jobTable(const Scanner& scanner, const ScanConfig& config, const std::vector<fs::path>& projects,
                              bool buildRunning) {
    // The order of this table is the order of the returned categories.
    const Scanner& s = scanner;
    std::vector<ScanJob> table{
        {CategoryKey::videoProduction, "Video üretim artıkları", [&s, &config] { return s.scanVideoProduction(config); }},
        {CategoryKey::systemJunk, "Sistem çöpü", [&s] { return s.scanSystemJunk(); }},
        {CategoryKey::appLeftovers, "Uygulama artıkları", [&s] { return s.scanAppLeftovers(); }},
        {CategoryKey::aiModels, "AI modelleri", [&s] { return s.scanAIModels(); }},
        {CategoryKey::projectDeps, "Eski proje bağımlılıkları",
         [&s, &projects, &config] { return s.scanProjectDeps(projects, config.activeDays); }},
        {CategoryKey::derivedData, "DerivedData", [&s, buildRunning] { return s.scanDerivedData(buildRunning); }},
        {CategoryKey::projectBuilds, "Proje build çıktıları",
         [&s, &projects, buildRunning] { return s.scanProjectBuilds(projects, buildRunning); }},
        {CategoryKey::packageCaches, "Paket cache'leri", [&s] { return s.scanPackageCaches(); }},
        {CategoryKey::archives, "Xcode Archives", [&s] { return s.scanArchives(); }},
        {CategoryKey::simulator, "Simülatör", [&s] { return s.scanSimulator(); }},
        {CategoryKey::docker, "Docker", [&s] { return s.scanDocker(); }},
        // The duplicate search always covers the whole home; the configured duplicate bases
        // are not read.
        {CategoryKey::duplicates, "Duplike dosyalar",
         [&s, &config, &projects] { return s.scanDuplicates({s.home}, config.duplicateMinBytes, config, projects); }},
        {CategoryKey::downloads, "İndirilenler", [&s] { return s.scanDownloads(50'000'000); }},
        {CategoryKey::largeFiles, "En büyük dosyalar", [&s] { return s.scanLargestFiles({s.home}, 100'000'000, 50); }},
        {CategoryKey::largeFolders, "En büyük klasörler", [&s] { return s.scanLargeFolders(500'000'000, 40); }},
    };
    std::vector<ScanJob> jobs;
    for (ScanJob& job : table)
        if (config.enabled.count(job.key) != 0) jobs.push_back(std::move(job));
    return jobs;
}

namespace {

void addForm(std::vector<fs::path>& forms, fs::path form) {
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
}

// A path in each form it is compared in: as given and in Unicode normalisation form C, so a
// name typed composed and a folder stored decomposed (or the reverse) are one path.
void addWithNormalForm(std::vector<fs::path>& forms, const fs::path& p) {
    addForm(forms, p);
    addForm(forms, Normalization::nfc(p.native()));
}

}  // namespace

std::vector<fs::path> protectedEntries(const std::vector<std::string>& entries, const fs::path& home) {
    std::vector<fs::path> out;
    for (const std::string& entry : entries) {
        const bool absolute = Text::startsWith(entry, "/");
        const bool tilde = entry == "~" || Text::startsWith(entry, "~/");
        if (!absolute && !tilde) continue;
        const fs::path written = Paths::expandTilde(entry, home);
        addWithNormalForm(out, written);
        // The folder as the disk spells it, so links behind a name typed in the other
        // normalisation form are resolved too.
        const fs::path spelled = Normalization::spelledOnDisk(written);
        addWithNormalForm(out, spelled);
        addWithNormalForm(out, Paths::resolveExistingPrefix(spelled));
    }
    return out;
}

bool isProtected(const fs::path& path, const std::vector<fs::path>& entries) {
    if (entries.empty()) return false;
    const fs::path written = Paths::standardize(path);
    std::vector<fs::path> forms;
    for (const fs::path& p : {written, Paths::resolveExistingPrefix(written),
                              Paths::resolveExistingPrefix(written.parent_path()) / written.filename()})
        addWithNormalForm(forms, p);
    for (const fs::path& entry : entries)
        for (const fs::path& p : forms)
            if (Paths::isUnder(p, entry) || Paths::isStrictlyUnder(entry, p)) return true;
    return false;
}

namespace {

// The scan itself, on the calling thread and the job threads it starts.
std::vector<ScanCategory> runHere(const Scanner& scanner, const ScanConfig& config, const ProgressCallback& progress,
                                  const JobFactory& makeJobs) {
    const auto say = [&](const std::string& text) {
        if (progress) progress(text);
    };
    const std::vector<fs::path> entries = protectedEntries(config.protectedPaths, Paths::standardize(scanner.home));
    // Every path the jobs measure is stamped as they measure it; the items take their stamps
    // at the end.
    ScanStamps::Recording recording;
    const ScanStamps::Join join(&recording);

    say("Projeler keşfediliyor…");
    std::vector<fs::path> projects;
    for (fs::path& project : Scanner::discoverProjects(config.bases, 4))
        if (!isProtected(project, entries)) projects.push_back(std::move(project));

    std::vector<ScanCategory> categories = runJobs(makeJobs(projects), progress);

    for (ScanCategory& category : categories) {
        std::erase_if(category.items, [&](const ScanItem& item) { return anyProtected(item.paths, entries); });
    }
    say("Güvenlik denetimi…");

    // The guard also knows the protected paths: the same rule runs again before removal.
    const SafetyGuard guard = SafetyGuard::standard(scanner.home, config.bases, config.protectedPaths);
    std::vector<ScanCategory> out;
    for (ScanCategory& category : categories) {
        for (ScanItem& item : category.items) item = audited(item, guard);
        if (!category.items.empty()) out.push_back(std::move(category));
    }
    carefulRatingsEverywhere(out);
    ScanStamps::attach(out, &recording);
    return out;
}

}  // namespace

std::vector<ScanCategory> run(const Scanner& scanner, const ScanConfig& config, const ProgressCallback& progress,
                              const JobFactory& makeJobs) {
    // The scan runs below the caller's priority, on a thread of its own, and so does every thread
    // and tool it starts (jobs, the home index, hashing): the window stays responsive while the
    // scan keeps every core busy, and on an idle core the scan runs as fast as before.
    std::vector<ScanCategory> out;
    Parallel::forEach(1, 1, [&](std::size_t) { out = runHere(scanner, config, progress, makeJobs); },
                      Parallel::Priority::background);
    return out;
}

}  // namespace ScanAll

std::vector<ScanCategory> Scanner::scanAll(const ScanConfig& config, const ProgressCallback& progress) const {
    const bool buildRunning = isBuildRunning();
    return ScanAll::run(*this, config, progress, [&](const std::vector<fs::path>& projects) {
        return ScanAll::jobTable(*this, config, projects, buildRunning);
    });
}
