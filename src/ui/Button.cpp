// Painting replaces the platform style's; the QPushButton keeps its behaviour (clicks,
// keyboard, default button, tool tips, a pop-up menu). A button with a menu shows a small
// down chevron after its text.
#include "ui/Button.h"

#include "ui/Icons.h"

#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

namespace {
constexpr int paddingH = 12;
constexpr int paddingV = 5;
constexpr int gap = 6;
constexpr qreal radius = 6.0;

// `t` of the way from `from` to `to`.
QColor mix(const QColor& from, const QColor& to, float t) {
    // Alpha is not carried over: the result is opaque.
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

QColor borderedFill(const QPalette& p, bool pressed, bool hovered) {
    // In dark mode the fill is translucent white that grows stronger from idle (22) to hovered
    // (30) to pressed (40). In light mode it is opaque and hovering changes nothing. Pressed wins
    // over hovered in both.
    return Style::isDark(p) ? QColor(255, 255, 255, pressed ? 40 : hovered ? 30 : 22)
                            : (pressed ? QColor(225, 225, 230) : QColor(255, 255, 255));
}
}  // namespace

Button::Look Button::disabledLook(const QPalette& palette, Kind kind) {
    // The active group's colours: a disabled widget's own group already carries a faint text.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    // With a white window and black text, a prominent fill comes out at 0.88 grey and the label at
    // 0.4. paintEvent() uses the fill for prominent buttons only, while foreground() uses the
    // label for every kind.
    QColor fill = window;
    if (kind == Kind::prominent)
        fill = mix(window, text, 0.12f);
    else if (kind == Kind::bordered)
        fill = Style::composite(borderedFill(palette, false, false), window);
    return {fill, mix(window, text, 0.6f)};
}

Button::Button(const QString& text, Kind kind, QWidget* parent) : QPushButton(text, parent), kind_(kind) {
    setFont(Style::font(style_));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Button::setKind(Kind kind) {
    kind_ = kind;
    // The padding in sizeHintFor() depends on the kind, so the layout has to ask for the size
    // again. setTint() and setQuiet() change colours alone and only repaint.
    updateGeometry();
    update();
}

void Button::setSymbol(std::string symbol) {
    symbol_ = std::move(symbol);
    updateGeometry();
    update();
}

void Button::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void Button::setQuiet(bool quiet) {
    quiet_ = quiet;
    update();
}

void Button::setTextStyle(Style::TextStyle style) {
    style_ = style;
    setFont(Style::font(style));
    updateGeometry();
    update();
}

// Follows the font, so a symbol grows with the text style: a line height of 16 gives 14.
int Button::symbolSize() const { return QFontMetrics(font()).height() - 2; }

// Zero means there is no menu, and the callers test for that. With a menu, a symbol size of 14
// gives 14 × 3 / 5 = 8, which is also the minimum.
int Button::chevronSize() const { return menu() != nullptr ? std::max(8, symbolSize() * 3 / 5) : 0; }

QSize Button::sizeHint() const { return sizeHintFor(text()); }

// Adds up the same parts as contentW in paintEvent(); change both together or the content no
// longer fits. A bordered button with a symbol, text 40 wide and line height 16 takes 14 + 6 + 40
// + 2 × 12 = 84 by 16 + 2 × 5 = 26; a menu adds 6 + 8.
QSize Button::sizeHintFor(const QString& label) const {
    const QFontMetrics fm(font());
    const bool hasText = !label.isEmpty();
    int w = hasText ? fm.horizontalAdvance(label) : 0;
    if (!symbol_.empty())
        w += symbolSize() + (hasText ? gap : 0);
    if (chevronSize() > 0)
        w += gap + chevronSize();
    const int padH = kind_ == Kind::borderless ? (hasText ? 4 : 2) : paddingH;
    const int padV = kind_ == Kind::borderless ? 2 : paddingV;
    return QSize(w + 2 * padH, fm.height() + 2 * padV);
}

QSize Button::minimumSizeHint() const { return sizeHint(); }

QColor Button::foreground() const {
    const QPalette& p = palette();
    QColor c;
    switch (kind_) {
        case Kind::prominent: c = QColor(Qt::white); break;
        case Kind::bordered: c = Style::level(p, Style::Level::primary); break;
        case Kind::borderless:
            // A valid tint comes first, then the quiet grey, then the accent. On hover a quiet
            // button without a tint steps up to the primary text colour; the others are lightened.
            c = tint_.isValid() ? tint_ : quiet_ ? Style::level(p, Style::Level::secondary) : Style::accent(p);
            if (hovered_ && isEnabled())
                c = quiet_ && !tint_.isValid() ? Style::level(p, Style::Level::primary) : c.lighter(115);
            break;
    }
    return isEnabled() ? c : disabledLook(p, kind_).label;
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    // The half-pixel inset puts the one-pixel border on whole pixels, so antialiasing does not
    // smear it over two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool pressed = isDown();

    if (kind_ == Kind::prominent) {
        QColor fill = tint_.isValid() ? tint_ : Style::accent(p);
        if (pressed)
            fill = fill.darker(115);
        else if (hovered_)
            fill = fill.lighter(108);
        // Comes after the pressed and hover shades so that the disabled fill replaces them.
        if (!isEnabled())
            fill = disabledLook(p, kind_).fill;
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(r, radius, radius);
    } else if (kind_ == Kind::bordered) {
        const QColor fill = borderedFill(p, pressed, hovered_ && isEnabled());
        // darker(100) leaves a colour as it is, so only the light theme gets a stronger border.
        painter.setPen(QPen(Style::separator(p).darker(Style::isDark(p) ? 100 : 130), 1.0));
        painter.setBrush(fill);
        painter.drawRoundedRect(r, radius, radius);
    } else if (pressed) {
        // A borderless button has a background only while it is held down.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Style::level(p, Style::Level::quaternary));
        painter.drawRoundedRect(r, radius, radius);
    }
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        QColor ring = Style::accent(p);
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 2.0));
        painter.setBrush(Qt::NoBrush);
        // The 2-pixel pen is centred on its path, so an inset of 1 keeps the whole ring inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }

    const QColor fg = foreground();
    const QFontMetrics fm(font());
    const bool hasText = !text().isEmpty();
    const int icon = symbol_.empty() ? 0 : symbolSize();
    const int chevron = chevronSize();
    const int textW = hasText ? fm.horizontalAdvance(text()) : 0;
    const int contentW = textW + icon + (icon > 0 && hasText ? gap : 0) + (chevron > 0 ? gap + chevron : 0);
    // Centres symbol, text and chevron as one group. In a button of exactly the hinted width, x
    // comes out as the horizontal padding: (84 − 60) / 2 = 12.
    int x = (width() - contentW) / 2;
    if (icon > 0) {
        const QPixmap pm = Icons::pixmap(symbol_, fg, icon, painter.device()->devicePixelRatioF());
        painter.drawPixmap(QRect(x, (height() - icon) / 2, icon, icon), pm);
        // x moves on to where the text starts. Without text no gap is added here, since the
        // chevron brings its own.
        x += icon + (hasText ? gap : 0);
    }
    if (hasText) {
        painter.setPen(fg);
        painter.setFont(font());
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
        x += textW;
    }
    if (chevron > 0) {
        QColor c = fg;
        // Scales the alpha the colour already has, so the chevron stays fainter than the text.
        c.setAlphaF(c.alphaF() * 0.7f);
        const QPixmap pm = Icons::pixmap("chevron.down", c, chevron, painter.device()->devicePixelRatioF());
        painter.drawPixmap(QRect(x + gap, (height() - chevron) / 2 + 1, chevron, chevron), pm);
    }
}

void Button::enterEvent(QEnterEvent* event) {
    // Read by foreground() and paintEvent(), so each change needs a repaint. The base handler
    // still runs to keep QPushButton's own hover handling.
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}
