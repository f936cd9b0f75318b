// A line or block of plain text in one of the style kit's text styles and colours. Text is
// always plain (names of files and apps may hold "<b>" and must show it literally). Options:
// wrapping with an optional line limit (the last shown line is elided with "…"), or one line
// elided at the end, start or middle. The colour is either a hierarchical level of the
// palette's text colour, which follows palette changes, or a fixed colour.
// Main thread only.
#pragma once

#include "ui/Style.h"

#include <QWidget>

class TextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TextLabel(const QString& text = {}, Style::TextStyle style = Style::TextStyle::body,
                       QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }

    void setTextStyle(Style::TextStyle style, Style::Weight weight);
    void setTextStyle(Style::TextStyle style);
    // Monospaced font at the current text style's size.
    void setMonospaced(bool mono);
    void setLevel(Style::Level level);
    // A fixed colour instead of a level; an invalid colour returns to the level.
    void setColor(const QColor& color);
    // The colour the text is drawn in now.
    QColor textColor() const;

    // Wraps at word boundaries; `maxLines` 0 means no limit.
    void setWrap(bool wrap, int maxLines = 0);
    // One line, elided with this mode when too narrow (Qt::ElideNone: never elided).
    void setElide(Qt::TextElideMode mode);
    void setAlignment(Qt::Alignment alignment);
    // True when the text does not fit and was shortened.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }

    // The lines `text` breaks into at word boundaries at `width` in `font`, at most `maxLines`
    // (0: no limit), the last shown line elided; for views that paint text themselves.
    static QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines,
                                 bool* elided = nullptr);
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont currentFont() const;
    // The lines the text breaks into at `width` (within the line limit), the last elided.
    QStringList layoutLines(int width, bool* elided = nullptr) const;

    QString text_;
    Style::TextStyle style_;
    Style::Weight weight_;
    bool mono_ = false;
    Style::Level level_ = Style::Level::primary;
    QColor fixed_;
    bool wrap_ = false;
    int maxLines_ = 0;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};
