// The welcome window: the page rules per step and access state, the access poll on a scripted
// probe, the one window and its finishing order, and renders of the three pages.
#include "PassiveModel.h"
#include "Render.h"

#include "app/Localize.h"
#include "app/Onboarding.h"
#include "app/OpenMain.h"
#include "ui/Button.h"
#include "ui/OnboardingView.h"
#include "ui/WelcomeWindow.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using AppAppearance::Mode;

namespace {

using uitest::PassiveModel;

// A passive model whose tasks run at once and whose scans write "scan" into `log`; `describe`,
// when given, adds what the world looks like at the moment the scan starts.
std::unique_ptr<PassiveModel> passiveModel(std::vector<std::string>& log, std::function<std::string()> describe = {}) {
    auto model = std::make_unique<PassiveModel>(PassiveModel::Tasks::inline_);
    model->world.scanStarted = [&log, describe] { log.push_back(describe ? "scan, " + describe() : "scan"); };
    return model;
}

Button* button(const QWidget& root, const char* name) { return root.findChild<Button*>(QString::fromLatin1(name)); }

bool shown(const QWidget& root, const char* name) {
    const QWidget* w = root.findChild<QWidget*>(QString::fromLatin1(name));
    return w != nullptr && w->isVisibleTo(&root);
}

}  // namespace

// Access granted elsewhere shows on the access page within one tick, and only there.
TEST(OnboardingView, AccessPageFollowsTheProbeOnlyWhileShown) {
    std::vector<std::string> log;
    auto model = passiveModel(log);
    bool granted = false;
    int probes = 0;
    OnboardingView::Services services;
    services.hasAccess = [&] {
        ++probes;
        return granted;
    };
    int relaunches = 0;
    services.relaunch = [&] { ++relaunches; };
    OnboardingView view(*model->state, [] {}, 0, services);
    render::render(view, Mode::light, OnboardingView::width, OnboardingView::height);
    EXPECT_EQ(probes, 1) << "read once at construction";

    granted = true;  // while page 0 is shown: nothing changes
    QTest::qWait(1700);
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(view.access());

    button(view, "forward")->click();
    ASSERT_EQ(view.step(), 1);
    EXPECT_TRUE(shown(view, "waiting"));
    EXPECT_EQ(button(view, "forward")->text(), QString::fromUtf8("Şimdilik atla"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.access(); }, 30000));
    EXPECT_TRUE(shown(view, "granted"));
    EXPECT_FALSE(shown(view, "waiting"));
    EXPECT_EQ(button(view, "forward")->text(), QString::fromUtf8("Devam"));

    button(view, "back")->click();
    EXPECT_EQ(view.step(), 0);
    EXPECT_FALSE(shown(view, "back"));
    EXPECT_EQ(relaunches, 0);
}

TEST(OnboardingView, ReturnMovesOnFromTheFirstTwoPagesOnly) {
    std::vector<std::string> log;
    auto model = passiveModel(log);
    OnboardingView::Services services;
    services.hasAccess = [] { return false; };
    int relaunches = 0, settingsOpened = 0;
    services.relaunch = [&] { ++relaunches; };
    services.openAccessSettings = [&] { ++settingsOpened; };
    OnboardingView view(*model->state, [] {}, 0, services);
    render::render(view, Mode::light, OnboardingView::width, OnboardingView::height);
    view.activateWindow();
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.step(), 1);
    button(view, "relaunch")->click();
    button(view, "openSettings")->click();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(settingsOpened, 1);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.step(), 2);
    EXPECT_FALSE(shown(view, "forward"));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.step(), 2);
    EXPECT_TRUE(log.empty()) << "Return on the last page starts nothing";
}

TEST(WelcomeWindow, OneWindowAndTheFinishingOrder) {
    std::vector<std::string> log;
    const Defaults defaults(fs::path(std::getenv("HOME")) / "welcome.json");
    const auto world = [&defaults] {
        return std::string("window ") + (Onboarding::window() ? "open" : "gone") + ", key " +
               (defaults.boolean(Onboarding::onboardedKey).valueOr(false) ? "true" : "unset");
    };
    auto model = passiveModel(log, world);
    OnboardingView::Services services;
    services.hasAccess = [] { return true; };
    int relaunches = 0;
    services.relaunch = [&] { ++relaunches; };

    QWidget* first = Onboarding::show(*model->state, defaults, services);
    first->setAttribute(Qt::WA_DontShowOnScreen, true);
    QWidget* second = Onboarding::show(*model->state, defaults, services);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->windowTitle(), QString::fromUtf8("Quillon'a hoş geldin"));
    EXPECT_EQ(first->size(), QSize(560, 520));

    // The close box hides the window and keeps it; the welcome is not finished.
    first->close();
    EXPECT_EQ(Onboarding::window(), first);
    EXPECT_FALSE(defaults.boolean(Onboarding::onboardedKey).found());
    EXPECT_EQ(Onboarding::show(*model->state, defaults, services), first);
    EXPECT_TRUE(first->isVisible());

    const QMetaObject::Connection c = QObject::connect(&OpenMain::instance(), &OpenMain::requested, [&] {
        log.push_back("openMain");
    });
    auto* view = first->findChild<OnboardingView*>();
    ASSERT_NE(view, nullptr);
    button(*view, "forward")->click();
    button(*view, "forward")->click();
    QPointer<QWidget> watch(first);
    button(*view, "begin")->click();
    QObject::disconnect(c);
    ASSERT_EQ(log.size(), 2u);
    // finish (key stored, window closed) before the scan, the scan before the main window
    EXPECT_EQ(log[0], "scan, window gone, key true");
    EXPECT_EQ(log[1], "openMain");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "the finished window is released";
    EXPECT_EQ(relaunches, 0);
}

// The three pages, light and dark, Turkish and English: drawn, dark darker, nothing cut.
TEST(OnboardingView, PagesRenderWholeInBothAppearancesAndLanguages) {
    std::vector<std::string> log;
    auto model = passiveModel(log);
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        for (const bool access : {true, false}) {
            for (int step = 0; step < 3; ++step) {
                OnboardingView::Services services;
                services.hasAccess = [access] { return access; };
                OnboardingView view(*model->state, [] {}, step, services);
                const QString name = QStringLiteral("welcome_%1_%2_page%3")
                                         .arg(language == Language::english ? "en" : "tr", access ? "granted" : "missing")
                                         .arg(step);
                const QImage light = render::render(view, Mode::light, 560, 520, name + "_light");
                const QImage dark = render::render(view, Mode::dark, 560, 520, name + "_dark");
                EXPECT_FALSE(render::isBlank(light)) << name.toStdString();
                EXPECT_LT(render::luminance(dark), render::luminance(light)) << name.toStdString();
                for (const QString& cut : render::cutTexts(view))
                    ADD_FAILURE() << name.toStdString() << ": cut text \"" << cut.toStdString() << "\"";
                // What a Linux user meets (access is always there): nothing only a Mac has, and
                // the access page says at once that nothing is needed.
                if (access) {
                    const QStringList texts = render::shownTexts(view);
                    for (const QString& mac : render::namingMacPlaces(texts))
                        ADD_FAILURE() << name.toStdString() << ": names a Mac place: \"" << mac.toStdString() << "\"";
                    if (step == 1) {
                        EXPECT_TRUE(texts.contains(L("İzin gerekmiyor — yapman gereken bir şey yok"))) << name.toStdString();
                        EXPECT_EQ(button(view, "forward")->text(), L("Devam"));
                    }
                }
            }
        }
    }
}
