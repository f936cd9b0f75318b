// The head line of a tool page in the main window: a symbol in the page's system colour, the
// page's title in the headline style, then whatever the page adds at the trailing end (a figure,
// a spinner, a button). The symbol's colour follows palette changes. Main thread only.
#pragma once

#include "ui/Style.h"

#include <QWidget>

class QHBoxLayout;
class SymbolView;

class PageHeader : public QWidget {
    Q_OBJECT
public:
    PageHeader(const char* symbol, Style::SystemColor tint, const QString& title, QWidget* parent = nullptr);

    // Adds `widget` after the ones already at the trailing end.
    void addTrailing(QWidget* widget);

protected:
    void changeEvent(QEvent* event) override;

private:
    Style::SystemColor tint_;
    SymbolView* symbol_;
    QHBoxLayout* line_;
};
