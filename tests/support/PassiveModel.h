// A passive application model over the scripted world of AppStateWorld.h, for screen tests: no
// timers and no disk monitor, every service a fake the test steers through `world`. The model's
// tasks run on the world's threads (a test can hold them at a gate), inline on the calling
// thread, or wait in `pending` until the test runs them on the main thread.
//
// PassiveScreenTest adds the view under test, shown offscreen, and the look-ups the screen tests
// make in it. Everything here lives on the main thread except the world's task threads; the
// model is released only after every gate is open and every task thread has been joined, and the
// view before the model.
#pragma once

#include "AppStateWorld.h"

#include "ui/TextLabel.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace uitest {

class PassiveModel {
public:
    enum class Tasks { threads, inline_, queued };

    explicit PassiveModel(Tasks tasks = Tasks::threads) {
        AppState::Services s = world.services();
        if (tasks == Tasks::inline_) s.run = [](AppState::Task task) { task(); };
        if (tasks == Tasks::queued) s.run = [this](AppState::Task task) { pending.push_back(std::move(task)); };
        state = std::make_unique<AppState>(std::move(s), appstate_test::World::passive());
    }

    PassiveModel(const PassiveModel&) = delete;
    PassiveModel& operator=(const PassiveModel&) = delete;

    ~PassiveModel() {
        for (appstate_test::Gate* gate : {&world.scanGate, &world.xrayGate, &world.cleanGate, &world.evictGate})
            gate->open();
        world.joinTasks();
        state.reset();
    }

    // Runs the queued tasks, those they queue included, in order; how many ran.
    int runPending() {
        int ran = 0;
        while (!pending.empty()) {
            AppState::Task task = std::move(pending.front());
            pending.pop_front();
            task();
            ++ran;
        }
        return ran;
    }

    appstate_test::World world;
    std::deque<AppState::Task> pending;
    std::unique_ptr<AppState> state;
};

template <class View>
class PassiveScreenTest : public ::testing::Test, public PassiveModel {
protected:
    // Builds the view over the model with the rest of its arguments and shows it offscreen (a
    // dialog as a sheet, with open()).
    template <class... Args>
    View& make(Args&&... args) {
        view = std::make_unique<View>(*state, std::forward<Args>(args)...);
        view->setAttribute(Qt::WA_DontShowOnScreen, true);
        if constexpr (std::is_base_of_v<QDialog, View>)
            view->open();
        else
            view->show();
        QApplication::processEvents();
        return *view;
    }

    template <class W = QWidget>
    W* child(const char* name) const {
        return view->template findChild<W*>(QString::fromLatin1(name));
    }

    // The text of a label, or "<none>" when the view has no label of that name.
    QString text(const char* name) const {
        auto* label = child<TextLabel>(name);
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }

    // The widgets of a name that are visible in the view, top to bottom.
    template <class W = QWidget>
    std::vector<W*> visible(const char* name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<W*> result;
        for (W* w : view->template findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(view.get())) result.push_back(w);
        const auto top = [this](W* w) { return w->mapTo(view.get(), QPoint()).y(); };
        std::sort(result.begin(), result.end(), [&top](W* a, W* b) { return top(a) < top(b); });
        return result;
    }

    QStringList visibleTexts(const char* name) const {
        QStringList texts;
        for (TextLabel* l : visible<TextLabel>(name)) texts << l->text();
        return texts;
    }

    std::unique_ptr<View> view;
};

}  // namespace uitest
