// How long the window stops answering while the user works through long category pages and
// the confirmation sheet, and while a scan runs. A passive model holds one or more categories
// of N items each (default one of 300 and one of 3 000), the main window and then the sheet are
// shown on the offscreen platform at their real sizes, and for each action the benchmark
// reports the longest single stall of the main thread: the time of the action's own call and
// of every event the loop dispatches afterwards (layouts, paints, queued batches), the longest
// of them, in wall time and in the main thread's own CPU time (which the other work of a busy
// machine leaves out). Actions, in order: open the first page, scroll it to its end a page at a
// time, "Tümü" on every page, open the sheet, unfold every category in the sheet, scroll the
// sheet to its end, close it, "Hiçbiri" on every page. With --scan, a real scan of the given
// folder (a fake home from make_tree.py) runs while the main window shows the X-ray page, and
// the benchmark reports the scan's time, the longest event and the longest delay of a timer
// that should fire every 10 ms (the window's answer to input waits as long). Main thread only.
//
//   cmake -S . -B build -DORBELLE_BENCH=ON && cmake --build build --target list_stall_bench
//   build/bench/list_stall_bench [N | NxC ...] [--scan HOME]
//   (NxC: C categories of N items each; 3000x2 puts 6 000 lines in the sheet)
#include "app/AppState.h"
#include "ui/CleanConfirmSheet.h"
#include "ui/ContentView.h"
#include "ui/Style.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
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

    // The longest event dispatched since the last reset (or stall()).
    void reset() { longest_ = {}; }
    Stall longest() const { return longest_; }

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
// three ratings, a few locked. A second category holds large videos of the same shape, each
// with paths of its own.
ScanCategory category(int which, int count) {
    ScanCategory c;
    const std::string folder = which == 0 ? "/home/kullanici/Belgeler/Arşiv/2024/kopya-" : "/home/kullanici/Videolar/çekim-";
    if (which == 0) {
        c.key = CategoryKey::duplicates;
        c.name = "Kopya dosyalar";
        c.icon = "doc.on.doc";
        c.explanation = "Aynı içerikli dosyaların fazladan kopyaları. Biri kalır, diğerleri Çöp Kutusu'na gider.";
    } else {
        c.key = CategoryKey::largeFiles;
        c.name = "En büyük dosyalar";
        c.icon = "doc.richtext";
        c.explanation = "Evindeki en büyük dosyalar. Gerekmeyenleri Çöp Kutusu'na taşı.";
    }
    for (int i = 0; i < count; ++i) {
        ScanItem item;
        item.title = (which == 0 ? "Yıllık toplantı sunumu — düzeltilmiş son sürüm (" : "Düğün çekimi — ham görüntü, 4K (") +
                     std::to_string(i + 1) + (which == 0 ? ").key" : ").mov");
        item.subtitle = "~/Belgeler/Arşiv/2024/Çalışma klasörü " + std::to_string(i % 40) + "/kopya";
        item.paths = {folder + std::to_string(i)};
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

AppState::Services services(const fs::path& home) {
    AppState::Services services;
    services.home = home;
    services.notify = [](const std::string&, const std::string&) {};
    services.freeBytes = [] { return std::optional<std::int64_t>(120'000'000'000); };
    services.totalBytes = [] { return std::int64_t(500'000'000'000); };
    services.externalVolumes = [] { return std::vector<fs::path>{}; };
    return services;
}

AppState::Options passive() {
    AppState::Options options;
    options.passive = true;
    return options;
}

void run(TimedApp& app, const fs::path& home, int count, int categories) {
    AppState state(services(home), passive());
    std::vector<ScanCategory> list;
    for (int which = 0; which < categories; ++which) list.push_back(category(which, count));
    state.setCategories(list);
    std::vector<std::string> tags;
    for (const ScanCategory& c : list) tags.push_back(std::string(CategoryKeys::rawValue(c.key)));

    ContentView view(state, "xray");
    view.resize(1000, 720);
    view.show();
    app.settle();

    const Stall open = app.stall([&] { view.select(tags.front()); });
    const Stall scroll = scrollToEnd(app, named<QAbstractScrollArea>(*view.page(), "items"));
    Stall all;
    for (const std::string& tag : tags) {
        if (view.selectedTag() != tag) app.stall([&] { view.select(tag); });
        all.keep(app.stall([&view] { named<QAbstractButton>(*view.page(), "selectAll")->click(); }));
    }

    CleanConfirmSheet* sheet = nullptr;
    const Stall sheetOpen = app.stall([&] {
        sheet = new CleanConfirmSheet(state, &view);
        sheet->open();
    });
    Stall expand;
    const QList<QAbstractButton*> headers = sheet->findChildren<QAbstractButton*>(QStringLiteral("confirmCategoryHeader"));
    for (QAbstractButton* header : headers) expand.keep(app.stall([header] { header->click(); }));
    const Stall sheetScroll = scrollToEnd(app, named<QAbstractScrollArea>(*sheet, "confirmScroll"));
    delete sheet;
    app.settle();

    Stall none;
    for (const std::string& tag : tags) {
        if (view.selectedTag() != tag) app.stall([&] { view.select(tag); });
        none.keep(app.stall([&view] { named<QAbstractButton>(*view.page(), "selectNone")->click(); }));
    }

    const auto cell = [](const char* name, const Stall& s) { std::printf(" | %s %6.1f (%5.1f)", name, s.wall, s.cpu); };
    std::printf("%5d items x %d", count, categories);
    cell("open", open);
    cell("scroll to end", scroll);
    cell("select all", all);
    cell("sheet open", sheetOpen);
    cell("expand", expand);
    cell("sheet scroll", sheetScroll);
    cell("select none", none);
    std::printf("  (longest stall, ms: wall (main thread's CPU))\n");
    std::fflush(stdout);
}

// A real scan of `home` with the main window on the X-ray page, as after a click on "Tara".
void scan(TimedApp& app, const fs::path& home) {
    AppState state(services(home), passive());
    ContentView view(state, "xray");
    view.resize(1000, 720);
    view.show();
    app.settle();

    // A timer due every 10 ms: how late it fires is how long input would have waited.
    double latest = 0;
    Clock::time_point last = Clock::now();
    QTimer ping;
    ping.setTimerType(Qt::PreciseTimer);
    ping.setInterval(10);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        latest = std::max(latest, millis(now - last) - 10);
        last = now;
    });
    QEventLoop loop;
    QObject::connect(&state, &AppState::changed, &loop, [&] {
        if (!state.isScanning()) loop.quit();
    });
    const Clock::time_point start = Clock::now();
    app.reset();
    state.scan();
    last = Clock::now();
    ping.start();
    loop.exec();
    ping.stop();
    const Stall longest = app.longest();
    const double took = millis(Clock::now() - start);
    std::size_t items = 0;
    for (const ScanCategory& c : state.categories()) items += c.items.size();
    std::printf("scan of %s: %.0f ms, %zu categories, %zu items | longest event %6.1f (%5.1f) | timer late by %6.1f"
                "  (ms: wall (main thread's CPU))\n",
                home.c_str(), took, state.categories().size(), items, longest.wall, longest.cpu, latest);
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

    std::vector<std::pair<int, int>> lists;  // items, categories
    std::optional<fs::path> scanned;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scan" && i + 1 < argc) {
            scanned = fs::absolute(argv[++i]);
            continue;
        }
        const std::size_t x = arg.find('x');
        lists.emplace_back(std::atoi(arg.c_str()), x == std::string::npos ? 1 : std::atoi(arg.c_str() + x + 1));
    }
    if (lists.empty() && !scanned) lists = {{300, 1}, {3000, 1}};
    if (scanned) setenv("HOME", scanned->c_str(), 1);  // the scan's own defaults read the home

    TimedApp app(argc, argv);
    Style::installApplicationLook();
    for (const auto& [count, categories] : lists)
        if (count > 0 && categories > 0) run(app, home, count, std::min(categories, 2));
    if (scanned) scan(app, *scanned);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
