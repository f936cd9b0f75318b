// The monitor's tick: deltas of the per-process counters since the previous tick (0 for a new
// process, a reused process id or a counter that went backwards), grouped, sorted and cut to
// 40; then the free-space window and the fast-filling warning. Group tables keep first-seen
// order, so groups equal in every sort key stay in sampling order from tick to tick.
#include "analysis/DiskActivityMonitor.h"

#include "engine/Disk.h"
#include "platform/Paths.h"
#include "platform/ProcessSignal.h"
#include "platform/Saturating.h"
#include "platform/Text.h"

#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using Seconds = std::chrono::duration<double>;

// Prefixes the render group's key so it can never equal an executable path, a bundle or "vm".
constexpr std::string_view kRenderTag = "remotion:";
// Prefixes the key of a program known only by its kernel name (a memfd or deleted executable).
constexpr std::string_view kKernelNameTag = "comm:";
constexpr std::int64_t kListedLifetime = 1'000'000;
constexpr std::size_t kMaxWriters = 40;
constexpr auto kWindow = std::chrono::seconds(900);
constexpr auto kMinWindowAge = std::chrono::seconds(300);
constexpr std::size_t kMinSamples = 20;
constexpr double kFillingDrop = 1'000'000'000;
constexpr double kForecastHours = 48;
constexpr std::int64_t kAlertFreeBytes = 15'000'000'000;
constexpr double kAlertHours = 2;
constexpr auto kAlertSpacing = std::chrono::seconds(3600);

// Programs whose end would end the user's session, sound, bus or remote login, and the
// application's own names; a group or a member with one of these names is never stopped.
bool isProtectedName(std::string_view name) {
    static constexpr std::string_view exact[] = {
        "Finder",  "Dock",      "loginwindow", "SystemUIServer", "ControlCenter", "WindowServer",
        "Orbelle", "Quillon",   "systemd",     "gnome-shell",    "Xwayland",      "Xorg",
        "plasmashell", "wireplumber", "pulseaudio", "dbus-daemon", "dbus-broker", "sshd",
    };
    static constexpr std::string_view prefixes[] = {"kwin_", "pipewire", "xdg-desktop-portal"};
    for (auto n : exact)
        if (name == n) return true;
    for (auto p : prefixes)
        if (Text::startsWith(name, p)) return true;
    return false;
}

bool isSystemExecutable(std::string_view path) {
    static constexpr std::string_view folders[] = {"/System/",          "/usr/libexec/", "/usr/sbin/", "/sbin/",
                                                   "/usr/lib/systemd/", "/lib/systemd/"};
    for (auto f : folders)
        if (Text::startsWith(path, f)) return true;
    return false;
}

// A counter of the kernel's (unsigned) as a byte count, held at the largest one.
std::int64_t asBytes(std::uint64_t count) {
    return count > static_cast<std::uint64_t>(Saturating::max) ? Saturating::max : static_cast<std::int64_t>(count);
}

// Whole number of a rounded or truncated double, saturating instead of overflowing.
long long toWhole(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<long long>::max();
    if (value <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

// Fills the first "%@" or "%lld" of a looked-up format.
std::string fill(std::string format, std::string_view placeholder, std::string_view value) {
    const auto at = format.find(placeholder);
    if (at != std::string::npos) format.replace(at, placeholder.size(), value);
    return format;
}

std::string lookUp(const DiskActivityMonitor::Translate& translate, const std::string& text) {
    return translate ? translate(text) : text;
}

std::unordered_set<pid_t> ancestorsFromProc(pid_t self) {
    std::unordered_set<pid_t> found;
    auto who = ProcFs::identify(self);
    while (who && who->parent > 0 && found.insert(who->parent).second) who = ProcFs::identify(who->parent);
    return found;
}

std::filesystem::path homeFromEnvironment() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return Paths::standardize(home);
}

}  // namespace

DiskActivityMonitor::DiskActivityMonitor(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    if (!env_.sample) env_.sample = [] { return DiskActivityMonitor::sample(); };
    if (!env_.now) env_.now = [] { return Clock::now(); };
    if (!env_.freeBytes) env_.freeBytes = [] { return Disk::readFreeBytes(); };
    home_ = env_.home ? *env_.home : homeFromEnvironment();
    ownPid_ = env_.ownPid ? *env_.ownPid : ::getpid();
    uid_ = env_.uid ? *env_.uid : ::getuid();
    ancestors_ = env_.ancestors ? *env_.ancestors : ancestorsFromProc(ownPid_);
    startedAt_ = env_.now();
    lastTick_ = startedAt_;
}

DiskActivityMonitor::~DiskActivityMonitor() = default;

double DiskActivityMonitor::secondsSinceStart() const { return Seconds(env_.now() - startedAt_).count(); }

std::string DiskActivityMonitor::look(const std::string& text) const { return lookUp(env_.translate, text); }

void DiskActivityMonitor::start() {
    if (timer_ != nullptr) return;
    tick();
    timer_ = new QTimer(this);
    timer_->setInterval(static_cast<int>(interval * 1000));
    connect(timer_, &QTimer::timeout, this, &DiskActivityMonitor::tick);
    timer_->start();
}

void DiskActivityMonitor::stop() {
    if (timer_ != nullptr) timer_->stop();
}

std::vector<DiskActivityMonitor::Sample> DiskActivityMonitor::sample() {
    std::vector<Sample> samples;
    for (pid_t pid : ProcFs::listPids())
        if (auto info = ProcFs::read(pid)) samples.push_back(std::move(*info));
    return samples;
}

// Besides the path rules of group(): only the user's own processes, never when we run as
// root, never ourselves, our ancestors or the session's programs.
bool DiskActivityMonitor::mayStop(const Sample& s) const {
    if (uid_ == 0 || !s.uid || *s.uid != uid_) return false;
    if (s.pid == ownPid_ || ancestors_.count(s.pid) != 0) return false;
    // The kernel name is cut to 15 bytes, so the executable's own name is tested as well.
    return !isProtectedName(Paths::lastComponent(s.path)) && !isProtectedName(s.kernelName);
}

void DiskActivityMonitor::forgetOldStoppedTotals(const std::unordered_map<std::string, std::size_t>& running) {
    if (watchTotals_.size() <= running.size() + maxStoppedTotals) return;
    std::vector<std::pair<std::uint64_t, std::string>> stopped;
    for (const auto& [key, total] : watchTotals_)
        if (running.count(key) == 0) stopped.emplace_back(total.lastSeen, key);
    if (stopped.size() <= maxStoppedTotals) return;
    const auto keepEnd = stopped.begin() + static_cast<std::ptrdiff_t>(maxStoppedTotals);
    std::nth_element(stopped.begin(), keepEnd, stopped.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto it = keepEnd; it != stopped.end(); ++it) watchTotals_.erase(it->second);
}

void DiskActivityMonitor::tick() {
    const auto now = env_.now();
    const double dt = std::max(0.5, Seconds(now - lastTick_).count());
    lastTick_ = now;
    ++ticks_;

    std::unordered_map<pid_t, Seen> seen;
    std::vector<WriterStat> groups;
    std::unordered_map<std::string, std::size_t> groupIndex;
    double total = 0;
    for (const Sample& s : env_.sample()) {
        seen[s.pid] = {s.written, s.start};
        std::uint64_t delta = 0;
        if (const auto it = last_.find(s.pid);
            it != last_.end() && it->second.start == s.start && s.written >= it->second.bytes)
            delta = s.written - it->second.bytes;

        Grouping g = group(s.path, home_, env_.translate, s.kernelName);
        const auto [at, added] = groupIndex.try_emplace(g.key, groups.size());
        if (added)
            groups.push_back(WriterStat{.key = g.key, .name = std::move(g.name), .detail = std::move(g.detail),
                                        .killable = g.killable});
        WriterStat& w = groups[at->second];
        w.pids.push_back(s.pid);
        w.starts.push_back(s.start);
        w.lifetime = Saturating::add(w.lifetime, asBytes(s.written));
        const double rate = static_cast<double>(delta) / dt;
        w.ratePerSec += rate;
        if (!mayStop(s)) w.killable = false;
        auto& watched = watchTotals_[g.key];
        watched.bytes = Saturating::add(watched.bytes, asBytes(delta));
        watched.lastSeen = ticks_;
        total += rate;
    }
    last_ = std::move(seen);
    forgetOldStoppedTotals(groupIndex);

    for (WriterStat& w : groups) {
        const auto it = watchTotals_.find(w.key);
        w.sinceWatch = it == watchTotals_.end() ? 0 : it->second.bytes;
        if (isProtectedName(w.name)) w.killable = false;
        if (Text::endsWith(w.key, ".app")) w.icon = w.key;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const WriterStat& a, const WriterStat& b) {
        if (a.ratePerSec != b.ratePerSec) return a.ratePerSec > b.ratePerSec;
        if (a.sinceWatch != b.sinceWatch) return a.sinceWatch > b.sinceWatch;
        return a.lifetime > b.lifetime;
    });
    std::vector<WriterStat> shown;
    for (WriterStat& w : groups) {
        if (shown.size() == kMaxWriters) break;
        if (w.lifetime > kListedLifetime || w.ratePerSec > 0) shown.push_back(std::move(w));
    }
    writers_ = std::move(shown);
    totalRate_ = total;

    // A failed reading says nothing about the disk: the window, the forecast and the warning
    // stay as they were until the next good one.
    if (const auto free = env_.freeBytes()) {
        updateTrend(now, *free);
        alertIfFilling(now, *free);
    }
    emit changed();
}

void DiskActivityMonitor::updateTrend(Clock::time_point now, std::int64_t free) {
    freeSamples_.emplace_back(now, free);
    while (now - freeSamples_.front().first > kWindow) freeSamples_.pop_front();

    const auto& [oldestTime, oldestFree] = freeSamples_.front();
    if (now - oldestTime < kMinWindowAge || freeSamples_.size() < kMinSamples) {
        hoursUntilFull_.reset();
        return;
    }
    const double elapsed = Seconds(now - oldestTime).count();
    const double drop = static_cast<double>(oldestFree - free);
    fillRatePerHour_ = drop / elapsed * 3600;

    const std::size_t half = freeSamples_.size() / 2;
    double firstSum = 0;
    double secondSum = 0;
    for (std::size_t i = 0; i < freeSamples_.size(); ++i)
        (i < half ? firstSum : secondSum) += static_cast<double>(freeSamples_[i].second);
    const bool filling = drop > kFillingDrop &&
                         firstSum / static_cast<double>(half) > secondSum / static_cast<double>(freeSamples_.size() - half);
    const double hours =
        fillRatePerHour_ > 0 ? static_cast<double>(free) / fillRatePerHour_ : std::numeric_limits<double>::infinity();
    if (filling && hours < kForecastHours)
        hoursUntilFull_ = hours;
    else
        hoursUntilFull_.reset();
}

void DiskActivityMonitor::alertIfFilling(Clock::time_point now, std::int64_t free) {
    if (free >= kAlertFreeBytes || !hoursUntilFull_ || !(*hoursUntilFull_ < kAlertHours)) return;
    if (lastAlert_ && now - *lastAlert_ <= kAlertSpacing) return;
    // Set first: a notification the desktop suppresses still starts the hour's wait.
    lastAlert_ = now;
    std::string body = fill(look("Bu hızla yaklaşık %@ içinde dolacak."), "%@", hoursText(*hoursUntilFull_, env_.translate));
    if (!writers_.empty()) body += fill(look(" En çok yazan: %@."), "%@", writers_.front().name);
    if (env_.notify) env_.notify(look("Disk hızla doluyor"), body);
}

DiskActivityMonitor::Grouping DiskActivityMonitor::group(const std::string& path, const std::filesystem::path& home,
                                                         const Translate& translate, std::string_view kernelName) {
    const auto shortForm = [&](const std::string& p) { return home.empty() ? p : Paths::tildeDisplay(p, home); };
    if (Text::contains(path, "Virtualization.VirtualMachine"))
        return {"vm", lookUp(translate, "Sanal makine (Docker / Colima / VM)"),
                lookUp(translate, "Docker container'ları ve sanal makineler buradan yazar"), false};
    if (Text::contains(path, "/node_modules/.remotion/")) {
        const std::string project = path.substr(0, path.find("/node_modules/"));
        return {std::string(kRenderTag) + project, lookUp(translate, "Remotion render"), shortForm(project), true};
    }
    if (const auto at = path.find(".app/"); at != std::string::npos) {
        const std::string bundle = path.substr(0, at + 4);
        return {bundle, Paths::stem(bundle), shortForm(bundle), !Text::startsWith(bundle, "/System/")};
    }
    if (!kernelName.empty())
        return {std::string(kKernelNameTag) + std::string(kernelName), std::string(kernelName), shortForm(path),
                !isSystemExecutable(path)};
    return {path, Paths::lastComponent(path), shortForm(path), !isSystemExecutable(path)};
}

std::string DiskActivityMonitor::hoursText(double hours, const Translate& translate) {
    // Not a number reads as "unbounded"; every count saturates instead of overflowing.
    if (std::isnan(hours)) hours = std::numeric_limits<double>::infinity();
    if (hours < 1)
        return fill(lookUp(translate, "%lld dakika"), "%lld", std::to_string(std::max(1LL, toWhole(std::trunc(hours * 60)))));
    if (hours < 48) return fill(lookUp(translate, "%lld saat"), "%lld", std::to_string(toWhole(std::round(hours))));
    return fill(lookUp(translate, "%lld gün"), "%lld", std::to_string(toWhole(std::round(hours / 24))));
}

std::size_t DiskActivityMonitor::stop(const WriterStat& writer, const Terminate& terminate) {
    if (!writer.killable) return 0;
    std::size_t signalled = 0;
    // A member without its start time cannot be told from a newcomer with its id: skipped.
    for (std::size_t i = 0; i < writer.pids.size() && i < writer.starts.size(); ++i) {
        const pid_t pid = writer.pids[i];
        if (pid == ::getpid()) continue;
        if (terminate ? terminate(pid, writer.starts[i]) : ProcessSignal::terminate(pid, writer.starts[i])) ++signalled;
    }
    return signalled;
}
