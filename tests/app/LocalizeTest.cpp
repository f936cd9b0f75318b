// Interface texts: placeholder filling, the language decision, the strings-table parser, and
// the coverage of every literal key the code looks up by the compiled-in English table.
#include "app/AppAppearance.h"
#include "app/Localize.h"
#include "engine/ScanAll.h"
#include "platform/SystemPaths.h"

#include "TestFs.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

}  // namespace

TEST(Localize, FillsPlaceholdersInOnePassOverTheFormat) {
    EXPECT_EQ(s(Localize::fill(QStringLiteral("%@ boş · disk %%%lld dolu"), {QStringLiteral("12 GB"), QStringLiteral("42")})),
              "12 GB boş · disk %42 dolu");
    EXPECT_EQ(s(Lf("%@ boş · disk %%%lld dolu", "12 GB", 42)), "12 GB boş · disk %42 dolu");
    // An inserted value is never scanned for placeholders.
    EXPECT_EQ(s(Lf("%@ ve %@", "%@", "b")), "%@ ve b");
    EXPECT_EQ(s(Lf("%lld%%", 100)), "100%");
    EXPECT_EQ(s(Lf("%lld", std::int64_t{-9'000'000'000})), "-9000000000");
    // Too few arguments: the unfilled placeholder stays visible; too many: the rest is unused.
    EXPECT_EQ(s(Lf("%@ / %@ / %lld", "a")), "a / %@ / %lld");
    EXPECT_EQ(s(Lf("%@", "a", "b", 3)), "a");
    // Percent signs that start no placeholder stay, also at the very end.
    EXPECT_EQ(s(Lf("%d %s %", "x")), "%d %s %");
    EXPECT_EQ(s(Lf("yalnız metin")), "yalnız metin");
}

TEST(Localize, LanguageFromStoredValueThenEnvironment) {
    testfs::TempDir dir;
    const Defaults defaults(dir / "defaults.json");
    struct Case {
        const char* name;
        std::optional<Defaults::Json> stored;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    const Case cases[] = {
        {"stored en wins over a Turkish environment", "en", nullptr, nullptr, "tr_TR.UTF-8", Language::english},
        {"stored tr wins over an English environment", "tr", "en_US.UTF-8", nullptr, nullptr, Language::turkish},
        {"empty stored value follows LANG", "", nullptr, nullptr, "en_GB.UTF-8", Language::english},
        {"absent value follows LANG", std::nullopt, nullptr, nullptr, "en_US.UTF-8", Language::english},
        {"unsupported stored code follows the environment", "de", nullptr, nullptr, "en", Language::english},
        {"unsupported stored code with a German environment is Turkish", "de", nullptr, nullptr, "de_DE.UTF-8",
         Language::turkish},
        {"a number stored follows the environment", 42, nullptr, "en_US", nullptr, Language::english},
        {"LC_ALL comes first", std::nullopt, "tr_TR.UTF-8", "en_US", "en_US", Language::turkish},
        {"an empty LC_ALL is skipped", std::nullopt, "", "en_US", "tr_TR", Language::english},
        {"LC_MESSAGES before LANG", std::nullopt, nullptr, "de_DE", "en_US", Language::turkish},
        {"nothing set is Turkish", std::nullopt, nullptr, nullptr, nullptr, Language::turkish},
        {"C locale is Turkish", std::nullopt, nullptr, nullptr, "C.UTF-8", Language::turkish},
    };
    for (const Case& c : cases) {
        if (c.stored)
            ASSERT_TRUE(defaults.set("OrbelleLanguage", *c.stored));
        else
            ASSERT_TRUE(defaults.remove("OrbelleLanguage"));
        EXPECT_EQ(Localize::languageFrom(defaults, c.lcAll, c.lcMessages, c.lang), c.expected) << c.name;
    }
}

TEST(Localize, EnglishLookupFallsBackToTheKey) {
    EXPECT_EQ(Localize::text("İnceleniyor…", Language::english), "Inspecting…");
    EXPECT_EQ(Localize::text("İnceleniyor…", Language::turkish), "İnceleniyor…");
    EXPECT_EQ(Localize::text("bu anahtar tabloda yok", Language::english), "bu anahtar tabloda yok");
}

TEST(Localize, ParserReadsEscapesCommentsAndReportsBadLines) {
    std::vector<std::string> problems;
    const auto table = Localize::parseStrings(
        "/* a comment\n over lines */\n"
        "\"a \\\"q\\\"\" = \"b\\\\n\\n\";  // trailing comment\n"
        "\n"
        "// line comment\n"
        "\"x\" = \"first\";\n"
        "\"x\" = \"second\";\n"
        "\"missing semicolon\" = \"v\"\n"
        "\"unterminated = \"v\";\n"
        "garbage\n",
        &problems);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at("a \"q\""), "b\\n\n");
    EXPECT_EQ(table.at("x"), "first");
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[0].find("duplicate"), std::string::npos);
    EXPECT_NE(problems[1].find("line 8"), std::string::npos);
}

TEST(Localize, CompiledTableIsFoundAndWellFormed) {
    std::ifstream in(fs::path(ORBELLE_SOURCE_DIR) / "Resources/en.lproj/Localizable.strings");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    const auto parsed = Localize::parseStrings(text.str(), &problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? std::string() : problems.front());
    // The binary carries the same table as the source tree.
    EXPECT_EQ(Localize::englishTable(), parsed);
    EXPECT_FALSE(parsed.empty());
}

// Every literal key of L(...) and Lf(...) in the sources has an English entry, whose
// placeholders are the key's, in the same order.
TEST(Localize, EveryLiteralKeyHasAnEnglishEntryWithTheSamePlaceholders) {
    // L("…") and Lf("…", …), and the disk-activity monitor's look-ups (look("…"), lookUp(translate, "…")).
    static const QRegularExpression call(QStringLiteral(
        R"re(\b(?:Lf?|look|lookUp)\(\s*(?:translate\s*,\s*)?((?:"(?:[^"\\]|\\.)*"\s*)+)[,)])re"));
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    const auto& table = Localize::englishTable();

    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ORBELLE_SOURCE_DIR) / "src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h")
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const QString source = QString::fromStdString(text.str());
        auto calls = call.globalMatch(source);
        while (calls.hasNext()) {
            const auto m = calls.next();
            QString key;
            auto parts = literal.globalMatch(m.captured(1));
            while (parts.hasNext())
                key += parts.next().captured(1);
            key.replace(QStringLiteral("\\\""), QStringLiteral("\"")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));

            const auto it = table.find(key.toStdString());
            if (it == table.end()) {
                ADD_FAILURE() << entry.path() << ": no English entry for \"" << key.toStdString() << "\"";
                continue;
            }
            EXPECT_EQ(Localize::placeholders(key.toStdString()), Localize::placeholders(it->second))
                << "placeholders differ for \"" << key.toStdString() << "\"";
        }
    }

}

// English said "1 items", "1 categories", "1 runs": a count of one takes the singular variant,
// every other count and the Turkish interface the plain key.
TEST(Localize, CountsOfOneReadSingularInEnglish) {
    struct Case {
        Language language;
        long long items, categories;
        const char* text;
    };
    const Case cases[] = {
        {Language::english, 1, 1, "1 item · 1 category"},
        {Language::english, 1, 3, "1 item · 3 categories"},
        {Language::english, 4, 1, "4 items · 1 category"},
        {Language::english, 0, 0, "0 items · 0 categories"},
        {Language::english, 2, 2, "2 items · 2 categories"},
        {Language::turkish, 1, 1, "1 öğe · 1 kategori"},
    };
    for (const Case& c : cases) {
        Localize::overrideLanguage(c.language);
        EXPECT_EQ(s(Lf("%lld öğe · %lld kategori", c.items, c.categories)), c.text);
    }
    Localize::overrideLanguage(Language::english);
    // A text argument takes no part in the choice; a size_t count counts like any other.
    EXPECT_EQ(s(Lf("%lld öğe · %@", std::size_t{1}, "2 GB")), "1 item · 2 GB");
    EXPECT_EQ(s(Lf("Toplam açılan: %@ · %lld tur", "5 GB", 1)), "Total freed: 5 GB · 1 run");
    EXPECT_EQ(s(Lf("Toplam açılan: %@ · %lld tur", "5 GB", 11)), "Total freed: 5 GB · 11 runs");
    // Without a variant in the table the plain key serves.
    EXPECT_EQ(s(Lf("%lld silindi · %lld Çöp Kutusu'na gitti", 1, 1)), "1 deleted · 1 moved to the Trash");
    Localize::overrideLanguage(Language::turkish);
}

// A variant entry names a key the table has, one form per whole number of it, and keeps the
// key's placeholders.
TEST(Localize, SingularVariantsMatchTheirKeys) {
    int variants = 0;
    for (const auto& [key, value] : Localize::englishTable()) {
        const auto bar = key.find('|');
        if (bar == std::string::npos) continue;
        ++variants;
        const std::string base = key.substr(0, bar);
        SCOPED_TRACE(key);
        EXPECT_TRUE(Localize::englishTable().count(base)) << "no plain entry";
        const auto placeholders = Localize::placeholders(base);
        std::vector<Localize::CountForm> forms;
        std::stringstream list(key.substr(bar + 1));
        for (std::string form; std::getline(list, form, ',');) {
            EXPECT_TRUE(form == "one" || form == "other") << form;
            forms.push_back(form == "one" ? Localize::CountForm::one : Localize::CountForm::other);
        }
        EXPECT_EQ(static_cast<std::size_t>(std::count(placeholders.begin(), placeholders.end(), "%lld")), forms.size());
        EXPECT_EQ(Localize::variantKey(base, forms), key) << "a variant no count can reach";
        EXPECT_EQ(Localize::placeholders(value), placeholders);
    }
    EXPECT_GT(variants, 0);
}

// Category names and explanations as the scan builds them (every job of the table on an empty
// fake home), and the category titles: the screens look all of them up.
TEST(Localize, EveryCategoryTextHasAnEnglishEntry) {
    testfs::TempDir home("home"), root("root");
    SystemPaths::ScopedOverride system(root.path(), std::vector<std::string>{(root / "none").string() + "/"});
    const std::vector<fs::path> projects;
    ScanConfig config;
    for (const CategoryKey key : CategoryKeys::allCases())
        config.enabled.insert(key);
    const auto& table = Localize::englishTable();
    const auto check = [&](const std::string& key, const char* what) {
        const auto it = table.find(key);
        if (it == table.end())
            ADD_FAILURE() << what << " without an English entry: \"" << key << "\"";
        else
            EXPECT_EQ(Localize::placeholders(key), Localize::placeholders(it->second)) << key;
    };
    // A Linux home, then one with a Mac's ~/Library, whose explanations differ.
    for (const bool library : {false, true}) {
        if (library) testfs::makeDir(home / "Library");
        const Scanner scanner{home.path()};
        const auto jobs = ScanAll::jobTable(scanner, config, projects, false);
        EXPECT_EQ(jobs.size(), CategoryKeys::allCases().size());
        // (The jobs' progress names go into the engine's Turkish progress text and are not looked up.)
        for (const ScanJob& job : jobs) {
            const ScanCategory category = job.run();
            check(category.name, "category name");
            // The downloads explanation is looked up by its format, the folders filled in after.
            if (Localize::filledValue(Scanner::downloadsExplanation, category.explanation))
                check(std::string(Scanner::downloadsExplanation), "explanation");
            else
                check(category.explanation, "explanation");
        }
    }
    for (const CategoryKey key : CategoryKeys::allCases())
        check(std::string(CategoryKeys::title(key)), "title");
}

TEST(AppAppearance, ApplyWithoutAnApplicationDoesNothing) {
    if (QCoreApplication::instance() != nullptr)
        GTEST_SKIP() << "an earlier test of this run created the application object";
    ASSERT_TRUE(Defaults::standard().set("OrbelleAppearance", "dark"));
    AppAppearance::apply();  // no QApplication in this binary: must return without touching Qt
    ASSERT_TRUE(Defaults::standard().remove("OrbelleAppearance"));
}
