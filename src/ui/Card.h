// A painted rounded panel (the cards and grouped boxes of the screens): a soft fill and a
// hairline border from the palette, corner radius Style::cardRadius. It owns a box layout with
// 14 px margins and 8 px spacing: put the content into box(). Main thread only.
#pragma once

#include <QBoxLayout>
#include <QWidget>

class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QBoxLayout::Direction direction = QBoxLayout::TopToBottom, QWidget* parent = nullptr);

    QBoxLayout* box() const { return box_; }
    // A fixed fill instead of the palette's card fill (for tinted notices).
    void setFill(const QColor& fill);
    void setRadius(int radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* box_;
    QColor fill_;
    int radius_;
};
