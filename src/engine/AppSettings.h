// The user's persistent settings. Every setter stores the new value, writes all settings at
// once as one JSON text under "OrbelleSettings.v2" in the stored values, then tells the
// subscribers. Loading (in the constructor) applies the stored value without writing
// anything; a value that cannot be decoded leaves the defaults, except that a readable list
// of protected paths is still taken (protection must never silently vanish), and the value
// is kept under "OrbelleSettings.v2.bozuk" when the first change overwrites it.
//
// Folder lists may hold names that are not UTF-8 (a folder picked in a file dialog); they are
// stored exactly (see the .cpp), so saving never fails on them. A save that fails anyway (a
// full disk, an unwritable config folder) leaves the stored file as it was and is logged once,
// until a save succeeds again.
//
// Stored numbers are kept as they are; where they are used (the scan configuration, the
// automatic-clean interval) they are raised to at least 1 and multiplied without overflow.
//
// Main thread only; the scan works on the ScanConfig copy that snapshot() returns. With a
// writer (setWriter) the settings are written off the calling thread, in order, each write
// holding the whole state of its moment, so the last state wins; the values read here change
// at once.
#pragma once

#include "engine/Models.h"
#include "platform/ChangeObservers.h"
#include "platform/Defaults.h"
#include "platform/OnceLog.h"
#include "platform/ReferenceDate.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppSettings {
public:
    using Date = ReferenceDate::Clock::time_point;

    static constexpr std::string_view storageKey = "OrbelleSettings.v2";

    // The categories automatic cleaning may ever touch.
    static const std::set<CategoryKey>& autoAllowed();

    // Loads from `store`; `home` is the folder relative entries are resolved against.
    explicit AppSettings(Defaults store = Defaults::standard(), fs::path home = {});
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    // The home folder relative entries are resolved against.
    const fs::path& home() const { return home_; }
    const std::vector<std::string>& baseFolders() const { return baseFolders_; }
    const std::vector<std::string>& protectedPaths() const { return protectedPaths_; }
    std::int64_t activeDays() const { return activeDays_; }
    std::int64_t duplicateMinMB() const { return duplicateMinMB_; }
    const std::set<CategoryKey>& enabled() const { return enabled_; }
    bool personalPolicyPermanent() const { return personalPolicyPermanent_; }
    bool emptyTrashAfter() const { return emptyTrashAfter_; }
    bool autoCleanEnabled() const { return autoCleanEnabled_; }
    std::int64_t autoIntervalHours() const { return autoIntervalHours_; }
    const std::set<CategoryKey>& autoCategories() const { return autoCategories_; }
    const std::optional<Date>& lastAutoRun() const { return lastAutoRun_; }
    bool notifyAuto() const { return notifyAuto_; }
    bool notifyManual() const { return notifyManual_; }
    bool lowDiskAlert() const { return lowDiskAlert_; }
    std::int64_t lowDiskGB() const { return lowDiskGB_; }

    void setBaseFolders(std::vector<std::string> v);
    void setProtectedPaths(std::vector<std::string> v);
    void setActiveDays(std::int64_t v);
    void setDuplicateMinMB(std::int64_t v);
    void setEnabled(std::set<CategoryKey> v);
    void setPersonalPolicyPermanent(bool v);
    void setEmptyTrashAfter(bool v);
    void setAutoCleanEnabled(bool v);
    void setAutoIntervalHours(std::int64_t v);
    void setAutoCategories(std::set<CategoryKey> v);
    void setLastAutoRun(std::optional<Date> v);
    void setNotifyAuto(bool v);
    void setNotifyManual(bool v);
    void setLowDiskAlert(bool v);
    void setLowDiskGB(std::int64_t v);

    // The time between automatic cleans: autoIntervalHours, at least one hour.
    std::chrono::seconds autoInterval() const;

    // The configuration a scan runs with.
    ScanConfig snapshot() const;
    // The snapshot of the settings stored for `home` in the standard store, read afresh and
    // never written: what a clean started without the application's model must still respect.
    // Any thread (it builds its own instance).
    static ScanConfig storedSnapshot(const fs::path& home);

    ChangeObservers::Token subscribe(ChangeObservers::Callback callback) {
        return observers_.subscribe(std::move(callback));
    }
    void unsubscribe(ChangeObservers::Token token) { observers_.unsubscribe(token); }

    // Where a failed save is reported (standard error unless set).
    void setFailureLog(OnceLog::Sink sink) { saveLog_.setSink(std::move(sink)); }
    // How saves are written (see Defaults::Writer); empty: at once.
    void setWriter(Defaults::Writer writer) { writer_ = std::move(writer); }

private:
    void load();
    void save() const;
    template <class T>
    void assign(T& field, T value);

    Defaults store_;
    fs::path home_;
    ChangeObservers observers_;

    std::vector<std::string> baseFolders_{"Documents", "Developer", "Projects", "code", "src", "Desktop"};
    std::vector<std::string> protectedPaths_;
    std::int64_t activeDays_ = 30;
    std::int64_t duplicateMinMB_ = 40;
    std::set<CategoryKey> enabled_{CategoryKeys::allCases().begin(), CategoryKeys::allCases().end()};
    bool personalPolicyPermanent_ = false;
    bool emptyTrashAfter_ = false;
    bool autoCleanEnabled_ = false;
    std::int64_t autoIntervalHours_ = 24;
    std::set<CategoryKey> autoCategories_{CategoryKey::derivedData, CategoryKey::projectBuilds,
                                          CategoryKey::packageCaches};
    std::optional<Date> lastAutoRun_;
    bool notifyAuto_ = true;
    bool notifyManual_ = false;
    bool lowDiskAlert_ = true;
    std::int64_t lowDiskGB_ = 15;
    mutable OnceLog saveLog_;  // save() is const: the log only remembers what it reported
    Defaults::Writer writer_;
};
