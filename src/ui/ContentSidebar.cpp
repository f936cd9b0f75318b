// The rows are QListWidget items carrying a SidebarRow widget; sizes are fixed at the sidebar's
// width, as a wrapping subtitle takes the lines it needs there.
#include "ui/ContentSidebar.h"

#include "app/AppState.h"
#include "app/Localize.h"
#include "ui/Brand.h"
#include "ui/BreakdownBar.h"
#include "ui/ContentPresenter.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds a fixed-width list out of pairs: the item holds the tag and the size, its widget does the
// drawing. The constructor lays down the headers and tool rows once; refresh() then rebuilds or
// updates the category rows below them and moves the selection to a given tag. Selection changes
// travel through two Qt signals: currentItemChanged turns into chosen() unless updating_ is set,
// while itemSelectionChanged recolours the rows whoever caused the change.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// One sidebar row: symbol in an 18 px column, title and subtitle.
class SidebarRow : public QWidget {
public:
    SidebarRow(const std::string& symbol, const QColor& color, const QString& title, Style::Weight weight,
               const QString& subtitle, bool oneLineSubtitle) {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(8, 4, 8, 4);
        h->setSpacing(9);
        // The row's own colour is kept because the symbol loses it while selected and
        // paintSelection() has to put it back.
        color_ = color;
        symbol_ = new SymbolView(symbol, 15);
        symbol_->setColor(color);
        symbol_->setFixedWidth(18);
        h->addWidget(symbol_, 0, Qt::AlignVCenter);
        auto* v = new QVBoxLayout;
        v->setSpacing(1);
        title_ = new TextLabel(title, Style::TextStyle::caption);
        title_->setTextStyle(Style::TextStyle::caption, weight);
        title_->setElide(Qt::ElideRight);
        sub_ = new TextLabel(subtitle, Style::TextStyle::caption2);
        sub_->setLevel(Style::Level::secondary);
        // Eliding keeps the subtitle on one line whatever its length. The monitor row depends on
        // this, as refresh() changes its text without measuring the row again.
        if (oneLineSubtitle)
            sub_->setElide(Qt::ElideRight);
        else
            sub_->setWrap(true, 2);
        v->addWidget(title_);
        v->addWidget(sub_);
        h->addLayout(v, 1);
    }
    // Ends in paintSelection() so that a selected row only stores the new colour and keeps its
    // highlighted look until it is deselected.
    void set(const std::string& symbol, const QColor& color, const QString& title, const QString& subtitle) {
        symbol_->setSymbol(symbol);
        color_ = color;
        title_->setText(title);
        sub_->setText(subtitle);
        paintSelection();
    }
    // On the accent-filled selection the symbol and texts take the highlighted-text colour,
    // as a coloured symbol on the accent would be hard to see.
    void setSelected(bool selected) {
        // The list calls this on every row at each selection change, so rows whose state stays the
        // same leave here without repainting.
        if (selected == selected_)
            return;
        selected_ = selected;
        paintSelection();
    }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // The selected colours are copied out of the palette and would go stale when the theme
        // changes. An unselected row paints from color_, which does not come from the palette.
        if (event->type() == QEvent::PaletteChange && selected_)
            paintSelection();
    }

private:
    void paintSelection() {
        if (!selected_) {
            symbol_->setColor(color_);
            title_->setColor(QColor());
            sub_->setColor(QColor());
            return;
        }
        const QColor on = palette().color(QPalette::HighlightedText);
        QColor dim = on;
        // At 80% opacity the subtitle still ranks below the title, although both use the same base
        // colour.
        dim.setAlphaF(0.8f);
        symbol_->setColor(on);
        title_->setColor(on);
        sub_->setColor(dim);
    }

    QColor color_;
    bool selected_ = false;
    SymbolView* symbol_;
    TextLabel* title_;
    TextLabel* sub_;
};

// A sidebar row's height at the sidebar's width (a wrapping subtitle takes the lines it needs).
QSize rowSize(QWidget* row) {
    // heightForWidth() gives -1 when the height does not depend on the width, hence the fallback.
    // A result of 40 makes a 214 x 44 row; -1 with a hint of 36 makes 214 x 40.
    const int h = row->heightForWidth(ContentSidebar::fixedWidth);
    return QSize(ContentSidebar::fixedWidth, (h > 0 ? h : row->sizeHint().height()) + 4);
}

}  // namespace

ContentSidebar::ContentSidebar(AppState& state, QWidget* parent) : QListWidget(parent), state_(state) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(fixedWidth);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The item is null when the list loses its current row. The updating_ test drops the
        // changes that refresh() makes itself.
        if (updating_ || item == nullptr)
            return;
        const QString tag = item->data(tagRole).toString();
        if (!tag.isEmpty())
            emit chosen(tag.toStdString());
    });
    // Does not test updating_, as a selection set by refresh() must recolour the rows too. The
    // cast gives null for the header labels, which skips them.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        for (int i = 0; i < count(); ++i)
            if (auto* row = dynamic_cast<SidebarRow*>(itemWidget(item(i))))
                row->setSelected(item(i)->isSelected());
    });

    // The tool rows, then the header of the categories.
    const auto addHeader = [this](const QString& text) {
        auto* item = new QListWidgetItem(this);
        // Without flags the item is neither enabled nor selectable, so clicks and arrow keys
        // cannot land on a header.
        item->setFlags(Qt::NoItemFlags);
        auto* label = new TextLabel(text, Style::TextStyle::caption);
        label->setTextStyle(Style::TextStyle::caption, Style::Weight::bold);
        label->setLevel(Style::Level::secondary);
        label->setContentsMargins(8, 8, 8, 2);
        // Of the 28 px, the label's margins take 8 above and 2 below, leaving 18 for the text.
        item->setSizeHint(QSize(fixedWidth, 28));
        setItemWidget(item, label);
    };
    const auto addTool = [this](const char* tag, const std::string& symbol, const QColor& color, const QString& title,
                                const QString& sub, bool oneLine) {
        auto* item = new QListWidgetItem(this);
        item->setData(tagRole, QString::fromLatin1(tag));
        auto* row = new SidebarRow(symbol, color, title, Style::Weight::bold, sub, oneLine);
        row->setObjectName(QStringLiteral("row.") + QString::fromLatin1(tag));
        // The view sizes a row by its item and not by the widget set on it, so the measured size
        // has to be stored in the item.
        item->setSizeHint(rowSize(row));
        setItemWidget(item, row);
        return item;
    };
    addHeader(L("Araçlar"));
    addTool(ContentPresenter::xrayTag, "chart.bar.doc.horizontal", Brand::accent(), L("Disk röntgeni"),
            L("Yeri ne dolduruyor?"), false);
    // Kept in a member because its subtitle follows the forecast and is rewritten by refresh();
    // the other tool rows have constant texts.
    monitorItem_ = addTool(ContentPresenter::activityTag, "waveform.path.ecg",
                           Style::color(Style::SystemColor::pink, false), L("Canlı disk izleyici"),
                           ContentPresenter::monitorSub(state_.activity().hoursUntilFull()), true);
    addTool(ContentPresenter::appsTag, "xmark.app", Style::color(Style::SystemColor::red, false), L("Uygulama kaldırıcı"),
            L("Artıklarıyla birlikte sil"), true);
    // Has to be added last: refresh() appends the category rows at the end of the list, which puts
    // them under this header.
    addHeader(L("Temizlik"));
}

void ContentSidebar::refresh(const std::optional<std::string>& selectedTag) {
    // Set before any row is removed, since taking out the current row makes Qt pick another one
    // and emit currentItemChanged, which would go out as chosen().
    updating_ = true;
    const auto& cats = state_.categories();
    const auto keys = ContentPresenter::categoryKeys(cats);
    // The first call always rebuilds. The sizes are compared before std::equal, which reads as
    // many items as there are keys. Order counts: keys a, b against rows b, a cause a rebuild.
    if (!keysKnown_ || keys.size() != categoryItems_.size() ||
        !std::equal(keys.begin(), keys.end(), categoryItems_.begin(), [](const std::string& k, QListWidgetItem* item) {
            return item->data(tagRole).toString().toStdString() == k;
        })) {
        keysKnown_ = true;
        // takeItem() passes ownership to the caller, hence the delete. The row number is looked up
        // each time because every removal shifts the rows below.
        for (QListWidgetItem* item : categoryItems_)
            delete takeItem(row(item));
        categoryItems_.clear();
        for (const ScanCategory& c : cats) {
            auto* item = new QListWidgetItem(this);
            item->setData(tagRole, qs(CategoryKeys::rawValue(c.key)));
            auto* row = new SidebarRow(c.icon, Style::color(categoryColor(c.key), false), L(c.name), Style::Weight::medium,
                                       ContentPresenter::categorySub(c), false);
            row->setObjectName(QStringLiteral("row.") + qs(CategoryKeys::rawValue(c.key)));
            item->setSizeHint(rowSize(row));
            setItemWidget(item, row);
            categoryItems_.push_back(item);
        }
    } else {
        // Index i pairs a category with its row, which relies on categoryKeys() giving one key per
        // category in the same order. The cast holds because categoryItems_ only receives items
        // carrying a SidebarRow.
        for (std::size_t i = 0; i < cats.size(); ++i) {
            auto* row = static_cast<SidebarRow*>(itemWidget(categoryItems_[i]));
            row->set(cats[i].icon, Style::color(categoryColor(cats[i].key), false), L(cats[i].name),
                     ContentPresenter::categorySub(cats[i]));
        }
    }
    if (monitorItem_ != nullptr) {
        auto* row = static_cast<SidebarRow*>(itemWidget(monitorItem_));
        row->set("waveform.path.ecg", Style::color(Style::SystemColor::pink, false), L("Canlı disk izleyici"),
                 ContentPresenter::monitorSub(state_.activity().hoursUntilFull()));
    }
    // The selection follows the tag without counting as a click.
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < count(); ++i)
        if (selectedTag && item(i)->data(tagRole).toString().toStdString() == *selectedTag)
            current = item(i);
    // In single-selection mode making an item current also selects it. With no match only the
    // highlight is removed.
    if (current != nullptr)
        setCurrentItem(current);
    else
        clearSelection();
    // Qt delivers these signals synchronously, so the ones caused by the selection above have
    // already run under the guard.
    updating_ = false;
}
