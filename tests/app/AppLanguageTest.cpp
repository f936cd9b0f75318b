/*
 * Checks what choosing a language does to the stored settings and when it restarts the
 * application. AppLanguage::set gets the choice, a Defaults store and a callback for the relaunch,
 * and returns whether anything changed. Each case works on its own temporary settings file, so no
 * stored value carries over to the next.
 */
#include "app/AppLanguage.h"

#include "TestFs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stored values before and after a choice, and whether the application relaunched.
TEST(AppLanguage, AChangedChoiceIsStoredAndRelaunchesAnUnchangedOneDoesNothing) {
    struct Case {
        std::optional<std::string> stored;  // none: the key is absent
        std::string chosen;
        bool changes;
        std::optional<std::vector<std::string>> appleLanguages;  // after a change
    };
    // An absent key and an empty one both mean the system's language, so choosing "" changes
    // nothing in either case.
    const Case cases[] = {
        {std::nullopt, "", false, std::nullopt},
        {"en", "en", false, std::nullopt},
        {"tr", "tr", false, std::nullopt},
        {"", "", false, std::nullopt},
        {"", "en", true, std::vector<std::string>{"en"}},
        {std::nullopt, "en", true, std::vector<std::string>{"en"}},
        {"en", "", true, std::nullopt},
        {"en", "tr", true, std::vector<std::string>{"tr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)") + " -> " + c.chosen);
        const testfs::TempDir dir("lang");
        const Defaults defaults(dir / "defaults.json");
        if (c.stored) {
            defaults.set("OrbelleLanguage", *c.stored);
            // For an empty choice a stale "xx" is stored, so the change to "en" has to replace an
            // existing list.
            defaults.set("AppleLanguages", Defaults::Json::array({c.stored->empty() ? "xx" : *c.stored}));
        }
        // A missing file reads as empty text here and after the call, so a file created with
        // content would be noticed.
        const std::string before = fs::exists(defaults.file()) ? testfs::readText(defaults.file()) : "";
        int relaunches = 0;
        EXPECT_EQ(AppLanguage::set(c.chosen, defaults, [&] { ++relaunches; }), c.changes);
        EXPECT_EQ(relaunches, c.changes ? 1 : 0);
        if (!c.changes) {
            EXPECT_EQ(fs::exists(defaults.file()) ? testfs::readText(defaults.file()) : "", before)
                << "nothing is written";
            continue;
        }
        EXPECT_EQ(defaults.string("OrbelleLanguage").value, c.chosen);
        const auto apple = defaults.stringArray("AppleLanguages");
        if (c.appleLanguages)
            EXPECT_EQ(apple.value, *c.appleLanguages);
        else
            EXPECT_FALSE(apple.found()) << "the system's language order applies";
    }
}

TEST(AppLanguage, OtherStoredValuesAreKept) {
    const testfs::TempDir dir("lang");
    const Defaults defaults(dir / "defaults.json");
    defaults.set("OrbelleAppearance", "dark");
    // The relaunch callback does nothing here, as only the neighbouring key matters.
    AppLanguage::set("en", defaults, [] {});
    EXPECT_EQ(defaults.string("OrbelleAppearance").value, "dark");
}

}  // namespace
