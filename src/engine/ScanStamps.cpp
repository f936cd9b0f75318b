/*
 * Measuring threads pass stamps through a thread-local pointer into one mutex-guarded map, attach
 * copies them into the items, and refusal later compares them with the disk. The map is keyed by
 * standardised paths, but an item's stamps are keyed by the path exactly as the item holds it.
 */
#include "engine/ScanStamps.h"

#include "engine/Scanner.h"
#include "platform/Paths.h"

namespace ScanStamps {

namespace {
thread_local Recording* recordingOfThread = nullptr;
}  // namespace

void Recording::add(const std::filesystem::path& path, const PathStamp& stamp) {
    std::lock_guard guard(lock_);
    // emplace keeps an existing entry, so measuring a path again cannot replace its stamp with a
    // later one that would hide a change made in between.
    stamps_.emplace(Paths::standardize(path), stamp);
}

std::optional<PathStamp> Recording::find(const std::filesystem::path& path) const {
    std::lock_guard guard(lock_);
    const auto it = stamps_.find(Paths::standardize(path));
    if (it == stamps_.end()) return std::nullopt;
    return it->second;
}

Join::Join(Recording* recording) : previous_(recordingOfThread) { recordingOfThread = recording; }

// Joins nest, so they must end innermost first and on the thread that made them.
Join::~Join() { recordingOfThread = previous_; }

Recording* current() { return recordingOfThread; }

void noteMeasured(const std::filesystem::path& path, const PathStamp& stamp) {
    if (recordingOfThread != nullptr) recordingOfThread->add(path, stamp);
}

void attach(std::vector<ScanCategory>& categories, const Recording* recording) {
    // Stamps taken here are not recorded again: this thread may still be joined.
    const Join none(nullptr);
    for (ScanCategory& category : categories)
        for (ScanItem& item : category.items)
            for (const auto& path : item.paths) {
                if (item.stamps.count(path) != 0) continue;
                std::optional<PathStamp> stamp = recording != nullptr ? recording->find(path) : std::nullopt;
                if (!stamp) stamp = Scanner::measure(path).stamp;
                if (stamp) item.stamps.emplace(path, *stamp);
            }
}

std::optional<std::string> refusal(const ScanItem& item, const std::filesystem::path& path,
                                   const std::filesystem::path& judged) {
    const auto stamp = item.stamps.find(path);
    // A path without a stamp is refused as well, because nothing records what the scan saw there.
    if (stamp == item.stamps.end() || !Scanner::unchangedSince(judged, stamp->second)) return kChangedAfterScan;
    return std::nullopt;
}

}  // namespace ScanStamps
