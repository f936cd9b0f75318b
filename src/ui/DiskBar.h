// The disk-usage gauge: an 8-pixel rounded track across the offered width and a fill of the
// used share, green below 0.75, orange below 0.9, red from 0.9 on. The fill is clamped to the
// track (a share above 1 draws full, below 0 draws nothing); a share that is not a number is
// red and draws no fill. Main thread only.
#pragma once

#include "ui/Style.h"

#include <QWidget>

struct DiskBarFill {
    double fraction;  // 0..1 of the track's width
    Style::SystemColor color;
};

// What the gauge draws for `usedFraction`.
DiskBarFill diskBarFill(double usedFraction);

class DiskBar : public QWidget {
    Q_OBJECT
public:
    explicit DiskBar(double usedFraction = 0, QWidget* parent = nullptr);

    void setUsedFraction(double usedFraction);
    double usedFraction() const { return usedFraction_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double usedFraction_;
};
