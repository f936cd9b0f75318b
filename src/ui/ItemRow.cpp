// The clickable part of the row is a small QWidget subclass (Surface) that turns a left click
// on any spot not taken by a button into onToggle; the detail lives below it in the row's
// column and is created and destroyed with the chevron.
#include "ui/ItemRow.h"

#include "app/Localize.h"
#include "ui/Button.h"
#include "ui/ItemDetailView.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

// Builds a scan item's row out of widgets, with the detail as an optional second entry in the same
// column. The constructor creates the widgets empty, and refresh() alone fills them from item_, so
// setItem(), a palette change and setExpanded() all end there. Clicks never change item_: they
// call onToggle_, and the new selection shows only when the owner hands the item back through
// setItem(). A non-null detail_ is what "expanded" means, for the chevron's symbol as well. This
// class takes the clicks that the row's buttons leave over.
class ItemRow::Surface : public QWidget {
public:
    explicit Surface(ItemRow* row) : row_(row) {}

protected:
    // Accepting the left press makes Qt send the matching release here; other buttons are left to
    // the parent.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the row cancels the click, and an empty callback is skipped.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && row_->onToggle_)
            row_->onToggle_();
    }

private:
    ItemRow* row_;
};

namespace {

// The Ignored width policy keeps a long text from widening the row: the label takes the width it
// is given and elides the rest.
TextLabel* oneLine(Style::TextStyle style, const char* name) {
    auto* label = new TextLabel(QString(), style);
    label->setObjectName(QString::fromLatin1(name));
    label->setElide(Qt::ElideRight);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

}  // namespace

// Widgets created without a parent get one when they are added to a layout, which then owns them
// through the widget tree. refresh() touches almost all of them, so it has to stay the last step.
ItemRow::ItemRow(const ScanItem& item, std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), item_(item), onToggle_(std::move(onToggle)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);

    surface_ = new Surface(this);
    surface_->setObjectName(QStringLiteral("row"));
    fade_ = new QGraphicsOpacityEffect(surface_);
    // The effect sits on the surface and not on the whole row, so a locked item's open detail
    // keeps full opacity.
    surface_->setGraphicsEffect(fade_);
    auto* row = new QHBoxLayout(surface_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    checkbox_ = new Button(QString(), Button::Kind::borderless);
    checkbox_->setObjectName(QStringLiteral("checkbox"));
    checkbox_->setTextStyle(Style::TextStyle::title3);
    checkbox_->setFocusPolicy(Qt::StrongFocus);
    // A button accepts its own mouse events, so this click does not reach the surface as well and
    // the callback runs once.
    connect(checkbox_, &QPushButton::clicked, this, [this] {
        if (onToggle_)
            onToggle_();
    });
    row->addWidget(checkbox_);

    dot_ = new TextLabel(QString(), Style::TextStyle::body);
    dot_->setObjectName(QStringLiteral("dot"));
    dot_->setElide(Qt::ElideNone);
    row->addWidget(dot_);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = oneLine(Style::TextStyle::body, "title");
    subtitle_ = oneLine(Style::TextStyle::caption, "subtitle");
    subtitle_->setLevel(Style::Level::secondary);
    note_ = new TextLabel(QString(), Style::TextStyle::caption2);
    note_->setObjectName(QStringLiteral("note"));
    note_->setWrap(true, 2);
    note_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addWidget(note_);
    // Stretch 1 gives the texts all the width left over by the checkbox, dot, figures and chevron.
    row->addLayout(texts, 1);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(2);
    size_ = new TextLabel(QString(), Style::TextStyle::callout);
    size_->setObjectName(QStringLiteral("size"));
    size_->setElide(Qt::ElideNone);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mode_ = new TextLabel(QString(), Style::TextStyle::caption2);
    mode_->setObjectName(QStringLiteral("mode"));
    mode_->setElide(Qt::ElideNone);
    mode_->setLevel(Style::Level::secondary);
    mode_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    figures->addWidget(size_, 0, Qt::AlignRight);
    figures->addWidget(mode_, 0, Qt::AlignRight);
    row->addLayout(figures);

    chevron_ = new Button(QString(), Button::Kind::borderless);
    chevron_->setObjectName(QStringLiteral("chevron"));
    chevron_->setQuiet(true);
    chevron_->setTextStyle(Style::TextStyle::caption);
    chevron_->setFocusPolicy(Qt::StrongFocus);
    chevron_->setToolTip(L("Detay: içinde ne var, silinince ne olur"));
    connect(chevron_, &QPushButton::clicked, this, [this] { setExpanded(!isExpanded()); });
    row->addWidget(chevron_);

    column_->addWidget(surface_);
    // A fixed vertical policy holds the row to its size hint, which is why refresh() has to
    // announce a changed height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

QString ItemRow::safetyDot(Safety safety) {
    switch (safety) {
        case Safety::safe: return QStringLiteral("🟢");
        case Safety::confirm: return QStringLiteral("🟡");
        case Safety::danger: return QStringLiteral("🔴");
    }
    // Reached only by a value outside the three enumerators; without a default case, compilers can
    // warn when one is added.
    return {};
}

QString ItemRow::deletionLabel(DeletePolicy policy) {
    return policy == DeletePolicy::permanent ? L("Kalıcı sil") : L("Çöp Kutusu'na");
}

// An open detail is not touched: it goes on showing the item it was built with.
void ItemRow::setItem(const ScanItem& item) {
    item_ = item;
    refresh();
}

void ItemRow::refresh() {
    // A locked item shows an empty box even when its selected flag is set.
    const bool checked = item_.selected && !item_.locked;
    checkbox_->setSymbol(checked ? "checkmark.square.fill" : "square");
    if (item_.locked) {
        checkbox_->setQuiet(true);
        checkbox_->setTint(QColor());
    } else {
        checkbox_->setQuiet(false);
    }
    dot_->setText(safetyDot(item_.safety));
    title_->setText(QString::fromStdString(item_.title));
    // A locked item without a reason falls back to the fixed word, so the second line still says
    // why the row is faded.
    subtitle_->setText(QString::fromStdString(item_.locked ? item_.lockReason.value_or("kilitli") : item_.subtitle));
    note_->setText(QString::fromStdString(item_.note));
    note_->setVisible(!item_.note.empty());
    const Style::SystemColor noteColor = item_.safety == Safety::safe      ? Style::SystemColor::green
                                         : item_.safety == Safety::confirm ? Style::SystemColor::orange
                                                                           : Style::SystemColor::red;
    // The colour is worked out from the current palette, so it goes stale when that changes;
    // changeEvent() calls refresh() for this.
    note_->setColor(Style::color(noteColor, palette()));
    size_->setText(Style::size(item_.bytes));
    mode_->setText(deletionLabel(item_.policy));
    chevron_->setSymbol(isExpanded() ? "chevron.down" : "chevron.right");
    fade_->setOpacity(item_.locked ? 0.55 : 1.0);
    // Switching the effect off for an unlocked item lets the row paint directly instead of through
    // an offscreen image. rowOpacity() therefore checks the enabled flag first.
    fade_->setEnabled(item_.locked);
    // A note that appears or goes changes the row's height, and the parent layout has to ask
    // again.
    updateGeometry();
}

void ItemRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

double ItemRow::rowOpacity() const { return fade_->isEnabled() ? fade_->opacity() : 1.0; }

void ItemRow::setExpanded(bool expanded) {
    if (expanded == isExpanded())
        return;
    if (expanded) {
        auto* holder = new QWidget;
        // The holder exists to indent the detail by 32 pixels and to be removed as one piece:
        // deleting it deletes the detail, its child.
        holder->setObjectName(QStringLiteral("detailHolder"));
        auto* pad = new QVBoxLayout(holder);
        pad->setContentsMargins(32, 2, 0, 2);
        detail_ = new ItemDetailView(item_);
        detail_->setObjectName(QStringLiteral("detail"));
        pad->addWidget(detail_);
        column_->addWidget(holder);
    } else {
        // detail_ is non-null here, since the early return has dealt with a row that is already
        // closed.
        QWidget* holder = detail_->parentWidget();
        // Cleared before the delete, so isExpanded() is already false while the widgets go, and
        // refresh() picks the closed chevron.
        detail_ = nullptr;
        column_->removeWidget(holder);
        delete holder;  // cancels the detail's walk
    }
    refresh();
}
