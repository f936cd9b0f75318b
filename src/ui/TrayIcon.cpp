#include "ui/TrayIcon.h"

#include "app/AppState.h"
#include "app/Localize.h"
#include "ui/Brand.h"
#include "ui/ContentPresenter.h"
#include "ui/MenuBarLabel.h"
#include "ui/MenuBarPopover.h"

#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// A click that closed the popup reaches the icon within this time.
constexpr std::chrono::milliseconds closingClick{300};

class HideWatcher : public QObject {
public:
    HideWatcher(QObject* parent, std::function<void()> onHide) : QObject(parent), onHide_(std::move(onHide)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) onHide_();
        return false;
    }

private:
    std::function<void()> onHide_;
};

}  // namespace

TrayIcon::TrayIcon(AppState& state, MenuBarView::Actions actions, QObject* parent)
    : QObject(parent),
      state_(state),
      actions_(std::move(actions)),
      icon_(new QSystemTrayIcon(this)),
      popover_(std::make_unique<MenuBarPopover>(state, actions_)),
      menu_(std::make_unique<QMenu>()) {
    icon_->setObjectName(QStringLiteral("trayIcon"));
    Brand::tintHighlight(*popover_);
    popover_->installEventFilter(
        new HideWatcher(this, [this] { popoverClosed_ = std::chrono::steady_clock::now(); }));
    menu_->setObjectName(QStringLiteral("trayMenu"));
    connect(menu_.get(), &QMenu::aboutToShow, this, &TrayIcon::fillMenu);
    fillMenu();
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) togglePopover();
    });
    connect(&state_, &AppState::changed, this, &TrayIcon::refresh);
    refresh();
}

TrayIcon::~TrayIcon() {
    // The icon holds the menu, so it goes first; the popover goes while this object is whole
    // (hiding it on its way out reaches the watcher above).
    delete icon_;
    popover_.reset();
    menu_.reset();
}

void TrayIcon::show() { icon_->show(); }

void TrayIcon::hide() {
    popover_->close();
    menu_->close();
    icon_->hide();
}

void TrayIcon::togglePopover() {
    if (popover_->isVisible()) {
        popover_->close();
        return;
    }
    if (std::chrono::steady_clock::now() - popoverClosed_ < closingClick) return;
    popover_->popup(icon_->geometry());
}

void TrayIcon::refresh() {
    const bool hasImage = Brand::menuBarImage().has_value();
    const bool low = state_.isLowDisk();
    // The tooltip says what the main window's header says: the product, the free space and
    // how full the disk is (the icon only has room for the percentage).
    const QString tip = QStringLiteral("Quillon\n") + (low ? QStringLiteral("⚠︎ ") : QString()) +
                        ContentPresenter::diskLine(state_.freeBytes(), state_.usedPercent());
    if (icon_->toolTip() != tip) icon_->setToolTip(tip);
    const QString text = MenuBarLabel::text(state_.usedPercent(), low, hasImage);
    if (drawn_ && text == shownText_ && low == shownLow_) return;
    drawn_ = true;
    shownText_ = text;
    shownLow_ = low;
    icon_->setIcon(MenuBarLabel::icon(state_.usedPercent(), low, Brand::menuBarImage()));
}

void TrayIcon::fillMenu() {
    menu_->clear();
    QAction* scan = menu_->addAction(L("Tara"), &state_, [this] { state_.scan(); });
    scan->setEnabled(!state_.isScanning());
    menu_->addSeparator();
    const auto add = [this](const char* key, const std::function<void()>& action) {
        menu_->addAction(L(key), this, [action] {
            if (action) action();
        });
    };
    add("Detaylar", actions_.openMain);
    add("Ayarlar", actions_.openSettings);
    menu_->addSeparator();
    add("Çıkış", actions_.quit);
}
