/*
 * One flag silences a run of failures after its first line; a success clears it.
 */
#include "platform/OnceLog.h"

#include <cstdio>

void OnceLog::note(bool ok, const std::string& line) {
    if (ok) {
        reported_ = false;
        return;
    }
    if (reported_) return;
    reported_ = true;
    if (sink_)
        sink_(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}
