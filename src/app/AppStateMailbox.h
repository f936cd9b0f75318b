// How background tasks reach the application model: a task posts a function, which runs on
// the main thread with the model, queued behind everything posted before it. The model closes
// the mailbox in its destructor; posting then does nothing. The lock makes closing and posting
// exclusive, so a task never posts to a model being destroyed, and Qt drops whatever was
// queued for the model before it died. The hand-off makes Qt's queue visible to the thread
// sanitizer (see ThreadHandOff.h).
#pragma once

#include "app/AppState.h"
#include "platform/ThreadHandOff.h"

#include <functional>
#include <mutex>

class AppState::Mailbox {
public:
    explicit Mailbox(AppState* target) : target_(target) {}

    void post(std::function<void(AppState&)> fn) {
        const std::lock_guard lock(mutex_);
        if (target_ == nullptr) return;
        AppState* target = target_;
        ThreadHandOff::send([target, fn = std::move(fn)] { fn(*target); }, [target](auto task) {
            QMetaObject::invokeMethod(target, std::move(task), Qt::QueuedConnection);
        });
    }

    void close() {
        const std::lock_guard lock(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    AppState* target_;
};
