// An on/off switch, painted by the kit: a capsule track filled with the accent while on, a
// round knob on the side of the state. It is a checkable button, so clicks, Space and the
// `toggled`/`clicked` signals behave as Qt's buttons do; the text, when set, stands on the
// left of the track. Main thread only.
#pragma once

#include <QAbstractButton>

class Toggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit Toggle(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
