// The welcome window: one window per process, kept in a static pointer from its creation until
// the user finishes the welcome. Closing it with the close button only hides it (the pointer
// stays, the welcome is not marked finished, so it shows again at the next launch); a later
// show() brings the same window back, in front. While it is open it stands above the main
// window, which raises it again whenever it comes to the front itself (OrbelleApp). Finishing stores true under "OrbelleOnboarded.v2",
// closes the window and clears the pointer.
// Main thread only.
#pragma once

#include "platform/Defaults.h"
#include "ui/OnboardingView.h"

#include <QPointer>
#include <QWidget>

class AppState;

namespace Onboarding {

// The one welcome window, or null.
QPointer<QWidget>& window();

// Raises the existing window or creates it (560 × 520, titled "Quillon'a hoş geldin" in the
// interface language, centred) over `state`; returns the window.
QWidget* show(AppState& state);
// The same with the stored values and the view's services given (tests).
QWidget* show(AppState& state, const Defaults& defaults, OnboardingView::Services services);

}  // namespace Onboarding
