// The square is painted; the name is a TextLabel in a layout beside a fixed-size gap.
#include "ui/BrandMark.h"

#include "ui/Brand.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int spacing = 8;
}

BrandMark::BrandMark(bool showName, int size, QWidget* parent) : QWidget(parent), size_(size), logo_(Brand::logo()) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // A box layout puts no spacing beside a spacer item, so the gap after the painted square
    // is part of the space reserved for it.
    row->setSpacing(0);
    row->addSpacing(showName ? size_ + spacing : size_);
    if (showName) {
        // The product's name, shown as it is in every language.
        name_ = new TextLabel(QStringLiteral("Quillon"), Style::TextStyle::headline);
        name_->setElide(Qt::ElideNone);
        row->addWidget(name_, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    setMinimumHeight(size_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BrandMark::setLogo(std::optional<QImage> logo) {
    logo_ = std::move(logo);
    update();
}

QRect BrandMark::markRect() const { return QRect(0, (height() - size_) / 2, size_, size_); }

QSize BrandMark::sizeHint() const {
    const int nameWidth = name_ != nullptr ? spacing + name_->sizeHint().width() : 0;
    return QSize(size_ + nameWidth, std::max(size_, name_ != nullptr ? name_->sizeHint().height() : 0));
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square = markRect();
    QPainterPath clip;
    clip.addRoundedRect(square, 0.22 * size_, 0.22 * size_);
    painter.setClipPath(clip);
    if (logo_) {
        painter.drawImage(square, *logo_);
        return;
    }
    const bool dark = Style::isDark(palette());
    QLinearGradient gradient(square.topLeft(), square.bottomRight());
    gradient.setColorAt(0, Style::color(Style::SystemColor::blue, dark));
    gradient.setColorAt(1, Style::color(Style::SystemColor::teal, dark));
    painter.fillRect(square, gradient);
    const int symbol = std::max(1, size_ / 2);
    const QPixmap wind = Icons::pixmap("wind", Qt::white, symbol, painter.device()->devicePixelRatioF());
    painter.drawPixmap(QRectF(square.center().x() - symbol / 2.0, square.center().y() - symbol / 2.0, symbol, symbol),
                       wind, QRectF(wind.rect()));
}
