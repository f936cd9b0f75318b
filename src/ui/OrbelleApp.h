// The scenes of the windowed application over its one model: the tray icon with its popover
// and menu, the main window and the settings window, and the way the application quits.
//
// Main window: titled "Quillon", a ContentView opened on the X-ray page, at least 680 × 500,
// first shown at 1080 × 720. It is destroyed when closed, so opening it again starts on the
// X-ray page; while it is open, opening it only raises it on the page it shows. The popover's
// "Detaylar", the tray menu, the welcome window ("OrbelleOpenMain") and a second launch open
// it. One settings window, opened from the popover, the menu, the main window's header and
// Ctrl+,; Escape closes it (Ctrl+Q quits from either window). Windows take the brand's accent; their light or dark look is the
// application's (AppAppearance, applied by the model at start and by the settings).
//
// Without a tray host (none yet at login, or a desktop without one) the tray cannot show:
// when none appeared within a few seconds the main window opens instead, and closing it quits
// unless a tray host has appeared meanwhile.
//
// A window opened, by the user or for them, comes to the front and is active, except that an
// open welcome window stays above the main window. When the tray wait ends with a main window
// already open (a relaunch opened it), that window is left where it is.
//
// A language change relaunches the application with the windows that are open (the settings
// window on its current tab) as arguments, and the new process opens them again (open()), so
// the user is back where they were rather than looking at nothing.
//
// Quitting: every way (popover, menu, Ctrl+Q, a signal, a relaunch) calls
// QCoreApplication::quit(); this object filters the application's Quit event. With no clean,
// archive or uninstall running the event loop exits at once with status 0 (a running scan is
// abandoned: the entry never destroys the model, so the scan's threads never read freed
// tables). Otherwise the tray and every window hide, the model's timers stop, a later launch
// is told to wait, and the loop exits once the change has finished, so no removal or move is
// cut off half-way.
//
// Main thread only.
#pragma once

#include "app/LaunchOptions.h"
#include "ui/ContentView.h"
#include "ui/SettingsView.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class AppState;
class QTimer;
class SingleInstance;
class TrayIcon;

class OrbelleApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        // How long a tray host may take to appear before the main window opens instead.
        std::chrono::milliseconds trayWait{5000};
        // Whether a tray host is there; empty: QSystemTrayIcon::isSystemTrayAvailable.
        std::function<bool()> trayAvailable;
        ContentView::Sheets sheets;
        // An empty setLanguage stores the choice and relaunches with openWindows().
        SettingsView::Services settings;
        // The relaunch after a language change, handed the arguments of openWindows();
        // empty: Onboarding::relaunch.
        std::function<void(const std::vector<std::string>&)> relaunch;
    };

    // The content lays itself out down to its own minimum size; the window allows no less.
    static constexpr int mainMinimumWidth = ContentView::minimumWidth;
    static constexpr int mainMinimumHeight = ContentView::minimumHeight;
    static constexpr int mainWidth = 1080;
    static constexpr int mainHeight = 720;

    explicit OrbelleApp(AppState& state, QObject* parent = nullptr);
    OrbelleApp(AppState& state, Options options, QObject* parent = nullptr);
    ~OrbelleApp() override;
    OrbelleApp(const OrbelleApp&) = delete;
    OrbelleApp& operator=(const OrbelleApp&) = delete;

    // Shows the tray icon, or waits for a tray host and opens the main window without one.
    void start();
    // Opens the main window on the X-ray page, or raises the open one; nothing while quitting.
    void openMain();
    void openSettings();
    // Opens the windows a relaunch asked for (after start()).
    void open(const LaunchOptions::Windows& windows);
    // The windows open now, as a relaunch hands them on.
    LaunchOptions::Windows openWindows() const;
    // The one way to quit: QCoreApplication::quit().
    static void quit();
    // A later launch's request opens the main window; once quitting, it is answered "wait".
    void listen(SingleInstance& instance);

    QWidget* mainWindow() const { return main_; }
    ContentView* content() const { return content_; }
    QWidget* settingsWindow() const { return settings_; }
    TrayIcon* tray() const { return tray_; }
    bool isQuitting() const { return quitting_; }
    // The tray wait ended without a tray host: the main window is the application.
    bool mainStandsInForTray() const { return mainIsTheApp_; }

signals:
    // Quitting began (the application exits when no change runs any more).
    void quitting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool trayAvailable() const;
    void waitForTray();
    void mainClosed();
    void beginQuit();
    void addShortcuts(QWidget* window);
    // Brings one of the windows to the front, and the welcome window above the main window.
    void toFront(QWidget* window);

    AppState& state_;
    Options options_;
    TrayIcon* tray_;
    QTimer* trayPoll_;
    std::chrono::steady_clock::time_point trayWaitStart_{};
    QPointer<QWidget> main_;
    QPointer<ContentView> content_;
    QPointer<QWidget> settings_;
    QPointer<SettingsView> settingsView_;
    // The main window stands in for the missing tray: closing it quits.
    bool mainIsTheApp_ = false;
    bool quitting_ = false;
};
