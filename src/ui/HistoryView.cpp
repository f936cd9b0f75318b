/*
 * Shows past cleanups from a HistoryStore in a fixed-size modal dialog. The constructor builds the
 * widgets once; after that refresh() is the one path from store to screen, reading the records and
 * total and handing the records to syncKeyed, which fills rows through Row::setRecord. refresh()
 * runs at the end of construction, on each show event, and on store notifications while follow()
 * holds a subscription token, which is between showEvent and hideEvent. The clear button changes
 * the store and leaves the rows alone; the change comes back through that subscription.
 */
#include "ui/HistoryView.h"

#include "app/Localize.h"
#include "ui/Button.h"
#include "ui/DateText.h"
#include "ui/Divider.h"
#include "ui/KeyedWidgets.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>

namespace {
// Shared by the dialog header and the rows, so that their left and right edges line up.
constexpr int padding = 16;
}  // namespace

// One record: how it ran (automatic or by hand), when, which categories; what it freed.
class HistoryView::Row : public QWidget {
public:
    // Builds the row with empty labels; it shows nothing useful until setRecord() fills it. The
    // children are created with the row as parent, so they are deleted with it.
    explicit Row(QWidget* parent)
        : QWidget(parent),
          icon_(new SymbolView({}, 16, this)),
          date_(new TextLabel({}, Style::TextStyle::callout, this)),
          categories_(new TextLabel({}, Style::TextStyle::caption, this)),
          freed_(new TextLabel({}, Style::TextStyle::callout, this)),
          counts_(new TextLabel({}, Style::TextStyle::caption2, this)) {
        setObjectName(QStringLiteral("historyRow"));
        icon_->setObjectName(QStringLiteral("historyRowIcon"));
        date_->setObjectName(QStringLiteral("historyRowDate"));
        categories_->setObjectName(QStringLiteral("historyRowCategories"));
        freed_->setObjectName(QStringLiteral("historyRowFreed"));
        counts_->setObjectName(QStringLiteral("historyRowCounts"));
        categories_->setLevel(Style::Level::secondary);
        // The category list can be long, so it may be shortened. The freed size and the counts use
        // ElideNone because a truncated number would mislead.
        categories_->setElide(Qt::ElideRight);
        freed_->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
        freed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        freed_->setElide(Qt::ElideNone);
        counts_->setLevel(Style::Level::secondary);
        counts_->setElide(Qt::ElideNone);
        counts_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

        auto* left = new QVBoxLayout;
        left->setContentsMargins(0, 0, 0, 0);
        left->setSpacing(2);
        left->addWidget(date_);
        left->addWidget(categories_);
        auto* right = new QVBoxLayout;
        right->setContentsMargins(0, 0, 0, 0);
        right->setSpacing(2);
        right->addWidget(freed_);
        right->addWidget(counts_);

        auto* line = new QHBoxLayout;
        line->setContentsMargins(padding, 8, padding, 8);
        line->setSpacing(10);
        line->addWidget(icon_, 0, Qt::AlignVCenter);
        // The left column has stretch 1 and the right one 0, so spare width goes to the date and
        // categories while the numbers keep the width they ask for.
        line->addLayout(left, 1);
        line->addLayout(right, 0);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addLayout(line);
        auto* divider = new Divider(Qt::Horizontal, this);
        column->addWidget(divider);
    }

    // Must set everything that depends on the record, since a reused row still carries the values
    // of its previous fill.
    void setRecord(const CleanupRecord& record) {
        // Kept as a member because a later palette change has to recolour the icon when no record
        // is at hand.
        automatic_ = record.automatic;
        icon_->setSymbol(record.automatic ? "clock.arrow.circlepath" : "hand.tap");
        date_->setText(DateText::abbreviated(record.date));
        QStringList names;
        for (const std::string& name : record.categories) names << QString::fromStdString(name);
        // A record without categories shows a dash, which keeps the second line from looking
        // blank.
        categories_->setText(names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", ")));
        freed_->setText(Style::size(record.freedBytes));
        counts_->setText(Lf("%lld sil · %lld çöp", record.deletedCount, record.trashedCount));
        recolor();
    }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Colours are resolved from the palette when they are set, so a switch between light and
        // dark needs them computed again.
        if (event->type() == QEvent::PaletteChange) recolor();
    }

private:
    void recolor() {
        if (automatic_) {
            icon_->setColor(Style::color(Style::SystemColor::blue, palette()));
        } else {
            // A default-constructed QColor is invalid, so the blue of an automatic run is not
            // carried over when the row is filled with a manual one.
            icon_->setColor(QColor());
            icon_->setLevel(Style::Level::secondary);
        }
        freed_->setColor(Style::color(Style::SystemColor::green, palette()));
    }

    SymbolView* icon_;
    TextLabel* date_;
    TextLabel* categories_;
    TextLabel* freed_;
    TextLabel* counts_;
    bool automatic_ = false;
};

// rows_ starts as null because its layout needs the list widget, which is created further down. It
// has to be set before refresh() runs at the end.
HistoryView::HistoryView(HistoryStore& history, QWidget* parent)
    : QDialog(parent),
      history_(history),
      total_(new TextLabel({}, Style::TextStyle::caption, this)),
      clear_(new Button(L("Temizle"), Button::Kind::bordered, this)),
      scroll_(new QScrollArea(this)),
      rows_(nullptr),
      empty_(new QWidget(this)) {
    setObjectName(QStringLiteral("historyView"));
    setWindowTitle(L("Temizlik geçmişi"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(width, height);

    auto* title = new TextLabel(L("Temizlik geçmişi"), Style::TextStyle::title3, this);
    title->setTextStyle(Style::TextStyle::title3, Style::Weight::bold);
    total_->setObjectName(QStringLiteral("historyTotal"));
    total_->setLevel(Style::Level::secondary);
    clear_->setObjectName(QStringLiteral("historyClear"));
    close_ = new Button(L("Kapat"), Button::Kind::bordered, this);
    close_->setObjectName(QStringLiteral("historyClose"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then click
    // one of them. Turning it off for both buttons means Enter alone neither clears the history
    // nor closes the dialog.
    close_->setAutoDefault(false);
    clear_->setAutoDefault(false);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    titles->addWidget(title);
    titles->addWidget(total_);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(padding, padding, padding, padding);
    header->setSpacing(8);
    header->addLayout(titles, 1);
    header->addWidget(clear_, 0, Qt::AlignVCenter);
    header->addWidget(close_, 0, Qt::AlignVCenter);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("historyList"));
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // The stretch takes up unused height, so a short history is not spread over the whole
    // viewport.
    rows_->addStretch(1);
    scroll_->setObjectName(QStringLiteral("historyScroll"));
    // The scroll area takes ownership of the list, which was created without a parent. Qt wants
    // the list's layout in place before this call, otherwise the list may not become visible.
    scroll_->setWidget(list);
    // The list follows the viewport's width. With the horizontal bar switched off, long category
    // texts elide instead of running out of reach.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list sits on the sheet's own background, like the header above it.
    scroll_->viewport()->setBackgroundRole(QPalette::Window);

    empty_->setObjectName(QStringLiteral("historyEmpty"));
    auto* emptyText = new TextLabel(L("Henüz temizlik yapılmadı"), Style::TextStyle::body, empty_);
    emptyText->setObjectName(QStringLiteral("historyEmptyText"));
    emptyText->setLevel(Style::Level::secondary);
    emptyText->setElide(Qt::ElideNone);
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(new Divider(Qt::Horizontal, this));
    // The scroll area and the empty text both have stretch 1 and compete for the same space;
    // refresh() shows exactly one of them.
    column->addWidget(scroll_, 1);
    column->addWidget(empty_, 1);

    // No refresh() is needed here: the button can only be clicked while the dialog is visible, and
    // follow() is subscribed then.
    connect(clear_, &QPushButton::clicked, this, [this] { history_.clear(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // Fills the dialog before it is first shown. No subscription exists yet; showEvent takes care
    // of that.
    refresh();
}

// Needed even though hideEvent unsubscribes too: once this destructor has finished, a hide done by
// the base class no longer reaches HistoryView::hideEvent. If the view was already hidden, the
// call does nothing.
HistoryView::~HistoryView() { follow(false); }

void HistoryView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog gives the keyboard to the first control it finds, "Temizle", unless one
    // already has it.
    close_->setFocus(Qt::OtherFocusReason);
    follow(true);
    // The store may have changed while the dialog was hidden and unsubscribed, so the content is
    // read again.
    refresh();
}

void HistoryView::hideEvent(QHideEvent* event) {
    follow(false);
    QDialog::hideEvent(event);
}

// The presence of token_ is the whole state, which makes repeated calls harmless: a second show
// event does not subscribe twice, and a hide followed by destruction unsubscribes once.
void HistoryView::follow(bool on) {
    if (on && !token_) {
        // The callback captures a plain this pointer, so the token has to be given back before the
        // view goes away.
        token_ = history_.subscribe([this] { refresh(); });
    } else if (!on && token_) {
        history_.unsubscribe(*token_);
        token_.reset();
    }
}

void HistoryView::refresh() {
    const std::vector<CleanupRecord>& records = history_.records();
    total_->setText(Lf("Toplam açılan: %@ · %lld tur", Style::size(history_.totalFreed()), records.size()));
    clear_->setEnabled(!records.empty());
    scroll_->setVisible(!records.empty());
    empty_->setVisible(records.empty());

    // The id decides which row belongs to which record. New rows are parented to the list widget,
    // which owns them; rowById_ holds plain pointers only.
    syncKeyed(
        rows_, rowById_, records, [](const CleanupRecord& record) { return record.id; },
        [this](const Uuid&) { return new Row(scroll_->widget()); },
        [](Row* row, const CleanupRecord& record) { row->setRecord(record); });
}
