// Line breaking uses QTextLayout over the widget's font; everything is computed at paint or
// size-query time, so nothing is cached across font or width changes.
#include "ui/TextLabel.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// The height of one line: the font's whole-pixel metrics round its descent down in some
// faces (DejaVu Sans Mono at 10 pixels: 2 for 2.36), and at 100 % the bottom row of an
// underscore or a "g" fell outside the line and was cut. The exact ascent and descent,
// rounded up together, hold every glyph.
int lineHeight(const QFont& font) {
    const QFontMetricsF exact(font);
    return std::max(QFontMetrics(font).lineSpacing(), static_cast<int>(std::ceil(exact.ascent() + exact.descent())));
}

}  // namespace

TextLabel::TextLabel(const QString& text, Style::TextStyle style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style),
      weight_(style == Style::TextStyle::headline ? Style::Weight::bold : Style::Weight::regular) {
    setFont(currentFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void TextLabel::setTextStyle(Style::TextStyle style, Style::Weight weight) {
    style_ = style;
    weight_ = weight;
    setFont(currentFont());
    updateGeometry();
    update();
}

void TextLabel::setTextStyle(Style::TextStyle style) {
    setTextStyle(style, style == Style::TextStyle::headline ? Style::Weight::bold : Style::Weight::regular);
}

void TextLabel::setMonospaced(bool mono) {
    mono_ = mono;
    setTextStyle(style_, weight_);
}

void TextLabel::setLevel(Style::Level level) {
    level_ = level;
    fixed_ = QColor();
    update();
}

void TextLabel::setColor(const QColor& color) {
    fixed_ = color;
    update();
}

QColor TextLabel::textColor() const { return fixed_.isValid() ? fixed_ : Style::level(palette(), level_); }

void TextLabel::setWrap(bool wrap, int maxLines) {
    wrap_ = wrap;
    maxLines_ = maxLines;
    // A wrapped label's height follows its width; a fixed vertical policy would cap it at the
    // height of the size hint, which is measured at a wider width than a narrow layout gives,
    // and hide the lines that wrap further down.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    if (wrap && policy.verticalPolicy() == QSizePolicy::Fixed) policy.setVerticalPolicy(QSizePolicy::Preferred);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void TextLabel::setElide(Qt::TextElideMode mode) {
    elide_ = mode;
    updateGeometry();
    update();
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QFont TextLabel::currentFont() const { return mono_ ? Style::mono(style_, weight_) : Style::font(style_, weight_); }

QStringList TextLabel::layoutLines(int width, bool* elided) const {
    if (wrap_)
        return wrapLines(text_, font(), width, maxLines_, elided);
    if (elided != nullptr)
        *elided = false;
    // Sizes are whole pixels rounded up from the exact advance, so compare exactly first.
    const bool fits = QFontMetricsF(font()).horizontalAdvance(text_) <= width + 0.5;
    const QString shown = elide_ == Qt::ElideNone || fits ? text_ : QFontMetrics(font()).elidedText(text_, elide_, width);
    if (elided != nullptr)
        *elided = shown != text_;
    return {shown};
}

QStringList TextLabel::wrapLines(const QString& text, const QFont& font, int width, int maxLines, bool* elided) {
    const QFontMetrics fm(font);
    if (elided != nullptr)
        *elided = false;
    QStringList lines;
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        QTextLayout layout(paragraphs[p], font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (maxLines > 0 && lines.size() == maxLines - 1) {
                // The last allowed line takes the rest of the text, elided.
                const QString rest = paragraphs.mid(p).join(u' ').mid(line.textStart());
                const QString shown = fm.elidedText(rest, Qt::ElideRight, width);
                if (elided != nullptr)
                    *elided = shown != rest;
                lines << shown;
                layout.endLayout();
                return lines;
            }
            lines << paragraphs[p].mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (paragraphs[p].isEmpty())
            lines << QString();
    }
    return lines;
}

bool TextLabel::isElided() const {
    bool elided = false;
    layoutLines(contentsRect().width(), &elided);
    return elided;
}

QSize TextLabel::sizeHint() const {
    const QFontMetricsF exact(font());
    const QMargins m = contentsMargins();
    int width = 0;
    for (const QString& line : text_.split(u'\n'))
        width = std::max(width, static_cast<int>(std::ceil(exact.horizontalAdvance(line))));
    if (wrap_) {
        const int w = std::min(width, 400);
        return QSize(w + m.left() + m.right(), heightForWidth(w + m.left() + m.right()));
    }
    return QSize(width + m.left() + m.right(), lineHeight(font()) + m.top() + m.bottom());
}

QSize TextLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    if (wrap_)
        return QSize(fm.averageCharWidth() * 6 + m.left() + m.right(), lineHeight(font()) + m.top() + m.bottom());
    const int width = elide_ == Qt::ElideNone ? static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_)))
                                              : fm.horizontalAdvance(QStringLiteral("…")) * 3;
    return QSize(width + m.left() + m.right(), lineHeight(font()) + m.top() + m.bottom());
}

int TextLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    if (!wrap_)
        return lineHeight(font()) + m.top() + m.bottom();
    const qsizetype lines = std::max<qsizetype>(1, layoutLines(std::max(1, width - m.left() - m.right())).size());
    return static_cast<int>(lines) * lineHeight(font()) + m.top() + m.bottom();
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(textColor());
    painter.setFont(font());
    const QRect area = contentsRect();
    const int line = lineHeight(font());
    const QStringList lines = layoutLines(area.width());
    const int total = static_cast<int>(lines.size()) * line;
    int y = area.top();
    if (alignment_ & Qt::AlignVCenter)
        y += std::max(0, (area.height() - total) / 2);
    else if (alignment_ & Qt::AlignBottom)
        y += std::max(0, area.height() - total);
    const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
    for (const QString& text : lines) {
        const QRect row(area.left(), y, area.width(), line);
        painter.drawText(row, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
        y += line;
    }
}

void TextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}
