// What `orbelle --help` and `orbelle --version` print: a short usage, one line per way to
// start (the windowed application, the windows it can open at start, and every report mode),
// and the version line. Asked for by a whole argument "--help", "-h" or "--version" of the
// windowed start; the report mode ("--rapor") decides its own arguments and never gets here.
// Pure functions; the descriptions are looked up in the interface language, the commands stay
// as they are typed.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace Usage {

enum class Request { help, version };

// `args` without the program path: help when any argument is "--help" or "-h", else version
// when one is "--version", else nothing (the arguments go on to the windowed start).
std::optional<Request> requested(const std::vector<std::string>& args);

// The usage, lines ending in a newline.
QString helpText();
// "orbelle " and the build's version, with its newline.
QString versionText();

}  // namespace Usage
