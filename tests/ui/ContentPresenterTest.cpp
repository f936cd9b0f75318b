// The main window's decisions as tables: the selection repair, start screen or sidebar, the
// page of a tag, the row subtitles and disk line, the footer's texts and enabled states, and
// the "Taşı" menu.
#include "Render.h"

#include "ui/ContentPresenter.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;
using namespace ContentPresenter;

namespace {

// Builds a category with one item per size. Even positions are selected and position 1 is locked,
// so three sizes give a selected, a locked unselected and a selected item; no sizes give an empty
// category.
ScanCategory category(CategoryKey key, std::vector<std::int64_t> sizes = {}) {
    ScanCategory c;
    c.key = key;
    c.name = std::string(CategoryKeys::title(key));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        ScanItem item;
        item.title = "öğe " + std::to_string(i);
        item.bytes = sizes[i];
        item.selected = i % 2 == 0;
        item.locked = i == 1;
        c.items.push_back(item);
    }
    return c;
}

std::string s(const QString& q) { return q.toStdString(); }

}  // namespace

// The tools' own tags pass although they are not in the keys. Other tags pass only when the keys
// contain them; a missing tag, an empty one and an absent category all become "xray".
TEST(ContentPresenter, SelectionRepairKeepsToolsAndPresentCategories) {
    const std::vector<std::string> keys{"derivedData", "docker"};
    const std::pair<std::optional<std::string>, std::string> rows[] = {
        {std::nullopt, "xray"},      {"xray", "xray"},     {"activity", "activity"}, {"apps", "apps"},
        {"docker", "docker"},        {"duplicates", "xray"}, {"", "xray"},
    };
    for (const auto& [tag, expected] : rows)
        EXPECT_EQ(syncSelection(tag, keys), expected) << tag.value_or("<none>");
    // The keys follow the order of the scan result, neither sorted nor in a fixed order: docker
    // was given first and stays first.
    EXPECT_EQ(categoryKeys({category(CategoryKey::docker), category(CategoryKey::derivedData)}),
              (std::vector<std::string>{"docker", "derivedData"}));
}

TEST(ContentPresenter, StartScreenOnlyBeforeAnythingIsKnown) {
    struct Row {
        bool categories, xray;
        std::optional<std::string> tag;
        bool scanning;
        MainArea area;
    };
    // The first row is the one combination that gives the start screen. Each later row changes a
    // single input of it, so each input is shown to be enough on its own to bring the split.
    const Row rows[] = {
        {false, false, "xray", false, MainArea::start},
        {false, false, "xray", true, MainArea::split},  // "Tara" shows the sidebar at once
        {true, false, "xray", false, MainArea::split},
        {false, true, "xray", false, MainArea::split},
        {false, false, "apps", false, MainArea::split},
        {false, false, std::nullopt, false, MainArea::split},
    };
    for (const Row& r : rows)
        EXPECT_EQ(mainArea(r.categories, r.xray, r.tag, r.scanning), r.area);
}

TEST(ContentPresenter, PageOfATag) {
    // The second member of a PageChoice is the position in this vector, so docker gives 1. Pages
    // that show no category leave it at 0.
    const std::vector<ScanCategory> cats{category(CategoryKey::derivedData), category(CategoryKey::docker)};
    EXPECT_EQ(pageFor("activity", cats), (PageChoice{Page::activity, 0}));
    EXPECT_EQ(pageFor("apps", cats), (PageChoice{Page::apps, 0}));
    EXPECT_EQ(pageFor("xray", cats), (PageChoice{Page::xray, 0}));
    EXPECT_EQ(pageFor("docker", cats), (PageChoice{Page::category, 1}));
    // Unlike syncSelection, pageFor does not fall back to the X-ray: a tag without a category
    // gives the start page.
    EXPECT_EQ(pageFor("duplicates", cats), (PageChoice{Page::start, 0}));
    EXPECT_EQ(pageFor(std::nullopt, cats), (PageChoice{Page::start, 0}));
}

TEST(ContentPresenter, RowSubtitlesAndDiskLine) {
    EXPECT_EQ(s(monitorSub(std::nullopt)), "Diskime ne yazıyor?");
    // The argument is in hours, and below one hour the text turns to minutes: 0.5 becomes 30.
    EXPECT_EQ(s(monitorSub(0.5)), "\u26a0\ufe0e 30 dakika içinde dolar");
    // Hours are rounded, 47.6 to 48, and the text still speaks of hours. At 50 it speaks of days,
    // 50 / 24 giving 2.
    EXPECT_EQ(s(monitorSub(47.6)), "\u26a0\ufe0e 48 saat içinde dolar");
    EXPECT_EQ(s(monitorSub(50)), "\u26a0\ufe0e 2 gün içinde dolar");
    // Every item counts, selected or not, locked or not.
    EXPECT_EQ(s(categorySub(category(CategoryKey::largeFiles, {1'000'000'000, 2'000'000'000, 3'000'000'000}))),
              "3 öğe · 6 GB");
    EXPECT_EQ(s(categorySub(category(CategoryKey::largeFiles))), "0 öğe · Sıfır KB");
    // Sizes use decimal units, 12'000'000'000 bytes being 12 GB. Turkish writes the percent sign
    // before the number.
    EXPECT_EQ(s(diskLine(12'000'000'000, 42)), "12 GB boş · disk %42 dolu");
    // Comes last because the checks above expect Turkish texts.
    render::InLanguage english(Language::english);
    EXPECT_EQ(s(monitorSub(std::nullopt)), "What is writing to my disk?");
}

TEST(ContentPresenter, FooterTextsAndEnabledStates) {
    {  // never scanned
        const FooterState f = footerState({});
        EXPECT_FALSE(f.showsResult);
        EXPECT_EQ(s(f.summary), "Temizlenecek: Sıfır KB");
        EXPECT_EQ(s(f.moveLabel), "Taşı");
        EXPECT_FALSE(f.moveEnabled);
        EXPECT_FALSE(f.smartEnabled);
        EXPECT_FALSE(f.cleanEnabled);
        EXPECT_FALSE(f.iCloudPending.has_value());
    }
    {  // only application data selected: nothing to move, something to clean
        FooterInput in;
        // The archivable amount stays at zero here. Moving depends on that amount, cleaning on the
        // total and the smart selection on the safe amount, which is also the figure in its label.
        in.totalSelectedBytes = 5'000'000'000;
        in.safeAvailableBytes = 2'000'000'000;
        const FooterState f = footerState(in);
        EXPECT_FALSE(f.moveEnabled);
        EXPECT_TRUE(f.cleanEnabled);
        EXPECT_TRUE(f.smartEnabled);
        EXPECT_EQ(s(f.summary), "Temizlenecek: 5 GB");
        EXPECT_EQ(s(f.smartLabel), "Akıllı seçim (2 GB)");
    }
    {  // archiving: everything off, status shown
        FooterInput in;
        // With all three amounts above zero, only the flags below can be what turns the buttons
        // off.
        in.totalSelectedBytes = in.archivableSelectedBytes = in.safeAvailableBytes = 1'000'000'000;
        in.isArchiving = in.changeRunning = true;
        const FooterState f = footerState(in);
        EXPECT_TRUE(f.showsArchiving);
        EXPECT_FALSE(f.moveEnabled || f.smartEnabled || f.cleanEnabled);
        // The label keeps its size while the button is disabled.
        EXPECT_EQ(s(f.moveLabel), "Taşı (1 GB)");
    }
    {  // another change (a clean, the automatic clean, an uninstall): neither clean nor move
       // may start beside it; choosing stays possible
        FooterInput in;
        // Same amounts as in the archiving case, so the difference in smartEnabled comes from
        // isArchiving alone.
        in.totalSelectedBytes = in.archivableSelectedBytes = in.safeAvailableBytes = 1'000'000'000;
        in.changeRunning = true;
        const FooterState f = footerState(in);
        EXPECT_FALSE(f.cleanEnabled || f.moveEnabled);
        EXPECT_TRUE(f.smartEnabled);
        EXPECT_FALSE(f.showsArchiving);
    }
    {  // an automatic clean's result, and files waiting for their upload
        FooterInput in;
        in.lastResult = CleanResult{3'500'000'000, 12, 3, {}};
        in.iCloudPendingBytes = 700'000'000;
        const FooterState f = footerState(in);
        EXPECT_TRUE(f.showsResult);
        // A result takes the place of the "Temizlenecek" text. Its figures are the first three
        // members of CleanResult in order, and the size has a decimal comma in Turkish.
        EXPECT_EQ(s(f.summary), "3,5 GB açıldı · 12 silindi · 3 çöpe");
        EXPECT_EQ(s(f.iCloudPending.value_or("")), "iCloud'a yükleniyor: 700 MB");
    }
}

TEST(ContentPresenter, MoveMenuEntries) {
    using Kind = MoveEntry::Kind;
    // Counts the calls of `name`, to show when the menu asks for a volume's name and how often.
    int reads = 0;
    const auto name = [&](const fs::path& v) {
        ++reads;
        return v.filename().string();
    };
    const auto free = [](const fs::path& v) { return v.filename() == "A&B" ? std::int64_t{64'000'000'000} : 1'000'000; };

    // With zero bytes to move the hint is the whole menu, even though iCloud and a disk are both
    // available.
    auto menu = moveMenu(0, true, {"/media/u/X"}, name, free);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].kind, Kind::hint);
    EXPECT_EQ(s(menu[0].title), "Önce taşınacak kişisel dosya seç");

    // No iCloud Drive folder: no iCloud entry, no separator, nothing that says "off".
    menu = moveMenu(1'000, false, {}, name, free);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].kind, Kind::noVolume);
    EXPECT_EQ(menu[1].kind, Kind::refresh);
    // Covers both menus so far: the hint was returned without asking for the name of the disk it
    // was given.
    EXPECT_EQ(reads, 0);
    // One disk is enough to drop both the "no volume" and the refresh entry, and without iCloud
    // there is nothing to separate.
    menu = moveMenu(1'000, false, {"/media/u/A&B"}, name, free);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].kind, Kind::volume);
    for (const Language language : {Language::turkish, Language::english}) {
        Localize::overrideLanguage(language);
        for (const MoveEntry& e : moveMenu(1'000, false, {}, name, free))
            EXPECT_FALSE(e.title.contains(QStringLiteral("iCloud"))) << s(e.title);
    }
    // The loop ends in English, and the titles compared below are Turkish.
    Localize::overrideLanguage(Language::turkish);

    // The menu with the single disk has already raised the counter.
    reads = 0;
    menu = moveMenu(1'000, true, {"/media/u/A&B", "/media/u/Yedek Disk"}, name, free);
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].kind, Kind::iCloud);
    EXPECT_TRUE(menu[0].enabled);
    EXPECT_EQ(menu[1].kind, Kind::separator);
    // The title holds a plain "&"; doubling it for display is not done at this level.
    EXPECT_EQ(s(menu[2].title), "A&B'e taşı (64 GB boş)");
    // The entry carries the full path, while its title shows only the name.
    EXPECT_EQ(menu[2].volume, fs::path("/media/u/A&B"));
    EXPECT_EQ(s(menu[3].title), "Yedek Disk'e taşı (1 MB boş)");
    EXPECT_EQ(reads, 2) << "names and free space are read when the menu is built";
}
