// How long the window stops answering while the user works through a long category page and
// the confirmation sheet's group of it. A passive model holds one duplicates category of N
// items (default 300 and 3 000), the main window and then the sheet are shown on the offscreen
// platform at their real sizes, and for each action the benchmark reports the longest single
// stall of the main thread: the time of the action's own call and of every event the loop
// dispatches afterwards (layouts, paints, queued batches), the longest of them, in wall time and
// in the main thread's own CPU time (which the other work of a busy machine leaves out). Actions, in
// order: open the page, scroll it to its end a page at a time, "Tümü", open the sheet, unfold
// the category in the sheet, scroll the sheet to its end. Main thread only.
//
//   cmake -S . -B build -DORBELLE_BENCH=ON && cmake --build build --target list_stall_bench
//   build/bench/list_stall_bench [N ...]
#include "app/AppState.h"
#include "ui/CleanConfirmSheet.h"
#include "ui/ContentView.h"
#include "ui/Style.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double threadMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A span in wall time and in the main thread's own CPU time: on a busy machine the wall time
// also holds the time other processes had the core, the CPU time only what this thread did.
struct Stall {
    double wall = 0;
    double cpu = 0;
    void keep(const Stall& other) {
        wall = std::max(wall, other.wall);
        cpu = std::max(cpu, other.cpu);
    }
};

struct Stamp {
    Clock::time_point wall;
    double cpu;
    static Stamp now() { return {Clock::now(), threadMillis()}; }
    Stall operator-(const Stamp& from) const { return {millis(wall - from.wall), cpu - from.cpu}; }
};

// Times every event the loop dispatches from its top level (a nested dispatch belongs to its
// outer one) and keeps the longest since the last reset.
class TimedApp : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const Stamp start = Stamp::now();
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        longest_.keep(Stamp::now() - start);
        ++dispatched_;
        return handled;
    }

    // Runs `action`, then the loop until it has been idle for three turns in a row (at most two
    // seconds); the longest stall of the action's call and the events it caused.
    Stall stall(const std::function<void()>& action) {
        longest_ = {};
        const Stamp start = Stamp::now();
        action();
        longest_.keep(Stamp::now() - start);
        settle();
        return longest_;
    }

    void settle() {
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        int idle = 0;
        while (idle < 3 && Clock::now() < deadline) {
            const long before = dispatched_;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            idle = dispatched_ == before ? idle + 1 : 0;
        }
    }

private:
    int depth_ = 0;
    long dispatched_ = 0;
    Stall longest_;
};

// Duplicate copies as a big home has them: long Turkish names, a path, a note on some, the
// three ratings, a few locked.
ScanCategory duplicates(int count) {
    ScanCategory c;
    c.key = CategoryKey::duplicates;
    c.name = "Kopya dosyalar";
    c.icon = "doc.on.doc";
    c.explanation = "Aynı içerikli dosyaların fazladan kopyaları. Biri kalır, diğerleri Çöp Kutusu'na gider.";
    for (int i = 0; i < count; ++i) {
        ScanItem item;
        item.title = "Yıllık toplantı sunumu — düzeltilmiş son sürüm (" + std::to_string(i + 1) + ").key";
        item.subtitle = "~/Belgeler/Arşiv/2024/Çalışma klasörü " + std::to_string(i % 40) + "/kopya";
        item.paths = {"/home/kullanici/Belgeler/Arşiv/2024/kopya-" + std::to_string(i)};
        item.bytes = 1'000'000LL * (1 + (i * 7919) % 4000);
        item.safety = static_cast<Safety>(i % 3);
        item.policy = DeletePolicy::trash;
        item.locked = i % 97 == 5;
        if (item.locked) item.lockReason = "Bir video projesi bu dosyayı kullanıyor";
        if (i % 4 == 0) item.note = "Özgün dosya ~/Masaüstü/Sunumlar içinde kalır; bu kopya birebir aynı.";
        c.items.push_back(std::move(item));
    }
    return c;
}

// Scrolls `area` down one page at a time until it stays at its end; the longest stall.
Stall scrollToEnd(TimedApp& app, QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    Stall longest;
    for (int guard = 0; guard < 100'000; ++guard) {
        if (bar->value() >= bar->maximum()) {
            app.settle();  // a list that grows as it nears its end has its next part now
            if (bar->value() >= bar->maximum()) break;
        }
        longest.keep(app.stall([bar] { bar->setValue(bar->value() + bar->pageStep()); }));
    }
    return longest;
}

template <class W>
W* named(QWidget& root, const char* name) {
    W* found = root.findChild<W*>(QString::fromLatin1(name));
    if (found == nullptr) {
        std::fprintf(stderr, "no %s in the window\n", name);
        std::exit(2);
    }
    return found;
}

void run(TimedApp& app, const fs::path& home, int count) {
    AppState::Services services;
    services.home = home;
    services.notify = [](const std::string&, const std::string&) {};
    services.freeBytes = [] { return std::optional<std::int64_t>(120'000'000'000); };
    services.totalBytes = [] { return std::int64_t(500'000'000'000); };
    services.externalVolumes = [] { return std::vector<fs::path>{}; };
    AppState::Options options;
    options.passive = true;
    AppState state(std::move(services), options);
    state.setCategories({duplicates(count)});

    ContentView view(state, "xray");
    view.resize(1000, 720);
    view.show();
    app.settle();

    const Stall open = app.stall([&view] { view.select("duplicates"); });
    const Stall scroll = scrollToEnd(app, named<QAbstractScrollArea>(*view.page(), "items"));
    const Stall all = app.stall([&view] { named<QAbstractButton>(*view.page(), "selectAll")->click(); });

    CleanConfirmSheet* sheet = nullptr;
    const Stall sheetOpen = app.stall([&] {
        sheet = new CleanConfirmSheet(state, &view);
        sheet->open();
    });
    const Stall expand = app.stall([sheet] { named<QAbstractButton>(*sheet, "confirmCategoryHeader")->click(); });
    const Stall sheetScroll = scrollToEnd(app, named<QAbstractScrollArea>(*sheet, "confirmScroll"));
    delete sheet;

    const auto cell = [](const char* name, const Stall& s) { std::printf(" | %s %6.1f (%5.1f)", name, s.wall, s.cpu); };
    std::printf("%5d items", count);
    cell("open", open);
    cell("scroll to end", scroll);
    cell("select all", all);
    cell("sheet open", sheetOpen);
    cell("expand", expand);
    cell("sheet scroll", sheetScroll);
    std::printf("  (longest stall, ms: wall (main thread's CPU))\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // A fresh home and configuration of our own: the benchmark never reads the user's.
    char pattern[] = "/tmp/orbelle-list-bench-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr) return 1;
    const fs::path home = fs::path(root) / "home";
    for (const char* sub : {"home", "config", "data", "cache", "state", "tmp"}) fs::create_directories(fs::path(root) / sub);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fs::path(root) / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (fs::path(root) / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (fs::path(root) / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (fs::path(root) / "state").c_str(), 1);
    setenv("TMPDIR", (fs::path(root) / "tmp").c_str(), 1);
    setenv("ORBELLE_DEFAULTS", (fs::path(root) / "defaults.json").c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");

    TimedApp app(argc, argv);
    Style::installApplicationLook();
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {300, 3000};
    for (int count : counts)
        if (count > 0) run(app, home, count);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
