// The confirmation sheet of one application's removal: the bundle and every trace with a
// checkbox each (the bundle always included), what will be freed, a note while the
// application runs, and the remove button; once the model reports back, the outcome until
// "Bitti", under a title that says whether the application was removed. Everything goes to the Trash through the model; nothing here deletes.
//
// A window-modal QDialog opened with open(). "Vazgeç" (Escape) closes it at any time, also
// while the removal runs; the removal goes on and its late report is dropped (the callback
// holds the sheet through a QPointer). The running note is asked of the model every 2 s, not
// on every paint. Main thread only.
#pragma once

#include "uninstaller/InstalledApp.h"

#include <QDialog>

#include <optional>
#include <set>
#include <string>
#include <utility>

class Button;
class QLabel;
class QStackedWidget;
class QTimer;
class Spinner;
class SymbolLabel;
class TextLabel;
class Uninstaller;

class UninstallSheet : public QDialog {
    Q_OBJECT
public:
    UninstallSheet(Uninstaller& model, InstalledApp app, QWidget* parent = nullptr);

    const InstalledApp& app() const { return app_; }
    const std::set<std::string>& excluded() const { return excluded_; }
    bool working() const { return working_; }
    const std::optional<std::pair<bool, std::string>>& result() const { return result_; }

    // Checks or unchecks the trace at `path` (what its checkbox does).
    void setChosen(const std::string& path, bool chosen);
    // Asks the model again whether the application runs and shows or hides the note.
    void refreshRunning();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTints();
    QWidget* buildRow(const std::filesystem::path& url, const char* symbol, const QString& title, const QString& sub,
                      const QString& kind, std::int64_t bytes, const Leftover* trace);
    void refreshTotals();
    void startRemoval();
    void showResult(bool success, const std::string& message);

    Uninstaller& model_;
    InstalledApp app_;
    std::set<std::string> excluded_;
    bool working_ = false;
    std::optional<std::pair<bool, std::string>> result_;

    QLabel* icon_;
    TextLabel* title_;
    TextLabel* subtitle_;
    QStackedWidget* pages_;
    SymbolLabel* runningNote_;
    Button* cancel_;
    Button* remove_;
    Spinner* spinner_;
    SymbolLabel* outcome_;
    TextLabel* hint_;
    QTimer* poll_;
};
