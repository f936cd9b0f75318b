// The main window over a passive model with a scripted world: the start screen and the split,
// the selection repair, pages built once per tag with rows that keep their state, lazy item
// rows, the footer's actions and sheets, and renders of every page at the window's sizes.
#include "Render.h"
#include "TestFs.h"
#include "XRayFixture.h"

#include "app/AppState.h"
#include "engine/Scanner.h"
#include "ui/Button.h"
#include "ui/ContentFooter.h"
#include "ui/ContentPresenter.h"
#include "ui/ContentView.h"
#include "ui/ItemDetailView.h"
#include "ui/ItemListModel.h"
#include "ui/ItemListView.h"
#include "ui/Style.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/XRayLine.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using AppAppearance::Mode;

namespace {

ScanItem item(const std::string& title, std::int64_t bytes, Safety safety = Safety::safe, bool selected = true) {
    ScanItem i;
    i.title = title;
    i.subtitle = "~/Projeler/" + title;
    i.paths = {fs::path(std::getenv("HOME")) / "Projeler" / title};
    i.bytes = bytes;
    i.safety = safety;
    i.selected = selected;
    return i;
}

ScanCategory category(CategoryKey key, std::vector<ScanItem> items) {
    ScanCategory c;
    c.key = key;
    c.name = std::string(CategoryKeys::title(key));
    c.icon = "shippingbox";
    c.explanation = "Açıklama metni: yeniden üretilebilen dosyalar, bir sonraki derlemede geri gelir.";
    c.items = std::move(items);
    return c;
}

// A passive model whose tasks wait in `pending` until the test runs them.
struct World {
    std::deque<AppState::Task> pending;
    int scans = 0;
    int cleans = 0;
    std::vector<fs::path> volumes;
    int volumeReads = 0;
    std::unique_ptr<AppState> model;

    // Runs the first waiting task and delivers what it posts to the main thread.
    void runNext() {
        AppState::Task task = std::move(pending.front());
        pending.pop_front();
        task();
        QCoreApplication::processEvents();
    }

    explicit World(std::vector<ScanCategory> categories = {}, bool iCloudDrive = true) {
        AppState::Services s;
        s.scanAll = [this](const Scanner&, const ScanConfig&, const ProgressCallback&) {
            ++scans;
            return std::vector<ScanCategory>{};
        };
        s.diskXRay = [](const Scanner&) { return DiskXRay{}; };
        s.clean = [this](const std::vector<ScanCategory>&, bool, bool) {
            ++cleans;
            return CleanResult{};
        };
        s.run = [this](AppState::Task task) { pending.push_back(std::move(task)); };
        s.iCloudDriveRoot = [iCloudDrive] {
            return iCloudDrive ? std::optional<fs::path>(fs::path(std::getenv("HOME")) / "iCloud") : std::nullopt;
        };
        s.archiveToICloud = [](const std::vector<ScanCategory>& cats) {
            std::vector<fs::path> moved;
            for (const auto& c : cats)
                for (const auto& i : c.items)
                    if (i.selected)
                        moved.insert(moved.end(), i.paths.begin(), i.paths.end());
            return std::make_pair(CleanResult{0, static_cast<int>(moved.size()), 0, {}}, moved);
        };
        s.freeBytes = [] { return std::optional<std::int64_t>(120'500'000'000); };
        s.totalBytes = [] { return std::int64_t{500'000'000'000}; };
        s.externalVolumes = [this] {
            ++volumeReads;
            return volumes;
        };
        s.isBuildRunning = [] { return false; };
        s.hasFullDiskAccess = [] { return true; };
        s.defaults = Defaults(fs::path(std::getenv("HOME")) / "content.json");
        s.home = fs::path(std::getenv("HOME"));
        AppState::Options o;
        o.passive = true;
        model = std::make_unique<AppState>(std::move(s), o);
        if (!categories.empty())
            model->setCategories(std::move(categories));
    }
};

std::vector<ScanCategory> sample() {
    return {category(CategoryKey::projectBuilds,
                     {item("Çok-uzun-adlı-mobil-uygulama-projesi/build", 2'400'000'000),
                      item("istanbul-harita/target", 900'000'000, Safety::confirm, false)}),
            category(CategoryKey::packageCaches, {item("npm", 1'200'000'000), item("pip", 300'000'000)}),
            category(CategoryKey::largeFiles, {})};
}

// The window over a model holding `categories`, shown offscreen at `size`.
struct Shown {
    World w;
    ContentView view;
    Shown(std::vector<ScanCategory> categories, const std::string& tag, ContentView::Sheets sheets = {},
          QSize size = {1080, 720})
        : w(std::move(categories)), view(*w.model, tag, std::move(sheets)) {
        render::render(view, Mode::light, size.width(), size.height());
    }
};

// Plain dialogs stand in for the two sheets; each counts how often it was made.
struct FakeSheets {
    int confirms = 0;
    int histories = 0;
    ContentView::Sheets sheets() {
        return {[this](AppState&, QWidget* parent) {
                    ++confirms;
                    auto* d = new QDialog(parent);
                    d->setObjectName("confirmSheet");
                    return d;
                },
                [this](AppState&, QWidget* parent) {
                    ++histories;
                    auto* d = new QDialog(parent);
                    d->setObjectName("historySheet");
                    return d;
                }};
    }
};

// One category of every kind, so the sidebar is longer than a small window.
std::vector<ScanCategory> everyKind() {
    std::vector<ScanCategory> out;
    int n = 0;
    for (const CategoryKey key : CategoryKeys::allCases())
        out.push_back(category(key, {item("öğe-" + std::to_string(++n), 1'000'000'000),
                                     item("öğe-" + std::to_string(++n), 2'000'000'000)}));
    return out;
}

std::string tagOf(const QListWidgetItem* item) {
    return item == nullptr ? std::string() : item->data(Qt::UserRole + 1).toString().toStdString();
}

ItemListView* itemList(const ContentView& view) { return view.page()->findChild<ItemListView*>(); }

}  // namespace

TEST(ContentView, StartScreenUntilAScanStarts) {
    Shown shown({}, "xray");
    auto& [w, view] = shown;
    EXPECT_TRUE(view.findChild<QWidget*>("startScreen")->isVisibleTo(&view));
    auto* scan = view.findChild<Button*>("scanButton");
    auto* progress = view.findChild<QWidget*>("progressRow");
    EXPECT_EQ(scan->text(), QString::fromUtf8("Tara"));
    EXPECT_FALSE(progress->isVisibleTo(&view));
    scan->click();
    ASSERT_FALSE(w.model->scanStatus().empty());
    EXPECT_TRUE(progress->isVisibleTo(&view)) << "the progress row shows as soon as there is a status";
    // The split replaces the start screen at once, the button waits for the scan.
    EXPECT_FALSE(view.findChild<QWidget*>("startScreen")->isVisibleTo(&view));
    EXPECT_EQ(scan->text(), QString::fromUtf8("Taranıyor…"));
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_TRUE(view.sidebar()->isVisibleTo(&view));
}

TEST(ContentView, SelectionFallsBackToTheXRayWhenItsCategoryIsMissing) {
    Shown shown(sample(), "duplicates");
    auto& [w, view] = shown;
    EXPECT_EQ(view.selectedTag().value_or(""), "xray");

    auto* breakdown = view.page()->findChild<QWidget*>("breakdown");
    ASSERT_NE(breakdown, nullptr);
    EXPECT_TRUE(breakdown->isVisibleTo(&view));
    EXPECT_GT(breakdown->height(), 0) << "the X-ray must not squeeze the breakdown bar away";
    view.select("packageCaches");
    EXPECT_EQ(view.page()->objectName(), "categoryPage");
    // A rescan that drops the selected category moves the selection to the X-ray.
    auto next = sample();
    next.erase(next.begin() + 1);
    w.model->setCategories(next);
    EXPECT_EQ(view.selectedTag().value_or(""), "xray");
    EXPECT_EQ(view.page()->objectName(), "xrayPage");
}

// The selection is repaired when the window appears and when the ordered category keys change,
// not at every update: a tag naming no category of this result keeps the start screen while
// the keys stay the same, and falls back to the X-ray once they are reordered.
TEST(ContentView, SelectionIsRepairedOnlyWhenTheCategoryKeysChange) {
    Shown shown(sample(), "projectBuilds");
    auto& [w, view] = shown;
    view.select("duplicates");
    EXPECT_EQ(view.page()->objectName(), "startScreen");
    auto same = sample();
    same[0].items.pop_back();
    w.model->setCategories(same);
    EXPECT_EQ(view.selectedTag().value_or(""), "duplicates");
    EXPECT_EQ(view.page()->objectName(), "startScreen");

    auto reordered = sample();
    std::reverse(reordered.begin(), reordered.end());
    w.model->setCategories(reordered);
    EXPECT_EQ(view.selectedTag().value_or(""), "xray");
    EXPECT_EQ(view.page()->objectName(), "xrayPage");
    std::vector<std::string> rows;
    for (int i = 0; i < view.sidebar()->count(); ++i)
        if (const std::string tag = tagOf(view.sidebar()->item(i)); !tag.empty())
            rows.push_back(tag);
    EXPECT_EQ(rows, (std::vector<std::string>{"xray", "activity", "apps", "largeFiles", "packageCaches", "projectBuilds"}));
}

// A category without items shows its header with size zero and an empty list; "Tümü" and
// "Hiçbiri" change nothing anywhere else.
TEST(ContentView, AnEmptyCategoryShowsZeroAndItsButtonsChangeNothing) {
    Shown shown(sample(), "largeFiles");
    auto& [w, view] = shown;
    EXPECT_EQ(view.page()->findChild<TextLabel*>("categorySize")->text(), Lf("· %@", Style::size(0)));
    EXPECT_EQ(itemList(view)->model()->rowCount(), 0);
    const std::int64_t before = w.model->totalSelectedBytes();
    view.findChild<Button*>("selectAll")->click();
    view.findChild<Button*>("selectNone")->click();
    EXPECT_EQ(w.model->totalSelectedBytes(), before);
}

TEST(ContentView, PagesAreBuiltOncePerTagAndRowsKeepTheirState) {
    Shown shown(sample(), "projectBuilds");
    auto& [w, view] = shown;
    QWidget* page = view.page();
    ItemListView* list = itemList(view);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    const auto items = [&] { return w.model->categories()[0].items; };
    list->setExpanded(items()[0].id, true);
    const ItemDetailView* detail = list->detail(items()[0].id);
    ASSERT_NE(detail, nullptr);
    // Toggling the second item updates the rows in place: the first stays open with the same
    // detail, so its contents are not inspected again.
    w.model->toggle(items()[1], w.model->categories()[0]);
    EXPECT_EQ(view.page(), page);
    EXPECT_EQ(itemList(view), list);
    EXPECT_EQ(list->detail(items()[0].id), detail);
    EXPECT_TRUE(items()[1].selected);
    // The same through a click on the other row's checkbox.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowGeometry(1).checkbox.center());
    EXPECT_FALSE(items()[1].selected);
    EXPECT_EQ(list->detail(items()[0].id), detail);

    view.findChild<Button*>("selectNone")->click();
    for (const ScanItem& i : w.model->categories()[0].items)
        EXPECT_FALSE(i.selected);
    view.findChild<Button*>("selectAll")->click();
    EXPECT_GT(w.model->totalSelectedBytes(), 0);
}

TEST(ContentView, LargeCategoryHandsItsRowsToTheListInParts) {
    std::vector<ScanItem> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(item("dosya-" + std::to_string(i), 1'000'000 + i));
    Shown shown({category(CategoryKey::largeFiles, many)}, "largeFiles");
    const ItemListView* list = itemList(shown.view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), ItemListModel::fetchStep);
}

TEST(ContentView, CleanAndHistoryOpenOneSheetEachAndStartNothing) {
    FakeSheets fakes;
    Shown shown(sample(), "xray", fakes.sheets());
    auto& [w, view] = shown;
    auto* clean = view.findChild<Button*>("cleanButton");
    ASSERT_TRUE(clean->isEnabled());
    clean->click();
    clean->click();
    ASSERT_NE(view.confirmSheet(), nullptr);
    EXPECT_EQ(view.confirmSheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(fakes.confirms, 1) << "a second press while the sheet is open opens nothing";
    EXPECT_EQ(w.cleans, 0);
    EXPECT_TRUE(w.pending.empty()) << "opening the sheet starts no clean";
    view.confirmSheet()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.confirmSheet(), nullptr);

    view.findChild<Button*>("historyButton")->click();
    view.findChild<Button*>("historyButton")->click();
    EXPECT_EQ(fakes.histories, 1);
    ASSERT_NE(view.historySheet(), nullptr);
    EXPECT_EQ(view.historySheet()->windowModality(), Qt::WindowModal);
    view.historySheet()->close();
}

TEST(ContentView, TheRealSheetsOpenByDefault) {
    Shown shown(sample(), "xray");
    auto& [w, view] = shown;
    view.findChild<Button*>("cleanButton")->click();
    ASSERT_NE(view.confirmSheet(), nullptr);
    EXPECT_STREQ(view.confirmSheet()->metaObject()->className(), "CleanConfirmSheet");
    EXPECT_EQ(w.cleans, 0);
    view.confirmSheet()->close();
    view.findChild<Button*>("historyButton")->click();
    ASSERT_NE(view.historySheet(), nullptr);
    EXPECT_STREQ(view.historySheet()->metaObject()->className(), "HistoryView");
    view.historySheet()->close();
}

// The "Taşı" button opens a menu made afresh each time; a disk chosen there that is no longer
// mounted archives nothing and only refreshes the list.
TEST(ContentView, MoveMenuIsMadeOnOpeningAndAVanishedDiskOnlyRefreshes) {
    World w;
    w.volumes = {"/media/u/A&B"};
    w.model->setCategories(sample());
    const int reads = w.volumeReads;
    ContentView view(*w.model, "xray");
    render::render(view, Mode::light, 1080, 720);
    EXPECT_EQ(w.volumeReads, reads + 1) << "the footer's first appearance reads the volumes";
    auto* button = view.findChild<Button*>("moveButton");
    auto* menu = view.findChild<QMenu*>("moveMenu");
    ASSERT_EQ(button->menu(), menu);
    ASSERT_TRUE(button->isEnabled());
    for (int opening = 0; opening < 2; ++opening) {
        emit menu->aboutToShow();
        const auto actions = menu->actions();
        ASSERT_EQ(actions.size(), 3) << "iCloud, a divider and the one disk, not twice";
        EXPECT_TRUE(actions[1]->isSeparator());
        // "&&" is how a menu shows one "&" instead of taking it as a mnemonic.
        EXPECT_TRUE(actions[2]->text().startsWith(QString::fromUtf8("A&&B'e taşı"))) << actions[2]->text().toStdString();
    }
    w.volumes.clear();  // the disk is pulled out while the menu is open
    menu->actions()[2]->trigger();
    EXPECT_EQ(w.volumeReads, reads + 2) << "the list is read again";
    EXPECT_TRUE(w.model->externalVolumes().empty());
    EXPECT_FALSE(w.model->isArchiving());
    EXPECT_TRUE(w.pending.empty()) << "nothing is moved to a disk that is gone";
}

// On a Linux home the categories that read Linux places explain themselves in Linux terms: the
// downloads page names the desktop's own folder, system junk and leftovers name what is read
// here. The move menu offers no iCloud Drive. Both languages and appearances, rendered.
TEST(ContentView, LinuxPagesAndTheMoveMenuNameNoMacPlace) {
    testfs::TempDir home("home");
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n");
    testfs::writeFile(home / "İndirilenler/ubuntu-24.04-desktop-amd64.iso", 4096);
    const Scanner scanner{home.path()};
    const auto explained = [](ScanCategory real, std::vector<ScanItem> items) {
        real.items = std::move(items);
        return real;
    };
    ScanItem iso = item("ubuntu-24.04-desktop-amd64.iso", 6'200'000'000, Safety::confirm);
    iso.subtitle = "kurulum/arşiv · 6 ay+ önce indirildi";
    iso.paths = {fs::path(std::getenv("HOME")) / "İndirilenler/ubuntu-24.04-desktop-amd64.iso"};
    iso.policy = DeletePolicy::trash;
    const std::vector<ScanCategory> categories = {
        explained(scanner.scanSystemJunk(), {item("Çöp Kutusu", 1'800'000'000), item("google-chrome", 900'000'000)}),
        explained(scanner.scanAppLeftovers(), {item("org.gnome.Builder", 640'000'000)}),
        explained(scanner.scanDownloads(1), {iso}),
    };
    ASSERT_EQ(categories[2].explanation.find("~/İndirilenler "), 0u) << categories[2].explanation;
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        const QString lang = language == Language::english ? QStringLiteral("en") : QStringLiteral("tr");
        for (const ScanCategory& c : categories) {
            World w(categories, false);
            const std::string tag(CategoryKeys::rawValue(c.key));
            ContentView view(*w.model, tag);
            const QString name = QStringLiteral("linux_page_%1_%2").arg(lang, QString::fromStdString(tag));
            const QImage light = render::render(view, Mode::light, 1080, 720, name);
            const QImage dark = render::render(view, Mode::dark, 1080, 720, name);
            EXPECT_LT(render::luminance(dark), render::luminance(light)) << name.toStdString();
            const QString explanation = ContentPresenter::explanation(c);
            EXPECT_TRUE(render::shownTexts(view).contains(explanation))
                << name.toStdString() << ": " << render::shownTexts(view).join(" | ").toStdString();
            EXPECT_TRUE(render::namingMacPlaces({explanation}).isEmpty()) << explanation.toStdString();
            if (c.key == CategoryKey::downloads) {
                EXPECT_TRUE(explanation.contains(QString::fromUtf8(" ~/İndirilenler ")) ||
                            explanation.startsWith(QString::fromUtf8("~/İndirilenler ")))
                    << explanation.toStdString();
            }
            for (const QString& cut : render::cutTexts(view))
                ADD_FAILURE() << name.toStdString() << ": cut text \"" << cut.toStdString() << "\"";

            if (c.key != CategoryKey::downloads)
                continue;
            // The move menu over the selected download, with one disk and with none.
            for (const bool disk : {true, false}) {
                w.volumes = disk ? std::vector<fs::path>{"/media/kullanici/Yedek Disk"} : std::vector<fs::path>{};
                w.model->refreshVolumes();
                auto* menu = view.findChild<QMenu*>("moveMenu");
                ASSERT_NE(menu, nullptr);
                emit menu->aboutToShow();
                QStringList titles;
                for (const QAction* a : menu->actions()) {
                    EXPECT_FALSE(a->isSeparator()) << "nothing to set apart without the iCloud entry";
                    titles << a->text();
                }
                EXPECT_TRUE(render::namingMacPlaces(titles).isEmpty()) << titles.join(" | ").toStdString();
                EXPECT_EQ(titles.size(), disk ? 1 : 2) << titles.join(" | ").toStdString();
                const QString menuName = QStringLiteral("linux_move_menu_%1_%2").arg(lang, disk ? "disk" : "none");
                for (const Mode mode : {Mode::light, Mode::dark})
                    EXPECT_FALSE(render::isBlank(render::render(*menu, mode, menu->sizeHint().width(), 0, menuName)));
            }
        }
    }
}

// Every page and the start screen at the window's opening and minimum sizes, both appearances:
// drawn, dark darker, the footer's buttons whole.
TEST(ContentView, EveryPageRendersAtTheWindowSizes) {
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        for (const char* tag : {"start", "xray", "activity", "apps", "projectBuilds", "largeFiles"}) {
            World w;
            if (std::string(tag) != "start")
                w.model->setCategories(sample());
            ContentView view(*w.model, std::string(tag) == "start" ? "xray" : tag);
            for (const QSize size : {QSize(1080, 720), QSize(680, 500)}) {
                const QString name = QStringLiteral("main_%1_%2_%3").arg(language == Language::english ? "en" : "tr", tag).arg(size.width());
                const QImage light = render::render(view, Mode::light, size.width(), size.height(), name);
                const QImage dark = render::render(view, Mode::dark, size.width(), size.height(), name);
                EXPECT_FALSE(render::isBlank(light)) << name.toStdString();
                EXPECT_LT(render::luminance(dark), render::luminance(light)) << name.toStdString();
                for (const char* button : {"cleanButton", "smartButton"}) {
                    auto* b = view.findChild<Button*>(button);
                    EXPECT_GE(b->width(), b->sizeHint().width()) << name.toStdString() << " " << button;
                }
            }
        }
    }
}

// A model update that keeps the category keys (a toggle, a rescan with the same kinds) updates
// the sidebar in place: the user's row stays selected and the list stays where it was scrolled.
TEST(ContentView, SidebarKeepsSelectionAndScrollAcrossUpdates) {
    Shown shown(everyKind(), "xray", {}, QSize(680, 500));
    auto& [w, view] = shown;
    QListWidget* bar = view.sidebar();
    QScrollBar* scroll = bar->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the fixture must make the sidebar scroll";
    const std::string last(CategoryKeys::rawValue(CategoryKeys::allCases().back()));

    const std::pair<const char*, std::function<void()>> updates[] = {
        {"toggle", [&] { w.model->toggle(w.model->categories()[0].items[0], w.model->categories()[0]); }},
        {"rescan, same kinds", [&] { w.model->setCategories(everyKind()); }},
        {"select all", [&] { w.model->setAll(w.model->categories().back(), true); }},
    };
    for (const int position : {0, -1}) {  // -1: scrolled to the end
        bar->setCurrentItem(bar->item(bar->count() - 1));  // as a click on the last row
        ASSERT_EQ(view.selectedTag().value_or(""), last);
        QWidget* lastRow = bar->itemWidget(bar->item(bar->count() - 1));
        scroll->setValue(position < 0 ? scroll->maximum() : position);
        const int value = scroll->value();
        for (const auto& [what, update] : updates) {
            SCOPED_TRACE(std::string(what) + (position < 0 ? " at the end" : " at the top"));
            update();
            EXPECT_EQ(view.selectedTag().value_or(""), last);
            EXPECT_EQ(tagOf(bar->currentItem()), last);
            EXPECT_TRUE(bar->currentItem()->isSelected());
            EXPECT_EQ(scroll->value(), value);
            EXPECT_EQ(bar->itemWidget(bar->item(bar->count() - 1)), lastRow) << "rows are updated, not rebuilt";
            EXPECT_EQ(view.page()->objectName(), "categoryPage");
        }
    }
}

// Up and down move the selection row by row and pass over the two section headers, which
// cannot be selected; each move opens its page.
TEST(ContentView, ArrowKeysMoveTheSidebarSelectionPastTheHeaders) {
    Shown shown(sample(), "xray");
    auto& [w, view] = shown;
    QListWidget* bar = view.sidebar();
    bar->setFocus();
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Down, "activity"},     {Qt::Key_Down, "apps"},          {Qt::Key_Down, "projectBuilds"},
        {Qt::Key_Down, "packageCaches"}, {Qt::Key_Down, "largeFiles"},    {Qt::Key_Down, "largeFiles"},
        {Qt::Key_Up, "packageCaches"},  {Qt::Key_Up, "projectBuilds"},   {Qt::Key_Up, "apps"},
        {Qt::Key_Up, "activity"},       {Qt::Key_Up, "xray"},            {Qt::Key_Up, "xray"},
    };
    int step = 0;
    for (const auto& [key, tag] : steps) {
        SCOPED_TRACE("step " + std::to_string(++step));
        QTest::keyClick(bar, key);
        EXPECT_EQ(view.selectedTag().value_or(""), tag);
        EXPECT_EQ(tagOf(bar->currentItem()), tag);
    }
    QTest::keyClick(bar, Qt::Key_Down);
    EXPECT_EQ(view.page()->objectName(), "activity");
}

// No shortcuts: Tab walks the window in reading order, the header's buttons, the sidebar, the
// page, then the footer's buttons, and comes back round to the header.
TEST(ContentView, TabWalksHeaderSidebarPageAndFooterInOrder) {
    std::vector<ScanCategory> cats = sample();
    for (int i = 0; i < 60; ++i)
        cats[0].items.push_back(item("modül-" + std::to_string(i), 10'000'000));
    Shown shown(cats, "projectBuilds");
    ContentView& view = shown.view;
    view.activateWindow();
    QWidget* first = view.findChild<Button*>("historyButton");
    first->setFocus();

    const auto region = [&](QWidget* f) -> std::string {
        for (const char* name : {"header", "sidebar", "detail", "footer"})
            if (auto* r = view.findChild<QWidget*>(name); r == f || r->isAncestorOf(f))
                return name;
        return "elsewhere: " + f->objectName().toStdString();
    };
    std::vector<std::string> regions;
    std::vector<std::string> header, footer;
    int lists = 0;
    QWidget* focus = first;
    for (int i = 0; i < 400; ++i) {
        const std::string r = region(focus);
        if (regions.empty() || regions.back() != r)
            regions.push_back(r);
        if (r == "header")
            header.push_back(focus->objectName().toStdString());
        if (r == "footer")
            footer.push_back(focus->objectName().toStdString());
        if (focus == itemList(view))
            ++lists;
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = view.focusWidget();
        ASSERT_NE(focus, nullptr);
        if (focus == first)
            break;
    }
    EXPECT_EQ(focus, first) << "Tab comes back to the first button";
    EXPECT_EQ(regions, (std::vector<std::string>{"header", "sidebar", "detail", "footer"}));
    EXPECT_EQ(header, (std::vector<std::string>{"historyButton", "settingsButton", "scanButton"}));
    EXPECT_EQ(footer, (std::vector<std::string>{"moveButton", "smartButton", "cleanButton"}));
    EXPECT_EQ(lists, 1) << "the item list is one stop; its keys walk the rows";
    QTest::keyClick(first, Qt::Key_Backtab);
    EXPECT_EQ(view.focusWidget(), view.findChild<Button*>("cleanButton")) << "Shift+Tab goes round the other way";
}

// At the smallest window, with every footer part shown and the longest figures, the total
// vanished ("Te…"): the total and the clean button keep their whole texts in every state, the
// move and smart-selection buttons give way to their symbols first, and nothing is cut off.
TEST(ContentView, FooterKeepsTheTotalAndTheCleanButtonWholeAtTheSmallestWindow) {
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        World w;
        std::vector<ScanCategory> cats = sample();
        cats[0].items.push_back(item("Masaüstü/Çok büyük bir arşiv dosyası.zip", 987'600'000'000));
        w.model->setCategories(cats);
        ContentView view(*w.model, "projectBuilds");
        render::render(view, Mode::light, 680, 500);
        auto* footer = view.findChild<QWidget*>("footer");
        const auto check = [&](const std::string& state) {
            const std::string lang = language == Language::english ? "en" : "tr";
            SCOPED_TRACE(state + " (" + lang + ")");
            for (const Mode mode : {Mode::light, Mode::dark})
                render::render(view, mode, 680, 500, QString::fromStdString("main_footer_" + lang + "_" + state));
            EXPECT_EQ(view.width(), 680) << "the window cannot be made as small as it should";
            const QRect inside = footer->contentsRect().translated(footer->mapTo(&view, QPoint(0, 0))) & view.rect();
            auto* summary = view.findChild<SymbolLabel*>("summary");
            EXPECT_FALSE(summary->label()->isElided()) << summary->label()->text().toStdString();
            EXPECT_GE(summary->width(), summary->sizeHint().width());
            QRect previous(summary->mapTo(&view, QPoint(0, 0)), summary->size());
            EXPECT_TRUE(inside.contains(previous)) << "the summary lies outside the footer";
            for (const char* name : {"moveButton", "smartButton", "cleanButton"}) {
                auto* b = view.findChild<Button*>(name);
                const QRect r(b->mapTo(&view, QPoint(0, 0)), b->size());
                EXPECT_TRUE(inside.contains(r)) << name << " lies outside the footer";
                EXPECT_GE(b->width(), b->sizeHint().width()) << name;
                const int needed = b->fontMetrics().horizontalAdvance(b->text());
                EXPECT_LT(needed, b->width()) << name << " cannot hold \"" << b->text().toStdString() << "\"";
                EXPECT_FALSE(previous.intersects(r)) << name << " overlaps its neighbour";
                // A button that gave way keeps its symbol and says its text in its tooltip.
                if (b->text().isEmpty()) {
                    EXPECT_NE(std::string(name), "cleanButton") << "the clean button never gives way";
                    EXPECT_FALSE(b->symbol().empty());
                    EXPECT_FALSE(b->toolTip().split(u'\n').front().isEmpty());
                }
                previous = r;
            }
        };
        check("selection");
        // An upload to iCloud pending, then archiving to a disk with a long name: every part
        // of the footer in the same row.
        w.model->performICloudArchive();
        w.runNext();
        ASSERT_GT(w.model->iCloudPendingBytes(), 0);
        check("upload");
        w.volumes = {"/media/u/Çok Uzun Adlı Yedekleme Diski"};
        w.model->performArchive("/media/u/Çok Uzun Adlı Yedekleme Diski");
        ASSERT_TRUE(w.model->isArchiving());
        EXPECT_TRUE(view.findChild<QWidget*>("iCloudPending")->isVisible());
        EXPECT_TRUE(view.findChild<QWidget*>("archivingText")->isVisible());
        check("archiving");
        // A wide window has room for every text again.
        render::render(view, Mode::light, 1080, 720);
        EXPECT_FALSE(view.findChild<Button*>("moveButton")->text().isEmpty());
        EXPECT_FALSE(view.findChild<Button*>("smartButton")->text().isEmpty());
    }
}

TEST(ContentFooter, MoveThenSmartSelectionGiveWayWhenTheRowIsShort) {
    const ContentFooter::Widths w{.fixed = 400, .moveFull = 150, .moveCompact = 50, .smartFull = 160, .smartCompact = 40};
    struct Case {
        int width;
        ContentFooter::Fit fit;
    };
    const Case cases[] = {
        {2000, {}},
        {710, {}},                                               // exactly everything
        {709, {.compactMove = true}},
        {610, {.compactMove = true}},                            // the move button's symbol and the whole smart button
        {609, {.compactMove = true, .compactSmart = true}},
        {300, {.compactMove = true, .compactSmart = true}},      // nothing else gives way here
    };
    for (const Case& c : cases) EXPECT_EQ(ContentFooter::fit(c.width, w), c.fit) << c.width;
}

// The X-ray page follows its report by identity: the minute's disk refresh and a settings
// change bring no new report, so a keyboard user reading the report keeps the line widgets,
// the scroll position and the focus they had.
TEST(ContentView, XRayPageKeepsItsLinesScrollAndFocusAcrossUnrelatedUpdates) {
    Shown shown(sample(), "xray", {}, QSize(680, 500));
    auto& [w, view] = shown;
    w.model->setXRay(*xrayfixture::report());
    QCoreApplication::processEvents();
    auto* scroll = view.page()->findChild<QScrollArea*>("xrayScroll");
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the fixture must make the report scroll";
    bar->setValue(bar->maximum() / 2);
    const auto lines = view.page()->findChildren<XRayLine*>();
    ASSERT_FALSE(lines.isEmpty());
    QWidget* button = view.page()->findChildren<QWidget*>("xrayReveal").value(1);
    ASSERT_NE(button, nullptr);
    view.activateWindow();
    button->setFocus();
    ASSERT_EQ(view.focusWidget(), button);
    const int position = bar->value();

    const std::pair<const char*, std::function<void()>> updates[] = {
        {"disk refresh", [&] { w.model->refreshDisk(); }},
        {"settings change", [&] { w.model->settings().setNotifyManual(!w.model->settings().notifyManual()); }},
        {"volumes read again", [&] { w.model->refreshVolumes(); }},
    };
    for (const auto& [what, update] : updates) {
        SCOPED_TRACE(what);
        update();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view.page()->findChildren<XRayLine*>(), lines) << "the lines were built again";
        EXPECT_EQ(bar->value(), position);
        EXPECT_EQ(view.focusWidget(), button);
    }
    // A new report is a new set of lines.
    const QPointer<XRayLine> first = lines.first();
    w.model->setXRay(*xrayfixture::report());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}
