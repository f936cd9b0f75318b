// The uninstaller page, its rows and the removal sheet over a scripted model: drops, the
// sheet's choices and outcomes, the list's states, and renders in both appearances and
// languages.
#include "Render.h"

#include "app/Desktop.h"
#include "app/Localize.h"
#include "app/Tasks.h"
#include "platform/SystemPaths.h"
#include "ui/AppDropZone.h"
#include "ui/AppRow.h"
#include "ui/Button.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/UninstallSheet.h"
#include "ui/UninstallerView.h"
#include "uninstaller/Uninstaller.h"

#include "TestFs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLayout>
#include <QMimeData>
#include <QDropEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;
using AppAppearance::Mode;
using namespace std::chrono;

namespace {

// A fixed present, 20000 days after the clock's epoch. Last-use dates are counted back from it and
// the views get it as their clock, so idle times do not depend on the day the tests run.
const system_clock::time_point kNow = system_clock::time_point{} + hours(24 * 20000);

// Polls the condition while running the event loop, so results posted to this thread can arrive.
// The condition is checked before the deadline, so one that already holds succeeds without
// processing any events. Returns false after 60 seconds, which callers turn into a failed
// assertion.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = steady_clock::now() + seconds(60);
    while (!done()) {
        if (steady_clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // Yields the processor to the worker threads whose results are awaited.
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// For checks that nothing happens, where there is no condition to wait for. The counter passes 20
// on the 21st call, so events are processed in 20 rounds before it returns.
void settle() {
    waitFor([n = 0]() mutable { return ++n > 20; });
}

// Writes the smallest property list that gives a bundle an identifier and a name. Both are pasted
// in unescaped, so they must not contain & or <.
void writeInfo(const fs::path& bundle, const std::string& id, const std::string& name) {
    testfs::writeText(bundle / "Contents/Info.plist",
                      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" + id +
                          "</string><key>CFBundleName</key><string>" + name + "</string></dict></plist>");
}

// Builds an application without touching the disk. Without idleDays, lastUsed stays empty, which
// stands for an unknown last use; 120 gives a date 2880 hours before kNow.
InstalledApp sample(const std::string& name, std::int64_t bytes, std::optional<int> idleDays) {
    InstalledApp app{.url = "/Applications/" + name + ".app", .name = name, .bundleID = "com.example." + name,
                     .appBytes = bytes};
    if (idleDays) app.lastUsed = kNow - hours(24 * *idleDays);
    return app;
}

// A scripted world for the model: the listing, running instances and the Trash.
struct World {
    std::vector<InstalledApp> listing;
    bool running = false;
    // 0 lets moves succeed; any other value is returned as the error, and the path is then not
    // recorded in moved.
    int trashError = 0;
    std::vector<fs::path> moved;
    std::mutex mutex;  // measure runs on several threads at once during a reload
    // Which bundles were measured, in the order the calls got the lock.
    std::vector<fs::path> prepared;
    // Declared last and so destroyed first, while the mutex and the vectors that its jobs use
    // still exist.
    Tasks tasks;  // the application's task service, as the model gets it there

    // The callbacks capture this, so the World must outlive the model built from them; the tests
    // declare it first for that reason. They read the fields when called, so a test can change
    // running or trashError after the model exists.
    Uninstaller::Environment environment() {
        Uninstaller::Environment env;
        env.list = [this] { return listing; };
        // Records the call and leaves the application as it is, so the sizes and traces a test
        // sets are the ones shown.
        env.measure = [this](InstalledApp& a) {
            std::lock_guard lock(mutex);
            prepared.push_back(a.url);
        };
        env.instances = [this](const InstalledApp&) {
            return running ? std::vector<RunningApps::Instance>{{4242, 1}} : std::vector<RunningApps::Instance>{};
        };
        // Claims that the quit request was delivered but does not clear running: an application
        // that ignores the request is one for which running stays true.
        env.terminate = [](const RunningApps::Instance&) { return true; };
        env.ended = [this](const RunningApps::Instance&) { return !running; };
        env.moveToTrash = [this](const fs::path& p) {
            if (trashError != 0) return trashError;
            moved.push_back(p);
            return 0;
        };
        // Goes by the identifier alone; the path is not looked at.
        env.isProtected = [](const fs::path&, const std::string& id) { return id.starts_with("com.apple."); };
        env.guard.emplace("/nonexistent-home", std::vector<std::string>{}, "/nonexistent-tmp");
        // Looks the key up at the time of the call, so the model's texts follow the language in
        // force then.
        env.translate = [](const std::string& key) { return L(key).toStdString(); };
        // Three checks one millisecond apart let the wait for a running application give up almost
        // at once.
        env.checkInterval = milliseconds(1);
        env.checks = 3;
        env.run = tasks.runner(Tasks::Kind::read);
        env.holdChange = [this] { return tasks.holdChange(); };
        return env;
    }
};

// The figures are chosen to be told apart in the totals: 120 MB for the bundle, 40 MB for the
// first trace and 2 MB for the second, 162 MB together. The last field of the second trace is
// true, which marks it as matched by name only.
InstalledApp withTraces() {
    InstalledApp app = sample("Kalem", 120'000'000, 3);
    app.leftovers = {Leftover{"/h/Library/Caches/com.example.Kalem", 40'000'000, "Önbellek", false},
                     Leftover{"/h/Library/Application Support/Kalem", 2'000'000, "Uygulama verisi", true}};
    return app;
}

// Finds a descendant by type and object name, or null. Names such as "name" and "reveal" repeat in
// each row, so the root passed in must be the row that is meant.
template <class T>
T* child(QWidget& root, const char* name) {
    return root.findChild<T*>(QString::fromLatin1(name));
}

// Uses isVisibleTo, which also works while the view itself is not on screen. The order of
// findChildren follows the object tree and says nothing of the list's order once rows have been
// moved, hence the sort.
std::vector<QWidget*> visibleRows(UninstallerView& view) {
    std::vector<QWidget*> out;
    for (AppRow* row : view.findChildren<AppRow*>())
        if (row->isVisibleTo(&view)) out.push_back(row);
    // In list order: each row sits in its holder, which the list's layout orders.
    const auto index = [](QWidget* row) {
        QWidget* holder = row->parentWidget();
        return holder->parentWidget()->layout()->indexOf(holder);
    };
    std::sort(out.begin(), out.end(), [&](QWidget* a, QWidget* b) { return index(a) < index(b); });
    return out;
}

std::vector<std::string> rowNames(UninstallerView& view) {
    std::vector<std::string> out;
    for (QWidget* row : visibleRows(view)) out.push_back(child<TextLabel>(*row, "name")->text().toStdString());
    return out;
}

}  // namespace

TEST(UninstallerView, DropsPrepareOnlyTheFirstExactAppBundle) {
    testfs::TempDir dir("drops");
    // The name in the property list equals the file name without its extension, so the sheet's
    // title tells which bundle was opened.
    for (const char* name : {"One", "Two", "Three", "Foo"}) writeInfo(dir / (std::string(name) + ".app"), "com.x." + std::string(name), name);
    // The byte E9 alone is not valid UTF-8; the property list inside gives the name to be shown.
    writeInfo(dir / "caf\xE9.app", "com.x.cafe", "Café");
    // Needs a file system that tells case apart, as Foo.app lies beside it. The bundle is
    // complete, so only its extension can be the reason for refusing it.
    writeInfo(dir / "FOO.APP", "com.x.upper", "Upper");
    testfs::makeDir(dir / "Belgeler");
    testfs::writeText(dir / "rapor.pdf", "%PDF");
    // Serves the ASCII names. The bundle with the E9 byte gets a hand-written percent-encoded URL
    // in the table instead, since a QString cannot carry that byte reliably.
    const auto url = [&](const std::string& name) { return QUrl::fromLocalFile(QFile::decodeName((dir / name).c_str())); };

    struct Case {
        const char* name;
        QList<QUrl> urls;
        // The name the sheet must show, or empty when the drop must open nothing.
        std::optional<std::string> opens;
    };
    const Case cases[] = {
        {"first of three", {url("One.app"), url("Two.app"), url("Three.app")}, "One"},
        {"capital extension", {url("FOO.APP")}, std::nullopt},
        {"folder", {url("Belgeler")}, std::nullopt},
        {"document", {url("rapor.pdf")}, std::nullopt},
        {"trailing slash", {QUrl(url("Foo.app").toString() + "/")}, "Foo"},
        {"name that is not UTF-8", {QUrl(QStringLiteral("file://") + QString::fromLatin1(dir.path().c_str()) + "/caf%E9.app")}, "Café"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps prepared down to that case's calls. View, model and
        // world are destroyed in the reverse order, each before what it refers to.
        World world;
        Uninstaller model(world.environment());
        UninstallerView view(model);
        EXPECT_TRUE(view.dropUrls(c.urls)) << "a drop of files is always taken";
        // Gives a wrongly opened sheet time to appear; without it the checks for no sheet could
        // pass too early.
        settle();
        if (c.opens) {
            ASSERT_TRUE(waitFor([&] { return view.sheet() != nullptr; }));
            EXPECT_EQ(view.sheet()->app().name, *c.opens);
            // With three bundles dropped, one entry shows that the other two were not even
            // measured.
            EXPECT_EQ(world.prepared.size(), 1u);
            view.sheet()->close();
        } else {
            EXPECT_EQ(view.sheet(), nullptr);
            EXPECT_TRUE(world.prepared.empty());
        }
    }
    World world;
    Uninstaller model(world.environment());
    UninstallerView view(model);
    EXPECT_FALSE(view.dropUrls({}));
}

TEST(UninstallerView, ListFollowsTheModelAndReusesRows) {
    World world;
    // Sizes and idle times disagree on purpose, so the two sort orders give different lists. The
    // third application has no known last use.
    world.listing = {sample("Büyük", 900'000'000, 10), sample("Eski", 50'000'000, 120), sample("Bilinmeyen", 70'000'000, std::nullopt)};
    Uninstaller model(world.environment());
    UninstallerView view(model);
    view.setClock([] { return kNow; });
    render::render(view, Mode::light, 866, 600);  // shown: the first showing loads
    // Must hold as soon as the view has been shown, before the wait below for loading to end.
    EXPECT_TRUE(model.loaded());
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    // By size, largest first: 900, 70 and 50 MB.
    EXPECT_EQ(rowNames(view), (std::vector<std::string>{"Büyük", "Bilinmeyen", "Eski"}));
    EXPECT_FALSE(child<QWidget>(view, "placeholder")->isVisibleTo(&view));
    // The rows shown, by name.
    const auto rowsByName = [&] {
        // Maps names to widgets so that row identity can be compared before and after a change;
        // were a name listed twice, the row found last would win.
        std::map<std::string, AppRow*> out;
        for (AppRow* row : view.findChildren<AppRow*>())
            out[child<TextLabel>(*row, "name")->text().toStdString()] = row;
        return out;
    };
    AppRow* const big = rowsByName().at("Büyük");

    // Banner: one application idle for 120 days; its button orders the list.
    ASSERT_TRUE(child<QWidget>(view, "banner")->isVisibleTo(&view));
    // Only Eski counts, with 120 idle days and 50 MB. Büyük was used 10 days ago, and Bilinmeyen
    // is left out because its last use is unknown.
    EXPECT_EQ(child<TextLabel>(view, "bannerText")->text().toStdString(), "3 aydır açmadığın 1 uygulama 50 MB yer kaplıyor.");
    child<Button>(view, "bannerButton")->click();
    EXPECT_TRUE(view.sortUnused());
    // Unknown last use comes first, then the longest idle: 120 days before 10.
    EXPECT_EQ(rowNames(view), (std::vector<std::string>{"Bilinmeyen", "Eski", "Büyük"}));
    // The button now offers the way back to the order by size.
    EXPECT_EQ(child<Button>(view, "bannerButton")->text().toStdString(), "Boyuta göre sırala");
    EXPECT_EQ(rowsByName().at("Büyük"), big) << "a row that stays listed is moved, not built anew";

    // Search narrows the rows, not the banner; a miss leaves an empty list and no placeholder.
    child<QLineEdit>(view, "search")->setText(QStringLiteral("BÜY"));
    // The match ignores case for Turkish letters too: "BÜY" finds "Büyük".
    EXPECT_EQ(rowNames(view), std::vector<std::string>{"Büyük"});
    EXPECT_EQ(rowsByName().at("Büyük"), big);
    EXPECT_TRUE(child<QWidget>(view, "banner")->isVisibleTo(&view));
    child<QLineEdit>(view, "search")->setText(QStringLiteral("yok"));
    EXPECT_TRUE(rowNames(view).empty());
    EXPECT_FALSE(child<QWidget>(view, "placeholder")->isVisibleTo(&view));
    child<QLineEdit>(view, "search")->clear();
    // Clearing the search brings the rows back in the order by last use, which the search has not
    // reset.
    EXPECT_EQ(rowNames(view), (std::vector<std::string>{"Bilinmeyen", "Eski", "Büyük"}));

    // A reload while applications are shown keeps the list and shows the header spinner only.
    child<Button>(view, "reload")->click();
    // No events have run since the click, so loading must be set within the click itself.
    EXPECT_TRUE(model.loading());
    EXPECT_TRUE(child<QWidget>(view, "headerSpinner")->isVisibleTo(&view));
    EXPECT_EQ(rowNames(view).size(), 3u);
    // Waits for the reload to finish before the model and the world it uses go out of scope.
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
}

TEST(UninstallerView, DropZoneHoversForLocalFilesAndTakesTheDrop) {
    World world;
    Uninstaller model(world.environment());
    UninstallerView view(model);
    render::render(view, Mode::light, 866, 600);
    auto* zone = child<AppDropZone>(view, "dropZone");
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.com/x.app"))});
    QDragEnterEvent webEnter(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &webEnter);
    EXPECT_FALSE(webEnter.isAccepted());
    EXPECT_FALSE(zone->hovering());

    QMimeData files;
    // Neither path needs to exist: hovering depends on the URLs being local files, not on what
    // lies behind them.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/nowhere/Belge.pdf")), QUrl::fromLocalFile(QStringLiteral("/nowhere/X.app"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(zone->hovering());
    // Taken between enter and drop, the only time the zone shows its hover look.
    const QImage hovered = render::render(view, Mode::light, 866, 600, QStringLiteral("uninstaller_drop_hover"));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);
    EXPECT_TRUE(drop.isAccepted()) << "a drop is accepted before anything is looked at";
    EXPECT_FALSE(zone->hovering());
    // Time for a sheet to open by mistake, for instance for the application in second place.
    settle();
    EXPECT_EQ(view.sheet(), nullptr) << "the first item is a document: nothing opens";
    EXPECT_FALSE(render::isBlank(hovered));
}

TEST(UninstallerView, PlaceholderOnlyWhileTheFirstLoadRuns) {
    World world;
    Uninstaller model(world.environment());
    UninstallerView view(model);
    // Called on the model directly, since the view is not shown here and so starts no load of its
    // own.
    model.reload();
    EXPECT_TRUE(child<QWidget>(view, "placeholder")->isVisibleTo(&view));
    ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
    EXPECT_FALSE(child<QWidget>(view, "placeholder")->isVisibleTo(&view));
    // The listing is empty, so once the load has ended neither rows, banner nor message may
    // remain.
    EXPECT_TRUE(rowNames(view).empty());
    EXPECT_FALSE(child<QWidget>(view, "banner")->isVisibleTo(&view));
    EXPECT_FALSE(child<QWidget>(view, "message")->isVisibleTo(&view));
}

TEST(UninstallSheet, ChoicesDecideTheTotalAndWhatMoves) {
    World world;
    Uninstaller model(world.environment());
    UninstallSheet sheet(model, withTraces());
    // Looks the label up and reads it again at each call, so the checks below see the current
    // text.
    const auto subtitle = [&] { return child<TextLabel>(sheet, "subtitle")->text().toStdString(); };
    const auto removeText = [&] { return child<Button>(sheet, "remove")->text().toStdString(); };
    // 120 + 40 + 2 = 162 MB, for the application and two traces.
    EXPECT_EQ(subtitle(), "162 MB açılacak · uygulama + 2 iz");
    EXPECT_EQ(removeText(), "Kaldır · 162 MB");

    // The bundle's row has no checkbox; the name match shows its own symbol and tag.
    EXPECT_EQ(child<QWidget>(sheet, "bundleRow")->findChildren<QCheckBox*>().size(), 0u);
    const auto traceRows = sheet.findChildren<QWidget*>(QStringLiteral("traceRow"));
    // Fatal, because the rows are indexed below; they come in the order of the leftovers, the name
    // match second.
    ASSERT_EQ(traceRows.size(), 2);
    EXPECT_EQ(child<SymbolView>(*traceRows[1], "symbol")->symbol(), "questionmark.folder");
    // The detail ends in the folder that holds the trace, not in the trace's own path.
    EXPECT_EQ(child<TextLabel>(*traceRows[1], "rowDetail")->text().toStdString(), "Uygulama verisi · 🟡 adla eşleşti · /h/Library/Application Support");
    EXPECT_EQ(child<SymbolView>(*traceRows[0], "symbol")->symbol(), "folder");

    // Every row reveals its own item, checked or not, through the desktop seam.
    std::vector<fs::path> revealed;
    Desktop::install({.reveal = [&](const fs::path& p) { revealed.push_back(p); }});
    child<Button>(*traceRows[1], "reveal")->click();
    child<Button>(*child<QWidget>(sheet, "bundleRow"), "reveal")->click();
    // The hook refers to a local vector, so it is taken out before the test ends.
    Desktop::install({});
    EXPECT_EQ(revealed, (std::vector<fs::path>{"/h/Library/Application Support/Kalem", "/Applications/Kalem.app"}));

    const auto boxes = sheet.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2);
    // Drops the 40 MB trace: 162 - 40 = 122. Dropping the 2 MB trace next leaves the 120 MB of the
    // bundle.
    boxes[0]->setChecked(false);
    EXPECT_EQ(subtitle(), "122 MB açılacak · uygulama + 1 iz");
    boxes[1]->setChecked(false);
    EXPECT_EQ(subtitle(), "120 MB açılacak · uygulama + 0 iz");
    EXPECT_EQ(removeText(), "Kaldır · 120 MB");
    // Goes up to 160 MB and back to 120, so a total that drifted with each change would show.
    boxes[0]->setChecked(true);
    boxes[0]->setChecked(false);
    EXPECT_EQ(subtitle(), "120 MB açılacak · uygulama + 0 iz") << "rechecking restores the previous figures";

    child<Button>(sheet, "remove")->click();
    // Checked before any events run: the sheet must switch to its working state within the click,
    // ahead of the model's answer.
    EXPECT_TRUE(sheet.working());
    EXPECT_FALSE(child<Button>(sheet, "remove")->isEnabled());
    EXPECT_TRUE(removeText().empty()) << "only the spinner shows while working";
    EXPECT_TRUE(child<Button>(sheet, "cancel")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return sheet.result().has_value(); }));
    // Both traces are unchecked, so neither may reach the Trash.
    EXPECT_EQ(world.moved, std::vector<fs::path>{"/Applications/Kalem.app"}) << "the bundle alone moves";
    EXPECT_TRUE(sheet.result()->first);
    EXPECT_EQ(child<SymbolLabel>(sheet, "outcome")->symbolView()->symbol(), "checkmark.circle.fill");
    EXPECT_TRUE(child<QWidget>(sheet, "hint")->isVisibleTo(&sheet));
    EXPECT_EQ(child<SymbolLabel>(sheet, "outcome")->label()->text().toStdString(), "Kalem kaldırıldı · 120 MB Çöp Kutusu'na gitti");
}

TEST(UninstallSheet, FailureShowsTheTriangleWithoutTheHint) {
    World world;
    // Each move is refused with this code and none is recorded.
    world.trashError = EACCES;
    Uninstaller model(world.environment());
    UninstallSheet sheet(model, withTraces());
    child<Button>(sheet, "remove")->click();
    ASSERT_TRUE(waitFor([&] { return sheet.result().has_value(); }));
    EXPECT_FALSE(sheet.result()->first);
    EXPECT_EQ(child<SymbolLabel>(sheet, "outcome")->symbolView()->symbol(), "exclamationmark.triangle.fill");
    EXPECT_FALSE(child<QWidget>(sheet, "hint")->isVisibleTo(&sheet));
}

// The sheet's window was titled with the program's file name, still asked "… kaldırılsın
// mı?" above the outcome of the removal, and wrote an AppImage's folder as an absolute path
// beside traces shown as "~/…".
TEST(UninstallSheet, TitleSaysWhatHappenedAndHomeFoldersShowAsTilde) {
    // The real home folder, the one the sheet has to recognise to shorten paths to a tilde.
    const fs::path home = SystemPaths::userHome();
    struct Case {
        const char* name;
        Language language;
        int trashError;
        const char* windowTitle;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"removed", Language::turkish, 0, "Uygulama kaldırıcı", "Kalem kaldırılsın mı?", "Kalem kaldırıldı"},
        {"refused by the Trash", Language::turkish, EACCES, "Uygulama kaldırıcı", "Kalem kaldırılsın mı?",
         "Kalem kaldırılamadı"},
        {"removed, English", Language::english, 0, "App uninstaller", "Remove Kalem?", "Kalem removed"},
        {"refused, English", Language::english, EACCES, "App uninstaller", "Remove Kalem?", "Kalem could not be removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the model and the sheet are built, so their texts are made in the language of
        // the case.
        render::InLanguage inLanguage(c.language);
        World world;
        world.trashError = c.trashError;
        Uninstaller model(world.environment());
        // An AppImage is a single file, so its row must show the folder around it: ~/Applications
        // here.
        InstalledApp app{.url = home / "Applications/Kalem-2.1-x86_64.AppImage", .name = "Kalem", .bundleID = "kalem",
                         .appBytes = 1000, .kind = InstalledApp::Kind::userApplication};
        app.leftovers = {Leftover{home / ".config/Kalem", 10, "Ayarlar", false}};
        UninstallSheet sheet(model, app);
        const auto title = [&] { return child<TextLabel>(sheet, "title")->text().toStdString(); };
        EXPECT_EQ(sheet.windowTitle().toStdString(), c.windowTitle);
        EXPECT_EQ(title(), c.before);
        const std::string appKind = c.language == Language::turkish ? "Uygulama" : "App";
        EXPECT_EQ(child<TextLabel>(*child<QWidget>(sheet, "bundleRow"), "rowDetail")->text().toStdString(),
                  appKind + " · ~/Applications");
        // The trace's kind is stored as its Turkish text and translated for display, so the
        // expected text goes through L as well.
        EXPECT_EQ(child<TextLabel>(*child<QWidget>(sheet, "traceRow"), "rowDetail")->text().toStdString(),
                  L("Ayarlar").toStdString() + " · ~/.config");
        child<Button>(sheet, "remove")->click();
        ASSERT_TRUE(waitFor([&] { return sheet.result().has_value(); }));
        // The first member of the result tells success, which here depends only on the scripted
        // error code.
        EXPECT_EQ(sheet.result()->first, c.trashError == 0);
        EXPECT_EQ(title(), c.after);
        EXPECT_FALSE(child<QWidget>(sheet, "subtitle")->isVisibleTo(&sheet)) << "nothing more \"will be\" freed";
        // The window title names the tool, not the step, so it is the same before and after the
        // removal.
        EXPECT_EQ(sheet.windowTitle().toStdString(), c.windowTitle);
    }
}

TEST(UninstallSheet, RunningNoteFollowsTheApplication) {
    World world;
    world.running = true;
    Uninstaller model(world.environment());
    UninstallSheet sheet(model, withTraces());
    EXPECT_TRUE(child<QWidget>(sheet, "runningNote")->isVisibleTo(&sheet));
    // The sheet is not told of the change and no events run here, so its periodic check cannot
    // notice it yet.
    world.running = false;
    EXPECT_TRUE(child<QWidget>(sheet, "runningNote")->isVisibleTo(&sheet)) << "asked again only on the next poll";
    // Asks at once instead of waiting for the timer.
    sheet.refreshRunning();
    EXPECT_FALSE(child<QWidget>(sheet, "runningNote")->isVisibleTo(&sheet));
}

TEST(UninstallSheet, ClosingDuringTheRemovalDropsTheLateReport) {
    World world;
    world.running = true;  // the quit wait keeps the removal open for a few checks
    Uninstaller model(world.environment());
    UninstallerView view(model);
    view.setTarget(withTraces());
    // Turns null when the sheet is deleted, which lets the test wait for that without touching a
    // dead widget.
    QPointer<UninstallSheet> sheet = view.sheet();
    ASSERT_TRUE(sheet);
    child<Button>(*sheet, "remove")->click();
    // Cancel stays usable during the removal; it closes the sheet while the model carries on.
    child<Button>(*sheet, "cancel")->click();
    ASSERT_TRUE(waitFor([&] { return sheet.isNull(); }));
    // The removal outlives the sheet, so its end is awaited separately: the application still runs
    // after three checks and nothing is moved.
    ASSERT_TRUE(waitFor([&] { return !model.removing(); }));
    EXPECT_TRUE(world.moved.empty());

    // A newer target replaces an open sheet.
    view.setTarget(sample("Birinci", 1, 1));
    QPointer<UninstallSheet> older = view.sheet();
    view.setTarget(sample("İkinci", 1, 1));
    // The replaced sheet is deleted through the event loop, so it may still exist right after the
    // second call.
    ASSERT_TRUE(waitFor([&] { return older.isNull(); }));
    EXPECT_EQ(view.sheet()->app().name, "İkinci");
}

TEST(UninstallerView, RendersInBothAppearancesAndLanguages) {
    // Long enough to be elided, and with markup that must appear as plain characters.
    const std::string longName = "Çok Uzun Adlı Görüntü İşleme ve Dönüştürme Stüdyosu Profesyonel Sürüm 2026 <b>x</b>";
    std::vector<InstalledApp> many;
    // Sizes fall from 40 MB to 1 MB while idle time rises from 0 to 273 days, so the list sorted
    // by size keeps the order of the indexes.
    for (int i = 0; i < 40; ++i) many.push_back(sample("Uygulama " + std::to_string(i), 1'000'000LL * (40 - i), i * 7));
    // At 38 MB this one stays third from the top, so the long name lies in the part of the list
    // that is drawn.
    many[2].name = longName;
    many[3].leftovers = {Leftover{"/h/Library/Caches/x", 5'000'000, "Önbellek", false}};

    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage inLanguage(language);
        const QString lang = language == Language::turkish ? "tr" : "en";
        for (const bool empty : {false, true}) {
            World world;
            if (!empty) world.listing = many;
            Uninstaller model(world.environment());
            UninstallerView view(model);
            view.setClock([] { return kNow; });
            model.reload();
            // Waits before the first picture, so that it shows the list or the empty state and not
            // a load in progress.
            ASSERT_TRUE(waitFor([&] { return !model.loading(); }));
            for (const auto& [w, h] : {std::pair{866, 600}, std::pair{466, 380}}) {
                const QString name = QStringLiteral("uninstaller_%1_%2_%3x%4").arg(lang, empty ? "empty" : "list").arg(w).arg(h);
                const QImage light = render::render(view, Mode::light, w, h, name + "_light");
                const QImage dark = render::render(view, Mode::dark, w, h, name + "_dark");
                EXPECT_FALSE(render::isBlank(light));
                // Compares the two pictures with each other instead of with fixed values: the dark
                // one has to be the darker.
                EXPECT_LT(render::luminance(dark), render::luminance(light));
                // Collects texts that do not fit their labels; at either size only the long name
                // may be among them.
                QStringList cut = render::cutTexts(view);
                cut.removeAll(QString::fromStdString(longName));  // a long name is elided by design
                EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ": " << cut.join(" | ").toStdString();
            }
            if (!empty) {
                bool literal = false;
                for (TextLabel* label : view.findChildren<TextLabel*>())
                    literal = literal || label->text() == QString::fromStdString(longName);
                // The label must hold the name unchanged, with its tags neither stripped nor
                // escaped.
                EXPECT_TRUE(literal) << "markup in a name shows as typed";
            }
        }

        World world;
        Uninstaller model(world.environment());
        // The two traces plus the twelve added below make fourteen, enough to push the list
        // against its height limit.
        InstalledApp app = withTraces();
        app.name = longName;
        for (int i = 0; i < 12; ++i)
            app.leftovers.push_back(Leftover{"/h/Library/Logs/com.example.Kalem.agent" + std::to_string(i), 1000 * i, "Kayıtlar", false});
        UninstallSheet sheet(model, app);
        const QImage light = render::render(sheet, Mode::light, 560, 0, "uninstall_sheet_" + lang + "_light");
        const QImage dark = render::render(sheet, Mode::dark, 560, 0, "uninstall_sheet_" + lang + "_dark");
        EXPECT_FALSE(render::isBlank(light));
        EXPECT_LT(render::luminance(dark), render::luminance(light));
        // However many traces there are, the list stays within 300 pixels, so the buttons below it
        // are not pushed away.
        EXPECT_LE(child<QWidget>(sheet, "list")->height(), 300);
        EXPECT_GE(sheet.height(), 260);
        child<Button>(sheet, "remove")->click();
        // Also frees the model for the second sheet below, which starts its own removal on it.
        ASSERT_TRUE(waitFor([&] { return sheet.result().has_value(); }));
        render::render(sheet, Mode::light, 560, 0, "uninstall_sheet_done_" + lang + "_light");
        render::render(sheet, Mode::dark, 560, 0, "uninstall_sheet_done_" + lang + "_dark");

        // A Linux user's AppImage with the traces it leaves in the user's folders.
        const std::string h = SystemPaths::userHome().string();
        // Built under the real home folder, so the pictures show the paths in their shortened
        // form.
        InstalledApp appImage{.url = h + "/Applications/Görüntü-Düzenleyici-2.4.1-x86_64.AppImage",
                              .name = "Görüntü Düzenleyici",
                              .bundleID = "goruntu-duzenleyici",
                              .appBytes = 180'000'000,
                              .kind = InstalledApp::Kind::userApplication};
        // One trace matched by name and three that were not, so both kinds of row appear in one
        // picture.
        appImage.leftovers = {
            Leftover{h + "/.config/Görüntü Düzenleyici", 2'400'000, "Ayarlar", true},
            Leftover{h + "/.local/share/icons/hicolor/256x256/apps/goruntu-duzenleyici.png", 40'960, "Simge", false},
            Leftover{h + "/.local/state/goruntu-duzenleyici", 8192, "Durum verisi", false},
            Leftover{h + "/.local/share/applications/goruntu-duzenleyici.desktop", 4096, "Başlatıcı", false},
        };
        UninstallSheet linuxSheet(model, appImage);
        const QImage linuxLight = render::render(linuxSheet, Mode::light, 560, 0, "uninstall_sheet_appimage_" + lang + "_light");
        const QImage linuxDark = render::render(linuxSheet, Mode::dark, 560, 0, "uninstall_sheet_appimage_" + lang + "_dark");
        EXPECT_FALSE(render::isBlank(linuxLight));
        EXPECT_LT(render::luminance(linuxDark), render::luminance(linuxLight));
        child<Button>(linuxSheet, "remove")->click();
        // The pictures that follow show the outcome, so they have to wait for the result.
        ASSERT_TRUE(waitFor([&] { return linuxSheet.result().has_value(); }));
        render::render(linuxSheet, Mode::light, 560, 0, "uninstall_sheet_appimage_done_" + lang + "_light");
        render::render(linuxSheet, Mode::dark, 560, 0, "uninstall_sheet_appimage_done_" + lang + "_dark");
    }
}
