// The main window's footer of actions: the selection's summary (or the last result), the
// archiving and iCloud-upload status texts, and the "Taşı" menu, smart-selection and clean
// buttons. What it shows and which buttons are enabled come from ContentPresenter::footerState
// over the model's values on each refresh(); the "Taşı" menu is made afresh each time it opens.
// The clean button only asks the window to open its confirmation (cleanRequested()).
//
// Room: the summary (the selection's total or the last result) and the clean button always
// keep their whole texts. When the row is too narrow for everything, the "Taşı" button and
// then the smart-selection button give way first, down to their symbols (their texts go into
// their tooltips); the archiving and upload texts are held to a symbol and an ellipsis
// whenever room is short. Decided by fit() from the widths alone, on every refresh and resize.
//
// Main thread only.
#pragma once

#include <QWidget>

class AppState;
class Button;
class QMenu;
class Spinner;
class SymbolLabel;
class TextLabel;

class ContentFooter : public QWidget {
    Q_OBJECT
public:
    // `windowMinimumWidth`: the window's smallest width, at which the buttons must stay whole.
    ContentFooter(AppState& state, int windowMinimumWidth, QWidget* parent = nullptr);

    void refresh();
    bool cleanEnabled() const;

    // The widths the row is made of, in pixels.
    struct Widths {
        int fixed = 0;  // margins, spacing, the whole summary, the clean button, the status parts
        int moveFull = 0, moveCompact = 0;
        int smartFull = 0, smartCompact = 0;
    };
    struct Fit {
        bool compactMove = false;
        bool compactSmart = false;
        bool operator==(const Fit&) const = default;
    };
    // What gives way at `width`: nothing while everything fits, then the move button, then the
    // smart-selection button too.
    static Fit fit(int width, const Widths& widths);

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    void cleanRequested();

private:
    void fillMoveMenu();
    // Gives the summary its whole text and lets the buttons give way as fit() says; runs before
    // the status parts are shown or hidden (showing one lays the window out at once, and a row
    // wider than the window would widen it).
    void fitRow(bool archiving, bool uploading);

    AppState& state_;
    int windowMinimumWidth_;
    SymbolLabel* summary_ = nullptr;
    Spinner* archivingSpinner_ = nullptr;
    TextLabel* archivingText_ = nullptr;
    SymbolLabel* iCloudLabel_ = nullptr;
    Button* moveButton_ = nullptr;
    QMenu* moveMenu_ = nullptr;
    Button* smartButton_ = nullptr;
    Button* cleanButton_ = nullptr;
    // The buttons' whole texts; a compact button shows only its symbol.
    QString moveLabel_;
    QString smartLabel_;
    bool archiving_ = false;
    bool uploading_ = false;
};
