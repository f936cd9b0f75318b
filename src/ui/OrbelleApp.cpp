/*
 * Runs the windows over one shared AppState. start() shows the tray icon or polls for a tray host,
 * and when none appears in time the main window takes its place. Requests from the tray, the
 * shortcuts, OpenMain and a later launch end in openMain() or openSettings(), which raise the
 * existing window or build a new one. Windows delete themselves when closed, and the QPointer
 * members turning null tells the two cases apart. The event filter turns the application's Quit
 * event into beginQuit(); from then on quitting_ blocks new windows until the loop exits.
 */
#include "ui/OrbelleApp.h"

#include "app/AppLanguage.h"
#include "app/AppState.h"
#include "app/Localize.h"
#include "app/Onboarding.h"
#include "app/OpenMain.h"
#include "app/SingleInstance.h"
#include "ui/Brand.h"
#include "ui/TrayIcon.h"
#include "ui/WelcomeWindow.h"
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr std::chrono::milliseconds trayPollEvery{250};

// A top-level window, destroyed when closed, with an empty margin-less column for its view.
QWidget* newWindow(const QString& name, const QString& title, QVBoxLayout*& column) {
    // No parent, so the window stands on its own; in exchange OrbelleApp has to delete it in its
    // destructor if it is still open.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(name);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    Brand::tintHighlight(*window);
    column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    return window;
}

}  // namespace

OrbelleApp::OrbelleApp(AppState& state, QObject* parent) : OrbelleApp(state, Options{}, parent) {}

OrbelleApp::OrbelleApp(AppState& state, Options options, QObject* parent)
    : QObject(parent),
      state_(state),
      options_(std::move(options)),
      tray_(new TrayIcon(state, {[this] { openMain(); }, [this] { openSettings(); }, [] { quit(); }}, this)),
      trayPoll_(new QTimer(this)) {
    if (!options_.relaunch)
        options_.relaunch = [](const std::vector<std::string>& arguments) { Onboarding::relaunch(arguments); };
    if (!options_.settings.setLanguage)
        options_.settings.setLanguage = [this](const std::string& code) {
            // openWindows() is evaluated inside the callback, so the arguments describe the
            // windows open when the relaunch happens.
            AppLanguage::set(code, Defaults::standard(),
                             [this] { options_.relaunch(LaunchOptions::arguments(openWindows())); });
        };
    trayPoll_->setInterval(trayPollEvery);
    connect(trayPoll_, &QTimer::timeout, this, &OrbelleApp::waitForTray);
    connect(&OpenMain::instance(), &OpenMain::requested, this, &OrbelleApp::openMain);
    // A filter on the application object sees the events of every object in the main thread, which
    // is why eventFilter() compares `watched`.
    QCoreApplication::instance()->installEventFilter(this);
}

OrbelleApp::~OrbelleApp() {
    QCoreApplication::instance()->removeEventFilter(this);
    // Null when the window was closed before, and deleting null does nothing. content_ and
    // settingsView_ are children of these windows and go with them.
    delete main_;
    delete settings_;
}

bool OrbelleApp::trayAvailable() const {
    return options_.trayAvailable ? options_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void OrbelleApp::start() {
    if (trayAvailable()) {
        tray_->show();
        return;
    }
    trayWaitStart_ = std::chrono::steady_clock::now();
    trayPoll_->start();
}

// Runs every 250 ms until a host appears, the wait is over or quitting begins; with the default
// wait of 5000 ms that is about twenty ticks. Each way out stops the timer.
void OrbelleApp::waitForTray() {
    if (quitting_) {
        trayPoll_->stop();
        return;
    }
    if (trayAvailable()) {
        trayPoll_->stop();
        tray_->show();
        return;
    }
    // Measured on the steady clock, so setting the system time during login neither shortens nor
    // extends the wait.
    if (std::chrono::steady_clock::now() - trayWaitStart_ < options_.trayWait) return;
    trayPoll_->stop();
    mainIsTheApp_ = true;
    // A main window the user (or a relaunch) opened meanwhile stays where it is: raising it
    // now would bury the window they are looking at.
    if (!main_) openMain();
}

void OrbelleApp::openMain() {
    if (quitting_) return;
    if (main_) {
        toFront(main_);
        return;
    }
    QVBoxLayout* layout = nullptr;
    QWidget* window = newWindow(QStringLiteral("mainWindow"), L("Quillon"), layout);
    content_ = new ContentView(state_, "xray", options_.sheets, window);
    connect(content_, &ContentView::settingsRequested, this, &OrbelleApp::openSettings);
    layout->addWidget(content_);
    window->setMinimumSize(mainMinimumWidth, mainMinimumHeight);
    window->resize(mainWidth, mainHeight);
    WindowPlacement::centre(window);
    addShortcuts(window);
    window->installEventFilter(this);
    // Assigned before toFront(), which compares its argument with main_ to decide whether an open
    // welcome must be raised above it.
    main_ = window;
    toFront(window);
}

void OrbelleApp::openSettings() {
    if (quitting_) return;
    if (settings_) {
        toFront(settings_);
        return;
    }
    QVBoxLayout* layout = nullptr;
    QWidget* window = newWindow(QStringLiteral("settingsWindow"), L("Ayarlar"), layout);
    // Ties the window to the layout's size hint: it follows the content's size and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A copy, so the injected services stay in options_ for the next opening, while the hidden
    // categories are read from the model each time.
    SettingsView::Services services = options_.settings;
    services.hiddenCategories = state_.categoriesFindingNothing();
    settingsView_ = new SettingsView(state_.settings(), state_.updater(), std::move(services), window);
    layout->addWidget(settingsView_);
    window->adjustSize();
    WindowPlacement::centre(window);
    addShortcuts(window);
    // A settings window is closed with Escape, as dialogs are.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    connect(close, &QShortcut::activated, window, &QWidget::close);
    settings_ = window;
    toFront(window);
}

void OrbelleApp::toFront(QWidget* window) {
    WindowPlacement::bringToFront(window);
    // The welcome is what a new user must see first: it stays above the main window.
    QWidget* welcome = Onboarding::window();
    if (window == main_ && welcome && welcome->isVisible()) WindowPlacement::bringToFront(welcome);
}

void OrbelleApp::open(const LaunchOptions::Windows& windows) {
    if (windows.main) openMain();
    // Tests whether a tab was given, not its number: tab 0 still opens the settings. They are
    // opened after the main window and so end up in front.
    if (!windows.settingsTab) return;
    openSettings();
    if (settingsView_) settingsView_->tabs()->setCurrentIndex(*windows.settingsTab);
}

LaunchOptions::Windows OrbelleApp::openWindows() const {
    LaunchOptions::Windows windows;
    windows.main = main_ && main_->isVisible();
    if (settings_ && settings_->isVisible() && settingsView_) windows.settingsTab = settingsView_->tabs()->currentIndex();
    return windows;
}

// A QShortcut works by default only while its own window is active, so each window needs its pair;
// as children of the window they go with it.
void OrbelleApp::addShortcuts(QWidget* window) {
    auto* settings = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window);
    connect(settings, &QShortcut::activated, this, &OrbelleApp::openSettings);
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window);
    connect(quitKey, &QShortcut::activated, this, [] { quit(); });
}

void OrbelleApp::quit() { QCoreApplication::quit(); }

void OrbelleApp::listen(SingleInstance& instance) {
    connect(&instance, &SingleInstance::openMainRequested, this, &OrbelleApp::openMain);
    // With the instance as context the connection ends when it is destroyed, so the captured
    // reference is not used afterwards.
    connect(this, &OrbelleApp::quitting, &instance, [&instance] { instance.setQuitting(true); });
}

bool OrbelleApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        beginQuit();
        // Returning true keeps the event from QApplication, which would otherwise leave the loop
        // at once.
        return true;
    }
    // The filter runs before the window handles its close, and false lets the close proceed.
    if (event->type() == QEvent::Close && watched == main_ && !quitting_) mainClosed();
    return false;
}

void OrbelleApp::mainClosed() {
    if (!mainIsTheApp_) return;
    if (trayAvailable()) {
        // A tray host came up after all: the application lives on in the tray.
        mainIsTheApp_ = false;
        tray_->show();
        return;
    }
    // Deferred to the next turn of the event loop, so the close event being handled finishes
    // first.
    QTimer::singleShot(0, this, [] { quit(); });
}

void OrbelleApp::beginQuit() {
    if (quitting_) return;
    // Set before the signal and the hiding, so a repeated Quit event returns above and anything
    // that asks for a window meanwhile gets none.
    quitting_ = true;
    emit quitting();
    trayPoll_->stop();
    state_.stopTimers();
    // Nothing is left to click while a running change is waited for.
    tray_->hide();
    for (QWidget* window : QApplication::topLevelWidgets()) window->hide();
    // exit() ends the loop directly and sends no new Quit event, so the filter does not catch it.
    state_.afterChangesFinish([] { QCoreApplication::exit(0); });
}
