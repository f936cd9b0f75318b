// A symbol followed by a text (a "label" with an icon): the symbol sits on the first line of
// the text, both in one colour. The text may wrap. Main thread only.
#pragma once

#include "ui/Style.h"

#include <QWidget>

#include <string>

class SymbolView;
class TextLabel;

class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(std::string symbol, const QString& text, Style::TextStyle style = Style::TextStyle::body,
                QWidget* parent = nullptr);

    void setSymbol(std::string symbol);
    void setText(const QString& text);
    void setLevel(Style::Level level);
    void setColor(const QColor& color);
    void setWrap(bool wrap, int maxLines = 0);

    SymbolView* symbolView() const { return symbol_; }
    TextLabel* label() const { return text_; }

private:
    SymbolView* symbol_;
    TextLabel* text_;
};
