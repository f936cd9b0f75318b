#include "platform/OsError.h"

#include <cstring>

namespace OsError {

std::string describe(int code) {
    char buffer[256] = {};
    // The GNU form: returns a pointer to a static text or to `buffer`.
    return ::strerror_r(code, buffer, sizeof buffer);
}

}  // namespace OsError
