// "OrbelleOpenMain": the application-wide request to open (or raise) the main window. The
// welcome window posts it after its first scan starts and a second launch of the program
// forwards it; the application scenes listen. One instance per process, created on first use
// and never destroyed (a late post during shutdown must not touch a freed object).
// Main thread only.
#pragma once

#include <QObject>

class OpenMain : public QObject {
    Q_OBJECT
public:
    static constexpr const char* name = "OrbelleOpenMain";

    static OpenMain& instance();
    // Emits `requested` (synchronously, on the main thread).
    static void post();

signals:
    void requested();

private:
    OpenMain() = default;
};
