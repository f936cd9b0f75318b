// A failure that repeats is reported once: the first failed attempt writes its line to the
// sink (standard error unless one is set); later failures stay quiet until an attempt
// succeeds, after which the next failure is reported again. A plain value owned by one object
// and used on that object's thread.
#pragma once

#include <functional>
#include <string>

class OnceLog {
public:
    using Sink = std::function<void(const std::string&)>;

    void setSink(Sink sink) { sink_ = std::move(sink); }
    // Records the outcome of one attempt; `line` is written when it failed and is the first
    // failure since the last success.
    void note(bool ok, const std::string& line);

private:
    Sink sink_;
    bool reported_ = false;
};
