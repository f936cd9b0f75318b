// The live activity page over a monitor fed by a scripted world (processes, clock, free
// space): header and row texts, colours, the banner, row reuse, the icons and the stop flow
// with a recording signal in place of the real one.
#include "Render.h"
#include "ScreenRenders.h"

#include "analysis/DiskActivityMonitor.h"
#include "ui/ActivityBanner.h"
#include "ui/ActivityRow.h"
#include "ui/ActivityView.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;
using Monitor = DiskActivityMonitor;

namespace {

// Goes into both the environment and the samples made by add(), so the scripted processes belong
// to the same user the monitor is told it runs as.
constexpr uid_t kUser = 1000;

// The machine as the monitor sees it. environment() hands out lambdas that capture this, so a
// World must stay at its address and outlive the monitor built from it. In return, a change to
// now, processes or free takes effect at the monitor's next call, without any hand-over.
struct World {
    // Nothing moves this clock but the tests themselves, so the time between two ticks is exact
    // and rates can be compared to the byte.
    Monitor::Clock::time_point now = Monitor::Clock::time_point(50'000s);
    std::vector<Monitor::Sample> processes;
    std::optional<std::int64_t> free = 500'000'000'000;

    Monitor::Environment environment() {
        Monitor::Environment env;
        // Returns the vector by value: a sample already handed out does not change when write()
        // later raises a counter in the world.
        env.sample = [this] { return processes; };
        env.now = [this] { return now; };
        env.freeBytes = [this] { return free; };
        // Notifications are swallowed, so a tick that decides to warn has no effect outside the
        // test.
        env.notify = [](const std::string&, const std::string&) {};
        env.home = "/home/ayşe";
        env.ownPid = 900;  // the monitor's idea of us; the real getpid() is a stranger to it
        env.uid = kUser;
        env.ancestors = std::unordered_set<pid_t>{1};
        return env;
    }
    // The written figure is a running counter, not an amount per tick. The pid is not checked for
    // duplicates; a pid added twice would have both entries raised by write(). The start value
    // matters only where a test looks at what is signalled, hence the default.
    void add(pid_t pid, std::uint64_t written, const std::string& path, std::uint64_t start = 7) {
        Monitor::Sample s;
        s.pid = pid;
        s.written = written;
        s.start = start;
        s.path = path;
        s.uid = kUser;
        processes.push_back(s);
    }
    // Raises the running counter of the process. A pid that is not in the world is passed over
    // silently, so a mistyped pid shows up as a missing rate, not as an error here.
    void write(pid_t pid, std::uint64_t bytes) {
        for (auto& p : processes)
            if (p.pid == pid) p.written += bytes;
    }
};

// Member order is part of the set-up: the monitor's environment points into world, and the view
// holds the monitor and a callback that writes to signalled. Members are built top to bottom and
// destroyed in reverse, so each one finds what it refers to alive.
struct Activity : testing::Test {
    World world;
    Monitor monitor{world.environment()};
    std::vector<std::pair<pid_t, std::uint64_t>> signalled;
    // The recorder takes the place of the real signal: it notes pid and start time and returns
    // true, so confirming a stop in these tests reaches no process of the machine.
    ActivityView view{monitor, [this](pid_t pid, std::uint64_t start) {
                          signalled.emplace_back(pid, start);
                          return true;
                      }};

    // Two ticks `seconds` apart in which each pid writes the given bytes.
    void ticks(const std::vector<std::pair<pid_t, std::uint64_t>>& writes, double seconds = 3) {
        // The first tick only sets the baseline. What a process had written before it does not
        // enter the rate, which is why the tests can start their counters at 5 000 000 and still
        // expect rates computed from the writes alone.
        monitor.tick();
        // Fractional seconds are held in a double, and the standard library does not convert a
        // floating duration to an integer one implicitly, so the cast is spelled out.
        world.now += std::chrono::duration_cast<Monitor::Clock::duration>(std::chrono::duration<double>(seconds));
        for (const auto& [pid, bytes] : writes) world.write(pid, bytes);
        monitor.tick();
    }
    // Looks a row up by the name it displays, such as "idle" for /usr/bin/idle, and returns the
    // first match. The result is null when no row has that name, for example before the first
    // tick.
    ActivityRow* row(const std::string& name) {
        for (auto* r : view.rows())
            if (r->writer().name == name) return r;
        return nullptr;
    }
};

TEST_F(Activity, NoWritersShowsEverythingButRows) {
    monitor.tick();
    EXPECT_TRUE(view.rows().empty());
    EXPECT_EQ(view.totalLabel()->text(), "Şu an toplam: —");
    EXPECT_NE(view.findChild<TextLabel*>("activityExplanation"), nullptr);
    // One tick gives a single reading of free space, from which no trend can be drawn, so the
    // banner still says that it is measuring.
    EXPECT_EQ(view.banner()->label()->text(), "Boş alan eğilimi ölçülüyor…");
    const QImage image = render::render(view, AppAppearance::Mode::light, 866, 600);
    EXPECT_FALSE(render::isBlank(image));
    EXPECT_TRUE(render::cutTexts(view).isEmpty());
}

// The rates sit in pairs on both sides of a threshold, and both thresholds are exclusive. Pid 11
// writes 10 000 000 bytes in 10 s, exactly 1 000 000 a second, and stays secondary; ten bytes more
// make pid 12 orange. The same step at 20 000 000 separates orange from red. The rounded texts are
// equal within a pair, so the colour alone tells them apart.
TEST_F(Activity, RateTextsAndColours) {
    world.add(11, 5'000'000, "/usr/bin/idle");     // 1 000 000 /s: secondary
    world.add(12, 5'000'000, "/usr/bin/busy");     // 1 000 001 /s: orange
    world.add(13, 5'000'000, "/usr/bin/heavy");    // 20 000 000 /s: orange
    world.add(14, 5'000'000, "/usr/bin/flood");    // 20 000 001 /s: red
    world.add(15, 5'000'000, "/usr/bin/trickle");  // 0.9 /s: "—"
    ticks({{11, 10'000'000}, {12, 10'000'010}, {13, 200'000'000}, {14, 200'000'010}, {15, 9}}, 10);
    render::render(view, AppAppearance::Mode::dark, 866, 600);
    // Read after the dark render, so the expected colours are worked out from the palette the view
    // has at that point.
    const QPalette& pal = view.palette();
    struct Case {
        const char* name;
        const char* text;
        QColor colour;
    } cases[] = {
        {"idle", "1 MB/sn", Style::level(pal, Style::Level::secondary)},
        {"busy", "1 MB/sn", Style::color(Style::SystemColor::orange, pal)},
        {"heavy", "20 MB/sn", Style::color(Style::SystemColor::orange, pal)},
        {"flood", "20 MB/sn", Style::color(Style::SystemColor::red, pal)},
        {"trickle", "—", Style::level(pal, Style::Level::secondary)},
    };
    for (const auto& c : cases) {
        ActivityRow* r = row(c.name);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->rateLabel()->text(), c.text) << c.name;
        EXPECT_EQ(r->rateLabel()->textColor(), c.colour) << c.name << " " << r->writer().ratePerSec;
    }
    // The sum is 42 000 002.9 bytes a second: 1 000 000 + 1 000 001 + 20 000 000 + 20 000 001 +
    // 0.9. The trickle row reads a dash, and its share is too small to show in the rounded total.
    EXPECT_EQ(view.totalLabel()->text(), "Şu an toplam: 42 MB/sn");
}

TEST_F(Activity, TotalBelowOneByteReadsADash) {
    world.add(11, 5'000'000, "/usr/bin/slow");
    ticks({{11, 1}}, 2);  // 0.5 bytes per second
    EXPECT_DOUBLE_EQ(monitor.totalRate(), 0.5);
    // The monitor keeps the fraction; the dash is a matter of display, for a total under one byte
    // a second just as for a row.
    EXPECT_EQ(view.totalLabel()->text(), "Şu an toplam: —");
}

// Builds rows straight from a WriterStat, without a monitor or view. Zero is shown in two ways: a
// rate or a since-watch figure of 0 reads as a dash, while a lifetime of 0 is spelled out. A
// single byte since the watch began already reads as 1 KB, and the rate of 0.9 still reads as a
// dash.
TEST(ActivityRowTexts, FiguresAndPlainNames) {
    struct Case {
        double rate;
        std::int64_t since;
        std::int64_t lifetime;
        const char* rateText;
        const char* sinceText;
        const char* lifetimeText;
    } cases[] = {
        {0, 0, 0, "—", "—", "Sıfır KB"},
        {0.9, 1, 1'500'000, "—", "1 KB", "1,5 MB"},
        {2'500'000, 7'250'000'000, 81'000'000'000, "2,5 MB/sn", "7,25 GB", "81 GB"},
    };
    for (const auto& c : cases) {
        ActivityRow row(WriterStat{.key = "/usr/bin/x", .name = "<b>x</b>", .detail = "/usr/bin/<i>x</i>",
                                   .ratePerSec = c.rate, .sinceWatch = c.since, .lifetime = c.lifetime});
        EXPECT_EQ(row.rateLabel()->text(), c.rateText);
        EXPECT_EQ(row.sinceLabel()->text(), c.sinceText);
        EXPECT_EQ(row.lifetimeLabel()->text(), c.lifetimeText);
        EXPECT_EQ(row.nameLabel()->text(), "<b>x</b>");  // TextLabel draws plain text only
    }
    // Stays in force to the end of the test. The row is built after it, so its texts are made in
    // English, with a decimal point instead of the comma.
    render::InLanguage english(Language::english);
    ActivityRow row(WriterStat{.key = "k", .name = "n", .ratePerSec = 2'500'000, .lifetime = 0});
    EXPECT_EQ(row.rateLabel()->text(), "2.5 MB/s");
    EXPECT_EQ(row.lifetimeLabel()->text(), "Zero KB");
}

// Rows are compared as pointers, so the test fails if the view rebuilds its widgets on a tick even
// when the new ones would show the same texts.
TEST_F(Activity, RowsAreKeptPerGroupAndFollowTheMonitorsOrder) {
    world.add(11, 5'000'000, "/usr/bin/first");
    world.add(12, 5'000'000, "/usr/bin/second");
    // Over 3 s this gives 3 000 bytes a second against 1 000, which puts "first" on top.
    ticks({{11, 9'000}, {12, 3'000}});
    ASSERT_EQ(view.rows().size(), 2u);
    ActivityRow* first = row("first");
    ActivityRow* second = row("second");
    EXPECT_EQ(view.rows()[0], first);

    world.now += 3s;
    // Now "second" leads both by rate and by sum: it writes 90 000 bytes while "first" writes
    // none, 93 000 against 9 000 since the start.
    world.write(12, 90'000);
    monitor.tick();
    EXPECT_EQ(view.rows(), (std::vector<ActivityRow*>{second, first}));  // same widgets, new order

    // The first element is pid 11, as add() appends in call order. With the process gone from the
    // sample, its row has to go at the next tick, and the remaining row must still be the same
    // widget.
    world.processes.erase(world.processes.begin());  // "first" exits
    world.now += 3s;
    monitor.tick();
    EXPECT_EQ(view.rows(), std::vector<ActivityRow*>{second});
}

TEST_F(Activity, BannerFollowsTheForecast) {
    // 21 readings over 300 s, free space falling steadily by 1.5 GB: 18 GB an hour.
    const auto fill = [&](std::int64_t finalFree) {
        for (int k = 0; k <= 20; ++k) {
            // Counts down to finalFree: the first reading lies 20 × 75 000 000 = 1.5 GB above it,
            // and the last one, at k = 20, is finalFree itself, so the hours left can be worked
            // out from the argument.
            world.free = finalFree + (20 - k) * 75'000'000;
            monitor.tick();
            // No step after the last reading: 21 readings have 20 gaps, 20 × 15 s = 300 s, and the
            // clock rests at the moment of the newest one.
            if (k < 20) world.now += 15s;
        }
    };
    // 106.2 GB at 18 GB an hour is 5.9 hours, just under the limit of 6, hence red. The banner
    // text rounds this to 6 hours, so the text alone would not show on which side of the limit the
    // forecast lies.
    fill(106'200'000'000);  // 5.9 hours left
    ASSERT_TRUE(monitor.hoursUntilFull());
    EXPECT_EQ(view.banner()->state(), ActivityRules::Banner::fillingFast);
    EXPECT_EQ(view.banner()->tone(), Style::SystemColor::red);
    EXPECT_EQ(view.banner()->symbol()->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(view.banner()->label()->text(), "Disk saatte 18 GB doluyor — bu hızla 6 saat içinde dolar.");
    render::render(view, AppAppearance::Mode::dark, 466, 380, "activity-filling");

    // The second run begins at 109.5 GB, above where the first one ended. Were the old readings
    // still counted, that jump would bend the trend and the exact figure below would not come out.
    world.now += 2000s;  // the old readings leave the window
    fill(108'000'000'000);  // exactly 6 hours left
    ASSERT_TRUE(monitor.hoursUntilFull());
    EXPECT_DOUBLE_EQ(*monitor.hoursUntilFull(), 6);
    // 108 / 18 is exactly 6, and that is already orange: red needs strictly less than six hours.
    EXPECT_EQ(view.banner()->tone(), Style::SystemColor::orange);
}

// Built by hand because the time is counted from the monitor's creation: the tick at 299 s is the
// first one, and a single second more ends the measuring phase although only two readings exist by
// then. The free space never changes here, so the trend found is flat.
TEST(ActivityBannerClock, MeasuringUntil300SecondsThenCalm) {
    World world;
    Monitor monitor(world.environment());
    ActivityView view(monitor);
    world.now += 299s;
    monitor.tick();
    EXPECT_EQ(view.banner()->label()->text(), "Boş alan eğilimi ölçülüyor…");
    // While measuring, the banner already carries the green tone and the seal; only its text
    // differs from the calm state.
    EXPECT_EQ(view.banner()->tone(), Style::SystemColor::green);
    EXPECT_EQ(view.banner()->symbol()->symbol(), "checkmark.seal.fill");
    world.now += 1s;
    monitor.tick();
    EXPECT_EQ(view.banner()->label()->text(), "Disk şu an dolmuyor — her şey yolunda.");
}

// The paths are chosen for the kind of group they form: a virtual machine service, a render tool
// inside node_modules, a plain binary and an application bundle. The first two get a readable
// group name in place of the file name.
TEST_F(Activity, RowIconsByGroupKind) {
    world.add(21, 9'000'000, "/System/Library/Frameworks/Virtualization.framework/XPCServices/"
                             "com.apple.Virtualization.VirtualMachine.xpc/Contents/MacOS/VM");
    world.add(22, 8'000'000, "/home/ayşe/klip/node_modules/.remotion/chrome-headless-shell");
    world.add(23, 7'000'000, "/usr/bin/rsync");
    world.add(24, 6'000'000, "/Applications/Görüntü Düzenleyici.app/Contents/MacOS/Görüntü");
    // A single tick is enough here: rows appear for processes that have written before, even
    // though no rate is known yet.
    monitor.tick();
    EXPECT_EQ(row("Sanal makine (Docker / Colima / VM)")->icon()->symbol(), "shippingbox.fill");
    EXPECT_EQ(row("Remotion render")->icon()->symbol(), "terminal");
    EXPECT_EQ(row("rsync")->icon()->symbol(), "terminal");
    ActivityRow* bundle = row("Görüntü Düzenleyici");
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->writer().icon);
    // The view is never shown, so isVisible() would be false for both icons. isVisibleTo() asks
    // whether the icon would appear if the row did.
    EXPECT_TRUE(bundle->bundleIcon()->isVisibleTo(bundle));
    EXPECT_FALSE(bundle->icon()->isVisibleTo(bundle));
    // Nothing in the test puts that bundle on disk, yet the row has to have a picture to draw.
    EXPECT_FALSE(bundle->bundleIcon()->pixmap().isNull());
    EXPECT_FALSE(row("rsync")->bundleIcon()->isVisibleTo(row("rsync")));
}

// Stopping sends exactly the members seen when the button was pressed, never our own process.
TEST_F(Activity, StopConfirmedSignalsTheRecordedMembersInOrder) {
    // The real pid of the test process joins the group. The monitor has been told that its own pid
    // is 900, so it lists this one like the others, and it is left to the stop flow to spare it.
    const pid_t self = ::getpid();
    world.add(31, 2'000'000, "/opt/render/bin/encoder", 101);
    world.add(self, 2'000'000, "/opt/render/bin/encoder", 555);
    world.add(32, 2'000'000, "/opt/render/bin/encoder", 102);
    world.add(33, 2'000'000, "/opt/render/bin/encoder", 103);
    monitor.tick();
    render::render(view, AppAppearance::Mode::light, 866, 600);
    ActivityRow* r = row("encoder");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->writer().killable);
    EXPECT_DOUBLE_EQ(r->stopOpacity(), 1.0);
    r->stopButton()->click();
    // click() returns while the box is still open, so the test can let time pass and press the
    // box's buttons itself.
    QMessageBox* box = view.confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "encoder kapatılsın mı?");

    // A tick while the box is open changes the rows but not the target.
    world.processes = {};
    // A newcomer from the same path lands in the same group. It was not there when the button was
    // pressed, so it must not receive a signal.
    world.add(40, 9'000'000, "/opt/render/bin/encoder", 140);
    world.now += 3s;
    monitor.tick();
    ASSERT_TRUE(view.confirmStop());
    // The recorded target still includes our own pid; it is left out only when the signals are
    // sent, as the recorder shows after the confirmation.
    EXPECT_EQ(view.confirmStop()->pids, (std::vector<pid_t>{31, self, 32, 33}));

    box->findChild<QPushButton*>("activityConfirmStop")->click();
    // Each pid goes out with the start time recorded for it. A pid can be reused by the system, so
    // the pair and not the pid alone identifies the process.
    EXPECT_EQ(signalled, (std::vector<std::pair<pid_t, std::uint64_t>>{{31, 101}, {32, 102}, {33, 103}}));
    EXPECT_FALSE(view.confirmStop());
    // No event loop runs in the test, so a box handed to deleteLater() would stay alive.
    // Delivering the deferred deletions lets the view's reference to it become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.confirmation(), nullptr);
}

TEST_F(Activity, CancelSignalsNothingAndClearsTheTarget) {
    world.add(31, 2'000'000, "/opt/render/bin/encoder", 101);
    monitor.tick();
    row("encoder")->stopButton()->click();
    ASSERT_NE(view.confirmation(), nullptr);
    view.confirmation()->findChild<QPushButton*>("activityCancelStop")->click();
    EXPECT_TRUE(signalled.empty());
    EXPECT_FALSE(view.confirmStop());
}

// Shows the other end of the opacity pair: 0.2 for a group that may not be stopped, 1.0 for one
// that may.
TEST_F(Activity, ProtectedGroupsButtonIsDimmedAndOpensNothing) {
    world.add(41, 2'000'000, "/usr/sbin/cupsd");
    world.add(42, 2'000'000, "/usr/bin/gnome-shell");
    monitor.tick();
    for (const char* name : {"cupsd", "gnome-shell"}) {
        ActivityRow* r = row(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_FALSE(r->stopButton()->isEnabled());
        EXPECT_DOUBLE_EQ(r->stopOpacity(), 0.2);
        // Sends mouse events instead of calling the view's own slots, so the disabled state of the
        // button is what has to stop them.
        QTest::mouseClick(r->stopButton(), Qt::LeftButton);
        EXPECT_EQ(view.confirmation(), nullptr);
    }
    EXPECT_TRUE(signalled.empty());
}

TEST_F(Activity, MarkupInANameStaysLiteralInTheBox) {
    // A file name cannot hold "/", so the group is given its name directly.
    world.add(51, 2'000'000, "/opt/tools/x");
    monitor.tick();
    ActivityRow* r = row("x");
    ASSERT_NE(r, nullptr);
    // A copy: the row keeps its real name, and only the signal carries the marked one, as if a
    // group with such a name had been stopped.
    WriterStat marked = r->writer();
    marked.name = "<b>x</b>";
    emit r->stopRequested(marked);
    ASSERT_NE(view.confirmation(), nullptr);
    // A message box guesses the format by default and would take the tags for rich text, showing a
    // bold x instead of the name.
    EXPECT_EQ(view.confirmation()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.confirmation()->text(), "<b>x</b> kapatılsın mı?");
    view.confirmation()->findChild<QPushButton*>("activityCancelStop")->click();
}

// Long Turkish names, a full list and an empty one, both looks, both languages, both sizes.
TEST(ActivityRenders, BothLooksLanguagesAndSizes) {
    for (const auto language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        const char* lang = language == Language::turkish ? "tr" : "en";
        for (const bool empty : {false, true}) {
            for (const auto& [width, height] : {std::pair{866, 600}, std::pair{466, 380}}) {
                // Declared outside the mode loop so that the light and the dark pass share it; the
                // light one runs first.
                double light = 0;
                for (const auto mode : {AppAppearance::Mode::light, AppAppearance::Mode::dark}) {
                    // World, monitor and view are new for each picture, so neither rates nor row
                    // order carry over from the one before.
                    World world;
                    if (!empty) {
                        world.add(61, 90'000'000'000, "/home/ayşe/Uygulamalarım/Görüntü İşleme Stüdyosu Profesyonel.app/Contents/MacOS/Stüdyo");
                        world.add(62, 3'000'000'000, "/System/Library/Frameworks/Virtualization.framework/"
                                                     "com.apple.Virtualization.VirtualMachine.xpc/Contents/MacOS/VM");
                        world.add(63, 800'000'000, "/home/ayşe/Projeler/Tanıtım Filmi Çekimleri/node_modules/.remotion/chrome");
                        world.add(64, 40'000'000, "/usr/bin/rsync");
                        world.add(65, 2'000'000, "/usr/sbin/cupsd");
                    }
                    Monitor monitor(world.environment());
                    ActivityView view(monitor, [](pid_t, std::uint64_t) { return false; });
                    monitor.tick();
                    world.now += 3s;
                    // Gives each writer a small rate, such as 62 000 bytes in 3 s for pid 62. The
                    // extra 45 000 000 for pid 61 lifts that row to about 15 MB a second, so the
                    // full list shows a fast writer beside slow ones.
                    for (auto& p : world.processes) p.written += p.pid * 1000;
                    world.write(61, 45'000'000);
                    monitor.tick();
                    const QString name = QString("activity-%1-%2-%3").arg(width).arg(lang).arg(empty ? "empty" : "full");
                    // The object names listed are those of labels that may be cut short; the long
                    // Turkish names do not fit at 466 pixels.
                    screens::renderAndCheck(view, mode, width, height, name, {"activityName", "activityDetail"},
                                            light);
                }
            }
        }
    }
}

}  // namespace
