// An indeterminate progress indicator: a rotating arc. It animates only while visible (the
// timer starts when shown and stops when hidden), so hidden spinners cost nothing.
// Main thread only.
#pragma once

#include <QTimer>
#include <QWidget>

class Spinner : public QWidget {
    Q_OBJECT
public:
    // `size`: edge of the square in pixels (small 12, regular 18, large 28).
    explicit Spinner(int size = 16, QWidget* parent = nullptr);

    bool isSpinning() const { return timer_.isActive(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int size_;
    int angle_ = 0;
};
