// A small list of change callbacks for the observable engine objects (settings, history), so
// the engine needs no Qt: the application model subscribes and turns each call into its own
// change signal. Used from one thread (the main thread); a callback may subscribe or
// unsubscribe while being called, and such changes apply from the next notification.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class ChangeObservers {
public:
    using Callback = std::function<void()>;
    using Token = std::uint64_t;

    Token subscribe(Callback callback) {
        const Token token = ++lastToken_;
        entries_.emplace_back(token, std::move(callback));
        return token;
    }

    void unsubscribe(Token token) {
        std::erase_if(entries_, [token](const auto& e) { return e.first == token; });
    }

    // Calls every callback in subscription order, after the change is in place.
    void notify() const {
        const auto snapshot = entries_;
        for (const auto& [token, callback] : snapshot) callback();
    }

private:
    std::vector<std::pair<Token, Callback>> entries_;
    Token lastToken_ = 0;
};
