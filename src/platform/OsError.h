// The text shown for a failed file operation: the system's own description of an errno
// value, in the language of the process locale (the interface sets it), as the user sees it
// after a file name. Thread-safe.
#pragma once

#include <string>

namespace OsError {

std::string describe(int code);

}  // namespace OsError
