// One row of the uninstaller's application list: the bundle's icon, the name and how long ago
// the application was used (orange from 90 days), its total size and the size of its traces,
// and a "Kaldır" button that hands the application to the page. The list reuses a row for the
// same application across refreshes: setApp() replaces what it shows. Main thread only.
#pragma once

#include "uninstaller/InstalledApp.h"

#include <QWidget>

#include <chrono>
#include <functional>

class Button;
class QLabel;
class TextLabel;

class AppRow : public QWidget {
    Q_OBJECT
public:
    AppRow(const InstalledApp& app, std::function<void()> onRemove, QWidget* parent = nullptr);

    void setApp(const InstalledApp& app, std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    const InstalledApp& app() const { return app_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    InstalledApp app_;
    std::chrono::system_clock::time_point now_;
    std::function<void()> onRemove_;
    QLabel* icon_;
    TextLabel* name_;
    TextLabel* usage_;
    TextLabel* size_;
    TextLabel* traces_;
    Button* remove_;
};
