/*
 * Builds the single welcome window around an OnboardingView, or raises the one that window() still
 * points to; the finish callback ends its life.
 */
#include "ui/WelcomeWindow.h"

#include "app/Localize.h"

#include "app/Onboarding.h"
#include "ui/Brand.h"
#include "ui/WindowPlacement.h"

#include <QVBoxLayout>

namespace Onboarding {

QPointer<QWidget>& window() {
    static QPointer<QWidget> one;
    return one;
}

QWidget* show(AppState& state) { return show(state, Defaults::standard(), {}); }

QWidget* show(AppState& state, const Defaults& defaults, OnboardingView::Services services) {
    // An existing window comes back unchanged: the state, defaults and services of this call are
    // not used.
    if (QWidget* existing = window()) {
        WindowPlacement::bringToFront(existing);
        return existing;
    }
    auto* win = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowCloseButtonHint);
    win->setObjectName(QStringLiteral("WelcomeWindow"));
    win->setWindowTitle(L("Quillon'a hoş geldin"));
    Brand::tintHighlight(*win);
    auto* layout = new QVBoxLayout(win);
    layout->setContentsMargins(0, 0, 0, 0);
    // The defaults are captured by copy, since the callback outlives this call.
    const auto finish = [defaults] {
        defaults.set(onboardedKey, true);
        if (QWidget* w = window()) {
            w->close();
            // close() only hides the window; deletion waits for the event loop because the
            // callback belongs to a view inside that window.
            w->deleteLater();
        }
        window() = nullptr;
    };
    layout->addWidget(new OnboardingView(state, finish, 0, std::move(services), win));
    win->setFixedSize(OnboardingView::width, OnboardingView::height);
    WindowPlacement::centre(win);
    window() = win;
    WindowPlacement::bringToFront(win);
    return win;
}

}  // namespace Onboarding
