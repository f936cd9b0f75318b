/*
 * Asks whether one application and its traces should be removed, then shows how that went, using
 * two pages of one stack. The state behind the first page is excluded_, the set of unchecked trace
 * paths; the total, the trace count and the list given to the model are all derived from it
 * through UninstallPresenter. startRemoval sets working_ and hands the job to the model, whose
 * callback ends in showResult, which stores result_ and turns to the outcome page. Until then a
 * timer keeps asking the model whether the application is running.
 */
#include "ui/UninstallSheet.h"

#include "app/Desktop.h"
#include "app/Localize.h"
#include "platform/Paths.h"
#include "platform/SystemPaths.h"
#include "ui/BundleIcon.h"
#include "ui/Button.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "uninstaller/UninstallPresenter.h"
#include "uninstaller/Uninstaller.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 560;
constexpr int kMinHeight = 260;
constexpr int kListMaxHeight = 300;
constexpr int kIconSize = 56;
constexpr int kRunningPollMs = 2000;

// Adapts the QString lookup to the std::string one that UninstallPresenter::traceKind takes as an
// argument.
std::string lookUp(const std::string& key) { return L(key).toStdString(); }

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

UninstallSheet::UninstallSheet(Uninstaller& model, InstalledApp app, QWidget* parent)
    : QDialog(parent), model_(model), app_(std::move(app)) {
    setObjectName(QStringLiteral("uninstallSheet"));
    setWindowModality(Qt::WindowModal);
    // Where the desktop shows the sheet as a window of its own, it names the screen it came
    // from rather than the program.
    setWindowTitle(L("Uygulama kaldırıcı"));
    setFixedWidth(kWidth);
    setMinimumHeight(kMinHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // Header: icon, title and what will be freed.
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    icon_ = new QLabel(this);
    icon_->setFixedSize(kIconSize, kIconSize);
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    title_ = new TextLabel(Lf("%@ kaldırılsın mı?", app_.name), Style::TextStyle::title3, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextStyle(Style::TextStyle::title3, Style::Weight::bold);
    title_->setWrap(true, 2);
    subtitle_ = new TextLabel({}, Style::TextStyle::body, this);
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    subtitle_->setLevel(Style::Level::secondary);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    column->addLayout(header);

    pages_ = new QStackedWidget(this);
    column->addWidget(pages_);

    // Confirmation page.
    auto* confirm = new QWidget(pages_);
    auto* confirmColumn = new QVBoxLayout(confirm);
    confirmColumn->setContentsMargins(0, 0, 0, 0);
    confirmColumn->setSpacing(14);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 8, 0);
    rows->setSpacing(0);
    // The bundle's folder is written like the traces' ones: the home as "~".
    const fs::path home = SystemPaths::userHome();
    // The null trace at the end gives the bundle a fixed mark instead of a checkbox, so it cannot
    // be left out.
    rows->addWidget(buildRow(app_.url, "app.fill", text(Paths::lastComponent(app_.url)),
                             text(Paths::tildeDisplay(app_.url.parent_path(), home)), L("Uygulama"), app_.appBytes,
                             nullptr));
    for (const auto& trace : app_.leftovers)
        rows->addWidget(buildRow(trace.url, trace.byName ? "questionmark.folder" : "folder",
                                 text(Paths::lastComponent(trace.url)),
                                 text(UninstallPresenter::traceFolder(trace, home)),
                                 text(UninstallPresenter::traceKind(trace, lookUp)), trace.bytes, &trace));
    rows->addStretch(1);
    auto* scroll = new QScrollArea(confirm);
    scroll->setObjectName(QStringLiteral("list"));
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(kListMaxHeight);
    // The rows must already be in the list here, because its size hint decides the height. A list
    // that wants 180 pixels gets 180 and needs no scrolling, while one that wants 700 gets 300 and
    // scrolls.
    scroll->setFixedHeight(std::min(kListMaxHeight, list->sizeHint().height()));
    confirmColumn->addWidget(scroll);

    runningNote_ = new SymbolLabel("info.circle", L("Uygulama açık — kaldırmadan önce kapatılacak."),
                                   Style::TextStyle::caption, confirm);
    runningNote_->setObjectName(QStringLiteral("runningNote"));
    confirmColumn->addWidget(runningNote_);

    const QString trashNote =
        L("Her şey Çöp Kutusu'na gider; kalıcı silinmez. Yönetici izni gereken uygulamalar burada kaldırılamaz.");
    auto* note = new TextLabel(trashNote, Style::TextStyle::caption, confirm);
    note->setLevel(Style::Level::secondary);
    note->setWrap(true);
    confirmColumn->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new Button(L("Vazgeç"), Button::Kind::bordered, confirm);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
    remove_ = new Button({}, Button::Kind::prominent, confirm);
    remove_->setObjectName(QStringLiteral("remove"));
    // Push buttons in a QDialog are auto-default, so Return could come to press this one.
    // Switching that off keeps the removal from becoming the dialog's default action.
    remove_->setAutoDefault(false);
    connect(remove_, &QPushButton::clicked, this, &UninstallSheet::startRemoval);
    // A child of the button but in no layout, so startRemoval has to place it by hand.
    spinner_ = new Spinner(12, remove_);
    spinner_->hide();
    buttons->addWidget(remove_);
    confirmColumn->addLayout(buttons);
    // Added first, which makes it page 0 and the one shown at the start. showResult finds both
    // pages by index, so the order of the two addWidget calls matters.
    pages_->addWidget(confirm);

    // Outcome page.
    auto* outcome = new QWidget(pages_);
    auto* outcomeColumn = new QVBoxLayout(outcome);
    outcomeColumn->setContentsMargins(0, 0, 0, 0);
    outcomeColumn->setSpacing(14);
    outcome_ = new SymbolLabel("checkmark.circle.fill", {}, Style::TextStyle::body, outcome);
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->setWrap(true);
    outcomeColumn->addWidget(outcome_);
    hint_ = new TextLabel(L("Fikrini değiştirirsen Çöp Kutusu'nda \"Geri Yükle\" de."), Style::TextStyle::caption, outcome);
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->setLevel(Style::Level::secondary);
    hint_->setWrap(true);
    outcomeColumn->addWidget(hint_);
    outcomeColumn->addStretch(1);
    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    auto* done = new Button(L("Bitti"), Button::Kind::prominent, outcome);
    done->setObjectName(QStringLiteral("done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    doneRow->addWidget(done);
    outcomeColumn->addLayout(doneRow);
    pages_->addWidget(outcome);

    applyTints();
    poll_ = new QTimer(this);
    poll_->setInterval(kRunningPollMs);
    connect(poll_, &QTimer::timeout, this, &UninstallSheet::refreshRunning);
    poll_->start();
    // The timer fires for the first time after a full interval, so the note gets its first state
    // here. refreshTotals then fills the subtitle and the remove button, which were both created
    // without text.
    refreshRunning();
    refreshTotals();
}

// The colours are worked out from the palette and stored in the widgets, so they do not follow a
// later palette by themselves; changeEvent runs this again for that. The icon is drawn for the
// screen's pixel ratio and takes a palette colour too.
void UninstallSheet::applyTints() {
    const QPalette& p = palette();
    icon_->setPixmap(BundleIcon::pixmap(app_.url, kIconSize, devicePixelRatioF(), Style::level(p, Style::Level::tertiary)));
    runningNote_->setColor(Style::color(Style::SystemColor::orange, p));
    remove_->setTint(Style::color(Style::SystemColor::red, p));
    // Before the removal has ended there is no success flag to choose a colour by, so the outcome
    // label is left alone.
    if (result_)
        outcome_->setColor(Style::color(result_->first ? Style::SystemColor::green : Style::SystemColor::orange, p));
}

void UninstallSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTints();
}

// Builds one line of the list, for the bundle when trace is null and for a trace otherwise. The
// row is made without a parent and passes to the list when the caller adds it to the layout. The
// trace pointer is not kept: whatever the row's connections need later is copied into them.
QWidget* UninstallSheet::buildRow(const fs::path& url, const char* symbol, const QString& title, const QString& sub,
                                  const QString& kind, std::int64_t bytes, const Leftover* trace) {
    auto* row = new QWidget;
    row->setObjectName(trace != nullptr ? QStringLiteral("traceRow") : QStringLiteral("bundleRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 5, 0, 5);
    line->setSpacing(8);
    if (trace != nullptr) {
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("check"));
        // Checked to match excluded_, which starts empty. This has to stay ahead of the connect
        // below: otherwise the toggled signal would reach refreshTotals through setChosen while
        // the constructor has not yet created remove_.
        box->setChecked(true);
        const std::string path = trace->url.native();
        connect(box, &QCheckBox::toggled, this, [this, path](bool on) { setChosen(path, on); });
        line->addWidget(box);
    } else {
        auto* fixed = new SymbolView("checkmark.square.fill", 14, row);
        fixed->setObjectName(QStringLiteral("fixedCheck"));
        fixed->setLevel(Style::Level::secondary);
        line->addWidget(fixed);
    }
    auto* kindSymbol = new SymbolView(symbol, 14, row);
    kindSymbol->setObjectName(QStringLiteral("symbol"));
    kindSymbol->setLevel(Style::Level::secondary);
    kindSymbol->setFixedWidth(16);
    line->addWidget(kindSymbol);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new TextLabel(title, Style::TextStyle::callout, row);
    name->setObjectName(QStringLiteral("rowTitle"));
    name->setElide(Qt::ElideRight);
    auto* detail = new TextLabel(Lf("%@ · %@", kind, sub), Style::TextStyle::caption2, row);
    detail->setObjectName(QStringLiteral("rowDetail"));
    detail->setLevel(Style::Level::secondary);
    // Cut in the middle, so that a long line keeps the kind at its start and the innermost folder
    // at its end.
    detail->setElide(Qt::ElideMiddle);
    texts->addWidget(name);
    texts->addWidget(detail);
    line->addLayout(texts, 1);

    auto* size = new TextLabel(Style::size(bytes), Style::TextStyle::caption, row);
    size->setLevel(Style::Level::secondary);
    // The size is never shortened; the texts to its left take the stretch and give way instead.
    size->setElide(Qt::ElideNone);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(size);

    auto* reveal = new Button({}, Button::Kind::borderless, row);
    reveal->setObjectName(QStringLiteral("reveal"));
    reveal->setSymbol("magnifyingglass");
    reveal->setQuiet(true);
    reveal->setToolTip(L("Dosya yöneticisinde göster"));
    connect(reveal, &QPushButton::clicked, this, [url] { Desktop::reveal(url); });
    line->addWidget(reveal);
    return row;
}

// The set holds what is left out, so choosing a trace erases its path. Repeating a call changes
// nothing, as a set ignores a second insert and the erasing of an absent path. The checkbox itself
// is not touched.
void UninstallSheet::setChosen(const std::string& path, bool chosen) {
    if (chosen)
        excluded_.erase(path);
    else
        excluded_.insert(path);
    refreshTotals();
}

void UninstallSheet::refreshTotals() {
    // Both figures are computed anew from app_ and excluded_ rather than adjusted by the last
    // change, so they cannot drift away from the set.
    const auto total = UninstallPresenter::total(app_, excluded_);
    const auto count = UninstallPresenter::chosen(app_, excluded_).size();
    subtitle_->setText(Lf("%@ açılacak · uygulama + %lld iz", Style::size(total), count));
    // While the removal runs the button has no text, which leaves its middle free for the spinner.
    remove_->setText(working_ ? QString() : Lf("Kaldır · %@", Style::size(total)));
}

// The result is tested first: once there is one, the note is hidden and the model is no longer
// asked.
void UninstallSheet::refreshRunning() { runningNote_->setVisible(result_ == std::nullopt && model_.isRunning(app_)); }

void UninstallSheet::startRemoval() {
    if (working_) return;
    // The button keeps its width while it shows only the spinner.
    remove_->setMinimumWidth(remove_->width());
    // Set before refreshTotals, which empties the button's text when it sees this flag. It also
    // makes the guard at the top turn away a second start.
    working_ = true;
    remove_->setEnabled(false);
    refreshTotals();
    // Centres the spinner by halving the space left over: a hint of 12 in a button 120 wide gives
    // x = 54.
    spinner_->move((remove_->width() - spinner_->sizeHint().width()) / 2, (remove_->height() - spinner_->sizeHint().height()) / 2);
    spinner_->show();
    QPointer<UninstallSheet> self(this);
    // The working state is complete before this call, so even a callback that came at once would
    // find it and undo it properly. The chosen traces are worked out here, as they stand when the
    // removal starts.
    model_.uninstall(app_, UninstallPresenter::chosen(app_, excluded_), [self](bool success, const std::string& message) {
        if (self) self->showResult(success, message);
    });
}

// Ends the removal, whether it succeeded or not. The remove button stays disabled and its page is
// taken away, so after a failure another attempt needs a new sheet.
void UninstallSheet::showResult(bool success, const std::string& message) {
    working_ = false;
    result_ = std::make_pair(success, message);
    spinner_->hide();
    poll_->stop();
    // The question is answered: the title says what happened, and the figure of what would
    // be freed gives way to the outcome's own line.
    title_->setText(success ? Lf("%@ kaldırıldı", app_.name) : Lf("%@ kaldırılamadı", app_.name));
    subtitle_->hide();
    outcome_->setSymbol(success ? "checkmark.circle.fill" : "exclamationmark.triangle.fill");
    outcome_->setText(text(message));
    // Has to follow the setting of result_, from which the outcome's colour is taken: green for
    // success, orange for failure.
    applyTints();
    // The advice on restoring from the Trash is of use only when the application went there.
    hint_->setVisible(success);
    // The confirmation page leaves the stack (it stays alive, hidden), so the sheet takes the
    // outcome's height rather than the taller list's.
    QWidget* confirm = pages_->widget(0);
    // Index 1 counts with the confirmation page still in the stack; once that is removed, the
    // outcome page becomes page 0. These steps therefore fit a single run per sheet.
    pages_->setCurrentIndex(1);
    pages_->removeWidget(confirm);
    confirm->hide();
    // The button is not a member, so it is found by the object name given in the constructor, and
    // the two names must stay the same. If none is found, the focus stays where it was.
    if (auto* done = findChild<Button*>(QStringLiteral("done"))) done->setFocus();
    adjustSize();
}
