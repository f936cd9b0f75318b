/*
 * Builds and fills one row of the application list: the icon, then the name over the last use, the
 * total size over the trace size, and the button. The constructor creates the widgets without
 * contents and ends in setApp(), which stores the application and the time and calls refresh().
 * refresh() fills the icon and the labels from those stored values alone, so changeEvent() can run
 * it again without new data. A click goes out through the stored callback.
 */
#include "ui/AppRow.h"

#include "app/Localize.h"
#include "ui/BundleIcon.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "uninstaller/UninstallPresenter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 30;

// Adapts L() to std::string on both sides, the form in which it is passed to
// UninstallPresenter::usageText().
std::string lookUp(const std::string& key) { return L(key).toStdString(); }

}  // namespace

AppRow::AppRow(const InstalledApp& app, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), onRemove_(std::move(onRemove)) {
    setObjectName(QStringLiteral("appRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(10);

    icon_ = new QLabel(this);
    icon_->setFixedSize(kIconSize, kIconSize);
    row->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new TextLabel({}, Style::TextStyle::callout, this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setElide(Qt::ElideRight);
    usage_ = new TextLabel({}, Style::TextStyle::caption2, this);
    usage_->setObjectName(QStringLiteral("usage"));
    usage_->setElide(Qt::ElideRight);
    texts->addWidget(name_);
    texts->addWidget(usage_);
    // Stretch 1 gives this column the spare width. The sizes column does not elide, so a long name
    // is cut short before a figure is.
    row->addLayout(texts, 1);

    auto* sizes = new QVBoxLayout;
    sizes->setSpacing(2);
    size_ = new TextLabel({}, Style::TextStyle::callout, this);
    size_->setObjectName(QStringLiteral("size"));
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    size_->setElide(Qt::ElideNone);
    traces_ = new TextLabel({}, Style::TextStyle::caption2, this);
    traces_->setObjectName(QStringLiteral("traces"));
    traces_->setLevel(Style::Level::secondary);
    traces_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    traces_->setElide(Qt::ElideNone);
    sizes->addWidget(size_);
    sizes->addWidget(traces_);
    row->addLayout(sizes);

    remove_ = new Button(L("Kaldır"), Button::Kind::bordered, this);
    remove_->setObjectName(QStringLiteral("remove"));
    connect(remove_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a row made without a callback ignores the
        // click.
        if (onRemove_) onRemove_();
    });
    row->addWidget(remove_, 0, Qt::AlignVCenter);

    // Has to stay last: refresh() writes to the icon and all four labels created above.
    setApp(app);
}

void AppRow::setApp(const InstalledApp& app, std::chrono::system_clock::time_point now) {
    app_ = app;
    now_ = now;
    refresh();
}

void AppRow::refresh() {
    icon_->setPixmap(BundleIcon::pixmap(app_.url, kIconSize, devicePixelRatioF(), Style::level(palette(), Style::Level::tertiary)));
    name_->setText(QString::fromStdString(app_.name));
    const auto days = app_.daysUnused(now_);
    usage_->setText(QString::fromStdString(UninstallPresenter::usageText(days, lookUp)));
    usage_->setLevel(Style::Level::secondary);
    usage_->setColor(UninstallPresenter::usageIsOld(days) ? Style::color(Style::SystemColor::orange, palette()) : QColor());
    size_->setText(Style::size(app_.totalBytes()));
    const std::int64_t traces = UninstallPresenter::traceBytes(app_);
    traces_->setText(Lf("+%@ iz", Style::size(traces)));
    // With no trace bytes the "+… iz" line is hidden instead of showing a zero size.
    traces_->setVisible(traces >= 1);
}

void AppRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Icons and the orange tone follow the palette (light or dark).
    if (event->type() == QEvent::PaletteChange) refresh();
}
