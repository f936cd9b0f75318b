/*
 * Builds the column once in the constructor; afterwards the slots only rewrite texts, colours and
 * visibility, and just the category lines are made and removed. `AppState::changed` runs
 * refresh(), which rereads the state, while the monitor's signal runs refreshActivity() for the
 * disk-write line alone. Both emit contentChanged, the latter only if the line is or was shown, so
 * the surrounding window can fit itself again. In the other direction the scan button calls the
 * state directly, and the other three buttons run a supplied action through trigger().
 */
#include "ui/MenuBarView.h"

#include "app/AppState.h"
#include "app/Localize.h"
#include "ui/BrandMark.h"
#include "ui/Button.h"
#include "ui/DiskBar.h"
#include "ui/Divider.h"
#include "ui/KeyedWidgets.h"
#include "ui/MenuActivityLine.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/UpdateBanner.h"

#include <QBoxLayout>
#include <QEvent>

namespace {
constexpr int padding = 12;
constexpr int spacing = 10;
}  // namespace

// One scanned category: its symbol in an 18-wide column, its name, its size.
class MenuBarView::CategoryLine : public QWidget {
public:
    explicit CategoryLine(QWidget* parent)
        : QWidget(parent),
          icon_(new SymbolView({}, 13, this)),
          name_(new TextLabel({}, Style::TextStyle::caption, this)),
          size_(new TextLabel({}, Style::TextStyle::caption, this)) {
        setObjectName(QStringLiteral("menuCategory"));
        name_->setObjectName(QStringLiteral("menuCategoryName"));
        size_->setObjectName(QStringLiteral("menuCategorySize"));
        icon_->setFixedWidth(18);
        // In a narrow row the name gives way and is shortened, while the size is kept whole.
        name_->setElide(Qt::ElideRight);
        size_->setLevel(Style::Level::secondary);
        size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        size_->setElide(Qt::ElideNone);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(icon_);
        row->addWidget(name_, 1);
        row->addWidget(size_);
    }

    void setCategory(const ScanCategory& category) {
        icon_->setSymbol(category.icon);
        name_->setText(L(category.name));
        size_->setText(Style::size(category.totalBytes()));
    }

private:
    SymbolView* icon_;
    TextLabel* name_;
    TextLabel* size_;
};

MenuBarView::MenuBarView(AppState& state, Actions actions, QWidget* parent)
    : QWidget(parent),
      state_(state),
      actions_(std::move(actions)),
      free_(new TextLabel({}, Style::TextStyle::caption, this)),
      disk_(new DiskBar(0, this)),
      build_(new SymbolLabel("exclamationmark.triangle", L("Bir build çalışıyor — build çıktıları korunuyor"),
                             Style::TextStyle::caption, this)),
      activity_(new SymbolLabel({}, {}, Style::TextStyle::caption, this)),
      autoRun_(new SymbolLabel("clock.arrow.circlepath", {}, Style::TextStyle::caption2, this)),
      categories_(new QWidget(this)),
      lines_(new QVBoxLayout),
      selectedTotal_(new TextLabel({}, Style::TextStyle::caption, this)),
      placeholder_(new TextLabel({}, Style::TextStyle::caption, this)),
      scan_(new Button(L("Tara"), Button::Kind::bordered, this)) {
    setObjectName(QStringLiteral("menuBarView"));
    free_->setObjectName(QStringLiteral("menuFree"));
    disk_->setObjectName(QStringLiteral("menuDiskBar"));
    build_->setObjectName(QStringLiteral("menuBuildWarning"));
    activity_->setObjectName(QStringLiteral("menuActivity"));
    autoRun_->setObjectName(QStringLiteral("menuAutoRun"));
    categories_->setObjectName(QStringLiteral("menuCategories"));
    selectedTotal_->setObjectName(QStringLiteral("menuSelectedTotal"));
    placeholder_->setObjectName(QStringLiteral("menuPlaceholder"));
    scan_->setObjectName(QStringLiteral("menuScan"));

    free_->setLevel(Style::Level::secondary);
    free_->setElide(Qt::ElideNone);
    build_->setWrap(true);
    activity_->setWrap(true);
    autoRun_->setLevel(Style::Level::secondary);
    autoRun_->setWrap(true);
    selectedTotal_->setTextStyle(Style::TextStyle::caption, Style::Weight::bold);
    placeholder_->setLevel(Style::Level::secondary);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new BrandMark(true, 22, this), 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addWidget(free_, 0, Qt::AlignVCenter);

    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(4);
    auto* categoryColumn = new QVBoxLayout(categories_);
    categoryColumn->setContentsMargins(0, 0, 0, 0);
    categoryColumn->setSpacing(6);
    // The lines have a layout of their own because syncKeyed inserts at indexes counted from 0;
    // the total, placed outside it, stays below them however many there are.
    categoryColumn->addLayout(lines_);
    categoryColumn->addWidget(selectedTotal_);

    auto* details = new Button(L("Detaylar"), Button::Kind::bordered, this);
    auto* settings = new Button(L("Ayarlar"), Button::Kind::bordered, this);
    auto* quit = new Button(L("Çıkış"), Button::Kind::bordered, this);
    details->setObjectName(QStringLiteral("menuDetails"));
    settings->setObjectName(QStringLiteral("menuSettings"));
    quit->setObjectName(QStringLiteral("menuQuit"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    for (Button* button : {scan_, details, settings, quit}) {
        button->setTextStyle(Style::TextStyle::callout);
        button->setAutoDefault(false);
    }
    buttons->addWidget(scan_);
    buttons->addWidget(details);
    buttons->addWidget(settings);
    buttons->addStretch(1);
    buttons->addWidget(quit);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addLayout(top);
    column->addWidget(disk_);
    column->addWidget(new UpdateBanner(state_.updater(), this));
    column->addWidget(build_);
    column->addWidget(activity_);
    column->addWidget(autoRun_);
    column->addWidget(new Divider(Qt::Horizontal, this));
    column->addWidget(categories_);
    column->addWidget(placeholder_);
    column->addWidget(new Divider(Qt::Horizontal, this));
    column->addLayout(buttons);
    // The height then depends only on the contents; the popover asks for its height at this same
    // width.
    setFixedWidth(width);

    // Does not go through trigger(), so windowActionTriggered is not emitted and the popover stays
    // open.
    connect(scan_, &QPushButton::clicked, this, [this] { state_.scan(); });
    // These three read `actions_` at the click, not when connected, so a replaced action takes
    // effect without connecting again.
    connect(details, &QPushButton::clicked, this, [this] { trigger(actions_.openMain); });
    connect(settings, &QPushButton::clicked, this, [this] { trigger(actions_.openSettings); });
    connect(quit, &QPushButton::clicked, this, [this] { trigger(actions_.quit); });
    connect(&state_, &AppState::changed, this, &MenuBarView::refresh);
    connect(&state_.activity(), &DiskActivityMonitor::changed, this, &MenuBarView::refreshActivity);
    // The signals report later changes only, so the first values are fetched here, once the
    // widgets and layouts they fill exist.
    refresh();
    refreshActivity();
    recolor();
}

void MenuBarView::trigger(const std::function<void()>& action) {
    // Copied: the action may replace the actions or close the window holding this view.
    const std::function<void()> run = action;
    // An empty action is skipped, but the signal still follows, so the popover closes either way.
    if (run) run();
    emit windowActionTriggered();
}

void MenuBarView::refresh() {
    free_->setText(Lf("%@ boş", Style::size(state_.freeBytes())));
    disk_->setUsedFraction(state_.usedFraction());
    build_->setVisible(state_.buildRunningWarning());
    autoRun_->setText(QString::fromStdString(state_.lastAutoRunText()));
    autoRun_->setVisible(state_.settings().autoCleanEnabled());

    const std::vector<ScanCategory>& categories = state_.categories();
    // Lines are matched by category id, so a rescan with the same ids keeps its widgets. If A and
    // B are shown and the state now holds B and C, B moves to index 0, C is made at index 1, and A
    // is hidden and deleted later.
    syncKeyed(
        lines_, lineById_, categories, [](const ScanCategory& category) { return category.id; },
        [this](const Uuid&) { return new CategoryLine(categories_); },
        [](CategoryLine* line, const ScanCategory& category) { line->setCategory(category); });
    selectedTotal_->setText(Lf("Temizlenecek: %@", Style::size(state_.totalSelectedBytes())));
    categories_->setVisible(!categories.empty());
    placeholder_->setText(state_.isScanning() ? L("Taranıyor…") : L("Henüz taranmadı"));
    // The exact opposite of the categories' visibility, so one of the two is shown at a time. If
    // categories are present during a scan, only the button tells of the scan.
    placeholder_->setVisible(categories.empty());

    scan_->setText(state_.isScanning() ? L("Taranıyor…") : L("Tara"));
    // Keeps a second click from starting another scan while one is running.
    scan_->setEnabled(!state_.isScanning());
    emit contentChanged();
}

void MenuBarView::refreshActivity() {
    const DiskActivityMonitor& monitor = state_.activity();
    const std::optional<MenuActivityLine> line = MenuActivityLine::from(monitor.writers(), monitor.hoursUntilFull());
    // Without a line the old text and symbol stay in the hidden label, so a reserved place keeps
    // the height of the last line shown.
    if (line) {
        activity_->setSymbol(line->symbol);
        activity_->setText(line->text);
        activity_->setColor(Style::color(line->color, palette()));
        activity_->label()->setTextStyle(Style::TextStyle::caption, line->bold ? Style::Weight::bold : Style::Weight::regular);
    }
    // Asks for the label's own hidden flag, since isVisible() would also be false whenever the
    // window around it is closed.
    const bool wasVisible = !activity_->isHidden();
    activity_->setVisible(line.has_value());
    // Silent only when the line was hidden and stays so. A line that stays visible still reports,
    // because its new text may wrap to a different number of rows.
    if (wasVisible != line.has_value() || line) emit contentChanged();
}

void MenuBarView::reserveActivityLine(bool reserve) {
    QSizePolicy policy = activity_->sizePolicy();
    // Repeating the same request does nothing, so no needless contentChanged goes out.
    if (policy.retainSizeWhenHidden() == reserve) return;
    // A line never shown yet measures as one line of its kind.
    if (activity_->label()->text().isEmpty()) {
        activity_->setSymbol("waveform.path.ecg");
        activity_->setText(QStringLiteral(" "));
    }
    policy.setRetainSizeWhenHidden(reserve);
    // sizePolicy() returned a copy, so the change counts only once it is set back.
    activity_->setSizePolicy(policy);
    emit contentChanged();
}

// The colours are worked out from the palette when they are set and do not follow it by
// themselves, so both coloured lines are set again. refreshActivity() does this for its line, as
// the colour there depends on which message is shown.
void MenuBarView::recolor() {
    build_->setColor(Style::color(Style::SystemColor::orange, palette()));
    refreshActivity();
}

void MenuBarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Reacts to this widget's own palette, the one both colours are taken from.
    if (event->type() == QEvent::PaletteChange) recolor();
}
