// The free-space forecast banner of the live activity page: a symbol and one text on a
// rounded background tinted with the state's colour (red or orange while the disk fills,
// green otherwise). Main thread only.
#pragma once

#include "ui/ActivityRules.h"
#include "ui/Style.h"

#include <QWidget>

class SymbolView;
class TextLabel;

class ActivityBanner : public QWidget {
    Q_OBJECT
public:
    explicit ActivityBanner(QWidget* parent = nullptr);

    void setState(ActivityRules::Banner state, const QString& text);
    ActivityRules::Banner state() const { return state_; }
    SymbolView* symbol() const { return symbol_; }
    TextLabel* label() const { return text_; }
    // The colour of the symbol and of the background's tint.
    Style::SystemColor tone() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ActivityRules::Banner state_ = ActivityRules::Banner::measuring;
    SymbolView* symbol_;
    TextLabel* text_;
};
