// The interface language the user chose. The choice is stored under "OrbelleLanguage" ("tr",
// "en", or "" for the system's language) and takes effect when the application starts, so a
// change relaunches it. "AppleLanguages" (a one-element list of the code, removed for the
// system's language) is kept beside it for the stored values' sake; nothing here reads it.
// Main thread.
#pragma once

#include "platform/Defaults.h"

#include <functional>
#include <string>

namespace AppLanguage {

// Stores `code` and relaunches, unless it is the stored choice already (then nothing happens).
void set(const std::string& code);
// The same over given stored values and relaunch; true when the choice changed.
bool set(const std::string& code, const Defaults& defaults, const std::function<void()>& relaunch);

}  // namespace AppLanguage
