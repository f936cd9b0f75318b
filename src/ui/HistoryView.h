// The sheet of past cleanups: the total freed and the number of runs, "Temizle" (empties the
// history at once, without asking) and "Kapat", then one row per record, newest first, or a
// quiet empty text. A window-modal dialog of 460 × 440, opened with open(); it opens with the
// keyboard on "Kapat", so a key pressed out of habit never empties the history.
//
// It follows the history store while it is shown: a record added by a clean, or a clear from
// anywhere, shows at once. Rows are keyed by the record's id and reused across refreshes.
// It subscribes to the store only while visible and unsubscribes when hidden or destroyed, so
// the store never calls back into a closed or deleted sheet. The store must outlive the sheet.
// Main thread only.
#pragma once

#include "engine/HistoryStore.h"
#include "platform/Uuid.h"

#include <QDialog>

#include <map>
#include <optional>

class Button;
class QVBoxLayout;
class QScrollArea;
class TextLabel;

class HistoryView : public QDialog {
    Q_OBJECT
public:
    explicit HistoryView(HistoryStore& history, QWidget* parent = nullptr);
    ~HistoryView() override;

    static constexpr int width = 460;
    static constexpr int height = 440;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Row;
    void refresh();
    void follow(bool on);

    HistoryStore& history_;
    std::optional<ChangeObservers::Token> token_;
    TextLabel* total_;
    Button* clear_;
    Button* close_;
    QScrollArea* scroll_;
    QVBoxLayout* rows_;
    QWidget* empty_;
    std::map<Uuid, Row*> rowById_;
};
