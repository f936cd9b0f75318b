#include "app/AppLanguage.h"

#include "app/Onboarding.h"

namespace AppLanguage {

void set(const std::string& code) { set(code, Defaults::standard(), [] { Onboarding::relaunch(); }); }

bool set(const std::string& code, const Defaults& defaults, const std::function<void()>& relaunch) {
    if (defaults.string("OrbelleLanguage").valueOr("") == code) return false;
    defaults.set("OrbelleLanguage", code);
    if (code.empty())
        defaults.remove("AppleLanguages");
    else
        defaults.set("AppleLanguages", Defaults::Json::array({code}));
    // Every write above is already on disk (each is flushed before its rename).
    if (relaunch) relaunch();
    return true;
}

}  // namespace AppLanguage
