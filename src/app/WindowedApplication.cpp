/*
 * Holds one process-wide atomic flag, false until set, behind a setter and a getter.
 */
#include "app/WindowedApplication.h"

#include <atomic>

namespace WindowedApplication {

namespace {
std::atomic<bool> active{false};
}  // namespace

void setActive(bool on) { active = on; }
bool isActive() { return active; }

}  // namespace WindowedApplication
