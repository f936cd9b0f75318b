// The welcome window's content, 560 × 520: a header with the logo and the product line, three
// step capsules, one of three pages (what the product does, disk access, the first scan) and
// a footer with "Geri" and the forward button (Return). Which page, capsule and button shows
// for a step is decided by the pure rules in app/Onboarding.h.
//
// The access state is read at construction and then every 1.5 s while the access page is
// shown (a timer that runs only then), so granting access elsewhere updates that page without
// a click. The last page's button runs `finish`, starts the model's scan and posts
// "OrbelleOpenMain", in that order.
//
// Main thread only. The probe, the settings pane and the relaunch are injected so tests and
// renderers never reach the system.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class AppState;
class Button;
class QStackedWidget;

class OnboardingView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<bool()> hasAccess;            // SystemIntegration::hasFullDiskAccess
        std::function<void()> openAccessSettings;   // SystemIntegration::openFullDiskAccessSettings
        std::function<void()> relaunch;             // Onboarding::relaunch
    };

    static constexpr int width = 560;
    static constexpr int height = 520;

    OnboardingView(AppState& state, std::function<void()> finish, int step = 0, Services services = {},
                   QWidget* parent = nullptr);

    int step() const { return step_; }
    bool access() const { return access_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* intro();
    QWidget* accessPage();
    QWidget* startPage();
    void setStep(int step);
    void poll();
    void refresh();
    void forward();
    void begin();

    AppState& state_;
    std::function<void()> finish_;
    Services services_;
    int step_;
    bool access_;
    QTimer poll_;

    std::vector<QWidget*> capsules_;
    QStackedWidget* pages_ = nullptr;
    QWidget* granted_ = nullptr;
    QWidget* waiting_ = nullptr;
    Button* back_ = nullptr;
    Button* forward_ = nullptr;
};
