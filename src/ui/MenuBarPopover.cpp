/*
 * Holds one MenuBarView and puts all sizing and placing into fit(), which runs on opening and
 * again on each content change while the window is visible. popup() stores the icon's rectangle
 * first, so later fits use the same anchor. The reserved disk-write line is switched on by popup()
 * and off by the hide event.
 */
#include "ui/MenuBarPopover.h"

#include "ui/PopoverPlacement.h"
#include "ui/Style.h"

#include <QBoxLayout>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

MenuBarPopover::MenuBarPopover(AppState& state, MenuBarView::Actions actions, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), view_(new MenuBarView(state, std::move(actions), this)) {
    setObjectName(QStringLiteral("menuBarPopover"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view_);
    connect(view_, &MenuBarView::windowActionTriggered, this, &QWidget::close);
    connect(view_, &MenuBarView::contentChanged, this, [this] {
        // While hidden nothing needs fitting, as popup() fits before it shows the window.
        if (isVisible()) fit();
    });
}

void MenuBarPopover::popup(std::optional<QRect> iconGeometry) {
    icon_ = iconGeometry;
    // Must come before fit(), or the height would be measured without the reserved line.
    view_->reserveActivityLine(true);
    fit();
    show();
    raise();
    activateWindow();
}

void MenuBarPopover::fit() {
    // Applies pending layout changes first, so the height below is measured from the current
    // contents.
    layout()->activate();
    const QSize size(MenuBarView::width, heightForWidth(MenuBarView::width) > 0 ? heightForWidth(MenuBarView::width)
                                                                                  : sizeHint().height());
    const QPoint cursor = QCursor::pos();
    // Picks the screen holding the icon, or the cursor when there is no usable rectangle; a point
    // on no screen falls back to the primary one.
    const QPoint probe = icon_ && !icon_->isEmpty() ? icon_->center() : cursor;
    QScreen* screen = QGuiApplication::screenAt(probe);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), size);
    resize(size);
    move(PopoverPlacement::topLeft(size, icon_, cursor, available));
}

void MenuBarPopover::hideEvent(QHideEvent* event) {
    // Done on hiding, not in close(), so that each way of dismissing the popup releases the line.
    view_->reserveActivityLine(false);
    QWidget::hideEvent(event);
}

void MenuBarPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuBarPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(Style::separator(palette()));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
