// Where the command-line reports go: whole lines, each followed by one newline and flushed at
// once, so a report piped into another program shows up as it is made. A mutex keeps lines
// whole when scan progress arrives from worker threads.
#pragma once

#include <mutex>
#include <ostream>
#include <string_view>
#include <vector>
#include <string>

class LineWriter {
public:
    explicit LineWriter(std::ostream& out) : out_(out) {}

    void line(std::string_view text);
    void lines(const std::vector<std::string>& texts);

private:
    std::mutex mutex_;
    std::ostream& out_;
};
