// Built once; refresh() follows the model. The page holder keeps one page widget, replaced only
// when the selected tag (or the start-screen state of the page) changes.
#include "ui/ContentView.h"

#include "app/AppState.h"
#include "app/Localize.h"
#include "app/SystemIntegration.h"
#include "engine/Volumes.h"
#include "ui/ActivityView.h"
#include "ui/Brand.h"
#include "ui/BrandMark.h"
#include "ui/BreakdownBar.h"
#include "ui/Button.h"
#include "ui/Card.h"
#include "ui/CleanConfirmSheet.h"
#include "ui/DiskBar.h"
#include "ui/Divider.h"
#include "ui/HistoryView.h"
#include "ui/ItemRow.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/UninstallSheet.h"
#include "ui/UninstallerView.h"
#include "ui/UpdateBanner.h"
#include "ui/XRayView.h"

#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int sidebarWidth = 214;
constexpr int rowBatch = 40;
constexpr int tagRole = Qt::UserRole + 1;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// One sidebar row: symbol in an 18 px column, title and subtitle.
class SidebarRow : public QWidget {
public:
    SidebarRow(const std::string& symbol, const QColor& color, const QString& title, Style::Weight weight,
               const QString& subtitle, bool oneLineSubtitle) {
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(8, 4, 8, 4);
        h->setSpacing(9);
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
        if (oneLineSubtitle)
            sub_->setElide(Qt::ElideRight);
        else
            sub_->setWrap(true, 2);
        v->addWidget(title_);
        v->addWidget(sub_);
        h->addLayout(v, 1);
    }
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
        if (selected == selected_)
            return;
        selected_ = selected;
        paintSelection();
    }
    bool isSelected() const { return selected_; }

protected:
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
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

QMargins pad(int lr, int top, int bottom) { return {lr, top, lr, bottom}; }

// A sidebar row's height at the sidebar's width (a wrapping subtitle takes the lines it needs).
QSize rowSize(QWidget* row) {
    const int h = row->heightForWidth(sidebarWidth);
    return QSize(sidebarWidth, (h > 0 ? h : row->sizeHint().height()) + 4);
}

}  // namespace

ContentView::ContentView(AppState& state, std::string initialTag, Sheets sheets, QWidget* parent)
    : QWidget(parent), state_(state), sheets_(std::move(sheets)), selectedTag_(std::move(initialTag)) {
    if (!sheets_.confirm)
        sheets_.confirm = [](AppState& s, QWidget* p) -> QDialog* { return new CleanConfirmSheet(s, p); };
    if (!sheets_.history)
        sheets_.history = [](AppState& s, QWidget* p) -> QDialog* { return new HistoryView(s.history(), p); };
    setObjectName(QStringLiteral("ContentView"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    header_ = buildHeader();
    banners_ = buildBanners();
    root->addWidget(header_);
    root->addWidget(banners_);
    root->addWidget(new Divider);

    mainArea_ = new QStackedWidget;
    mainArea_->addWidget(buildStartScreen(&startText_));
    auto* split = new QWidget;
    auto* sh = new QHBoxLayout(split);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(0);
    sidebar_ = new QListWidget;
    sidebar_->setObjectName(QStringLiteral("sidebar"));
    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (updatingSidebar_ || item == nullptr)
            return;
        const QString tag = item->data(tagRole).toString();
        if (!tag.isEmpty()) {
            selectedTag_ = tag.toStdString();
            refreshPage();
        }
    });
    connect(sidebar_, &QListWidget::itemSelectionChanged, this, [this] {
        for (int i = 0; i < sidebar_->count(); ++i)
            if (auto* row = dynamic_cast<SidebarRow*>(sidebar_->itemWidget(sidebar_->item(i))))
                row->setSelected(sidebar_->item(i)->isSelected());
    });
    sh->addWidget(sidebar_);
    sh->addWidget(new Divider(Qt::Vertical));
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("detail"));
    detailHolder_ = holder;
    detail_ = new QVBoxLayout(holder);
    detail_->setContentsMargins(0, 0, 0, 0);
    detail_->setSpacing(0);
    sh->addWidget(holder, 1);
    mainArea_->addWidget(split);
    root->addWidget(mainArea_, 1);

    root->addWidget(new Divider);
    footer_ = buildFooter();
    root->addWidget(footer_);

    // The sidebar's tool rows, then the header of the categories.
    const auto addHeader = [this](const QString& text) {
        auto* item = new QListWidgetItem(sidebar_);
        item->setFlags(Qt::NoItemFlags);
        auto* label = new TextLabel(text, Style::TextStyle::caption);
        label->setTextStyle(Style::TextStyle::caption, Style::Weight::bold);
        label->setLevel(Style::Level::secondary);
        label->setContentsMargins(8, 8, 8, 2);
        item->setSizeHint(QSize(sidebarWidth, 28));
        sidebar_->setItemWidget(item, label);
    };
    const auto addTool = [this](const char* tag, const std::string& symbol, const QColor& color, const QString& title,
                                const QString& sub, bool oneLine) {
        auto* item = new QListWidgetItem(sidebar_);
        item->setData(tagRole, QString::fromLatin1(tag));
        auto* row = new SidebarRow(symbol, color, title, Style::Weight::bold, sub, oneLine);
        row->setObjectName(QStringLiteral("row.") + QString::fromLatin1(tag));
        item->setSizeHint(rowSize(row));
        sidebar_->setItemWidget(item, row);
        return item;
    };
    addHeader(L("Araçlar"));
    addTool(ContentPresenter::xrayTag, "chart.bar.doc.horizontal", Brand::accent(), L("Disk röntgeni"),
            L("Yeri ne dolduruyor?"), false);
    monitorItem_ = addTool(ContentPresenter::activityTag, "waveform.path.ecg",
                           Style::color(Style::SystemColor::pink, false), L("Canlı disk izleyici"),
                           ContentPresenter::monitorSub(state_.activity().hoursUntilFull()), true);
    addTool(ContentPresenter::appsTag, "xmark.app", Style::color(Style::SystemColor::red, false), L("Uygulama kaldırıcı"),
            L("Artıklarıyla birlikte sil"), true);
    addHeader(L("Temizlik"));

    connect(&state_, &AppState::changed, this, &ContentView::refresh);
    refresh();
}

QWidget* ContentView::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 12, 16, 12);
    h->setSpacing(12);
    if (Brand::logo()) {
        auto* logo = new BrandMark(false, 44);
        logo->setObjectName(QStringLiteral("logo"));
        h->addWidget(logo);
    }
    auto* v = new QVBoxLayout;
    v->setSpacing(4);
    auto* name = new TextLabel(QStringLiteral("Quillon"), Style::TextStyle::title2);
    name->setTextStyle(Style::TextStyle::title2, Style::Weight::bold);
    diskLine_ = new TextLabel({}, Style::TextStyle::caption);
    diskLine_->setObjectName(QStringLiteral("diskLine"));
    diskLine_->setLevel(Style::Level::secondary);
    diskLine_->setElide(Qt::ElideRight);
    v->addWidget(name);
    v->addWidget(diskLine_);
    h->addLayout(v, 1);
    diskBar_ = new DiskBar;
    diskBar_->setFixedWidth(160);
    h->addWidget(diskBar_);
    auto* historyButton = new Button(QString(), Button::Kind::bordered);
    historyButton->setObjectName(QStringLiteral("historyButton"));
    historyButton->setSymbol("clock.arrow.circlepath");
    historyButton->setToolTip(L("Temizlik geçmişi"));
    historyButton->setAutoDefault(false);
    connect(historyButton, &QPushButton::clicked, this, &ContentView::openHistory);
    h->addWidget(historyButton);
    scanButton_ = new Button(L("Tara"), Button::Kind::bordered);
    scanButton_->setObjectName(QStringLiteral("scanButton"));
    scanButton_->setAutoDefault(false);
    connect(scanButton_, &QPushButton::clicked, this, [this] { state_.scan(); });
    h->addWidget(scanButton_);
    return header;
}

QWidget* ContentView::buildBanners() {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(16, 0, 16, 0);
    v->setSpacing(6);
    auto* update = new UpdateBanner(state_.updater());
    v->addWidget(update);

    auto* access = new Card(QBoxLayout::LeftToRight);
    access->setObjectName(QStringLiteral("accessBanner"));
    access->setRadius(8);
    QColor blue = Style::color(Style::SystemColor::blue, false);
    blue.setAlphaF(0.1f);
    access->setFill(blue);
    access->box()->setContentsMargins(10, 10, 10, 10);
    access->box()->setSpacing(10);
    auto* lock = new SymbolView("lock.shield", 16);
    lock->setColor(Style::color(Style::SystemColor::blue, false));
    access->box()->addWidget(lock);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new TextLabel(L("Full Disk Access verilmedi"), Style::TextStyle::caption);
    title->setTextStyle(Style::TextStyle::caption, Style::Weight::bold);
    auto* body = new TextLabel(L("Documents, Desktop ve Downloads tam taranamayabilir. İzin ver, sonra yeniden tara."),
                               Style::TextStyle::caption2);
    body->setLevel(Style::Level::secondary);
    body->setWrap(true);
    texts->addWidget(title);
    texts->addWidget(body);
    access->box()->addLayout(texts, 1);
    auto* grant = new Button(L("İzin ver"), Button::Kind::bordered);
    grant->setTextStyle(Style::TextStyle::caption);
    grant->setAutoDefault(false);
    connect(grant, &QPushButton::clicked, this, [] { SystemIntegration::openFullDiskAccessSettings(); });
    access->box()->addWidget(grant);
    accessBanner_ = access;
    v->addWidget(access);

    progressRow_ = new QWidget;
    progressRow_->setObjectName(QStringLiteral("progressRow"));
    auto* ph = new QHBoxLayout(progressRow_);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(8);
    progressSpinner_ = new Spinner(12);
    progressText_ = new TextLabel({}, Style::TextStyle::caption);
    progressText_->setLevel(Style::Level::secondary);
    progressText_->setElide(Qt::ElideRight);
    ph->addWidget(progressSpinner_);
    ph->addWidget(progressText_, 1);
    v->addWidget(progressRow_);

    buildWarning_ = new SymbolLabel("exclamationmark.triangle",
                                    L("Bir build çalışıyor — ilgili çıktılar kilitli (🔴), bittiğinde tekrar tara."),
                                    Style::TextStyle::caption);
    buildWarning_->setObjectName(QStringLiteral("buildWarning"));
    buildWarning_->setColor(Style::color(Style::SystemColor::orange, false));
    buildWarning_->setWrap(true);
    v->addWidget(buildWarning_);
    v->addSpacing(6);
    return box;
}

QWidget* ContentView::buildStartScreen(TextLabel** text) {
    auto* start = new QWidget;
    start->setObjectName(QStringLiteral("startScreen"));
    auto* v = new QVBoxLayout(start);
    v->setSpacing(12);
    v->addStretch(1);
    auto* symbol = new SymbolView("sparkles", 40);
    symbol->setLevel(Style::Level::secondary);
    v->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* label = new TextLabel({}, Style::TextStyle::body);
    label->setObjectName(QStringLiteral("startText"));
    label->setLevel(Style::Level::secondary);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label, 0, Qt::AlignHCenter);
    if (text != nullptr)
        *text = label;
    v->addStretch(1);
    return start;
}

QWidget* ContentView::buildFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("footer"));
    auto* h = new QHBoxLayout(footer);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(8);
    summary_ = new SymbolLabel({}, {}, Style::TextStyle::callout);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->label()->setElide(Qt::ElideRight);
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(summary_, 1);
    archivingSpinner_ = new Spinner(12);
    archivingText_ = new TextLabel({}, Style::TextStyle::caption);
    archivingText_->setObjectName(QStringLiteral("archivingText"));
    archivingText_->setLevel(Style::Level::secondary);
    archivingText_->setElide(Qt::ElideRight);
    h->addWidget(archivingSpinner_);
    h->addWidget(archivingText_);
    iCloudLabel_ = new SymbolLabel("icloud.and.arrow.up", {}, Style::TextStyle::caption);
    iCloudLabel_->setObjectName(QStringLiteral("iCloudPending"));
    iCloudLabel_->setLevel(Style::Level::secondary);
    iCloudLabel_->label()->setElide(Qt::ElideRight);
    iCloudLabel_->setToolTip(L("Yüklenen dosyalar otomatik olarak Mac'ten boşaltılır; yer o zaman açılır."));
    h->addWidget(iCloudLabel_);

    moveButton_ = new Button({}, Button::Kind::bordered);
    moveButton_->setObjectName(QStringLiteral("moveButton"));
    moveButton_->setSymbol("icloud.and.arrow.up");
    moveButton_->setAutoDefault(false);
    moveButton_->setToolTip(L("Seçili kişisel dosyaları iCloud Drive'a ya da harici diske taşır. Uygulama verisi "
                              "(~/Library) taşınmaz."));
    moveMenu_ = new QMenu(moveButton_);
    moveMenu_->setObjectName(QStringLiteral("moveMenu"));
    moveButton_->setMenu(moveMenu_);
    connect(moveMenu_, &QMenu::aboutToShow, this, &ContentView::fillMoveMenu);
    h->addWidget(moveButton_);

    smartButton_ = new Button({}, Button::Kind::bordered);
    smartButton_->setObjectName(QStringLiteral("smartButton"));
    smartButton_->setSymbol("wand.and.stars");
    smartButton_->setToolTip(L("Tüm kategorilerde yalnızca 🟢 kesin güvenli olanları seçer"));
    smartButton_->setAutoDefault(false);
    connect(smartButton_, &QPushButton::clicked, this, [this] { state_.selectSafeOnly(); });
    h->addWidget(smartButton_);

    cleanButton_ = new Button(L("Seçilenleri temizle"), Button::Kind::prominent);
    cleanButton_->setObjectName(QStringLiteral("cleanButton"));
    cleanButton_->setSymbol("trash");
    cleanButton_->setTint(Brand::accent());
    cleanButton_->setAutoDefault(false);
    connect(cleanButton_, &QPushButton::clicked, this, &ContentView::openConfirm);
    h->addWidget(cleanButton_);
    return footer;
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncSelection();
    // The footer's first appearance reads the mounted volumes afresh.
    state_.refreshVolumes();
}

// The footer's buttons never shrink. Of the room left at the smallest window, the status texts
// (archiving, iCloud upload) give way first, down to a symbol and an ellipsis; the summary is
// promised the rest up to its whole text, as a minimum width that does not follow the current
// width. A wider window gives the summary's stretch the extra room. Runs before the parts are
// shown or hidden: showing one lays the window out at once, and a minimum too large then would
// widen the window.
void ContentView::fitFooterTexts(bool archiving, bool uploading) {
    auto* row = static_cast<QHBoxLayout*>(footer_->layout());
    const QMargins m = row->contentsMargins();
    int used = m.left() + m.right() + moveButton_->sizeHint().width() + smartButton_->sizeHint().width() +
               cleanButton_->sizeHint().width();
    int parts = 4;
    if (archiving) {
        used += archivingSpinner_->sizeHint().width() + archivingText_->minimumSizeHint().width();
        parts += 2;
    }
    if (uploading) {
        used += iCloudLabel_->minimumSizeHint().width();
        parts += 1;
    }
    used += row->spacing() * (parts - 1);
    summary_->setMinimumWidth(std::clamp(minimumWidth - used, 0, summary_->sizeHint().width()));
}

std::vector<QWidget*> ContentView::tabChain() const {
    const QWidget* const regions[] = {header_, banners_, sidebar_, detailHolder_, footer_};
    std::vector<QWidget*> byRegion[std::size(regions)];
    // The chain's own order holds within a region (a page may have set its own).
    int guard = 0;
    for (QWidget* w = nextInFocusChain(); w != this && w != nullptr && guard < 100000; w = w->nextInFocusChain(), ++guard) {
        if (!isAncestorOf(w) || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() ||
            !w->isVisibleTo(window()) || w->focusProxy() != nullptr)
            continue;
        for (std::size_t i = 0; i < std::size(regions); ++i)
            if (regions[i] == w || regions[i]->isAncestorOf(w)) {
                byRegion[i].push_back(w);
                break;
            }
    }
    std::vector<QWidget*> out;
    for (const auto& part : byRegion)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

bool ContentView::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> chain = tabChain();
    if (chain.empty())
        return QWidget::focusNextPrevChild(next);
    QWidget* current = focusWidget();
    const auto at = std::find(chain.begin(), chain.end(), current);
    const auto n = static_cast<std::ptrdiff_t>(chain.size());
    std::ptrdiff_t index = next ? 0 : n - 1;
    if (at != chain.end())
        index = ((at - chain.begin()) + (next ? 1 : -1) + n) % n;
    chain[static_cast<std::size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ContentView::select(const std::string& tag) {
    selectedTag_ = tag;
    refreshSidebar();
    refreshPage();
}

void ContentView::syncSelection() {
    const std::string repaired = ContentPresenter::syncSelection(selectedTag_, ContentPresenter::categoryKeys(state_.categories()));
    if (!selectedTag_ || repaired != *selectedTag_)
        select(repaired);
}

void ContentView::refresh() {
    const bool scanning = state_.isScanning();
    diskLine_->setText(ContentPresenter::diskLine(state_.freeBytes(), state_.usedPercent()));
    diskBar_->setUsedFraction(state_.usedFraction());
    scanButton_->setText(scanning ? L("Taranıyor…") : L("Tara"));
    scanButton_->setEnabled(!scanning);
    scanButton_->updateGeometry();
    accessBanner_->setVisible(!state_.fullDiskAccess());
    progressRow_->setVisible(scanning && !state_.scanStatus().empty());
    progressText_->setText(QString::fromStdString(state_.scanStatus()));
    buildWarning_->setVisible(state_.buildRunningWarning());
    startText_->setText(scanning ? L("Taranıyor…") : L("Başlamak için Tara'ya bas"));

    refreshSidebar();
    const auto keys = ContentPresenter::categoryKeys(state_.categories());
    if (keys != keys_) {
        keys_ = keys;
        syncSelection();
    }
    const bool start = ContentPresenter::mainArea(!state_.categories().empty(), state_.xray().has_value(), selectedTag_,
                                                  scanning) == ContentPresenter::MainArea::start;
    mainArea_->setCurrentIndex(start ? 0 : 1);
    refreshPage();
    refreshFooter();
}

void ContentView::refreshSidebar() {
    updatingSidebar_ = true;
    const auto& cats = state_.categories();
    const auto keys = ContentPresenter::categoryKeys(cats);
    if (!keysKnown_ || keys.size() != categoryItems_.size() ||
        !std::equal(keys.begin(), keys.end(), categoryItems_.begin(), [](const std::string& k, QListWidgetItem* item) {
            return item->data(tagRole).toString().toStdString() == k;
        })) {
        keysKnown_ = true;
        for (QListWidgetItem* item : categoryItems_)
            delete sidebar_->takeItem(sidebar_->row(item));
        categoryItems_.clear();
        for (const ScanCategory& c : cats) {
            auto* item = new QListWidgetItem(sidebar_);
            item->setData(tagRole, qs(CategoryKeys::rawValue(c.key)));
            auto* row = new SidebarRow(c.icon, Style::color(categoryColor(c.key), false), L(c.name), Style::Weight::medium,
                                       ContentPresenter::categorySub(c), false);
            row->setObjectName(QStringLiteral("row.") + qs(CategoryKeys::rawValue(c.key)));
            item->setSizeHint(rowSize(row));
            sidebar_->setItemWidget(item, row);
            categoryItems_.push_back(item);
        }
    } else {
        for (std::size_t i = 0; i < cats.size(); ++i) {
            auto* row = static_cast<SidebarRow*>(sidebar_->itemWidget(categoryItems_[i]));
            row->set(cats[i].icon, Style::color(categoryColor(cats[i].key), false), L(cats[i].name),
                     ContentPresenter::categorySub(cats[i]));
        }
    }
    if (monitorItem_ != nullptr) {
        auto* row = static_cast<SidebarRow*>(sidebar_->itemWidget(monitorItem_));
        row->set("waveform.path.ecg", Style::color(Style::SystemColor::pink, false), L("Canlı disk izleyici"),
                 ContentPresenter::monitorSub(state_.activity().hoursUntilFull()));
    }
    // The selection follows the tag without counting as a click.
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < sidebar_->count(); ++i)
        if (selectedTag_ && sidebar_->item(i)->data(tagRole).toString().toStdString() == *selectedTag_)
            current = sidebar_->item(i);
    if (current != nullptr)
        sidebar_->setCurrentItem(current);
    else
        sidebar_->clearSelection();
    updatingSidebar_ = false;
}

QWidget* ContentView::buildXRayPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("xrayPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new BreakdownBar(state_.categories());
    bar->setObjectName(QStringLiteral("breakdown"));
    auto* barBox = new QWidget;
    auto* bb = new QVBoxLayout(barBox);
    bb->setContentsMargins(pad(14, 12, 4));
    bb->addWidget(bar);
    v->addWidget(barBox);  // shown or hidden by refreshPage, once it has a parent
    auto* xray = new XRayView(true);
    xray->setObjectName(QStringLiteral("xray"));
    v->addWidget(xray, 1);
    return page;
}

QWidget* ContentView::buildCategoryPage(std::size_t index) {
    const ScanCategory& cat = state_.categories()[index];
    const CategoryKey key = cat.key;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("categoryPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(pad(14, 12, 4));
    head->setSpacing(8);
    auto* symbol = new SymbolView(cat.icon, 16);
    symbol->setColor(Style::color(categoryColor(key), false));
    head->addWidget(symbol);
    auto* name = new TextLabel(L(cat.name), Style::TextStyle::headline);
    name->setElide(Qt::ElideRight);
    head->addWidget(name);
    categorySize_ = new TextLabel({}, Style::TextStyle::subheadline);
    categorySize_->setObjectName(QStringLiteral("categorySize"));
    categorySize_->setLevel(Style::Level::secondary);
    head->addWidget(categorySize_);
    head->addStretch(1);
    const auto setAll = [this, key](bool on) {
        for (const ScanCategory& c : state_.categories())
            if (c.key == key) {
                state_.setAll(c, on);
                return;
            }
    };
    auto* all = new Button(L("Tümü"), Button::Kind::bordered);
    all->setObjectName(QStringLiteral("selectAll"));
    all->setTextStyle(Style::TextStyle::caption);
    all->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [setAll] { setAll(true); });
    auto* none = new Button(L("Hiçbiri"), Button::Kind::bordered);
    none->setObjectName(QStringLiteral("selectNone"));
    none->setTextStyle(Style::TextStyle::caption);
    none->setAutoDefault(false);
    connect(none, &QPushButton::clicked, this, [setAll] { setAll(false); });
    head->addWidget(all);
    head->addWidget(none);
    v->addLayout(head);
    auto* explanation = new TextLabel(L(cat.explanation), Style::TextStyle::caption2);
    explanation->setLevel(Style::Level::secondary);
    explanation->setWrap(true);
    explanation->setContentsMargins(pad(14, 0, 8));
    v->addWidget(explanation);
    v->addWidget(new Divider);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("items"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(10, 0, 6, 0);
    rows->setSpacing(0);
    rows->addStretch(1);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    itemRows_.clear();
    // Rows are made in batches: the first now, the next whenever the list is scrolled near its end.
    const auto addBatch = [this, rows, key]() {
        const ScanCategory* current = nullptr;
        for (const ScanCategory& c : state_.categories())
            if (c.key == key)
                current = &c;
        if (current == nullptr)
            return;
        const std::size_t from = itemRows_.size();
        const std::size_t to = std::min(current->items.size(), from + rowBatch);
        for (std::size_t i = from; i < to; ++i) {
            const ScanItem& item = current->items[i];
            const std::string id = item.id.text();
            // The toggle finds the category and the item's current value at click time.
            auto* row = new ItemRow(item, [this, key, id] {
                for (const ScanCategory& c : state_.categories()) {
                    if (c.key != key)
                        continue;
                    for (const ScanItem& it : c.items)
                        if (it.id.text() == id)
                            state_.toggle(it, c);
                }
            });
            row->setObjectName(QStringLiteral("itemRow"));
            auto* divider = new Divider;
            auto* effect = new QGraphicsOpacityEffect(divider);
            effect->setOpacity(0.4);
            divider->setGraphicsEffect(effect);
            rows->insertWidget(rows->count() - 1, row);
            rows->insertWidget(rows->count() - 1, divider);
            itemRows_.emplace_back(id, row);
        }
    };
    addBatch();
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, page, [scroll, addBatch](int value) {
        if (value >= scroll->verticalScrollBar()->maximum() - scroll->viewport()->height())
            addBatch();
    });
    return page;
}

void ContentView::refreshPage() {
    const auto& cats = state_.categories();
    const ContentPresenter::PageChoice choice = ContentPresenter::pageFor(selectedTag_, cats);
    const bool rebuild = page_ == nullptr || pageTag_ != selectedTag_ ||
                         (choice.page == ContentPresenter::Page::start) != pageWasStart_;
    if (rebuild) {
        if (page_ != nullptr) {
            detail_->removeWidget(page_);
            page_->hide();
            page_->deleteLater();
        }
        itemRows_.clear();
        categorySize_ = nullptr;
        switch (choice.page) {
            case ContentPresenter::Page::activity: page_ = new ActivityView(state_.activity()); break;
            case ContentPresenter::Page::apps: page_ = new UninstallerView(state_.uninstaller()); break;
            case ContentPresenter::Page::xray: page_ = buildXRayPage(); break;
            case ContentPresenter::Page::category: page_ = buildCategoryPage(choice.category); break;
            case ContentPresenter::Page::start: page_ = buildStartScreen(nullptr); break;
        }
        detail_->addWidget(page_, 1);
        pageTag_ = selectedTag_;
        pageWasStart_ = choice.page == ContentPresenter::Page::start;
    }
    if (choice.page == ContentPresenter::Page::xray) {
        auto* bar = page_->findChild<BreakdownBar*>(QStringLiteral("breakdown"));
        bar->setCategories(cats);
        // The bar's height follows its legend rows at the page's width; fixed here so the X-ray
        // below cannot squeeze it away.
        const int width = std::max(150, (page_->width() > 0 ? page_->width() : 800) - 28);
        bar->setFixedHeight(bar->heightForWidth(width));
        bar->parentWidget()->setVisible(!cats.empty());
        auto* xray = page_->findChild<XRayView*>(QStringLiteral("xray"));
        const auto& report = state_.xray();
        xray->setState(report ? std::make_shared<const DiskXRay>(*report) : nullptr, state_.freeBytes(), state_.isScanning());
    } else if (choice.page == ContentPresenter::Page::category) {
        const ScanCategory& cat = cats[choice.category];
        categorySize_->setText(Lf("· %@", Style::size(ContentPresenter::allBytes(cat))));
        // Rows follow their items by id; a changed list of items rebuilds the page.
        bool same = itemRows_.size() <= cat.items.size();
        for (std::size_t i = 0; same && i < itemRows_.size(); ++i)
            same = itemRows_[i].first == cat.items[i].id.text();
        if (!same) {
            pageTag_.reset();
            refreshPage();
            return;
        }
        for (std::size_t i = 0; i < itemRows_.size(); ++i) {
            auto* row = static_cast<ItemRow*>(itemRows_[i].second);
            row->setItem(cat.items[i]);
        }
    } else if (choice.page == ContentPresenter::Page::start) {
        if (auto* text = page_->findChild<TextLabel*>(QStringLiteral("startText")))
            text->setText(state_.isScanning() ? L("Taranıyor…") : L("Başlamak için Tara'ya bas"));
    }
}

void ContentView::refreshFooter() {
    ContentPresenter::FooterInput in;
    in.lastResult = state_.lastResult();
    in.totalSelectedBytes = state_.totalSelectedBytes();
    in.archivableSelectedBytes = state_.archivableSelectedBytes();
    in.safeAvailableBytes = state_.safeAvailableBytes();
    in.iCloudPendingBytes = state_.iCloudPendingBytes();
    in.isArchiving = state_.isArchiving();
    in.isCleaning = state_.isCleaning();
    const ContentPresenter::FooterState f = ContentPresenter::footerState(in);
    summary_->symbolView()->setVisible(f.showsResult);
    if (f.showsResult) {
        summary_->setSymbol("checkmark.circle");
        summary_->setText(f.summary);
        summary_->label()->setTextStyle(Style::TextStyle::caption);
        summary_->setColor(Style::color(Style::SystemColor::green, palette()));
    } else {
        summary_->setSymbol({});
        summary_->setText(f.summary);
        summary_->label()->setTextStyle(Style::TextStyle::callout, Style::Weight::bold);
        summary_->setColor(QColor());
        summary_->setLevel(Style::Level::primary);
    }
    archivingText_->setText(QString::fromStdString(state_.scanStatus()));
    if (f.iCloudPending)
        iCloudLabel_->setText(*f.iCloudPending);
    moveButton_->setText(f.moveLabel);
    moveButton_->setEnabled(f.moveEnabled);
    moveButton_->updateGeometry();
    smartButton_->setText(f.smartLabel);
    smartButton_->setEnabled(f.smartEnabled);
    smartButton_->updateGeometry();
    fitFooterTexts(f.showsArchiving, f.iCloudPending.has_value());
    archivingSpinner_->setVisible(f.showsArchiving);
    archivingText_->setVisible(f.showsArchiving);
    iCloudLabel_->setVisible(f.iCloudPending.has_value());
    cleanButton_->setEnabled(f.cleanEnabled);
}

void ContentView::fillMoveMenu() {
    moveMenu_->clear();
    const auto entries = ContentPresenter::moveMenu(
        state_.archivableSelectedBytes(), state_.iCloudAvailable(), state_.externalVolumes(),
        [](const std::filesystem::path& v) { return Volumes::name(v); },
        [](const std::filesystem::path& v) { return Volumes::freeBytes(v); });
    using Kind = ContentPresenter::MoveEntry::Kind;
    for (const auto& entry : entries) {
        switch (entry.kind) {
            case Kind::separator: moveMenu_->addSeparator(); break;
            case Kind::hint:
            case Kind::noVolume: moveMenu_->addAction(entry.title)->setEnabled(false); break;
            case Kind::iCloud: {
                QAction* a = moveMenu_->addAction(entry.title);
                a->setEnabled(entry.enabled);
                connect(a, &QAction::triggered, this, [this] { state_.performICloudArchive(); });
                break;
            }
            case Kind::refresh: {
                QAction* a = moveMenu_->addAction(entry.title);
                connect(a, &QAction::triggered, this, [this] { state_.refreshVolumes(); });
                break;
            }
            case Kind::volume: {
                // QMenu reads "&" as a mnemonic: double it so a volume named "A&B" shows as it is.
                QString title = entry.title;
                QAction* a = moveMenu_->addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
                const std::filesystem::path volume = entry.volume;
                connect(a, &QAction::triggered, this, [this, volume] {
                    // The disk may have gone since the list was read: archive only to a volume
                    // that is still mounted, else refresh the list.
                    const auto fresh = Volumes::external();
                    if (std::find(fresh.begin(), fresh.end(), volume) == fresh.end()) {
                        state_.refreshVolumes();
                        return;
                    }
                    state_.performArchive(volume);
                });
                break;
            }
        }
    }
}

void ContentView::openConfirm() {
    if (confirm_ || !cleanButton_->isEnabled() || !sheets_.confirm)
        return;
    QDialog* sheet = sheets_.confirm(state_, this);
    if (sheet == nullptr)
        return;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    confirm_ = sheet;
    sheet->open();
}

void ContentView::openHistory() {
    if (history_ || !sheets_.history)
        return;
    QDialog* sheet = sheets_.history(state_, this);
    if (sheet == nullptr)
        return;
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    history_ = sheet;
    sheet->open();
}
