/*
 * Provides a dashed panel that takes files dragged onto it and passes their URLs to a callback
 * given at construction. A drag is accepted on entry only if it carries a local file, which also
 * turns on the hover state. That state drives the symbol's colour and the painted fill and outline
 * until the drag leaves or is dropped. The widget itself does nothing with the files; acting on
 * them is left to the callback.
 */
#include "ui/AppDropZone.h"

#include "app/Localize.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// One local file is enough: a drag holding a web link and a file passes, one with links alone does
// not.
bool hasLocalFiles(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

AppDropZone::AppDropZone(std::function<void(const QList<QUrl>&)> onDrop, QWidget* parent)
    : QWidget(parent), onDrop_(std::move(onDrop)) {
    setObjectName(QStringLiteral("dropZone"));
    setAcceptDrops(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    symbol_ = new SymbolView("arrow.down.app", Style::pixelSize(Style::TextStyle::title2) + 5, this);
    symbol_->setLevel(Style::Level::secondary);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new TextLabel(L("Bir uygulamayı buraya sürükle"), Style::TextStyle::callout, this);
    title->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
    auto* detail = new TextLabel(L("Uygulama ve bıraktığı tüm izler tek seferde Çöp Kutusu'na gider."),
                                 Style::TextStyle::caption2, this);
    detail->setLevel(Style::Level::secondary);
    detail->setWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
}

// Returns early when nothing changes, which avoids a needless repaint. Leaving hover passes an
// invalid colour in place of the accent.
void AppDropZone::setHover(bool hover) {
    if (hover_ == hover) return;
    hover_ = hover;
    symbol_->setColor(hover ? Style::accent(palette()) : QColor());
    update();
}

void AppDropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = 1.5;
    // Stroked inside the edge: the path is inset by half the line width.
    const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    const QColor accent = Style::accent(palette());
    if (hover_) {
        QColor fill = accent;
        fill.setAlphaF(0.08f);
        painter.fillPath(path, fill);
    }
    QColor line = hover_ ? accent : Style::level(palette(), Style::Level::secondary);
    if (!hover_) line.setAlphaF(line.alphaF() * 0.5f);
    QPen pen(line, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // With a pen 1.5 wide, 6 / 1.5 gives 4 line widths for each dash and each gap.
    pen.setDashPattern({6 / width, 6 / width});  // dashes of 6 px; Qt counts in line widths
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(path);
}

// A drag without local files is left unaccepted and the panel keeps its resting look.
void AppDropZone::dragEnterEvent(QDragEnterEvent* event) {
    if (!hasLocalFiles(event->mimeData())) return;
    event->acceptProposedAction();
    setHover(true);
}

void AppDropZone::dragMoveEvent(QDragMoveEvent* event) {
    if (hasLocalFiles(event->mimeData())) event->acceptProposedAction();
}

void AppDropZone::dragLeaveEvent(QDragLeaveEvent*) { setHover(false); }

// A drop is not followed by a leave event, so hover has to be cleared here, and before the early
// return. The callback receives the whole list, including any non-local URLs of a mixed drag, and
// may itself be empty.
void AppDropZone::dropEvent(QDropEvent* event) {
    setHover(false);
    const QList<QUrl> urls = event->mimeData() != nullptr ? event->mimeData()->urls() : QList<QUrl>{};
    if (urls.isEmpty()) return;
    event->acceptProposedAction();
    if (onDrop_) onDrop_(urls);
}
