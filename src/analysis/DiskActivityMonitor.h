// The live disk-write monitor: every 3 seconds it samples the bytes-written counter of every
// process the user may inspect, turns counter growth into rates per group of processes,
// publishes the busiest 40 groups, keeps a 15-minute window of free-space readings to forecast
// when the disk will be full, and warns once an hour when that is less than 2 hours away.
//
// Threading: a main-thread QObject. Its timer runs on the main event loop and ticks
// synchronously, so ticks never overlap and the state needs no lock; readers on the main
// thread read it after `changed()`.
//
// Everything it reads from or hands to the outside (the process sampler, the clock, the
// free-space reading, the notification, the interface-language lookup, the home folder, our
// own process) comes through `Environment`, so tests script a whole world tick by tick. All
// intervals run on the steady clock: a change of the wall clock cannot produce a rate or a
// forecast. A free-space reading that fails is left out rather than taken as an empty disk.
// Totals since the watch began are kept for every running group and for at most
// `maxStoppedTotals` groups that stopped (the most recently seen), so memory stays flat over a
// run of days however many programs come and go.
#pragma once

#include "analysis/WriterStat.h"
#include "platform/ProcFs.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QTimer;

class DiskActivityMonitor : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    using Sample = ProcFs::ProcessInfo;
    // Interface-language lookup of a Turkish text (formats before they are filled); an empty
    // function keeps the Turkish text.
    using Translate = std::function<std::string(const std::string&)>;
    using Notify = std::function<void(const std::string& title, const std::string& body)>;
    using Terminate = std::function<bool(pid_t pid, std::uint64_t start)>;

    static constexpr std::size_t maxStoppedTotals = 200;

    struct Grouping {
        std::string key;
        std::string name;
        std::string detail;
        bool killable = false;
    };

    // Each part left empty takes the real one: sample(), the steady clock, the data volume's
    // free space, no notification at all (the application hands in its notifier), the Turkish
    // texts, $HOME, getpid(), getuid() and our ancestors read from /proc.
    struct Environment {
        std::function<std::vector<Sample>()> sample;
        std::function<Clock::time_point()> now;
        std::function<std::optional<std::int64_t>()> freeBytes;
        Notify notify;
        Translate translate;
        std::optional<std::filesystem::path> home;
        std::optional<pid_t> ownPid;
        std::optional<uid_t> uid;
        // The processes above us (shell, terminal, session); stopping one would end us too.
        std::optional<std::unordered_set<pid_t>> ancestors;
    };

    explicit DiskActivityMonitor(Environment environment = {}, QObject* parent = nullptr);
    ~DiskActivityMonitor() override;

    // Ticks once now, then every 3 seconds until stop(); a second call does nothing.
    void start();
    // No tick any more (quitting).
    void stop();
    // One sampling pass; publishes the state and emits `changed()`.
    void tick();

    const std::vector<WriterStat>& writers() const { return writers_; }
    double totalRate() const { return totalRate_; }
    // Bytes per hour by which free space shrank across the window (negative when it grew);
    // keeps its last value while the window is too young.
    double fillRatePerHour() const { return fillRatePerHour_; }
    // Present only while the disk is filling and less than 48 hours remain.
    std::optional<double> hoursUntilFull() const { return hoursUntilFull_; }
    Clock::time_point startedAt() const { return startedAt_; }
    // Seconds since creation on the monitor's own clock (the live screen's "still measuring").
    double secondsSinceStart() const;

    // Every inspectable process from /proc, in listing order.
    static std::vector<Sample> sample();
    // The group an executable belongs to; `home` shortens paths to "~" at a folder boundary.
    // `kernelName` is the process's kernel name when its executable is a memfd or a deleted
    // file (ProcessInfo::kernelName): a program outside bundles and renders then shows, and
    // groups by, that name.
    static Grouping group(const std::string& path, const std::filesystem::path& home, const Translate& translate = {},
                          std::string_view kernelName = {});
    // A Turkish duration for a number of hours ("%lld dakika", "%lld saat", "%lld gün").
    static std::string hoursText(double hours, const Translate& translate = {});
    // Asks every member of a killable group, except ourselves, to end (SIGTERM, checked against
    // the member's start time). Returns how many were signalled.
    static std::size_t stop(const WriterStat& writer, const Terminate& terminate = {});

signals:
    void changed();

private:
    struct Seen {
        std::uint64_t bytes = 0;
        std::uint64_t start = 0;
    };

    bool mayStop(const Sample& sample) const;
    void updateTrend(Clock::time_point now, std::int64_t freeBytes);
    void alertIfFilling(Clock::time_point now, std::int64_t freeBytes);
    std::string look(const std::string& text) const;

    Environment env_;
    std::filesystem::path home_;
    pid_t ownPid_ = 0;
    uid_t uid_ = 0;
    std::unordered_set<pid_t> ancestors_;

    std::vector<WriterStat> writers_;
    double totalRate_ = 0;
    double fillRatePerHour_ = 0;
    std::optional<double> hoursUntilFull_;
    Clock::time_point startedAt_;

    std::unordered_map<pid_t, Seen> last_;
    struct WatchTotal {
        std::int64_t bytes = 0;
        std::uint64_t lastSeen = 0;  // the tick that last sampled the group
    };
    void forgetOldStoppedTotals(const std::unordered_map<std::string, std::size_t>& running);

    std::unordered_map<std::string, WatchTotal> watchTotals_;
    std::uint64_t ticks_ = 0;
    Clock::time_point lastTick_;
    std::deque<std::pair<Clock::time_point, std::int64_t>> freeSamples_;
    QTimer* timer_ = nullptr;
    std::optional<Clock::time_point> lastAlert_;
    static constexpr double interval = 3.0;
};
