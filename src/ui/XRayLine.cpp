// One X-ray line; see the header. The software-update button opens nothing here: this
// platform has no settings pane for it, and the report's macOS address must never reach the
// desktop's URL handler.
#include "ui/XRayLine.h"

#include "app/Desktop.h"
#include "app/Localize.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/XRayBar.h"
#include "ui/XRayRules.h"

#include <QEvent>
#include <QStringList>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Builds from top to bottom what lineParts() and the entry's texts call for; a part that is left
// out keeps its null pointer, which the accessors hand on. The entry is read only here, so later
// changes to it don't reach the line.
XRayLine::XRayLine(const XRayEntry& entry, std::int64_t scale, Style::SystemColor tint, QWidget* parent)
    : QWidget(parent), tint_(tint) {
    setObjectName("xrayLine");
    const auto parts = XRayRules::lineParts(entry);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(3);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    name_ = new TextLabel(text(entry.name), Style::TextStyle::callout);
    name_->setObjectName("xrayName");
    name_->setElide(Qt::ElideMiddle);
    // With the Ignored policy a long name sets no width for the row: it takes what the size and
    // the button leave and is shortened there.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name_, 1);
    if (parts.size) {
        size_ = new TextLabel(Style::size(entry.bytes), Style::TextStyle::callout);
        size_->setObjectName("xraySize");
        size_->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
        size_->setElide(Qt::ElideNone);
        row->addWidget(size_);
    }
    if (parts.button == XRayRules::Button::reveal) {
        auto* reveal = new Button({}, Button::Kind::borderless);
        reveal->setObjectName("xrayReveal");
        reveal->setSymbol("magnifyingglass");
        reveal->setTextStyle(Style::TextStyle::caption2);
        reveal->setToolTip(L("Dosya yöneticisinde göster"));
        // lineParts() picks reveal only when the entry has an action, so the dereference holds.
        // The url is copied because the click comes after the constructor, when the entry may be
        // gone.
        const auto target = entry.action->url;
        connect(reveal, &QPushButton::clicked, this, [target] { Desktop::reveal(target); });
        button_ = reveal;
    } else if (parts.button == XRayRules::Button::softwareUpdate) {
        auto* update = new Button(L("Yazılım Güncelleme"), Button::Kind::borderless);
        update->setObjectName("xraySoftwareUpdate");
        update->setTextStyle(Style::TextStyle::caption2);
        button_ = update;
    }
    // Null when the entry has no action; the row then ends with the size, or with the name.
    if (button_ != nullptr) row->addWidget(button_);
    column->addLayout(row);

    if (parts.bar) {
        bar_ = new XRayBar(entry.bytes, scale, tint);
        column->addWidget(bar_);
    }
    if (!entry.detail.empty()) {
        // The sizes in the interface language, like every other size on the screen.
        QStringList inside;
        // Two parts named A and B become A with its size, a middle dot, then B with its size; with
        // no parts the report's own detail text is shown.
        for (const auto& [name, bytes] : entry.detailParts) inside << text(name) + u' ' + Style::size(bytes);
        detail_ = new TextLabel(inside.isEmpty() ? text(entry.detail) : inside.join(QStringLiteral(" · ")),
                                Style::TextStyle::caption2);
        detail_->setObjectName("xrayDetail");
        detail_->setLevel(Style::Level::secondary);
        detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(detail_);
    }
    if (!entry.note.empty()) {
        note_ = new TextLabel(text(entry.note), Style::TextStyle::caption2);
        note_->setObjectName("xrayNote");
        note_->setWrap(true);
        note_->setLevel(Style::Level::secondary);
        tintNote();
        column->addWidget(note_);
    }
}

// Leaves a gray line's note at the secondary level set in the constructor. Runs again on a palette
// change, since the tint is resolved to a fixed colour; the null check covers lines without a
// note.
void XRayLine::tintNote() {
    if (note_ != nullptr && tint_ != Style::SystemColor::gray) note_->setColor(Style::color(tint_, palette()));
}

void XRayLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) tintNote();
    QWidget::changeEvent(event);
}
