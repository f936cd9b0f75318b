// A one-pixel separator line in the palette's separator colour, horizontal (full width) or
// vertical (full height). Main thread only.
#pragma once

#include <QWidget>

class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};
