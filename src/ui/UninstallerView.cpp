/*
 * Lists the applications the model knows and opens an UninstallSheet for one that is picked from
 * the list or dropped on the page. The texts, the visible parts and the rows are derived in
 * refresh, which runs whenever the model, the search text, the sort order or the clock changes and
 * reads the model afresh each time. Picking a row and dropping a bundle both end in setTarget,
 * which closes the previous sheet before it opens the next. Loading is started by the first
 * showing of the page, not by its construction.
 */
#include "ui/UninstallerView.h"

#include "app/Localize.h"
#include "ui/AppDropZone.h"
#include "ui/AppRow.h"
#include "ui/Button.h"
#include "ui/Card.h"
#include "ui/Divider.h"
#include "ui/PageHeader.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/UninstallSheet.h"
#include "uninstaller/UninstallPresenter.h"
#include "uninstaller/Uninstaller.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <set>

namespace {

// `widget` inside a layout with the given outer padding.
QLayout* padded(QWidget* widget, int left, int top, int right, int bottom) {
    // The layout has no parent yet; the caller's addLayout takes it over, and the widget with it.
    auto* box = new QVBoxLayout;
    box->setContentsMargins(left, top, right, bottom);
    box->addWidget(widget);
    return box;
}

}  // namespace

// The model is held by reference and has to outlive the view.
UninstallerView::UninstallerView(Uninstaller& model, QWidget* parent)
    : QWidget(parent), model_(model), now_([] { return Clock::now(); }) {
    setObjectName(QStringLiteral("uninstallerView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new PageHeader("xmark.app", Style::SystemColor::red, L("Uygulama kaldırıcı"), this);
    headerSpinner_ = new Spinner(12, this);
    headerSpinner_->setObjectName(QStringLiteral("headerSpinner"));
    header->addTrailing(headerSpinner_);
    auto* reload = new Button({}, Button::Kind::borderless, this);
    reload->setObjectName(QStringLiteral("reload"));
    reload->setSymbol("arrow.clockwise");
    reload->setQuiet(true);
    reload->setToolTip(L("Yenile"));
    connect(reload, &QPushButton::clicked, this, [this] { model_.reload(); });
    header->addTrailing(reload);
    column->addWidget(header);

    // Drop zone.
    dropZone_ = new AppDropZone([this](const QList<QUrl>& urls) { dropUrls(urls); }, this);
    column->addLayout(padded(dropZone_, 14, 0, 14, 8));

    // Long-unused banner.
    banner_ = new Card(QBoxLayout::LeftToRight, this);
    banner_->setObjectName(QStringLiteral("banner"));
    banner_->setRadius(8);
    banner_->box()->setContentsMargins(8, 8, 8, 8);
    banner_->box()->setSpacing(8);
    moon_ = new SymbolView("moon.zzz.fill", 14, banner_);
    banner_->box()->addWidget(moon_);
    bannerText_ = new TextLabel({}, Style::TextStyle::caption, banner_);
    bannerText_->setObjectName(QStringLiteral("bannerText"));
    bannerText_->setWrap(true);
    banner_->box()->addWidget(bannerText_, 1);
    bannerButton_ = new Button({}, Button::Kind::bordered, banner_);
    bannerButton_->setObjectName(QStringLiteral("bannerButton"));
    bannerButton_->setTextStyle(Style::TextStyle::caption);
    connect(bannerButton_, &QPushButton::clicked, this, [this] {
        sortUnused_ = !sortUnused_;
        refresh();
    });
    banner_->box()->addWidget(bannerButton_);
    column->addLayout(padded(banner_, 14, 0, 14, 8));

    // The model's last message.
    message_ = new SymbolLabel("checkmark.circle.fill", {}, Style::TextStyle::caption, this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWrap(true);
    column->addLayout(padded(message_, 14, 0, 14, 6));

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(L("Uygulama ara"));
    search_->setFont(Style::font(Style::TextStyle::body));
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addLayout(padded(search_, 14, 0, 14, 8));
    column->addWidget(new Divider(Qt::Horizontal, this));

    // List area: the placeholder while the first load runs, else the rows.
    placeholder_ = new QWidget(this);
    placeholder_->setObjectName(QStringLiteral("placeholder"));
    auto* waiting = new QVBoxLayout(placeholder_);
    waiting->setSpacing(8);
    waiting->addStretch(1);
    waiting->addWidget(new Spinner(18, placeholder_), 0, Qt::AlignHCenter);
    auto* scanning = new TextLabel(L("Uygulamalar ve izleri taranıyor…"), Style::TextStyle::caption, placeholder_);
    scanning->setLevel(Style::Level::secondary);
    scanning->setAlignment(Qt::AlignCenter);
    waiting->addWidget(scanning, 0, Qt::AlignHCenter);
    waiting->addStretch(1);
    column->addWidget(placeholder_, 1);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("rows"));
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // Takes up the spare height below the rows, so that a short list stays at the top. refresh
    // removes it and adds a new one after the last row.
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rows);
    column->addWidget(scroll_, 1);

    // Connected at the end, since refresh touches nearly every widget made above. The direct call
    // below then fills the page with what the model already holds.
    connect(&model_, &Uninstaller::changed, this, &UninstallerView::refresh);
    applyTints();
    refresh();
}

// Colours are copied from the palette into the widgets, so they must be set again when it changes.
// The banner's fill is the moon's indigo at a tenth of its opacity.
void UninstallerView::applyTints() {
    const QPalette& p = palette();
    const QColor indigo = Style::color(Style::SystemColor::indigo, p);
    moon_->setColor(indigo);
    QColor wash = indigo;
    wash.setAlphaF(0.1f);
    banner_->setFill(wash);
    message_->setColor(Style::color(Style::SystemColor::green, p));
}

void UninstallerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyTints();
}

UninstallerView::~UninstallerView() {
    // The sheet is a child of the window, not of this view, and would otherwise stay open after
    // the view is gone. The pointer is null if the sheet has already been deleted.
    if (sheet_) delete sheet_.data();
}

void UninstallerView::setClock(std::function<Clock::time_point()> now) {
    now_ = std::move(now);
    // Which applications count as unused depends on the time, so a new clock can change the
    // banner, the order and the rows.
    refresh();
}

void UninstallerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once the model has loaded, showing the page again does not start another scan; the reload
    // button is there for that.
    if (!model_.loaded()) model_.reload();
}

void UninstallerView::refresh() {
    // Read once and used for the banner, the filter and each row, so that they agree on which
    // applications are unused.
    const auto now = now_();
    const auto& apps = model_.apps();

    headerSpinner_->setVisible(model_.loading());

    const auto unused = UninstallPresenter::unused(apps, now);
    banner_->setVisible(!unused.empty());
    bannerText_->setText(Lf("3 aydır açmadığın %lld uygulama %@ yer kaplıyor.", unused.size(),
                            Style::size(UninstallPresenter::totalBytes(unused))));
    // The label names the order a click would switch to, not the one in use.
    bannerButton_->setText(sortUnused_ ? L("Boyuta göre sırala") : L("Önce onları göster"));

    message_->setVisible(model_.lastMessage().has_value());
    message_->setText(QString::fromStdString(model_.lastMessage().value_or(std::string())));

    // The placeholder is for a load with nothing to show yet. A reload keeps the known rows
    // visible, and a finished load that found nothing shows an empty list.
    const bool waiting = model_.loading() && apps.empty();
    placeholder_->setVisible(waiting);
    scroll_->setVisible(!waiting);

    // Rows are kept per bundle path, so a refresh moves them instead of building them anew.
    const auto listed = UninstallPresenter::filtered(apps, search_->text(), sortUnused_, now);
    while (rowsLayout_->count() > 0) delete rowsLayout_->takeAt(0);
    // The loop above deleted the layout items, including the stretch, but not the row widgets,
    // which rows_ still refers to. This set collects the ids placed in this pass: it skips an id
    // that comes twice and tells the last loop which rows to keep.
    std::set<std::string> shown;
    for (const auto& app : listed) {
        if (!shown.insert(app.id()).second) continue;
        auto it = rows_.find(app.id());
        if (it == rows_.end()) {
            // Each row carries its faint divider below it.
            auto* holder = new QWidget;
            auto* stack = new QVBoxLayout(holder);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(0);
            // The callback keeps the id instead of the application, because the model's list may
            // have changed by the time of the click. It looks the id up again, and does nothing if
            // the application is no longer there.
            auto* row = new AppRow(app, [this, id = app.id()] {
                for (const auto& a : model_.apps())
                    if (a.id() == id) return setTarget(a);
            });
            stack->addWidget(row);
            auto* divider = new Divider(Qt::Horizontal, holder);
            auto* faint = new QGraphicsOpacityEffect(divider);
            faint->setOpacity(0.4);
            divider->setGraphicsEffect(faint);
            stack->addWidget(divider);
            it = rows_.emplace(app.id(), row).first;
        }
        // Done for new and kept rows alike, so that a reused row shows the current figures.
        it->second->setApp(app, now);
        // rows_ holds the AppRow, while its parent is the holder that also carries the divider. It
        // is the holder that is laid out, shown and deleted.
        rowsLayout_->addWidget(it->second->parentWidget());
        it->second->parentWidget()->show();
    }
    rowsLayout_->addStretch(1);
    // Drops the rows that were not placed in this pass, those hidden by the search included. With
    // rows A, B and C and a search that matches B, A and C are deleted here and built again once
    // the search is cleared. Deleting the holder takes the row and divider with it, and erase
    // returns the next entry to go on from.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (shown.count(it->first) == 0) {
            delete it->second->parentWidget();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
}

void UninstallerView::setTarget(const InstalledApp& app) {
    if (sheet_) sheet_->close();  // deletes itself
    // The sheet takes its own copy of the application, so it does not depend on the model's list
    // while it is open. open returns at once, and the sheet deletes itself when closed.
    sheet_ = new UninstallSheet(model_, app, window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

bool UninstallerView::dropUrls(const QList<QUrl>& urls) {
    if (urls.isEmpty()) return false;
    const auto bundle = UninstallPresenter::droppedBundle(urls);
    // A drop without a bundle opens nothing but still counts as handled; false is returned for an
    // empty list alone.
    if (!bundle) return true;
    QPointer<UninstallerView> self(this);
    // The answer may come after the view is gone, which the guarded pointer detects. An empty
    // answer opens no sheet.
    model_.prepare(*bundle, [self](std::optional<InstalledApp> app) {
        if (self && app) self->setTarget(*app);
    });
    return true;
}
