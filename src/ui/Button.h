// The three button looks of the screens, painted by the kit so they are the same in light and
// dark and on every platform style:
//   bordered   - the ordinary button: card fill, hairline border, text in the primary colour;
//   prominent  - the main action: filled with the accent (or a given tint), white text;
//   borderless - text (and symbol) only, in the accent or a given colour; for inline actions
//                such as a magnifier or a chevron.
// A symbol may precede the text; a symbol without text makes a square icon button; a button
// given a menu (setMenu) opens it on a click and shows a down chevron. Keyboard
// focus draws a ring. A disabled button turns grey rather than fading: a faded accent fill
// still reads as a live button in dark mode and a faded label on it is unreadable, so every
// kind draws its label in one neutral grey that keeps at least 3:1 against what lies behind
// it, and the prominent fill becomes a neutral grey too. Main thread only.
#pragma once

#include "ui/Style.h"

#include <QPushButton>

#include <string>

class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { bordered, prominent, borderless };

    Button(const QString& text, Kind kind = Kind::bordered, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    // Fill of prominent, text colour of borderless; invalid = the palette's accent (borderless:
    // the secondary text level when `quiet` is set).
    void setTint(const QColor& tint);
    // Borderless buttons in the secondary text colour instead of the accent.
    void setQuiet(bool quiet);
    void setTextStyle(Style::TextStyle style);

    // The opaque colours a disabled button of `kind` draws with on `palette`'s window: its
    // fill (the window itself for borderless) and its label.
    struct Look {
        QColor fill;
        QColor label;
    };
    static Look disabledLook(const QPalette& palette, Kind kind);

    // The size the button asks for when it shows `text` (sizeHint() is this for its own text).
    QSize sizeHintFor(const QString& text) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor foreground() const;
    int symbolSize() const;
    int chevronSize() const;

    Kind kind_;
    std::string symbol_;
    QColor tint_;
    bool quiet_ = false;
    bool hovered_ = false;
    Style::TextStyle style_ = Style::TextStyle::body;
};
