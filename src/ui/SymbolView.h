// One symbol (see Icons) drawn at a fixed size, sharp at any pixel ratio, in a level of the
// palette's text colour or a fixed colour. Main thread only.
#pragma once

#include "ui/Style.h"

#include <QWidget>

#include <string>

class SymbolView : public QWidget {
    Q_OBJECT
public:
    explicit SymbolView(std::string symbol = {}, int size = 14, QWidget* parent = nullptr);

    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    void setSymbolSize(int size);
    void setLevel(Style::Level level);
    // A fixed colour; an invalid colour returns to the level.
    void setColor(const QColor& color);
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    int size_;
    Style::Level level_ = Style::Level::primary;
    QColor fixed_;
};
