// The windowed application's scenes over a model with a scripted world: the tray's label and
// icon, opening the main and settings windows, the missing-tray fallback, and quitting, idle
// or while a clean runs, by the menu or by a signal. Quitting is exercised through the real
// event loop (QApplication::exec), as the entry runs it.
#include "AppStateWorld.h"
#include "Render.h"

#include "app/LaunchOptions.h"
#include "app/OpenMain.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "ui/Brand.h"
#include "ui/Button.h"
#include "ui/MenuBarLabel.h"
#include "ui/MenuBarPopover.h"
#include "ui/OrbelleApp.h"
#include "ui/SettingsView.h"
#include "ui/TrayIcon.h"
#include "ui/WelcomeWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;
using appstate_test::category;
using appstate_test::item;
using appstate_test::spin;
using appstate_test::waitFor;
using appstate_test::World;

// Runs the application's event loop as the entry does, starting with `begin`; 99 when the loop
// did not end within ten seconds.
int runLoop(const std::function<void()>& begin) {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10s);
    QTimer::singleShot(0, begin);
    return QApplication::exec();
}

// Runs `fn` once after `delay` on the running loop.
void after(std::chrono::milliseconds delay, std::function<void()> fn) {
    QTimer::singleShot(delay, std::move(fn));
}

class OrbelleAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        QApplication::setQuitOnLastWindowClosed(false);
        Updater::Options updater;
        updater.scheduled = false;
        world.updater = updater;
    }
    void TearDown() override {
        app.reset();
        world.cleanGate.open();
        world.scanGate.open();
        world.joinTasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.reset();
        QApplication::setQuitOnLastWindowClosed(true);
    }

    OrbelleApp& make(AppState::Options modelOptions = World::passive(), OrbelleApp::Options options = {}) {
        app.reset();
        state = std::make_unique<AppState>(world.services(), modelOptions);
        if (!options.trayAvailable) options.trayAvailable = [] { return true; };
        app = std::make_unique<OrbelleApp>(*state, std::move(options));
        return *app;
    }

    // A model whose own timers fire every few milliseconds.
    static AppState::Options busyTimers() {
        AppState::Options o;
        o.timings.autoCleanEvery = 20ms;
        o.timings.refreshEvery = 20ms;
        o.timings.firstAutoClean = 10ms;
        o.timings.firstEviction = 10ms;
        o.timings.welcomeDelay = 1h;
        return o;
    }

    std::size_t readings() {
        return world.locked([&] { return static_cast<std::size_t>(std::count(world.log.begin(), world.log.end(), "free")); });
    }

    // Starts a clean that holds at the gate until the test opens it.
    void startHeldClean() {
        state->setCategories({category(CategoryKey::derivedData, "Xcode DerivedData", {item("a", 1'000'000)})});
        world.cleanGate.close();
        state->performClean();
        ASSERT_TRUE(waitFor([&] { return world.cleanGate.someoneWaiting(); }));
    }

    World world;
    std::unique_ptr<AppState> state;
    std::unique_ptr<OrbelleApp> app;
};

TEST(MenuBarLabel, TextShowsTheWarningOnlyWithTheImageAndWhileTheDiskIsLow) {
    struct Case {
        int percent;
        bool low;
        bool image;
        const char* text;
    };
    const Case cases[] = {
        {37, true, true, "⚠︎ 37%"}, {37, false, true, "37%"}, {37, true, false, "37%"}, {37, false, false, "37%"},
        {0, false, true, "0%"},      {0, true, true, "⚠︎ 0%"},  {100, true, true, "⚠︎ 100%"}, {100, false, false, "100%"},
    };
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.percent) + (c.low ? " low" : "") + (c.image ? " image" : ""));
            EXPECT_EQ(MenuBarLabel::text(c.percent, c.low, c.image).toStdString(), c.text);
        }
    }
}

TEST(MenuBarLabel, LowDiskBadgeIsRedderAndEveryFigureIsDrawn) {
    const auto redness = [](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                sum += static_cast<double>(c.alphaF() * (c.redF() - c.blueF()));
            }
        return sum;
    };
    const auto glyph = std::optional<QImage>(QImage(36, 36, QImage::Format_ARGB32_Premultiplied));
    for (const int percent : {0, 7, 37, 100}) {
        SCOPED_TRACE(percent);
        const QImage normal = MenuBarLabel::image(percent, false, glyph, 32);
        const QImage low = MenuBarLabel::image(percent, true, glyph, 32);
        EXPECT_EQ(normal.size(), QSize(32, 32));
        EXPECT_GT(redness(low), redness(normal));
        // The number is drawn: another number gives another picture.
        EXPECT_NE(normal, MenuBarLabel::image(percent == 100 ? 99 : percent + 1, false, glyph, 32));
    }
    // Without the brand image the symbol stands in.
    EXPECT_NE(MenuBarLabel::image(37, false, std::nullopt, 32), MenuBarLabel::image(37, false, glyph, 32));
}

TEST_F(OrbelleAppTest, TrayShowsTheModelsPercentageAndRedrawsOnlyWhenItChanges) {
    // 37.4 % used: 62.6 GB free of 100 GB, below a 70 GB threshold the disk is low.
    world.total = 100'000'000'000;
    world.free = 62'600'000'000;
    make();
    state->settings().setLowDiskGB(70);
    state->refreshDisk();
    QSystemTrayIcon* icon = app->tray()->icon();
    // The tooltip is the header's text, not only the percentage the icon already shows.
    EXPECT_EQ(icon->toolTip(), "Quillon\n⚠︎ 62,6 GB boş · disk %37 dolu");
    const qint64 key = icon->icon().cacheKey();
    state->refreshDisk();
    EXPECT_EQ(icon->icon().cacheKey(), key) << "redrawn although nothing shown changed";
    state->settings().setLowDiskAlert(false);
    EXPECT_EQ(icon->toolTip(), "Quillon\n62,6 GB boş · disk %37 dolu");
    EXPECT_NE(icon->icon().cacheKey(), key);
    world.locked([&] { return world.free = 50'000'000'000; });
    state->refreshDisk();
    EXPECT_EQ(icon->toolTip(), "Quillon\n50 GB boş · disk %50 dolu");
    {
        render::InLanguage english(Language::english);
        world.locked([&] { return world.free = 40'500'000'000; });
        state->refreshDisk();
        EXPECT_EQ(icon->toolTip(), "Quillon\n40.5 GB free · disk 60% full");
    }
}

TEST_F(OrbelleAppTest, OpenMainOpensOnXRayRaisesTheOpenWindowAndStartsAfreshAfterClose) {
    make();
    EXPECT_EQ(app->mainWindow(), nullptr);
    OpenMain::post();
    QWidget* window = app->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Quillon");
    EXPECT_EQ(window->size(), QSize(1080, 720));
    EXPECT_EQ(app->content()->selectedTag(), "xray");
    EXPECT_EQ(window->palette().color(QPalette::Highlight), Brand::accent());

    // Open on another page: opening again keeps the window and its page.
    app->content()->select("apps");
    app->openMain();
    EXPECT_EQ(app->mainWindow(), window);
    EXPECT_EQ(app->content()->selectedTag(), "apps");

    // The window cannot be made smaller than 680 × 500.
    window->resize(300, 200);
    EXPECT_GE(window->width(), 680);
    EXPECT_GE(window->height(), 500);
    EXPECT_EQ(window->minimumSize(), QSize(680, 500));

    // Closed, it is built anew on the X-ray page; a later launch's request opens it too.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->mainWindow(), nullptr);
    testfs::TempDir dir("instance");
    SingleInstance instance(SingleInstance::Options{.directory = QString::fromStdString(dir.path().string())});
    app->listen(instance);
    emit instance.openMainRequested();
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_EQ(app->content()->selectedTag(), "xray");
}

TEST_F(OrbelleAppTest, PopoverMenuAndShortcutsReachTheirWindows) {
    make();
    app->start();
    MenuBarPopover* popover = app->tray()->popover();
    const auto press = [&](const char* name) {
        popover->popup(std::nullopt);
        ASSERT_TRUE(popover->isVisible());
        QTest::mouseClick(popover->findChild<Button*>(QString::fromLatin1(name)), Qt::LeftButton);
        EXPECT_FALSE(popover->isVisible());
    };
    press("menuDetails");
    ASSERT_NE(app->mainWindow(), nullptr);
    // Ctrl+, in the main window opens the settings; the popover's "Ayarlar" raises the same one.
    QApplication::setActiveWindow(app->mainWindow());
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->mainWindow()));
    QTest::keyClick(app->mainWindow(), Qt::Key_Comma, Qt::ControlModifier);
    QWidget* settings = app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_NE(settings->findChild<SettingsView*>(), nullptr);
    press("menuSettings");
    EXPECT_EQ(app->settingsWindow(), settings);

    // The tray menu: "Tara" (off while scanning), then the three window actions.
    QMenu* menu = app->tray()->menu();
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, QStringList({"Tara", "Detaylar", "Ayarlar", "Çıkış"}));
    world.scanGate.close();
    menu->actions().front()->trigger();
    EXPECT_TRUE(state->isScanning());
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions().front()->isEnabled());
    world.scanGate.open();
    ASSERT_TRUE(waitFor([&] { return !state->isScanning(); }));
}

TEST_F(OrbelleAppTest, ClickOnTheIconTogglesThePopover) {
    make();
    TrayIcon* tray = app->tray();
    tray->togglePopover();
    EXPECT_TRUE(tray->popover()->isVisible());
    tray->togglePopover();
    EXPECT_FALSE(tray->popover()->isVisible());
    // The click that closed the popup from outside reaches the icon next: it stays closed.
    tray->togglePopover();
    tray->popover()->close();
    tray->togglePopover();
    EXPECT_FALSE(tray->popover()->isVisible());
    spin(350ms);
    tray->togglePopover();
    EXPECT_TRUE(tray->popover()->isVisible());
}

TEST_F(OrbelleAppTest, IdleQuitEndsTheLoopAtOnceEvenDuringAScan) {
    struct Path {
        const char* name;
        std::function<void(OrbelleApp&)> quit;
    };
    const Path paths[] = {
        {"popover", [](OrbelleApp& a) {
             a.tray()->popover()->popup(std::nullopt);
             QTest::mouseClick(a.tray()->popover()->findChild<Button*>("menuQuit"), Qt::LeftButton);
         }},
        {"tray menu", [](OrbelleApp& a) {
             emit a.tray()->menu()->aboutToShow();
             a.tray()->menu()->actions().back()->trigger();
         }},
        {"Ctrl+Q", [](OrbelleApp& a) {
             QApplication::setActiveWindow(a.mainWindow());
             ASSERT_TRUE(QTest::qWaitForWindowActive(a.mainWindow()));
             QTest::keyClick(a.mainWindow(), Qt::Key_Q, Qt::ControlModifier);
         }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        make();
        app->start();
        world.scanGate.close();
        const int status = runLoop([&] {
            app->openMain();
            state->scan();
            path.quit(*app);
        });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(app->isQuitting());
        EXPECT_TRUE(state->isScanning()) << "the scan is abandoned, not waited for";
        app.reset();
        world.scanGate.open();
        world.joinTasks();
    }
}

TEST_F(OrbelleAppTest, QuitDuringACleanHidesEverythingStopsTheTimersAndWaits) {
    make(busyTimers());
    app->start();
    app->openMain();
    startHeldClean();
    ASSERT_TRUE(waitFor([&] { return readings() > 3; })) << "the model's timers should be running";
    std::size_t atQuit = 0;
    bool waited = false;
    const int status = runLoop([&] {
        OrbelleApp::quit();
        atQuit = readings();
        after(300ms, [&] {
            waited = true;
            EXPECT_FALSE(app->mainWindow()->isVisible());
            EXPECT_FALSE(app->tray()->icon()->isVisible());
            EXPECT_EQ(readings(), atQuit) << "a timer fired while quitting";
            world.cleanGate.open();
        });
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(waited);
    EXPECT_FALSE(state->isCleaning());
    EXPECT_EQ(world.locked([&] { return world.cleaned.size(); }), 1u);
}

TEST_F(OrbelleAppTest, QuitDuringAnUninstallWaitsForItsReport) {
    // The world's application never ends: the uninstaller polls a few times on its own timer,
    // then reports that it is still running. Quitting must neither stop that poll nor leave
    // before the report.
    make(busyTimers());
    InstalledApp target;
    target.url = world.home / "Applications/Örnek Uygulama.app";
    target.name = "Örnek Uygulama";
    target.bundleID = "com.example.ornek";
    std::optional<bool> reported;
    state->uninstaller().uninstall(target, {}, [&](bool success, const std::string&) { reported = success; });
    const int status = runLoop([&] { OrbelleApp::quit(); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reported, std::optional<bool>(false));
    EXPECT_FALSE(state->uninstaller().removing());
}

TEST_F(OrbelleAppTest, TerminationSignalQuitsTheSameWay) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        make();
        QuitSignals quitSignals;
        ASSERT_TRUE(quitSignals.installed());
        QObject::connect(&quitSignals, &QuitSignals::received, [] { OrbelleApp::quit(); });
        startHeldClean();
        bool waited = false;
        const int status = runLoop([&] {
            ::raise(number);
            after(200ms, [&] {
                waited = app->isQuitting() && state->isCleaning();
                world.cleanGate.open();
            });
        });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(waited);
        EXPECT_FALSE(state->isCleaning());
        app.reset();
        world.joinTasks();
    }
}

TEST_F(OrbelleAppTest, WithoutATrayTheMainWindowOpensAndClosingItQuits) {
    bool trayUp = false;
    make(World::passive(), {.trayWait = 60ms, .trayAvailable = [&] { return trayUp; }});
    const int status = runLoop([&] {
        app->start();
        after(40ms, [&] { EXPECT_EQ(app->mainWindow(), nullptr) << "opened before the wait ended"; });
        after(400ms, [&] {
            ASSERT_NE(app->mainWindow(), nullptr);
            EXPECT_TRUE(app->mainWindow()->isVisible());
            app->mainWindow()->close();
        });
    });
    EXPECT_EQ(status, 0);

    // A tray host that turned up later keeps the application running after the window closes.
    make(World::passive(), {.trayWait = 60ms, .trayAvailable = [&] { return trayUp; }});
    app->start();
    ASSERT_TRUE(waitFor([&] { return app->mainWindow() != nullptr; }));
    trayUp = true;
    app->mainWindow()->close();
    spin(50ms);
    EXPECT_FALSE(app->isQuitting());
    EXPECT_TRUE(app->tray()->icon()->isVisible());
}

// Without a tray host the main window opens when the tray wait ends. It came up above the
// welcome window a new user had to see first, and above the settings window a language
// change's relaunch had just reopened. The active window tells which came to the front last.
TEST_F(OrbelleAppTest, WithoutATrayTheWaitsEndNeverBuriesTheWelcomeOrTheReopenedSettings) {
    make(World::passive(), {.trayWait = 60ms, .trayAvailable = [] { return false; }});
    app->start();
    QWidget* welcome = Onboarding::show(*state, world.defaults(), {});
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == welcome; }));
    ASSERT_TRUE(waitFor([&] { return app->mainWindow() != nullptr && app->mainStandsInForTray(); }));
    spin(20ms);
    EXPECT_EQ(QApplication::activeWindow(), welcome) << "the welcome window stays in front";
    app->openMain();  // as a second launch asks
    spin(20ms);
    EXPECT_EQ(QApplication::activeWindow(), welcome) << "and above the main window until it is closed";
    welcome->close();
    welcome->deleteLater();
    Onboarding::window() = nullptr;
    app->openMain();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == app->mainWindow(); }));

    // The relaunch: main and settings reopened at once, the tray wait ends afterwards.
    make(World::passive(), {.trayWait = 60ms, .trayAvailable = [] { return false; }});
    app->start();
    app->open({.main = true, .settingsTab = 2});
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == app->settingsWindow(); }));
    ASSERT_TRUE(waitFor([&] { return app->mainStandsInForTray(); }));
    spin(20ms);
    EXPECT_EQ(QApplication::activeWindow(), app->settingsWindow());
}

// A language change used to close both windows and open nothing: with a tray it looked like a
// crash. The new process is handed the windows that were open and opens them again, the
// settings window on the tab it was on.
TEST_F(OrbelleAppTest, LanguageChangeRelaunchReopensTheWindowsThatWereOpen) {
    std::vector<std::vector<std::string>> relaunches;
    make(World::passive(), {.relaunch = [&](const std::vector<std::string>& args) { relaunches.push_back(args); }});
    app->start();
    app->openMain();
    app->openSettings();
    auto* language = app->settingsWindow()->findChild<QComboBox*>(QStringLiteral("language"));
    ASSERT_NE(language, nullptr);
    emit language->activated(2);  // English
    ASSERT_EQ(relaunches.size(), 1u);
    EXPECT_EQ(relaunches[0], (std::vector<std::string>{"--ana-pencere", "--ayarlar=0"}));

    // The tab the settings window shows travels too; a closed main window does not.
    app->settingsWindow()->findChild<SettingsView*>()->tabs()->setCurrentIndex(3);
    app->mainWindow()->close();
    const std::vector<std::string> args = LaunchOptions::arguments(app->openWindows());
    EXPECT_EQ(args, std::vector<std::string>{"--ayarlar=3"});

    // The new process: settings open before, open after, on the same tab.
    const LaunchOptions::Parsed parsed = LaunchOptions::parse(args);
    ASSERT_FALSE(parsed.refused);
    make();
    app->start();
    EXPECT_EQ(app->settingsWindow(), nullptr);
    app->open(parsed.windows);
    ASSERT_NE(app->settingsWindow(), nullptr);
    EXPECT_TRUE(app->settingsWindow()->isVisible());
    EXPECT_EQ(app->settingsWindow()->findChild<SettingsView*>()->tabs()->currentIndex(), 3);
    EXPECT_EQ(app->mainWindow(), nullptr);
    EXPECT_EQ(app->openWindows(), parsed.windows);
}

TEST(LaunchOptions, OnlyTheWindowsToReopenAreAccepted) {
    struct Case {
        std::vector<std::string> args;
        LaunchOptions::Windows windows;
        std::optional<std::string> refused;
    };
    const Case cases[] = {
        {{}, {}, std::nullopt},
        {{"--ana-pencere"}, {.main = true}, std::nullopt},
        {{"--ayarlar"}, {.settingsTab = 0}, std::nullopt},
        {{"--ana-pencere", "--ayarlar=3"}, {.main = true, .settingsTab = 3}, std::nullopt},
        {{"--help"}, {}, "--help"},
        {{"--RAPOR"}, {}, "--RAPOR"},
        {{"--ana-pencere", "dosya.txt"}, {.main = true}, "dosya.txt"},
        {{"--ayarlar=4"}, {}, "--ayarlar=4"},
        {{"--ayarlar=-1"}, {}, "--ayarlar=-1"},
        {{"--ayarlar=1x"}, {}, "--ayarlar=1x"},
        {{"--ayarlar="}, {}, "--ayarlar="},
        {{"-platform", "offscreen"}, {}, "-platform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.back());
        const LaunchOptions::Parsed parsed = LaunchOptions::parse(c.args);
        EXPECT_EQ(parsed.refused, c.refused);
        if (!c.refused) {
            EXPECT_EQ(parsed.windows, c.windows);
            EXPECT_EQ(LaunchOptions::parse(LaunchOptions::arguments(c.windows)).windows, c.windows);
        }
    }
}

// Without a tray the settings were reachable only through Ctrl+, which nothing shows: the main
// window's header carries a settings button beside the history button.
TEST_F(OrbelleAppTest, TheHeadersSettingsButtonOpensTheSettingsWindow) {
    make(World::passive(), {.trayWait = 0ms, .trayAvailable = [] { return false; }});
    app->openMain();
    auto* button = app->mainWindow()->findChild<Button*>(QStringLiteral("settingsButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->symbol(), "gearshape");
    EXPECT_EQ(button->toolTip(), "Ayarlar");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(app->settingsWindow(), nullptr);
    EXPECT_TRUE(app->settingsWindow()->isVisible());
}

TEST_F(OrbelleAppTest, EscapeClosesTheSettingsWindow) {
    make();
    app->openSettings();
    QWidget* settings = app->settingsWindow();
    ASSERT_NE(settings, nullptr);
    QApplication::setActiveWindow(settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->settingsWindow(), nullptr);
}

}  // namespace
