// The main window over a passive model with a scripted world: the start screen and the split,
// the selection repair, pages built once per tag with rows that keep their state, lazy item
// rows, the footer's actions and sheets, and renders of every page at the window's sizes.
#include "Render.h"

#include "app/AppState.h"
#include "ui/Button.h"
#include "ui/ContentView.h"
#include "ui/ItemRow.h"
#include "ui/TextLabel.h"

#include <QDialog>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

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
    std::unique_ptr<AppState> model;

    World() {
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
        s.freeBytes = [] { return std::optional<std::int64_t>(120'500'000'000); };
        s.totalBytes = [] { return std::int64_t{500'000'000'000}; };
        s.externalVolumes = [] { return std::vector<fs::path>{}; };
        s.isBuildRunning = [] { return false; };
        s.hasFullDiskAccess = [] { return true; };
        s.defaults = Defaults(fs::path(std::getenv("HOME")) / "content.json");
        s.home = fs::path(std::getenv("HOME"));
        AppState::Options o;
        o.passive = true;
        model = std::make_unique<AppState>(std::move(s), o);
    }
};

std::vector<ScanCategory> sample() {
    return {category(CategoryKey::projectBuilds,
                     {item("Çok-uzun-adlı-mobil-uygulama-projesi/build", 2'400'000'000),
                      item("istanbul-harita/target", 900'000'000, Safety::confirm, false)}),
            category(CategoryKey::packageCaches, {item("npm", 1'200'000'000), item("pip", 300'000'000)}),
            category(CategoryKey::largeFiles, {})};
}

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

int builtRows(const ContentView& view) { return static_cast<int>(view.page()->findChildren<ItemRow*>().size()); }

}  // namespace

TEST(ContentView, StartScreenUntilAScanStarts) {
    World w;
    ContentView view(*w.model, "xray");
    render::render(view, Mode::light, 1080, 720);
    EXPECT_TRUE(view.findChild<QWidget*>("startScreen")->isVisibleTo(&view));
    auto* scan = view.findChild<Button*>("scanButton");
    EXPECT_EQ(scan->text(), QString::fromUtf8("Tara"));
    scan->click();
    // The split replaces the start screen at once, the button waits for the scan.
    EXPECT_FALSE(view.findChild<QWidget*>("startScreen")->isVisibleTo(&view));
    EXPECT_EQ(scan->text(), QString::fromUtf8("Taranıyor…"));
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_TRUE(view.sidebar()->isVisibleTo(&view));
}

TEST(ContentView, SelectionFallsBackToTheXRayWhenItsCategoryIsMissing) {
    World w;
    w.model->setCategories(sample());
    ContentView view(*w.model, "duplicates");
    render::render(view, Mode::light, 1080, 720);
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

TEST(ContentView, PagesAreBuiltOncePerTagAndRowsKeepTheirState) {
    World w;
    w.model->setCategories(sample());
    ContentView view(*w.model, "projectBuilds");
    render::render(view, Mode::light, 1080, 720);
    QWidget* page = view.page();
    auto rows = page->findChildren<ItemRow*>();
    ASSERT_EQ(rows.size(), 2);
    rows[0]->setExpanded(true);
    // Toggling the second item updates the rows in place: the first stays open.
    const ScanItem second = rows[1]->item();
    w.model->toggle(second, w.model->categories()[0]);
    EXPECT_EQ(view.page(), page);
    EXPECT_TRUE(rows[0]->isExpanded());
    EXPECT_TRUE(rows[1]->item().selected);

    view.findChild<Button*>("selectNone")->click();
    for (const ScanItem& i : w.model->categories()[0].items)
        EXPECT_FALSE(i.selected);
    view.findChild<Button*>("selectAll")->click();
    EXPECT_GT(w.model->totalSelectedBytes(), 0);
}

TEST(ContentView, LargeCategoryBuildsRowsInBatches) {
    World w;
    std::vector<ScanItem> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(item("dosya-" + std::to_string(i), 1'000'000 + i));
    w.model->setCategories({category(CategoryKey::largeFiles, many)});
    ContentView view(*w.model, "largeFiles");
    render::render(view, Mode::light, 1080, 720);
    EXPECT_LE(builtRows(view), 40);
    EXPECT_GT(builtRows(view), 0);
}

TEST(ContentView, CleanAndHistoryOpenOneSheetEachAndStartNothing) {
    World w;
    w.model->setCategories(sample());
    FakeSheets fakes;
    ContentView view(*w.model, "xray", fakes.sheets());
    render::render(view, Mode::light, 1080, 720);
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
    World w;
    w.model->setCategories(sample());
    ContentView view(*w.model, "xray");
    render::render(view, Mode::light, 1080, 720);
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
                const QImage light = render::render(view, Mode::light, size.width(), size.height(), name + "_light");
                const QImage dark = render::render(view, Mode::dark, size.width(), size.height(), name + "_dark");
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
