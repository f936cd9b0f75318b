/*
 * Turns command line arguments into the windows to open, and such a set of windows back into
 * arguments. Reading goes left to right and stops at the first argument not understood, returning
 * it with whatever was read before it. Both directions share the same option constants, so what
 * one writes the other reads back, provided the tab is in range.
 */
#include "app/LaunchOptions.h"

#include "app/Localize.h"
#include "platform/Text.h"

#include <charconv>

namespace LaunchOptions {

namespace {
constexpr std::string_view mainOption = "--ana-pencere";
constexpr std::string_view settingsOption = "--ayarlar";

// The number must fill the whole text: "2" gives 2, while "", "2x" and "4" give nothing.
std::optional<int> tabNumber(std::string_view text) {
    int tab = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), tab);
    if (ec != std::errc() || end != text.data() + text.size() || tab < 0 || tab >= settingsTabs) return std::nullopt;
    return tab;
}
}  // namespace

Parsed parse(const std::vector<std::string>& args) {
    Parsed parsed;
    for (const std::string& arg : args) {
        if (arg == mainOption) {
            parsed.windows.main = true;
            continue;
        }
        if (arg == settingsOption) {
            parsed.windows.settingsTab = 0;
            continue;
        }
        const std::string prefix = std::string(settingsOption) + "=";
        if (Text::startsWith(arg, prefix)) {
            if (const auto tab = tabNumber(std::string_view(arg).substr(prefix.size()))) {
                parsed.windows.settingsTab = tab;
                continue;
            }
        }
        // A bad tab number falls through to here as well, so "--ayarlar=9" is refused whole.
        parsed.refused = arg;
        return parsed;
    }
    return parsed;
}

std::vector<std::string> arguments(const Windows& windows) {
    std::vector<std::string> out;
    if (windows.main) out.emplace_back(mainOption);
    // Tab 0 is written as "--ayarlar=0", which parse reads the same as the bare option.
    if (windows.settingsTab) out.push_back(std::string(settingsOption) + "=" + std::to_string(*windows.settingsTab));
    return out;
}

QString refusalLine(const std::string& argument) {
    return Lf("orbelle: bilinmeyen seçenek “%@” — raporlar için: orbelle --rapor", argument);
}

QString noDisplayLine() {
    return L("orbelle: grafik oturum bulunamadı; pencereli uygulama bir ekran ister — raporlar için: orbelle --rapor");
}

}  // namespace LaunchOptions
