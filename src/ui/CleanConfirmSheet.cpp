// The clean confirmation sheet; see the header. Its review page's parts are in CleanConfirmRows.
#include "ui/CleanConfirmSheet.h"

#include "app/AppState.h"
#include "app/Desktop.h"
#include "app/Localize.h"
#include "platform/Trash.h"
#include "ui/Brand.h"
#include "ui/Button.h"
#include "ui/CleanConfirmRows.h"
#include "ui/Divider.h"
#include "ui/KeyedWidgets.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QBoxLayout>
#include <QLayout>
#include <QCheckBox>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>

namespace F = CleanConfirmFigures;
using CleanConfirmParts::Panel;
using CleanConfirmParts::withAlpha;

namespace {

// Leads the user from checking a selection, through the running clean, to its result, as three
// pages of one dialog driven by phase_. While reviewing, each change signal from the application
// state runs refreshReview(), which rebuilds the lists only for a new selection or deletion policy
// and recomputes the cheap figures each time. start() moves to the cleaning page and hands the
// state a callback; finish() copies the result and shows the last page. The fold state lives in
// the sheet, not in the blocks, so it survives a rebuild of the list.
constexpr int errorLineCount = 4;

// A font of the given pixel size in the interface family (the large figures).
QFont figureFont(int pixels) {
    QFont f = Style::font(Style::TextStyle::body, Style::Weight::bold);
    // The pixel size replaces the one taken from the body style; only the family and weight are
    // kept from it.
    f.setPixelSize(pixels);
    return f;
}

// Finds an item and its category in the model's current list.
std::pair<const ScanCategory*, const ScanItem*> findItem(const std::vector<ScanCategory>& categories, const Uuid& category,
                                                     const Uuid& item) {
    // The item is looked for only inside the named category. Both pointers lead into `categories`
    // and are valid only as long as that list stays unchanged.
    for (const ScanCategory& c : categories) {
        if (c.id != category) continue;
        for (const ScanItem& i : c.items) {
            if (i.id == item) return {&c, &i};
        }
    }
    // Both are null when either id is gone, for instance after the model's list was replaced.
    return {nullptr, nullptr};
}

// Holds one widget at its natural height from the top, cut off at the bottom: the list of a
// picture, which has no scroll bar.
class TopAligned : public QWidget {
public:
    // Takes over the content as its child and watches its events, since the content is placed by
    // hand and no layout here would notice that its height changed.
    TopAligned(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
        content_->setParent(this);
        content_->installEventFilter(this);
        // Ignoring the vertical hint lets the page's layout give this widget whatever height is
        // left, however tall the content is.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The content's layout changed (rows came or went): its natural height changed too.
        if (watched == content_ && event->type() == QEvent::LayoutRequest) {
            // The filter sees the request before the content does, so its layout is brought up to
            // date first; otherwise place() could work with the old height.
            if (content_->layout() != nullptr) content_->layout()->activate();
            place();
        }
        // False lets the content handle the event itself as well.
        return false;
    }

private:
    void place() {
        // Wrapped text needs more height at a smaller width, so the height is asked for at the
        // actual width where the content supports that.
        const int natural = content_->hasHeightForWidth() ? content_->heightForWidth(width())
                                                          : content_->sizeHint().height();
        // With a natural height of 900 in a space of 400 the content is 900 tall and only its top
        // 400 shows. At 300 it is stretched to 400, and the stretch at the list's end takes up the
        // rest.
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
    // The descent is the part of a font below its baseline. With 8 px for the large font and 3 px
    // for the label, 5 px go under the label. Both fonts are measured now, so the label's font
    // must already be set and a later change would not move it.
    const int lift = QFontMetrics(reference).descent() - QFontMetrics(label->font()).descent();
    // A label with the deeper descent would need a negative lift; it stays at the bottom instead.
    column->addSpacing(std::max(0, lift));
    return holder;
}

}  // namespace

// The ordinary sheet: every category folded, and a scrolling list.
CleanConfirmSheet::CleanConfirmSheet(AppState& state, QWidget* parent)
    : CleanConfirmSheet(state, {}, false, parent) {}

// Takes the categories to show unfolded, and in render mode lays the list out without a scroll
// area. All three pages are built before refresh() and recolor(), which use their widgets without
// null checks.
CleanConfirmSheet::CleanConfirmSheet(AppState& state, std::set<Uuid> expanded, bool renderMode, QWidget* parent)
    : QDialog(parent), state_(state), expanded_(std::move(expanded)), renderMode_(renderMode) {
    setObjectName(QStringLiteral("cleanConfirmSheet"));
    // A dialog's title bar: the application's title and a close button, no minimise or
    // maximise (a window manager shows those for a fixed-size window that does not ask).
    setWindowTitle(L("Quillon"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setFixedSize(width, height);
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);
    // The order sets the page numbers: review 0, cleaning 1, done 2. start() and finish() switch
    // by these numbers.
    pages_->addWidget(buildReview());
    pages_->addWidget(buildCleaning());
    pages_->addWidget(buildDone());
    // Return belongs to the clean button until the result page gives it to "Bitti".
    clean_->setDefault(true);
    // With the sheet as context object, Qt drops the connection when the sheet is destroyed.
    connect(&state_, &AppState::changed, this, &CleanConfirmSheet::refresh);
    refresh();
    recolor();
}

CleanConfirmSheet::~CleanConfirmSheet() = default;

// Builds the review page with its fixed texts only. The total, counts, free space line, clean
// button text and groups stay empty until refreshReview() fills them.
QWidget* CleanConfirmSheet::buildReview() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("confirmReview"));

    // Header: the total with its caption and the counts on one baseline, then the space bar.
    const QFont big = figureFont(34);
    total_ = new TextLabel({}, Style::TextStyle::body, page);
    total_->setObjectName(QStringLiteral("confirmTotal"));
    // The same font is passed to onBaseline() for the two smaller labels, so all three meet on one
    // baseline; a different size here must be used there too.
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
    // Left empty here: refreshReview() adds and updates the group views in this column, between
    // the banner and the closing line.
    groupColumn_ = new QVBoxLayout;
    groupColumn_->setContentsMargins(0, 0, 0, 0);
    groupColumn_->setSpacing(16);
    listColumn->addLayout(groupColumn_);
    auto* shield = new SymbolLabel(
        "checkmark.shield.fill",
        L("Silmeden hemen önce her yol bir kez daha denetlenir: git depoları, ayarlarda koruduğun yollar ve "
          "projelerinde kullanılan dosyalar asla silinmez."),
        Style::TextStyle::caption, list);
    shield->setObjectName(QStringLiteral("confirmShield"));
    shield->setLevel(Style::Level::secondary);
    shield->setWrap(true);
    listColumn->addWidget(shield);
    // Takes up spare height, so a short list stays at the top instead of being spread out.
    listColumn->addStretch(1);

    // Footer.
    auto* cancel = new Button(L("Vazgeç"), Button::Kind::bordered, page);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    // Push buttons in a dialog are auto-default, and a focused one takes over Return. Turned off
    // here, so Return stays with the clean button.
    cancel->setAutoDefault(false);
    ack_ = new QCheckBox(L("Dikkat gerektirenleri inceledim"), page);
    ack_->setObjectName(QStringLiteral("confirmRiskAck"));
    ack_->setFont(Style::font(Style::TextStyle::callout));
    // Made without text because the label carries the total, which changes with the selection.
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
        // The scroll area takes ownership of the list, which was created without a parent.
        scroll->setWidget(list);
        // The list follows the viewport's width, which the wrapped texts need; with the horizontal
        // bar off, anything wider could not be reached.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A bar that is always there keeps the viewport's width constant, so unfolding a category
        // does not make the texts wrap anew.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        column->addWidget(scroll, 1);
    }
    column->addWidget(new Divider(Qt::Horizontal, page));
    column->addLayout(footer);

    // Goes through the sheet's own reject(), so cancelling follows the same phase rules as the
    // other ways to close the dialog.
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The tick is kept in riskAck_ and the page refreshed, since the clean button's state depends
    // on it. The selection is the same, so the lists are not rebuilt.
    connect(ack_, &QCheckBox::toggled, this, [this](bool on) {
        riskAck_ = on;
        refreshReview();
    });
    connect(clean_, &QPushButton::clicked, this, &CleanConfirmSheet::start);
    return page;
}

// Has no button at all: the page is left only when finish() runs. The status text comes from
// refresh().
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

// Builds the result page with empty figures; refreshDone() fills it once the clean has ended.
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
    // A fixed number of lines is made up front; refreshDone() shows as many as there are errors
    // and hides the others.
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
    // Keeps Return with the finish button even while this button has the focus.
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
    // Added without an alignment, unlike the widgets above it, so the box takes the page's full
    // width and long error lines have room before they are elided.
    column->addWidget(errors_);
    column->addLayout(buttons);
    column->addStretch(1);

    // The freedesktop trash layout keeps the trashed files themselves in the "files" subfolder.
    // The home path is read on the click, not when the page is built.
    connect(openTrash_, &QPushButton::clicked, this,
            [this] { Desktop::openFolder(Trash::folder(state_.scanner().home) / "files"); });
    connect(finishButton_, &QPushButton::clicked, this, &QDialog::accept);
    return page;
}

// Runs on each change signal and touches only the page of the current phase, so the review lists
// are left alone once a clean has started.
void CleanConfirmSheet::refresh() {
    switch (phase_) {
        case Phase::review: refreshReview(); break;
        case Phase::cleaning: {
            const std::string& status = state_.cleanStatus();
            // A single space keeps the line's height while there is no status.
            status_->setText(status.empty() ? QStringLiteral(" ") : QString::fromStdString(status));
            break;
        }
        // The result page shows the copy taken by finish(), so later changes of the model must not
        // reach it.
        case Phase::done: break;
    }
}

// Works in two steps: the lists and their totals are remade only when their inputs changed, then
// the texts, bar and button states are set every time. Ticking the box or a change in free space
// thus costs no rebuild.
void CleanConfirmSheet::refreshReview() {
    // A path offered by two categories is one thing to clean: listed and counted once. The model
    // keeps that list until the selection changes; the groups and lines are made again only then.
    const AppSettings& settings = state_.settings();
    std::shared_ptr<const std::vector<ScanCategory>> selection = state_.distinctSelection();
    const bool permanent = settings.personalPolicyPermanent();
    // Compares the pointers, not the contents. shown_ holds a share of the old list, so its
    // address cannot be reused by a new one. On the first call shown_ has no list yet, so the
    // groups are built.
    if (selection != shown_.selection || permanent != shown_.permanent) {
        const std::vector<ScanCategory>& categories = *selection;
        shown_.groups = F::groups(categories, permanent);
        shown_.risky = F::risky(categories);
        shown_.total = F::total(categories);
        shown_.itemCount = F::itemCount(categories);
        // Counted over the whole selection, not by adding up the groups: a category with items in
        // both perm and trash is in two groups but is one category.
        shown_.categoryCount = F::selected(categories).size();
        // Keeps the list alive for as long as the groups and risky items point into it. The old
        // list is let go only here, after both have been replaced.
        shown_.selection = std::move(selection);
        shown_.permanent = permanent;
        risk_->setItems(shown_.risky);
        // Matched by group id, so a group that remains can keep its view. Each view is given
        // expanded_, which is how a category unfolded earlier is still unfolded after a rebuild.
        syncKeyed(
            groupColumn_, groupById_, shown_.groups, [](const Group& group) { return group.id; },
            [this](const std::string&) { return new GroupView(*this, nullptr); },
            [this](GroupView* view, const Group& group) { view->setGroup(group, expanded_); });
    }
    const std::vector<Group>& groups = shown_.groups;
    const std::vector<const ScanItem*>& risky = shown_.risky;
    const std::int64_t total = shown_.total;

    total_->setText(Style::size(total));
    counts_->setText(Lf("%lld öğe · %lld kategori", shown_.itemCount, shown_.categoryCount));
    // Computed on every refresh because the Trash setting and the volume's figures can change
    // while the selection does not.
    const F::SpaceBar figures = F::spaceBar(groups, settings.emptyTrashAfter(), state_.totalBytes(), state_.freeBytes());
    bar_->setFigures(figures);
    freeLine_->setText(
        Lf("Boş alan: %@ → ~%@", Style::size(figures.freeBytes), Style::size(figures.freeAfterBytes)));
    trashNote_->setVisible(figures.trashNote);

    risk_->setVisible(!risky.empty());

    ack_->setVisible(!risky.empty());
    clean_->setText(Lf("%@ temizle", Style::size(total)));
    // Set again each time: the orange depends on both the risky items and the palette, and
    // changeEvent() relies on this line to renew it.
    clean_->setTint(risky.empty() ? Brand::accent() : Style::color(Style::SystemColor::orange, palette()));
    // All three must hold: some bytes to free, nothing risky or the box ticked, and no other
    // change running. With 5 GB selected and two risky items, the button stays off until the tick,
    // and goes off again while a change runs.
    clean_->setEnabled(total != 0 && (risky.empty() || riskAck_) && !state_.changeRunning());
}

// Without a stored result the page shows that of an empty CleanResult, so no line here needs a
// check of its own.
void CleanConfirmSheet::refreshDone() {
    const CleanResult shown = result_.value_or(CleanResult{});
    freed_->setText(Lf("%@ yer açıldı", Style::size(shown.freedBytes)));
    doneCounts_->setText(Lf("%lld silindi · %lld Çöp Kutusu'na gitti", shown.deletedCount, shown.trashedCount));
    errors_->setVisible(!shown.errors.empty());
    errorTitle_->setText(Lf("%lld öğe atlandı", shown.errors.size()));
    // With 6 errors the title counts 6 and the first four are listed; with 1, the other three
    // lines are hidden and emptied.
    for (std::size_t i = 0; i < errorLines_.size(); ++i) {
        const bool present = i < shown.errors.size();
        errorLines_[i]->setVisible(present);
        errorLines_[i]->setText(present ? QString::fromStdString(shown.errors[i]) : QString());
    }
    // Offered only when this clean moved something to the Trash.
    openTrash_->setVisible(shown.trashedCount > 0);
}

void CleanConfirmSheet::start() {
    // The phase test keeps a second call from starting another clean, and the enabled test applies
    // the button's conditions to any caller.
    if (phase_ != Phase::review || !clean_->isEnabled()) return;
    // Set before performClean(), so change signals during the clean update the status line instead
    // of the review page, and a callback that came at once would not have its phase overwritten.
    phase_ = Phase::cleaning;
    pages_->setCurrentIndex(1);
    refresh();
    // The sheet can be destroyed before the clean ends. The guarded pointer is then null and the
    // callback does nothing.
    QPointer<CleanConfirmSheet> self(this);
    state_.performClean([self] {
        if (self) self->finish();
    });
}

// Called once the clean has ended. The page is filled before it is shown, so the empty labels are
// never seen.
void CleanConfirmSheet::finish() {
    // The result of this clean, copied now: the follow-up scan clears the model's at once.
    result_ = state_.lastResult();
    phase_ = Phase::done;
    refreshDone();
    pages_->setCurrentIndex(2);
    // A dialog has one default button, so this also takes Return away from the clean button on the
    // hidden review page.
    finishButton_->setDefault(true);
    finishButton_->setFocus();
}

// Escape and the title bar's close button end up here too, so this switch decides for every way of
// closing what each phase allows.
void CleanConfirmSheet::reject() {
    switch (phase_) {
        case Phase::review: QDialog::reject(); break;
        case Phase::cleaning: break;  // the clean cannot be stopped and the page has no exit
        // The clean has already been done, so closing the result page reports accepted, just as
        // the finish button does.
        case Phase::done: accept(); break;
    }
}

void CleanConfirmSheet::toggleExpanded(const Uuid& category) {
    // erase() returns 0 when the id was not in the set, which means the category was folded; it is
    // then added. Otherwise the erase itself has folded it.
    if (!expanded_.erase(category)) expanded_.insert(category);
    // Only this category's blocks change; the selection and the figures stay as they are.
    for (const Group& group : shown_.groups) {
        const auto view = groupById_.find(group.id);
        if (view == groupById_.end()) continue;
        // There is no early exit after a match, because the same category can have a block in more
        // than one group and all of them must fold together.
        for (const F::Row& row : group.rows) {
            if (row.category->id != category) continue;
            if (const auto block = view->second->blocks.find(category); block != view->second->blocks.end())
                block->second->setRow(row, expanded_.contains(category));
        }
    }
}

// Takes one item out of the selection by id, and only while reviewing: once the clean runs, the
// selection must not change from here.
void CleanConfirmSheet::dropItem(const Uuid& category, const Uuid& item) {
    if (phase_ != Phase::review) return;
    // The rows on show point into the separate list from distinctSelection(), so the item is
    // looked up again in the model's own categories before it is toggled.
    const auto [c, i] = findItem(state_.categories(), category, item);
    if (c != nullptr && i != nullptr) state_.toggle(*i, *c);
}

// The check mark is the only colour kept here; the clean button's tint is set in refreshReview()
// and the banner and groups renew their own.
void CleanConfirmSheet::recolor() {
    doneMark_->setColor(Style::color(Style::SystemColor::green, palette()));
}

void CleanConfirmSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        recolor();
        // Renews the clean button's orange from the new palette. The selection is unchanged, so
        // the groups are not rebuilt; in the other phases the review page is no longer shown.
        if (phase_ == Phase::review) refreshReview();
    }
}
