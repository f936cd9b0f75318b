// The main window's footer of actions: the selection's summary (or the last result), the
// archiving and iCloud-upload status texts, and the "Taşı" menu, smart-selection and clean
// buttons. What it shows and which buttons are enabled come from ContentPresenter::footerState
// over the model's values on each refresh(); the "Taşı" menu is made afresh each time it opens.
// The clean button only asks the window to open its confirmation (cleanRequested()).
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

signals:
    void cleanRequested();

private:
    void fillMoveMenu();
    void fitTexts(bool archiving, bool uploading);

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
};
