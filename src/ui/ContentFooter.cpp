// Built once; refresh() sets texts and enabled states in place.
#include "ui/ContentFooter.h"

#include "app/AppState.h"
#include "app/Localize.h"
#include "ui/Brand.h"
#include "ui/Button.h"
#include "ui/ContentPresenter.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QMenu>

#include <algorithm>

ContentFooter::ContentFooter(AppState& state, int windowMinimumWidth, QWidget* parent)
    : QWidget(parent), state_(state), windowMinimumWidth_(windowMinimumWidth) {
    setObjectName(QStringLiteral("footer"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(8);
    summary_ = new SymbolLabel({}, {}, Style::TextStyle::callout);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->label()->setElide(Qt::ElideRight);
    // The Ignored policy drops the label's own width hint, so its text cannot widen the row. What
    // keeps the text whole is the minimum width that fitRow() sets; the stretch of 1 then hands
    // the label whatever room the other parts leave.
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
    // The upload text may be cut with an ellipsis, and so may the archiving text. That is why
    // fitRow() counts both by their minimum width and not by their whole text.
    iCloudLabel_->label()->setElide(Qt::ElideRight);
    iCloudLabel_->setToolTip(L("Yüklenen dosyalar otomatik olarak Mac'ten boşaltılır; yer o zaman açılır."));
    h->addWidget(iCloudLabel_);

    moveButton_ = new Button({}, Button::Kind::bordered);
    moveButton_->setObjectName(QStringLiteral("moveButton"));
    moveButton_->setSymbol("icloud.and.arrow.up");
    moveButton_->setAutoDefault(false);
    moveMenu_ = new QMenu(moveButton_);
    moveMenu_->setObjectName(QStringLiteral("moveMenu"));
    moveButton_->setMenu(moveMenu_);
    // The menu is filled at the moment it opens, so volumes and free space are read then.
    // refresh() only has to keep the button's text and enabled state up to date.
    connect(moveMenu_, &QMenu::aboutToShow, this, &ContentFooter::fillMoveMenu);
    h->addWidget(moveButton_);

    smartButton_ = new Button({}, Button::Kind::bordered);
    smartButton_->setObjectName(QStringLiteral("smartButton"));
    smartButton_->setSymbol("wand.and.stars");
    smartButton_->setAutoDefault(false);
    // The click changes the selection in the model and nothing in this row. The new total and the
    // button states appear with the next refresh().
    connect(smartButton_, &QPushButton::clicked, this, [this] { state_.selectSafeOnly(); });
    h->addWidget(smartButton_);

    cleanButton_ = new Button(L("Seçilenleri temizle"), Button::Kind::prominent);
    cleanButton_->setObjectName(QStringLiteral("cleanButton"));
    cleanButton_->setSymbol("trash");
    cleanButton_->setTint(Brand::accent());
    cleanButton_->setAutoDefault(false);
    connect(cleanButton_, &QPushButton::clicked, this, &ContentFooter::cleanRequested);
    h->addWidget(cleanButton_);
}

bool ContentFooter::cleanEnabled() const { return cleanButton_->isEnabled(); }

// Copies the model's values into one input, lets footerState() decide, and applies the outcome.
// The order matters: texts and styles are set first because fitRow() measures them, and the status
// parts change visibility after the row has been fitted.
void ContentFooter::refresh() {
    ContentPresenter::FooterInput in;
    in.lastResult = state_.lastResult();
    in.totalSelectedBytes = state_.totalSelectedBytes();
    in.archivableSelectedBytes = state_.archivableSelectedBytes();
    in.safeAvailableBytes = state_.safeAvailableBytes();
    in.iCloudPendingBytes = state_.iCloudPendingBytes();
    in.isArchiving = state_.isArchiving();
    in.changeRunning = state_.changeRunning();
    const ContentPresenter::FooterState f = ContentPresenter::footerState(in);
    // The same label serves both the result and the selection total, so each branch has to set
    // symbol, text, style and colour again. Anything left out would carry over from the other
    // state, such as the green of a result staying on the total.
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
    // Set even while the archiving parts are hidden, so the text is already right when fitRow()
    // measures it and the label appears.
    archivingText_->setText(QString::fromStdString(state_.scanStatus()));
    if (f.iCloudPending)
        iCloudLabel_->setText(*f.iCloudPending);
    // The whole label is only stored here. fitRow() decides whether the button shows it or just
    // its symbol, so setting the button's text directly would undo the compact state.
    moveLabel_ = f.moveLabel;
    moveButton_->setEnabled(f.moveEnabled);
    smartLabel_ = f.smartLabel;
    smartButton_->setEnabled(f.smartEnabled);
    // Needs the summary's final text and style and both stored labels, so it has to stay below all
    // of them.
    fitRow(f.showsArchiving, f.iCloudPending.has_value());
    archivingSpinner_->setVisible(f.showsArchiving);
    archivingText_->setVisible(f.showsArchiving);
    iCloudLabel_->setVisible(f.iCloudPending.has_value());
    cleanButton_->setEnabled(f.cleanEnabled);
}

// Clearing the menu deletes the actions it owns, and their connections go with them, so repeated
// openings do not pile up handlers. The entries and their order come from
// ContentPresenter::moveMenu(); this method only turns them into actions.
void ContentFooter::fillMoveMenu() {
    moveMenu_->clear();
    const auto entries = ContentPresenter::moveMenu(
        state_.archivableSelectedBytes(), state_.iCloudAvailable(), state_.externalVolumes(),
        [this](const std::filesystem::path& v) { return state_.volumeName(v); },
        [this](const std::filesystem::path& v) { return state_.volumeFreeBytes(v); });
    using Kind = ContentPresenter::MoveEntry::Kind;
    for (const auto& entry : entries) {
        switch (entry.kind) {
            case Kind::separator: moveMenu_->addSeparator(); break;
            // Both kinds are plain messages: a disabled action shows the text but cannot be
            // triggered.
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
                // The path is copied into the handler, because the entries are local to this call
                // while the action is triggered after it has returned.
                const std::filesystem::path volume = entry.volume;
                connect(a, &QAction::triggered, this, [this, volume] { state_.performArchive(volume); });
                break;
            }
        }
    }
}

// Tries the stages from roomiest to tightest and takes the first that fits; an exact fit counts.
// With fixed 500, move 200 or 40, and smart 250, the whole row needs 950. At width 900 the compact
// move button brings it to 790, so only that one shrinks. At width 700 even 790 is too much, and
// both become compact. The last stage is returned without a test, since nothing is left to give
// way.
ContentFooter::Fit ContentFooter::fit(int width, const Widths& w) {
    if (w.fixed + w.moveFull + w.smartFull <= width) return {};
    if (w.fixed + w.moveCompact + w.smartFull <= width) return {.compactMove = true};
    return {.compactMove = true, .compactSmart = true};
}

void ContentFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize brings no new model values, so the flags kept from the last fitRow() call are used
    // again.
    fitRow(archiving_, uploading_);
}

void ContentFooter::fitRow(bool archiving, bool uploading) {
    archiving_ = archiving;
    uploading_ = uploading;
    // The cast relies on the constructor having installed a QHBoxLayout as this widget's layout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    const QMargins m = row->contentsMargins();
    const int summary = summary_->sizeHint().width();
    Widths w;
    w.fixed = m.left() + m.right() + summary + cleanButton_->sizeHint().width();
    // Counts the widgets that take part in the row: summary, move, smart and clean. Archiving adds
    // its spinner and text, uploading adds one label. Gaps lie between parts, so with both shown
    // there are 7 parts and 6 gaps of 8, which is 48 pixels. A widget added to the row must be
    // counted here and in the fixed width.
    int parts = 4;
    if (archiving) {
        w.fixed += archivingSpinner_->sizeHint().width() + archivingText_->minimumSizeHint().width();
        parts += 2;
    }
    if (uploading) {
        w.fixed += iCloudLabel_->minimumSizeHint().width();
        parts += 1;
    }
    w.fixed += row->spacing() * (parts - 1);
    // Asks for the width each label would need, not the button's present width. A button that is
    // already compact would otherwise measure as narrow, and the choice would depend on its
    // current state instead of the available room.
    w.moveFull = moveButton_->sizeHintFor(moveLabel_).width();
    w.moveCompact = moveButton_->sizeHintFor({}).width();
    w.smartFull = smartButton_->sizeHintFor(smartLabel_).width();
    w.smartCompact = smartButton_->sizeHintFor({}).width();
    // Never narrower than the window's smallest width: the row is laid out before the window
    // gives the footer its real width.
    const Fit f = fit(std::max(width(), windowMinimumWidth_), w);
    // Follows the current summary on each call, so a shorter text also lowers the minimum again.
    summary_->setMinimumWidth(summary);
    const auto show = [](Button* button, const QString& label, bool compact, const QString& help) {
        const QString text = compact ? QString() : label;
        const QString tip = compact ? label + u'\n' + help : help;
        // The text is touched only when it differs, which spares the layout needless work on each
        // resize step. The tooltip is set regardless: a compact button's text stays empty while
        // its label, with the size in it, may have changed.
        if (button->text() != text) {
            button->setText(text);
            button->updateGeometry();
        }
        button->setToolTip(tip);
    };
    show(moveButton_, moveLabel_, f.compactMove,
         L("Seçili kişisel dosyaları iCloud Drive'a ya da harici diske taşır. Uygulama verisi (~/Library) taşınmaz."));
    show(smartButton_, smartLabel_, f.compactSmart, L("Tüm kategorilerde yalnızca 🟢 kesin güvenli olanları seçer"));
}
