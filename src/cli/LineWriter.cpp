/*
 * Writes each line under a mutex taken per line, so batches from different threads may interleave.
 */
#include "cli/LineWriter.h"

void LineWriter::line(std::string_view text) {
    std::lock_guard lock(mutex_);
    out_ << text << '\n';
    out_.flush();
}

void LineWriter::lines(const std::vector<std::string>& texts) {
    for (const auto& t : texts) line(t);
}
