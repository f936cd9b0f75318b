// Built once; refresh() follows the model and hands the selected tag to the sidebar and the page
// host, which decide for themselves what to rebuild.
#include "ui/ContentView.h"

#include "app/AppState.h"
#include "app/Localize.h"
#include "app/SystemIntegration.h"
#include "ui/Brand.h"
#include "ui/BrandMark.h"
#include "ui/Button.h"
#include "ui/Card.h"
#include "ui/CleanConfirmSheet.h"
#include "ui/ContentFooter.h"
#include "ui/ContentPageHost.h"
#include "ui/ContentPresenter.h"
#include "ui/ContentSidebar.h"
#include "ui/DiskBar.h"
#include "ui/Divider.h"
#include "ui/HistoryView.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/UpdateBanner.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

// Builds the window's widgets once and then only updates them: AppState::changed runs refresh(),
// which copies the state into labels, visibility flags and the two child views. selectedTag_ is
// the shared piece. A click in the sidebar stores it and refreshes the pages, while select()
// stores it and refreshes both sides. syncSelection() passes the tag through ContentPresenter and
// calls select() only if it comes back different. Tab movement is computed afresh from the visible
// widgets, and the two sheets are tracked by pointers that clear themselves.
ContentView::ContentView(AppState& state, std::string initialTag, Sheets sheets, QWidget* parent)
    : QWidget(parent), state_(state), sheets_(std::move(sheets)), selectedTag_(std::move(initialTag)) {
    // Each factory is tested on its own, so a caller can supply one and still get the default for
    // the other.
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
    // The start screen must go in first and the split second, as refresh() picks them by index 0
    // and 1. The call also hands back the label whose text refresh() changes.
    mainArea_->addWidget(ContentPageHost::buildStartScreen(&startText_));
    auto* split = new QWidget;
    auto* sh = new QHBoxLayout(split);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(0);
    sidebar_ = new ContentSidebar(state_);
    // The sidebar already shows the clicked row, so only the pages need the new tag. pages_ is
    // still null when this is connected; it is read when the signal arrives, and is set by then.
    connect(sidebar_, &ContentSidebar::chosen, this, [this](const std::string& tag) {
        selectedTag_ = tag;
        pages_->refresh(selectedTag_);
    });
    sh->addWidget(sidebar_);
    sh->addWidget(new Divider(Qt::Vertical));
    pages_ = new ContentPageHost(state_);
    sh->addWidget(pages_, 1);
    mainArea_->addWidget(split);
    root->addWidget(mainArea_, 1);

    root->addWidget(new Divider);
    footer_ = new ContentFooter(state_, minimumWidth);
    connect(footer_, &ContentFooter::cleanRequested, this, &ContentView::openConfirm);
    root->addWidget(footer_);

    // The first refresh() is called by hand to fill the labels built empty above. It uses the
    // header, banners, sidebar, pages and footer, so it has to stay after their creation.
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
    // The stretch gives spare width to the text column, which pushes the gauge and buttons to the
    // right edge.
    h->addLayout(v, 1);
    diskBar_ = new DiskBar;
    // DiskBar asks to expand horizontally; the fixed width stops it from competing with the text
    // column.
    diskBar_->setFixedWidth(160);
    h->addWidget(diskBar_);
    // Adds the button to the header as it creates it, so the order of the calls below is the order
    // on screen.
    const auto symbolButton = [h](const char* id, const char* symbol, const QString& help) {
        auto* button = new Button(QString(), Button::Kind::bordered);
        button->setObjectName(QString::fromLatin1(id));
        button->setSymbol(symbol);
        button->setToolTip(help);
        button->setAutoDefault(false);
        h->addWidget(button);
        return button;
    };
    connect(symbolButton("historyButton", "clock.arrow.circlepath", L("Temizlik geçmişi")), &QPushButton::clicked, this,
            &ContentView::openHistory);
    // Connects signal to signal: the click is only passed on, and this class opens no settings
    // itself.
    connect(symbolButton("settingsButton", "gearshape", L("Ayarlar")), &QPushButton::clicked, this,
            &ContentView::settingsRequested);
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
    // Not kept in a member, because refresh() never touches it; it is given the updater to work
    // from.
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
    // Only opens the system's settings. The banner stays until a later refresh() finds that
    // fullDiskAccess() has become true.
    connect(grant, &QPushButton::clicked, this, [] { SystemIntegration::openFullDiskAccessSettings(); });
    access->box()->addWidget(grant);
    accessBanner_ = access;
    v->addWidget(access);

    // The spinner and its text share one parent so that refresh() can show or hide them, and free
    // their space, with one call.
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
    // This gap is a layout item and not a widget, so it remains when every banner is hidden.
    v->addSpacing(6);
    return box;
}

// Checks the tag on every show, whereas refresh() does so only when the category keys change. At
// construction with no categories the keys equal the empty keys_, so the initial tag is first
// checked here.
void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncSelection();
    // The footer's first appearance reads the mounted volumes afresh.
    state_.refreshVolumes();
}

// Collects the widgets Tab can reach, sorts them into one bucket per region and joins the buckets.
// Nothing is cached, so hidden banners and replaced pages need no bookkeeping.
std::vector<QWidget*> ContentView::tabChain() const {
    // The order of this array is the tab order between regions.
    const QWidget* const regions[] = {header_, banners_, sidebar_, pages_, footer_};
    std::vector<QWidget*> byRegion[std::size(regions)];
    // The chain's own order holds within a region (a page may have set its own).
    int guard = 0;
    // Qt's focus chain is a ring through the whole window, so the walk ends on coming back to this
    // widget, and widgets outside the view have to be filtered out. The guard bounds the loop
    // should the ring never lead back.
    for (QWidget* w = nextInFocusChain(); w != this && w != nullptr && guard < 100000; w = w->nextInFocusChain(), ++guard) {
        // The policy is a bit mask: StrongFocus contains the TabFocus bit and passes, ClickFocus
        // does not. isVisibleTo() also rejects children of hidden parents, such as a stack page
        // that is not current. A widget with a focus proxy passes its focus on, so it would add a
        // second stop for the same target.
        if (!isAncestorOf(w) || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !w->isEnabled() ||
            !w->isVisibleTo(window()) || w->focusProxy() != nullptr)
            continue;
        // The equality test is needed because isAncestorOf() is false for the widget itself, and
        // the sidebar is a list that can take focus. No region lies inside another, so the first
        // hit is enough.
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

// Qt passes Tab from a child up through its parents, so presses inside the view arrive here. With
// a chain that is not empty the focus wraps round within the view.
bool ContentView::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> chain = tabChain();
    if (chain.empty())
        return QWidget::focusNextPrevChild(next);
    // May be null or a widget outside the chain, for example one just disabled. Tab then starts at
    // the first stop and Shift+Tab at the last.
    QWidget* current = focusWidget();
    const auto at = std::find(chain.begin(), chain.end(), current);
    const auto n = static_cast<std::ptrdiff_t>(chain.size());
    std::ptrdiff_t index = next ? 0 : n - 1;
    // Adding n keeps the left side of the remainder from going negative. With five stops, going
    // back from 0 gives (0 - 1 + 5) % 5 = 4, and going on from 4 gives (4 + 1 + 5) % 5 = 0.
    if (at != chain.end())
        index = ((at - chain.begin()) + (next ? 1 : -1) + n) % n;
    chain[static_cast<std::size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// The sidebar's refresh() emits no chosen(), so this does not run the click handler and refresh
// the pages twice.
void ContentView::select(const std::string& tag) {
    selectedTag_ = tag;
    sidebar_->refresh(selectedTag_);
    pages_->refresh(selectedTag_);
}

void ContentView::syncSelection() {
    const std::string repaired = ContentPresenter::syncSelection(selectedTag_, ContentPresenter::categoryKeys(state_.categories()));
    // The empty case is tested first, which makes the dereference valid. An unchanged tag causes
    // no refresh.
    if (!selectedTag_ || repaired != *selectedTag_)
        select(repaired);
}

void ContentView::refresh() {
    const bool scanning = state_.isScanning();
    diskLine_->setText(ContentPresenter::diskLine(state_.freeBytes(), state_.usedPercent()));
    diskBar_->setUsedFraction(state_.usedFraction());
    scanButton_->setText(scanning ? L("Taranıyor…") : L("Tara"));
    scanButton_->setEnabled(!scanning);
    // The two captions differ in width, so the layout is told to ask for the button's size again.
    scanButton_->updateGeometry();
    accessBanner_->setVisible(!state_.fullDiskAccess());
    // Needs both conditions: a running scan without a status text shows no row, and neither does
    // text left over after a scan.
    progressRow_->setVisible(scanning && !state_.scanStatus().empty());
    progressText_->setText(QString::fromStdString(state_.scanStatus()));
    buildWarning_->setVisible(state_.buildRunningWarning());
    startText_->setText(scanning ? L("Taranıyor…") : L("Başlamak için Tara'ya bas"));

    // Runs before the repair so that the rows match the new categories. If the repair changes the
    // tag, select() refreshes the sidebar once more, this time only to move the selection.
    sidebar_->refresh(selectedTag_);
    const auto keys = ContentPresenter::categoryKeys(state_.categories());
    // Updates that leave the keys alone, such as scan progress, do not touch the selection. Since
    // the comparison includes order, reordered categories trigger the check as well.
    if (keys != keys_) {
        keys_ = keys;
        syncSelection();
    }
    // Worked out after the repair because the choice depends on selectedTag_.
    const bool start = ContentPresenter::mainArea(!state_.categories().empty(), state_.xray() != nullptr, selectedTag_,
                                                  scanning) == ContentPresenter::MainArea::start;
    mainArea_->setCurrentIndex(start ? 0 : 1);
    pages_->refresh(selectedTag_);
    footer_->refresh();
}

// Null while no sheet exists, as the QPointer clears itself when the dialog is destroyed.
QDialog* ContentView::confirmSheet() const { return confirm_; }
QDialog* ContentView::historySheet() const { return history_; }
QWidget* ContentView::page() const { return pages_->page(); }
QListWidget* ContentView::sidebar() const { return sidebar_; }

void ContentView::openConfirm() {
    // A live confirm_ means a sheet is already open, which keeps it to one. The footer's state is
    // checked again here, at the moment of opening.
    if (confirm_ || !footer_->cleanEnabled() || !sheets_.confirm)
        return;
    QDialog* sheet = sheets_.confirm(state_, this);
    // A factory may decline by returning null; confirm_ then stays null and the next request tries
    // again.
    if (sheet == nullptr)
        return;
    sheet->setWindowModality(Qt::WindowModal);
    // Closing deletes the dialog, which empties confirm_ and lets the sheet open again. Without it
    // a closed dialog would stay alive and block later requests.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    confirm_ = sheet;
    sheet->open();
}

// Follows the same steps as openConfirm() but does not depend on the footer. Its own pointer means
// that one sheet's state does not decide whether the other may open.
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
