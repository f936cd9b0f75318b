// The cleanup history, newest first, stored as one JSON array text under "OrbelleHistory.v1"
// in the stored values. Adding trims the list to its newest 100 entries; a longer stored list
// is loaded whole. A stored value that does not decode as an array of complete records gives
// an empty history, and is kept under "OrbelleHistory.v1.bozuk" when the next write replaces
// it. Every add and clear rewrites the array and then tells the subscribers. An add reads the
// stored list afresh, puts the record in front and writes it back under the stored values'
// lock, so two processes (the application and a command-line clean) keep each other's
// records. A failed write is logged once (until a write succeeds again); the record is still
// shown for this run.
//
// Main thread only. With a writer (setWriter) the writes run off the calling thread, in order:
// an added record shows at once, and the stored list, with what another process added
// meanwhile, replaces the one shown once its write has ended.
#pragma once

#include "engine/CleanupRecord.h"
#include "platform/ChangeObservers.h"
#include "platform/Defaults.h"
#include "platform/OnceLog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class HistoryStore {
public:
    static constexpr std::string_view storageKey = "OrbelleHistory.v1";
    static constexpr size_t maxRecords = 100;

    explicit HistoryStore(Defaults store = Defaults::standard());
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const std::vector<CleanupRecord>& records() const { return records_; }
    // Sum of freedBytes over all records, held at the 64-bit limits instead of overflowing.
    std::int64_t totalFreed() const;

    void add(CleanupRecord record);
    void clear();

    // Where a failed write is reported (standard error unless set).
    void setFailureLog(OnceLog::Sink sink) { saveLog_.setSink(std::move(sink)); }
    // How writes are carried out (see Defaults::Writer); empty: at once.
    void setWriter(Defaults::Writer writer) { writer_ = std::move(writer); }

    ChangeObservers::Token subscribe(ChangeObservers::Callback callback) {
        return observers_.subscribe(std::move(callback));
    }
    void unsubscribe(ChangeObservers::Token token) { observers_.unsubscribe(token); }

private:
    void load();
    void save();
    void noteWrite(bool ok);

    Defaults store_;
    ChangeObservers observers_;
    std::vector<CleanupRecord> records_;
    OnceLog saveLog_;
    Defaults::Writer writer_;
};
