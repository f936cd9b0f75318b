#include "ui/CleanConfirmSheet.h"

#include "app/AppState.h"
#include "app/Desktop.h"
#include "app/Localize.h"
#include "platform/Trash.h"
#include "ui/Brand.h"
#include "ui/Button.h"
#include "ui/Card.h"
#include "ui/Divider.h"
#include "ui/ItemRow.h"
#include "ui/KeyedWidgets.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLayout>
#include <QCheckBox>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>

namespace F = CleanConfirmFigures;

namespace {

constexpr int riskLines = 6;
constexpr int errorLineCount = 4;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A font of the given pixel size in the interface family (the large figures).
QFont figureFont(int pixels) {
    QFont f = Style::font(Style::TextStyle::body, Style::Weight::bold);
    f.setPixelSize(pixels);
    return f;
}

// Finds an item and its category in the model's current list.
std::pair<const ScanCategory*, const ScanItem*> findItem(const std::vector<ScanCategory>& categories, const Uuid& category,
                                                     const Uuid& item) {
    for (const ScanCategory& c : categories) {
        if (c.id != category) continue;
        for (const ScanItem& i : c.items) {
            if (i.id == item) return {&c, &i};
        }
    }
    return {nullptr, nullptr};
}

// Paints a rounded fill behind its children.
class Panel : public QWidget {
public:
    Panel(std::function<QColor(const QPalette&)> fill, int radius, QWidget* parent)
        : QWidget(parent), fill_(std::move(fill)), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_(palette()));
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    std::function<QColor(const QPalette&)> fill_;
    int radius_;
};

// Holds one widget at its natural height from the top, cut off at the bottom: the list of a
// picture, which has no scroll bar.
class TopAligned : public QWidget {
public:
    TopAligned(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
        content_->setParent(this);
        content_->installEventFilter(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content's layout changed (rows came or went): its natural height changed too.
        if (watched == content_ && event->type() == QEvent::LayoutRequest) {
            if (content_->layout() != nullptr) content_->layout()->activate();
            place();
        }
        return false;
    }

private:
    void place() {
        const int natural = content_->hasHeightForWidth() ? content_->heightForWidth(width())
                                                          : content_->sizeHint().height();
        content_->setGeometry(0, 0, width(), std::max(height(), natural));
    }

    QWidget* content_;
};

// A label whose bottom is raised so its baseline meets a larger font's baseline when both
// are aligned to the bottom of a row.
QWidget* onBaseline(TextLabel* label, const QFont& reference, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(label);
    label->setParent(holder);
    const int lift = QFontMetrics(reference).descent() - QFontMetrics(label->font()).descent();
    column->addSpacing(std::max(0, lift));
    return holder;
}

}  // namespace

// The 10-pixel capsule: the disk, the used part, and in green the part this clean frees.
class CleanConfirmSheet::SpaceBar : public QWidget {
public:
    explicit SpaceBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("confirmSpaceBar"));
        setFixedHeight(barHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setFigures(const F::SpaceBar& figures) {
        figures_ = figures;
        update();
    }
    const F::SpaceBar& figures() const { return figures_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, 0, width(), barHeight);
        QPainterPath capsule;
        capsule.addRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
        painter.setClipPath(capsule);
        painter.setPen(Qt::NoPen);
        const QPalette& p = palette();
        painter.fillRect(track, withAlpha(Style::level(p, Style::Level::secondary), 0.15));
        const double w = track.width();
        const auto clamp = [](double share) { return std::clamp(share, 0.0, 1.0); };
        painter.setBrush(withAlpha(Style::level(p, Style::Level::primary), 0.35));
        painter.drawRoundedRect(QRectF(0, 0, w * clamp(figures_.usedShare), barHeight), barHeight / 2.0,
                                barHeight / 2.0);
        painter.fillRect(QRectF(w * clamp(figures_.greenOffset), 0, w * clamp(figures_.gainShare), barHeight),
                         Style::color(Style::SystemColor::green, p));
    }

private:
    static constexpr int barHeight = 10;
    F::SpaceBar figures_;
};

// The items that need attention: how many, the first six, how many more, and what to do.
class CleanConfirmSheet::RiskBanner : public Panel {
public:
    explicit RiskBanner(QWidget* parent)
        : Panel([](const QPalette& p) { return withAlpha(Style::color(Style::SystemColor::orange, p), 0.1); }, 10,
                parent),
          title_(new SymbolLabel("exclamationmark.triangle.fill", {}, Style::TextStyle::callout, this)),
          more_(new TextLabel({}, Style::TextStyle::caption, this)) {
        setObjectName(QStringLiteral("confirmRiskBanner"));
        title_->label()->setObjectName(QStringLiteral("confirmRiskTitle"));
        title_->label()->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
        more_->setObjectName(QStringLiteral("confirmRiskMore"));
        more_->setLevel(Style::Level::secondary);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(6);
        column->addWidget(title_);
        for (int i = 0; i < riskLines; ++i) {
            Line line{new QWidget(this), new TextLabel({}, Style::TextStyle::caption, this),
                      new TextLabel({}, Style::TextStyle::caption, this), new TextLabel({}, Style::TextStyle::caption, this)};
            line.row->setObjectName(QStringLiteral("confirmRiskLine"));
            line.title->setObjectName(QStringLiteral("confirmRiskLineTitle"));
            line.title->setElide(Qt::ElideRight);
            line.size->setLevel(Style::Level::secondary);
            line.size->setElide(Qt::ElideNone);
            auto* row = new QHBoxLayout(line.row);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            row->addWidget(line.dot);
            row->addWidget(line.title, 1);
            row->addWidget(line.size);
            column->addWidget(line.row);
            lines_.push_back(line);
        }
        column->addWidget(more_);
        auto* advice = new TextLabel(
            L("Bunlar kişisel olabilir ya da kararı sana ait. Emin değilsen aşağıdan tikini kaldır."),
            Style::TextStyle::caption, this);
        advice->setLevel(Style::Level::secondary);
        advice->setWrap(true);
        column->addWidget(advice);
        recolor();
    }

    void setItems(const std::vector<const ScanItem*>& items) {
        title_->setText(Lf("%lld öğe dikkat gerektiriyor", items.size()));
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const bool shown = i < items.size();
            lines_[i].row->setVisible(shown);
            if (!shown) continue;
            lines_[i].dot->setText(ItemRow::safetyDot(items[i]->safety));
            lines_[i].title->setText(QString::fromStdString(items[i]->title));
            lines_[i].size->setText(Style::size(items[i]->bytes));
        }
        const std::size_t beyond = items.size() > lines_.size() ? items.size() - lines_.size() : 0;
        more_->setText(Lf("+%lld öğe daha", beyond));
        more_->setVisible(beyond > 0);
    }

    void recolor() { title_->setColor(Style::color(Style::SystemColor::orange, palette())); }

protected:
    void changeEvent(QEvent* event) override {
        Panel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) recolor();
    }

private:
    struct Line {
        QWidget* row;
        TextLabel* dot;
        TextLabel* title;
        TextLabel* size;
    };
    SymbolLabel* title_;
    TextLabel* more_;
    std::vector<Line> lines_;
};

// One item under an unfolded category: tick (drops it), dot, title and note, size, magnifier.
class CleanConfirmSheet::ItemLine : public QWidget {
public:
    ItemLine(CleanConfirmSheet& sheet, Uuid category, Uuid item, QWidget* parent)
        : QWidget(parent),
          tick_(new Button({}, Button::Kind::borderless, this)),
          dot_(new TextLabel({}, Style::TextStyle::caption, this)),
          title_(new TextLabel({}, Style::TextStyle::callout, this)),
          note_(new TextLabel({}, Style::TextStyle::caption2, this)),
          size_(new TextLabel({}, Style::TextStyle::caption, this)),
          reveal_(new Button({}, Button::Kind::borderless, this)) {
        setObjectName(QStringLiteral("confirmItem"));
        tick_->setObjectName(QStringLiteral("confirmItemTick"));
        title_->setObjectName(QStringLiteral("confirmItemTitle"));
        note_->setObjectName(QStringLiteral("confirmItemNote"));
        size_->setObjectName(QStringLiteral("confirmItemSize"));
        reveal_->setObjectName(QStringLiteral("confirmItemReveal"));
        // Every item in the sheet is selected: the box always shows ticked, and a click drops
        // the item from the clean through the model.
        tick_->setSymbol("checkmark.square.fill");
        tick_->setToolTip(L("Bu öğeyi temizlikten çıkar"));
        tick_->setAutoDefault(false);
        reveal_->setSymbol("magnifyingglass");
        reveal_->setQuiet(true);
        reveal_->setToolTip(L("Dosya yöneticisinde göster"));
        reveal_->setAutoDefault(false);
        title_->setElide(Qt::ElideRight);
        note_->setElide(Qt::ElideRight);
        note_->setLevel(Style::Level::secondary);
        size_->setLevel(Style::Level::secondary);
        size_->setElide(Qt::ElideNone);

        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(1);
        texts->addWidget(title_);
        texts->addWidget(note_);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(34, 4, 10, 4);
        row->setSpacing(8);
        row->addWidget(tick_);
        row->addWidget(dot_);
        row->addLayout(texts, 1);
        row->addWidget(size_);
        row->addWidget(reveal_);

        connect(tick_, &QPushButton::clicked, this, [&sheet, category, item] { sheet.dropItem(category, item); });
        connect(reveal_, &QPushButton::clicked, this, [this] {
            if (!firstPath_.empty()) Desktop::reveal(firstPath_);
        });
    }

    void setItem(const ScanItem& item) {
        dot_->setText(ItemRow::safetyDot(item.safety));
        title_->setText(QString::fromStdString(item.title));
        note_->setText(QString::fromStdString(item.note));
        note_->setVisible(!item.note.empty());
        size_->setText(Style::size(item.bytes));
        firstPath_ = item.paths.empty() ? fs::path() : item.paths.front();
        reveal_->setVisible(!item.paths.empty());
    }

private:
    Button* tick_;
    TextLabel* dot_;
    TextLabel* title_;
    TextLabel* note_;
    TextLabel* size_;
    Button* reveal_;
    fs::path firstPath_;
};

namespace {

// A row that reacts to clicks as a whole and draws nothing of a button but a focus ring; its
// size is its layout's.
class HeaderButton : public QAbstractButton {
public:
    explicit HeaderButton(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return layout() != nullptr ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() != nullptr ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Style::accent(palette()), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

}  // namespace

// One category of a group: a header that folds and unfolds, its items while unfolded, and a
// divider.
class CleanConfirmSheet::CategoryBlock : public QWidget {
public:
    CategoryBlock(CleanConfirmSheet& sheet, Uuid id, QWidget* parent)
        : QWidget(parent),
          sheet_(sheet),
          id_(id),
          header_(new HeaderButton(this)),
          chevron_(new SymbolView("chevron.right", 10, header_)),
          icon_(new SymbolView({}, 14, header_)),
          name_(new TextLabel({}, Style::TextStyle::body, header_)),
          summary_(new TextLabel({}, Style::TextStyle::body, header_)),
          items_(new QVBoxLayout) {
        setObjectName(QStringLiteral("confirmCategory"));
        header_->setObjectName(QStringLiteral("confirmCategoryHeader"));
        name_->setObjectName(QStringLiteral("confirmCategoryName"));
        summary_->setObjectName(QStringLiteral("confirmCategorySummary"));
        chevron_->setLevel(Style::Level::secondary);
        icon_->setLevel(Style::Level::secondary);
        icon_->setFixedWidth(18);
        name_->setElide(Qt::ElideRight);
        summary_->setLevel(Style::Level::secondary);
        summary_->setElide(Qt::ElideNone);
        auto* row = new QHBoxLayout(header_);
        row->setContentsMargins(10, 7, 10, 7);
        row->setSpacing(8);
        row->addWidget(chevron_);
        row->addWidget(icon_);
        row->addWidget(name_, 1);
        row->addWidget(summary_);
        for (QWidget* w : std::initializer_list<QWidget*>{chevron_, icon_, name_, summary_})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);

        items_->setContentsMargins(0, 0, 0, 0);
        items_->setSpacing(0);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(header_);
        column->addLayout(items_);
        column->addWidget(new Divider(Qt::Horizontal, this));
        connect(header_, &QAbstractButton::clicked, this, [this] { sheet_.toggleExpanded(id_); });
    }

    void setRow(const F::Row& row, bool expanded) {
        chevron_->setSymbol(expanded ? "chevron.down" : "chevron.right");
        icon_->setSymbol(row.category->icon);
        name_->setText(L(row.category->name));
        summary_->setText(Lf("%lld · %@", row.items.size(), Style::size(row.bytes())));
        syncKeyed(
            items_, lines_, expanded ? row.items : std::vector<const ScanItem*>{},
            [](const ScanItem* item) { return item->id; },
            [this](const Uuid& item) { return new ItemLine(sheet_, id_, item, this); },
            [](ItemLine* line, const ScanItem* item) { line->setItem(*item); });
    }

private:
    CleanConfirmSheet& sheet_;
    Uuid id_;
    HeaderButton* header_;
    SymbolView* chevron_;
    SymbolView* icon_;
    TextLabel* name_;
    TextLabel* summary_;
    QVBoxLayout* items_;
    std::map<Uuid, ItemLine*> lines_;
};

// One group: its heading and explanation, and its categories in a rounded box.
class CleanConfirmSheet::GroupView : public QWidget {
public:
    GroupView(CleanConfirmSheet& sheet, QWidget* parent)
        : QWidget(parent),
          sheet_(sheet),
          icon_(new SymbolView({}, 15, this)),
          title_(new TextLabel({}, Style::TextStyle::headline, this)),
          summary_(new TextLabel({}, Style::TextStyle::callout, this)),
          detail_(new TextLabel({}, Style::TextStyle::caption, this)),
          box_(new Panel([](const QPalette& p) { return withAlpha(Style::level(p, Style::Level::secondary), 0.06); },
                         8, this)),
          blocks_(new QVBoxLayout(box_)) {
        setObjectName(QStringLiteral("confirmGroup"));
        title_->setObjectName(QStringLiteral("confirmGroupTitle"));
        summary_->setObjectName(QStringLiteral("confirmGroupSummary"));
        detail_->setObjectName(QStringLiteral("confirmGroupDetail"));
        summary_->setLevel(Style::Level::secondary);
        summary_->setElide(Qt::ElideNone);
        detail_->setLevel(Style::Level::secondary);
        detail_->setWrap(true);
        blocks_->setContentsMargins(0, 0, 0, 0);
        blocks_->setSpacing(0);
        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(0, 0, 0, 0);
        heading->setSpacing(8);
        heading->addWidget(icon_);
        heading->addWidget(title_, 1);
        heading->addWidget(summary_);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addLayout(heading);
        column->addWidget(detail_);
        column->addWidget(box_);
    }

    void setGroup(const Group& group, const std::set<Uuid>& expanded) {
        objectId = group.id;
        color_ = group.color;
        icon_->setSymbol(group.icon);
        icon_->setColor(Style::color(color_, palette()));
        title_->setText(group.title);
        summary_->setText(Lf("%lld öğe · %@", group.count(), Style::size(group.bytes())));
        detail_->setText(group.detail);
        syncKeyed(
            blocks_, blocks, group.rows, [](const F::Row& row) { return row.category->id; },
            [this](const Uuid& id) { return new CategoryBlock(sheet_, id, box_); },
            [&expanded](CategoryBlock* block, const F::Row& row) { block->setRow(row, expanded.contains(row.category->id)); });
    }

    std::string objectId;
    std::map<Uuid, CategoryBlock*> blocks;

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) icon_->setColor(Style::color(color_, palette()));
    }

private:
    CleanConfirmSheet& sheet_;
    SymbolView* icon_;
    TextLabel* title_;
    TextLabel* summary_;
    TextLabel* detail_;
    Panel* box_;
    QVBoxLayout* blocks_;
    Style::SystemColor color_ = Style::SystemColor::green;
};

CleanConfirmSheet::CleanConfirmSheet(AppState& state, QWidget* parent)
    : CleanConfirmSheet(state, {}, false, parent) {}

CleanConfirmSheet::CleanConfirmSheet(AppState& state, std::set<Uuid> expanded, bool renderMode, QWidget* parent)
    : QDialog(parent), state_(state), expanded_(std::move(expanded)), renderMode_(renderMode) {
    setObjectName(QStringLiteral("cleanConfirmSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(width, height);
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);
    pages_->addWidget(buildReview());
    pages_->addWidget(buildCleaning());
    pages_->addWidget(buildDone());
    // Return belongs to the clean button until the result page gives it to "Bitti".
    clean_->setDefault(true);
    connect(&state_, &AppState::changed, this, &CleanConfirmSheet::refresh);
    refresh();
    recolor();
}

CleanConfirmSheet::~CleanConfirmSheet() = default;

QWidget* CleanConfirmSheet::buildReview() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("confirmReview"));

    // Header: the total with its caption and the counts on one baseline, then the space bar.
    const QFont big = figureFont(34);
    total_ = new TextLabel({}, Style::TextStyle::body, page);
    total_->setObjectName(QStringLiteral("confirmTotal"));
    total_->setFont(big);
    total_->setElide(Qt::ElideNone);
    auto* caption = new TextLabel(L("boşalacak"), Style::TextStyle::title3, page);
    caption->setLevel(Style::Level::secondary);
    caption->setElide(Qt::ElideNone);
    counts_ = new TextLabel({}, Style::TextStyle::callout, page);
    counts_->setObjectName(QStringLiteral("confirmCounts"));
    counts_->setLevel(Style::Level::secondary);
    counts_->setElide(Qt::ElideNone);
    auto* figures = new QHBoxLayout;
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(8);
    figures->addWidget(total_, 0, Qt::AlignBottom);
    figures->addWidget(onBaseline(caption, big, page), 0, Qt::AlignBottom);
    figures->addStretch(1);
    figures->addWidget(onBaseline(counts_, big, page), 0, Qt::AlignBottom);

    bar_ = new SpaceBar(page);
    freeLine_ = new TextLabel({}, Style::TextStyle::caption, page);
    freeLine_->setObjectName(QStringLiteral("confirmFreeLine"));
    freeLine_->setElide(Qt::ElideNone);
    trashNote_ = new TextLabel(L("Çöpe gidenler çöp boşalınca yer açar"), Style::TextStyle::caption, page);
    trashNote_->setObjectName(QStringLiteral("confirmTrashNote"));
    trashNote_->setLevel(Style::Level::secondary);
    auto* freeRow = new QHBoxLayout;
    freeRow->setContentsMargins(0, 0, 0, 0);
    freeRow->setSpacing(8);
    freeRow->addWidget(freeLine_);
    freeRow->addStretch(1);
    freeRow->addWidget(trashNote_);
    auto* barColumn = new QVBoxLayout;
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(6);
    barColumn->addWidget(bar_);
    barColumn->addLayout(freeRow);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(10);
    header->addLayout(figures);
    header->addLayout(barColumn);

    // The list: risk banner, groups, and the closing line on the second check.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("confirmList"));
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(20, 20, 20, 20);
    listColumn->setSpacing(16);
    risk_ = new RiskBanner(list);
    listColumn->addWidget(risk_);
    groupColumn_ = new QVBoxLayout;
    groupColumn_->setContentsMargins(0, 0, 0, 0);
    groupColumn_->setSpacing(16);
    listColumn->addLayout(groupColumn_);
    auto* shield = new SymbolLabel(
        "checkmark.shield.fill",
        L("Silmeden hemen önce her yol bir kez daha denetlenir: git depoları, iCloud, Fotoğraflar, Mail ve projelerinde "
          "kullanılan dosyalar asla silinmez."),
        Style::TextStyle::caption, list);
    shield->setObjectName(QStringLiteral("confirmShield"));
    shield->setLevel(Style::Level::secondary);
    shield->setWrap(true);
    listColumn->addWidget(shield);
    listColumn->addStretch(1);

    // Footer.
    auto* cancel = new Button(L("Vazgeç"), Button::Kind::bordered, page);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setAutoDefault(false);
    ack_ = new QCheckBox(L("Dikkat gerektirenleri inceledim"), page);
    ack_->setObjectName(QStringLiteral("confirmRiskAck"));
    ack_->setFont(Style::font(Style::TextStyle::callout));
    clean_ = new Button({}, Button::Kind::prominent, page);
    clean_->setObjectName(QStringLiteral("confirmClean"));
    clean_->setSymbol("sparkles");
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(12);
    footer->addWidget(cancel);
    footer->addStretch(1);
    footer->addWidget(ack_);
    footer->addWidget(clean_);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(header);
    column->addWidget(new Divider(Qt::Horizontal, page));
    if (renderMode_) {
        // The screenshot shows the list from the top, cut at the footer, without a scroll bar.
        column->addWidget(new TopAligned(list, page), 1);
    } else {
        auto* scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("confirmScroll"));
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        column->addWidget(scroll, 1);
    }
    column->addWidget(new Divider(Qt::Horizontal, page));
    column->addLayout(footer);

    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(ack_, &QCheckBox::toggled, this, [this](bool on) {
        riskAck_ = on;
        refreshReview();
    });
    connect(clean_, &QPushButton::clicked, this, &CleanConfirmSheet::start);
    return page;
}

QWidget* CleanConfirmSheet::buildCleaning() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("confirmCleaning"));
    auto* title = new TextLabel(L("Temizleniyor…"), Style::TextStyle::title3, page);
    title->setTextStyle(Style::TextStyle::title3, Style::Weight::bold);
    status_ = new TextLabel({}, Style::TextStyle::caption, page);
    status_->setObjectName(QStringLiteral("confirmStatus"));
    status_->setLevel(Style::Level::secondary);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new Spinner(28, page), 0, Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(status_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* CleanConfirmSheet::buildDone() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("confirmDone"));
    doneMark_ = new SymbolView("checkmark.circle.fill", 56, page);
    doneMark_->setObjectName(QStringLiteral("confirmDoneMark"));
    freed_ = new TextLabel({}, Style::TextStyle::body, page);
    freed_->setObjectName(QStringLiteral("confirmFreed"));
    freed_->setFont(figureFont(28));
    freed_->setElide(Qt::ElideNone);
    doneCounts_ = new TextLabel({}, Style::TextStyle::body, page);
    doneCounts_->setObjectName(QStringLiteral("confirmDoneCounts"));
    doneCounts_->setLevel(Style::Level::secondary);

    auto* box = new Panel([](const QPalette& p) { return withAlpha(Style::level(p, Style::Level::secondary), 0.08); },
                          8, page);
    errors_ = box;
    errors_->setObjectName(QStringLiteral("confirmErrors"));
    auto* errorColumn = new QVBoxLayout(box);
    errorColumn->setContentsMargins(10, 10, 10, 10);
    errorColumn->setSpacing(4);
    auto* errorTitle = new SymbolLabel("info.circle", {}, Style::TextStyle::callout, box);
    errorTitle->label()->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
    errorTitle_ = errorTitle->label();
    errorTitle_->setObjectName(QStringLiteral("confirmErrorTitle"));
    errorColumn->addWidget(errorTitle);
    for (int i = 0; i < errorLineCount; ++i) {
        auto* line = new TextLabel({}, Style::TextStyle::caption2, box);
        line->setObjectName(QStringLiteral("confirmErrorLine"));
        line->setLevel(Style::Level::secondary);
        line->setElide(Qt::ElideRight);
        errorColumn->addWidget(line);
        errorLines_.push_back(line);
    }

    openTrash_ = new Button(L("Çöp Kutusu'nu aç"), Button::Kind::bordered, page);
    openTrash_->setObjectName(QStringLiteral("confirmOpenTrash"));
    openTrash_->setAutoDefault(false);
    finishButton_ = new Button(L("Bitti"), Button::Kind::prominent, page);
    finishButton_->setObjectName(QStringLiteral("confirmFinish"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addStretch(1);
    buttons->addWidget(openTrash_);
    buttons->addWidget(finishButton_);
    buttons->addStretch(1);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(doneMark_, 0, Qt::AlignHCenter);
    column->addWidget(freed_, 0, Qt::AlignHCenter);
    column->addWidget(doneCounts_, 0, Qt::AlignHCenter);
    column->addWidget(errors_);
    column->addLayout(buttons);
    column->addStretch(1);

    connect(openTrash_, &QPushButton::clicked, this,
            [this] { Desktop::openFolder(Trash::folder(state_.scanner().home) / "files"); });
    connect(finishButton_, &QPushButton::clicked, this, &QDialog::accept);
    return page;
}

void CleanConfirmSheet::refresh() {
    switch (phase_) {
        case Phase::review: refreshReview(); break;
        case Phase::cleaning: {
            const std::string& status = state_.cleanStatus();
            // A single space keeps the line's height while there is no status.
            status_->setText(status.empty() ? QStringLiteral(" ") : QString::fromStdString(status));
            break;
        }
        case Phase::done: break;
    }
}

void CleanConfirmSheet::refreshReview() {
    const std::vector<ScanCategory>& categories = state_.categories();
    const AppSettings& settings = state_.settings();
    const std::vector<Group> groups = F::groups(categories, settings.personalPolicyPermanent());
    const std::vector<const ScanItem*> risky = F::risky(categories);
    const std::int64_t total = F::total(categories);

    total_->setText(Style::size(total));
    counts_->setText(Lf("%lld öğe · %lld kategori", F::itemCount(categories), F::selected(categories).size()));
    const F::SpaceBar figures = F::spaceBar(groups, settings.emptyTrashAfter(), state_.totalBytes(), state_.freeBytes());
    bar_->setFigures(figures);
    freeLine_->setText(
        Lf("Boş alan: %@ → ~%@", Style::size(figures.freeBytes), Style::size(figures.freeAfterBytes)));
    trashNote_->setVisible(figures.trashNote);

    risk_->setVisible(!risky.empty());
    risk_->setItems(risky);

    syncKeyed(
        groupColumn_, groupById_, groups, [](const Group& group) { return group.id; },
        [this](const std::string&) { return new GroupView(*this, nullptr); },
        [this](GroupView* shown, const Group& group) { shown->setGroup(group, expanded_); });

    ack_->setVisible(!risky.empty());
    clean_->setText(Lf("%@ temizle", Style::size(total)));
    clean_->setTint(risky.empty() ? Brand::accent() : Style::color(Style::SystemColor::orange, palette()));
    clean_->setEnabled(total != 0 && (risky.empty() || riskAck_) && !state_.isCleaning());
}

void CleanConfirmSheet::refreshDone() {
    const CleanResult shown = result_.value_or(CleanResult{});
    freed_->setText(Lf("%@ yer açıldı", Style::size(shown.freedBytes)));
    doneCounts_->setText(Lf("%lld silindi · %lld Çöp Kutusu'na gitti", shown.deletedCount, shown.trashedCount));
    errors_->setVisible(!shown.errors.empty());
    errorTitle_->setText(Lf("%lld öğe atlandı", shown.errors.size()));
    for (std::size_t i = 0; i < errorLines_.size(); ++i) {
        const bool present = i < shown.errors.size();
        errorLines_[i]->setVisible(present);
        errorLines_[i]->setText(present ? QString::fromStdString(shown.errors[i]) : QString());
    }
    openTrash_->setVisible(shown.trashedCount > 0);
}

void CleanConfirmSheet::start() {
    if (phase_ != Phase::review || !clean_->isEnabled()) return;
    phase_ = Phase::cleaning;
    pages_->setCurrentIndex(1);
    refresh();
    QPointer<CleanConfirmSheet> self(this);
    state_.performClean([self] {
        if (self) self->finish();
    });
}

void CleanConfirmSheet::finish() {
    // The result of this clean, copied now: the follow-up scan clears the model's at once.
    result_ = state_.lastResult();
    phase_ = Phase::done;
    refreshDone();
    pages_->setCurrentIndex(2);
    finishButton_->setDefault(true);
    finishButton_->setFocus();
}

void CleanConfirmSheet::reject() {
    switch (phase_) {
        case Phase::review: QDialog::reject(); break;
        case Phase::cleaning: break;  // the clean cannot be stopped and the page has no exit
        case Phase::done: accept(); break;
    }
}

void CleanConfirmSheet::toggleExpanded(const Uuid& category) {
    if (!expanded_.erase(category)) expanded_.insert(category);
    refreshReview();
}

void CleanConfirmSheet::dropItem(const Uuid& category, const Uuid& item) {
    if (phase_ != Phase::review) return;
    const auto [c, i] = findItem(state_.categories(), category, item);
    if (c != nullptr && i != nullptr) state_.toggle(*i, *c);
}

void CleanConfirmSheet::recolor() {
    doneMark_->setColor(Style::color(Style::SystemColor::green, palette()));
}

void CleanConfirmSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        recolor();
        if (phase_ == Phase::review) refreshReview();
    }
}
