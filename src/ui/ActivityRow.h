// One writer group on the live activity page: icon, name over detail, the rate now, the bytes
// written while watching, the lifetime total and a stop button, with a faint divider below.
// A row is kept for its group's key and updated in place on every tick. The stop button is
// dimmed and disabled for a group that may not be stopped; pressing an enabled one emits
// `stopRequested` with a copy of the row's group. Names and details are data: plain text.
// Main thread only.
#pragma once

#include "analysis/WriterStat.h"

#include <QWidget>

class Button;
class QGraphicsOpacityEffect;
class QLabel;
class SymbolView;
class TextLabel;

class ActivityRow : public QWidget {
    Q_OBJECT
public:
    explicit ActivityRow(const WriterStat& writer, QWidget* parent = nullptr);

    void setWriter(const WriterStat& writer);
    const WriterStat& writer() const { return writer_; }

    SymbolView* icon() const { return icon_; }
    // The application bundle's icon, shown instead of the symbol for bundle groups.
    QLabel* bundleIcon() const { return bundleIcon_; }
    TextLabel* nameLabel() const { return name_; }
    TextLabel* detailLabel() const { return detail_; }
    TextLabel* rateLabel() const { return rate_; }
    TextLabel* sinceLabel() const { return since_; }
    TextLabel* lifetimeLabel() const { return lifetime_; }
    Button* stopButton() const { return stop_; }
    // The opacity the stop button is drawn at (0.2 when it is disabled).
    double stopOpacity() const;

signals:
    void stopRequested(const WriterStat& writer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTone();

    WriterStat writer_;
    void showIcon();

    SymbolView* icon_;
    QLabel* bundleIcon_;
    TextLabel* name_;
    TextLabel* detail_;
    TextLabel* rate_;
    TextLabel* since_;
    TextLabel* lifetime_;
    Button* stop_;
    QGraphicsOpacityEffect* stopFade_;
};
