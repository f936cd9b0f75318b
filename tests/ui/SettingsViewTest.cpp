// The settings window: the pure edit rules (steppers, list add/remove, intervals) as tables,
// then the window over a real AppSettings in the sandbox's stored values: one stored change per
// user action and none from opening, closing or refreshing; controls that follow the model;
// the services it calls; and renders of every tab in both appearances and languages.
#include "LoopbackResponder.h"
#include "Render.h"
#include "TestFs.h"

#include "app/AppLanguage.h"
#include "app/Desktop.h"
#include "app/Updater.h"
#include "engine/AppSettings.h"
#include "ui/Button.h"
#include "ui/SettingsEdits.h"
#include "ui/SettingsView.h"
#include "ui/Spinner.h"
#include "ui/Stepper.h"
#include "ui/TextLabel.h"
#include "ui/Toggle.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using AppAppearance::Mode;

namespace {

// The extremes of the type feed the stepper table below. A step that computed kMax + 7 before
// clamping would overflow a signed integer, which is undefined behaviour, so those rows need the
// limit to be applied without leaving the 64-bit range.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Reads the whole file in one go. A file that cannot be opened yields an empty string instead of
// an error, so a caller comparing two readings should first make sure that something was written.
std::string fileText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh stored-values file per test, and the settings over it.
struct Fixture {
    // Members are initialised in the order they are declared: `defaults` is built from `file` and
    // `settings` from `defaults`. Moving one of these lines would hand an unbuilt member to the
    // next constructor.
    fs::path file;
    Defaults defaults;
    AppSettings settings;
    // The options have to be set field by field, so a lambda called on the spot builds them inside
    // the member initialiser. With `scheduled` off, the tests decide themselves when a check is
    // asked for.
    Updater updater{[] {
        Updater::Options o;
        o.scheduled = false;
        o.feed = "";
        return o;
    }()};
    // Counts change notifications from `settings`, whether a control or the test itself made the
    // change. Tests set it back to 0 just before the step they measure.
    int notifications = 0;
    ChangeObservers::Token token;

    // The name picks the file under HOME, so tests that must not see each other's values need
    // different names. HOME has to be set, because a path cannot be built from the null pointer
    // that getenv returns otherwise.
    explicit Fixture(const std::string& name)
        : file(fs::path(std::getenv("HOME")) / (name + ".json")), defaults(file), settings(defaults) {
        // The observer holds `this`, so the fixture must stay where it was built, and the token is
        // kept for the destructor to end the subscription while the counter still exists.
        token = settings.subscribe([this] { ++notifications; });
    }
    ~Fixture() { settings.unsubscribe(token); }

    // Harmless answers for everything the window asks of the system: the login item reads as off
    // and accepts any change, and the language and appearance calls do nothing. The window gets
    // the fixture's own stored values, so its choices can be read back from `defaults`. A test
    // replaces single entries to watch or refuse a call.
    SettingsView::Services services() {
        SettingsView::Services s;
        s.loginItemEnabled = [] { return false; };
        s.setLoginItem = [](bool) { return true; };
        s.setLanguage = [](const std::string&) {};
        s.applyAppearance = [] {};
        s.defaults = defaults;
        return s;
    }
};

// The search goes through all descendants, so controls on tabs that are not selected are found
// too. It uses EXPECT because a fatal ASSERT can only stand in a function returning void. Callers
// use the pointer straight away, so the recorded name is what tells which control was missing.
template <class T>
T* find(const QWidget& root, const QString& name) {
    T* w = root.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

}  // namespace

TEST(SettingsEdits, StepperMovesAndStopsAtItsBounds) {
    struct Row {
        std::int64_t value, step, lo, hi;
        bool up;
        std::int64_t expected;
        bool enabled;
    };
    // A press moves by one step and is then held to the bounds: 359 + 7 = 366 becomes 365, and 9 -
    // 7 = 2 becomes 7. A value outside the range lands on the nearest bound whichever button is
    // pressed, so 400 goes to 365 even on plus. The button counts as enabled exactly when the
    // press would change the value, which is why plus is enabled at 400 but not at 365.
    const Row rows[] = {
        // activeDays: 7..365 by 7
        {30, 7, 7, 365, true, 37, true},
        {359, 7, 7, 365, true, 365, true},
        {365, 7, 7, 365, true, 365, false},
        {9, 7, 7, 365, false, 7, true},
        {7, 7, 7, 365, false, 7, false},
        {400, 7, 7, 365, false, 365, true},   // a stored value out of range comes in on a press
        {400, 7, 7, 365, true, 365, true},
        {kMax, 7, 7, 365, true, 365, true},
        {kMax, 7, 7, 365, false, 365, true},
        {kMin, 7, 7, 365, false, 7, true},
        {kMin, 7, 7, 365, true, 7, true},
        // duplicateMinMB: 5..500 by 5
        {500, 5, 5, 500, true, 500, false},
        {498, 5, 5, 500, true, 500, true},
        {5, 5, 5, 500, false, 5, false},
        {40, 5, 5, 500, false, 35, true},
        // lowDiskGB: 5..200 by 5
        {200, 5, 5, 200, true, 200, false},
        {7, 5, 5, 200, false, 5, true},
        {15, 5, 5, 200, true, 20, true},
    };
    for (const Row& r : rows) {
        // The trace adds the row's numbers to a failure, for example "359 + 7 in 7..365" in
        // substance, since both checks share the same two source lines for the whole table.
        SCOPED_TRACE(testing::Message() << r.value << (r.up ? " +" : " -") << r.step << " in " << r.lo << ".." << r.hi);
        EXPECT_EQ(SettingsEdits::stepValue(r.value, r.step, r.lo, r.hi, r.up), r.expected);
        EXPECT_EQ(SettingsEdits::canStep(r.value, r.step, r.lo, r.hi, r.up), r.enabled);
    }
}

// Unicode blanks such as the no-break, em and ideographic space go from the ends as well, while
// blanks between words stay. QString::trimmed cannot take this function's place, because it would
// also remove the line breaks that two of the rows keep.
TEST(SettingsEdits, TrimmingDropsSpacesAndTabsButKeepsLineBreaks) {
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("  src\t"), QStringLiteral("src")},
        {QString::fromUtf8("\u00a0\u2003Projeler\u3000"), QString::fromUtf8("Projeler")},
        {QStringLiteral("\nx"), QStringLiteral("\nx")},
        {QStringLiteral("x\n"), QStringLiteral("x\n")},
        {QStringLiteral(" \t "), QString()},
        {QStringLiteral("a b"), QStringLiteral("a b")},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(SettingsEdits::trimmed(in), out) << in.toStdString();
}

TEST(SettingsEdits, AddKeepsOneCopyAndRemoveDropsEveryCopy) {
    bool changed = false;
    auto list = SettingsEdits::added({"Documents"}, QStringLiteral("  src\t"), &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(list, (std::vector<std::string>{"Documents", "src"}));
    // The flag still holds true from the first call, so `added` has to write false itself when it
    // adds nothing. The comparison is made with the trimmed text: "  src\t" went in as "src", so
    // plain "src" is now a duplicate.
    list = SettingsEdits::added(list, QStringLiteral("src"), &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(list.size(), 2u);
    // A no-break space and a space trim to nothing, and an empty name is not added.
    list = SettingsEdits::added(list, QString::fromUtf8("\u00a0 "), &changed);
    EXPECT_FALSE(changed);
    // Both copies of "a" go in one call and the others keep their order. The protected paths test
    // relies on the same rule through the window.
    EXPECT_EQ(SettingsEdits::removed({"a", "b", "a", "c"}, "a"), (std::vector<std::string>{"b", "c"}));
}

// An index is a position in the picker: 6 hours is the first choice and 168 hours the last of
// five. Hours that match no choice give no index instead of the nearest one, and the window then
// shows an empty selection.
TEST(SettingsEdits, IntervalChoicesAndValuesOutsideThem) {
    EXPECT_EQ(SettingsEdits::intervals().size(), 5u);
    EXPECT_EQ(SettingsEdits::intervalIndex(6), 0u);
    EXPECT_EQ(SettingsEdits::intervalIndex(168), 4u);
    EXPECT_FALSE(SettingsEdits::intervalIndex(36).has_value());
    EXPECT_FALSE(SettingsEdits::intervalIndex(0).has_value());
}

// Opening, redrawing after an outside change and closing store nothing and notify nothing.
TEST(SettingsView, OpeningRefreshingAndClosingStoreNothing) {
    Fixture f("open");
    f.settings.setActiveDays(30);  // creates the file
    // The text is taken after the first store and before the window exists, so that anything the
    // window writes on its own shows up as a difference at the end.
    const std::string before = fileText(f.file);
    f.notifications = 0;
    {
        SettingsView view(f.settings, f.updater, f.services());
        render::render(view, Mode::light, view.width(), view.height());
        EXPECT_EQ(f.notifications, 0);
        f.settings.setDuplicateMinMB(100);  // an outside change redraws the window...
        EXPECT_EQ(f.notifications, 1);       // ...and the redraw adds no store of its own
        EXPECT_EQ(find<Stepper>(view, "duplicateMinMB")->value(), 100);
        view.close();
    }
    // The window has been closed and destroyed by the end of the block, so this also covers a
    // store made by its destructor. The single notification is the outside change to 100.
    EXPECT_EQ(f.notifications, 1);
    // The 100 was the test's own change and has to be undone before the texts are compared. They
    // match only if nothing else in the file has changed since `before` was read.
    f.settings.setDuplicateMinMB(40);
    EXPECT_EQ(fileText(f.file), before);
}

// Each user action is exactly one settings change.
TEST(SettingsView, EveryClickPickAddAndRemoveIsOneStoredChange) {
    Fixture f("actions");
    SettingsView view(f.settings, f.updater, f.services());
    render::render(view, Mode::light, view.width(), view.height());

    // Resetting the counter first keeps direct setter calls between the steps out of the count.
    // Asking for exactly one catches a control that stores nothing as well as one whose redraw
    // stores a second time.
    const auto once = [&](const char* what, const std::function<void()>& act) {
        f.notifications = 0;
        act();
        EXPECT_EQ(f.notifications, 1) << what;
    };
    once("switch", [&] { find<Toggle>(view, "emptyTrashAfter")->click(); });
    EXPECT_TRUE(f.settings.emptyTrashAfter());
    once("category switch", [&] { find<Toggle>(view, "enabled.docker")->click(); });
    EXPECT_EQ(f.settings.enabled().count(CategoryKey::docker), 0u);
    // The default is 30 days and the step is 7, so one press on a fresh store gives 37.
    once("stepper", [&] { find<Stepper>(view, "activeDays")->plusButton()->click(); });
    EXPECT_EQ(f.settings.activeDays(), 37);
    // The interval picker and the automatic category switches are disabled while automatic
    // cleaning is off, so it is turned on before they are used.
    f.settings.setAutoCleanEnabled(true);
    once("picker", [&] {
        auto* box = find<QComboBox>(view, "interval");
        // QComboBox sends `activated` for a choice made by the user, not for setCurrentIndex, so
        // emitting it stands for a pick without opening the list. Index 4 is the 168 hour choice.
        emit box->activated(4);
    });
    EXPECT_EQ(f.settings.autoIntervalHours(), 168);
    once("auto category", [&] { find<Toggle>(view, "auto.simulator")->click(); });
    EXPECT_EQ(f.settings.autoCategories().count(CategoryKey::simulator), 1u);

    auto* field = find<QLineEdit>(view, "baseFolders.field");
    auto* add = find<Button>(view, "baseFolders.add");
    once("add", [&] {
        field->setText(QStringLiteral("  Projeler/Çalışma Alanı\t"));
        add->click();
    });
    EXPECT_EQ(f.settings.baseFolders().back(), "Projeler/Çalışma Alanı");
    EXPECT_TRUE(field->text().isEmpty());
    // The same name again adds nothing and still empties the field.
    f.notifications = 0;
    field->setText(QStringLiteral("Projeler/Çalışma Alanı"));
    add->click();
    EXPECT_EQ(f.notifications, 0);
    EXPECT_TRUE(field->text().isEmpty());
    // Blanks only keep "Ekle" disabled; a leading line break is text.
    field->setText(QString::fromUtf8("  \u00a0\t"));
    EXPECT_FALSE(add->isEnabled());
    field->setText(QStringLiteral("\nx"));
    EXPECT_TRUE(add->isEnabled());
    field->clear();

    // The setter keeps the duplicate, unlike adding through the field, so the window shows three
    // rows for two different paths. Removing the first row must drop both equal entries and still
    // count as one change.
    f.settings.setProtectedPaths({"~/Belgeler/Vergi", "/srv/yedek", "~/Belgeler/Vergi"});
    QApplication::processEvents();
    auto* rows = find<QWidget>(view, "protectedPaths.rows");
    ASSERT_EQ(rows->findChildren<QWidget*>("entry", Qt::FindDirectChildrenOnly).size(), 3);
    once("remove", [&] { rows->findChildren<Button*>("remove").first()->click(); });
    EXPECT_EQ(f.settings.protectedPaths(), (std::vector<std::string>{"/srv/yedek"}));
    QApplication::processEvents(QEventLoop::AllEvents);
    // Rows removed with deleteLater can survive processEvents when no outer event loop is running.
    // Sending the deferred deletions explicitly destroys them, so that the count below sees only
    // the row that is left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rows->findChildren<QWidget*>("entry", Qt::FindDirectChildrenOnly).size(), 1);
}

// A category that can find nothing on this machine is not offered in either list, and what
// the settings hold for it stays as it was through every other change.
TEST(SettingsView, CategoriesThatFindNothingHereAreLeftOutAndKeepTheirStoredValues) {
    Fixture f("hidden");
    const std::set<CategoryKey> xcode{CategoryKey::derivedData, CategoryKey::archives, CategoryKey::simulator};
    SettingsView::Services services = f.services();
    services.hiddenCategories = xcode;
    SettingsView view(f.settings, f.updater, services);
    render::render(view, Mode::light, view.width(), view.height());
    // Each category is checked in both directions: its main switch exists exactly when it is not
    // hidden, and its automatic switch only when it is also allowed to run automatically. Plain
    // findChild is used because a null result is a valid answer here.
    for (const CategoryKey key : CategoryKeys::allCases()) {
        const QString raw = QString::fromUtf8(CategoryKeys::rawValue(key).data());
        const bool hidden = xcode.count(key) > 0;
        EXPECT_EQ(view.findChild<Toggle*>("enabled." + raw) == nullptr, hidden) << raw.toStdString();
        const bool automatic = AppSettings::autoAllowed().count(key) > 0 && !hidden;
        EXPECT_EQ(view.findChild<Toggle*>("auto." + raw) != nullptr, automatic) << raw.toStdString();
    }
    // The later checks mean something only if a hidden category starts out switched on, so this
    // premise is settled before anything is clicked.
    ASSERT_EQ(f.settings.autoCategories().count(CategoryKey::derivedData), 1u) << "on by default";
    f.settings.setAutoCleanEnabled(true);
    find<Toggle>(view, "enabled.docker")->click();
    // Package caches are on by default, so this click takes them out and leaves derivedData and
    // projectBuilds. The hidden derivedData must survive, which fails if the window rebuilds the
    // set from the switches it shows.
    find<Toggle>(view, "auto.packageCaches")->click();
    for (const CategoryKey key : xcode)
        EXPECT_EQ(f.settings.enabled().count(key), 1u);
    EXPECT_EQ(f.settings.autoCategories(), (std::set<CategoryKey>{CategoryKey::derivedData, CategoryKey::projectBuilds}));

    // The scheduler and category tabs as a Linux user sees them.
    for (const Language language : {Language::turkish, Language::english}) {
        // Declared before the window so that the language is already in place when its texts are
        // built, and it outlives the window at the end of each pass.
        render::InLanguage in(language);
        SettingsView shown(f.settings, f.updater, services);
        shown.setRenderMode(true);
        for (const int tab : {1, 2}) {
            shown.tabs()->setCurrentIndex(tab);
            const QString name = QStringLiteral("settings_linux_%1_tab%2")
                                     .arg(language == Language::english ? "en" : "tr")
                                     .arg(tab);
            for (const Mode mode : {Mode::light, Mode::dark})
                render::render(shown, mode, SettingsView::contentWidth + 2 * SettingsView::padding, 0, name);
            for (const QString& cut : render::cutTexts(*shown.tabs()->currentWidget()))
                ADD_FAILURE() << name.toStdString() << ": cut text \"" << cut.toStdString() << "\"";
        }
    }
}

// Each base folder shows where it leads on this disk: a default name also the desktop's own
// spelling and the home's own habits, an entry that leads nowhere says so. Rendered.
TEST(SettingsView, BaseFoldersShowTheFoldersTheyLeadTo) {
    testfs::TempDir home("home");
    // The desktop's own list of user folders names Belgeler as the documents folder, and no folder
    // called Documents is created. The entry "Documents" can therefore only be resolved through
    // this file.
    testfs::writeText(home / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n");
    for (const char* folder : {"Belgeler", "dev", "git", "code"})
        testfs::makeDir(home / folder);
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        Fixture f(language == Language::english ? "bases-en" : "bases-tr");
        // A second settings object over the fixture's values looks for folders under the temporary
        // home. The window is given this one, so the real home of the machine has no influence on
        // the result.
        AppSettings settings(f.defaults, home.path());
        settings.setBaseFolders({"Documents", "Developer", "Projects", "code", "/srv/yok"});
        SettingsView view(settings, f.updater, f.services());
        view.setRenderMode(true);
        view.tabs()->setCurrentIndex(3);
        const QString lang = language == Language::english ? QStringLiteral("en") : QStringLiteral("tr");
        for (const Mode mode : {Mode::light, Mode::dark})
            render::render(view, mode, SettingsView::contentWidth + 2 * SettingsView::padding, 0,
                           QStringLiteral("settings_bases_%1").arg(lang));
        QStringList read;
        for (const TextLabel* label : find<QWidget>(view, "baseFolders.rows")->findChildren<TextLabel*>("read"))
            read << label->text();
        const QString nowhere = L("bu bilgisayarda yok");
        // The texts stand in the order of the entries: Documents leads to Belgeler, Developer to
        // both dev and git, Projects nowhere, code to itself, and the absolute path nowhere. The
        // paths read the same in both languages, and only the "nowhere" text goes through L().
        EXPECT_EQ(read, (QStringList{QString::fromUtf8("→ ~/Belgeler"), QStringLiteral("→ ~/dev, ~/git"), nowhere,
                                     QStringLiteral("→ ~/code"), nowhere}))
            << read.join(" | ").toStdString();
        for (const QString& cut : render::cutTexts(*view.tabs()->currentWidget()))
            ADD_FAILURE() << lang.toStdString() << ": cut text \"" << cut.toStdString() << "\"";
    }
}

TEST(SettingsView, ControlsFollowTheSettings) {
    Fixture f("follow");
    SettingsView view(f.settings, f.updater, f.services());
    render::render(view, Mode::light, view.width(), view.height());

    // Turning the low-disk alert off hides its stepper and keeps the value.
    f.settings.setLowDiskGB(35);
    find<Toggle>(view, "lowDiskAlert")->click();
    EXPECT_FALSE(f.settings.lowDiskAlert());
    // isVisibleTo looks at the hidden state of the control and its parents up to the window, so
    // the answer does not depend on the window being on screen.
    EXPECT_FALSE(find<Stepper>(view, "lowDiskGB")->isVisibleTo(&view));
    EXPECT_EQ(f.settings.lowDiskGB(), 35);
    find<Toggle>(view, "lowDiskAlert")->click();
    EXPECT_TRUE(find<Stepper>(view, "lowDiskGB")->isVisibleTo(&view));
    EXPECT_EQ(find<Stepper>(view, "lowDiskGB")->value(), 35);

    // Automatic cleaning off: the picker and the five switches are disabled but show their
    // values; the main switch stays usable. An interval outside the choices selects nothing.
    f.settings.setAutoCleanEnabled(false);
    // 36 hours is not among the choices. The picker shows no selection for it, and the redraw must
    // leave the stored 36 alone instead of replacing it with a choice.
    f.settings.setAutoIntervalHours(36);
    auto* interval = find<QComboBox>(view, "interval");
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_EQ(interval->currentIndex(), -1);
    EXPECT_EQ(f.settings.autoIntervalHours(), 36);
    // Counting the switches keeps the loop from passing without having checked one, for instance
    // after a change of the object names.
    int autoSwitches = 0;
    for (Toggle* t : view.findChildren<Toggle*>()) {
        if (!t->objectName().startsWith("auto."))
            continue;
        ++autoSwitches;
        EXPECT_FALSE(t->isEnabled()) << t->objectName().toStdString();
    }
    EXPECT_EQ(autoSwitches, 5);
    EXPECT_TRUE(find<Toggle>(view, "auto.derivedData")->isChecked());
    EXPECT_TRUE(find<Toggle>(view, "autoCleanEnabled")->isEnabled());
    // 48 hours is the fourth choice, index 3. The picker follows the model even while it is
    // disabled.
    f.settings.setAutoIntervalHours(48);
    EXPECT_EQ(interval->currentIndex(), 3);

    // The policy caption follows its switch; the last automatic run is dated.
    auto* caption = find<TextLabel>(view, "policyCaption");
    EXPECT_EQ(caption->text(), QString::fromUtf8("Dev çıktıları kalıcı, kişisel dosyalar Çöp Kutusu'na gider (önerilen)."));
    find<Toggle>(view, "personalPolicyPermanent")->click();
    EXPECT_EQ(caption->text(), QString::fromUtf8("Her şey kalıcı silinir — yer hemen gelir ama geri alınamaz."));
    EXPECT_EQ(find<TextLabel>(view, "lastRun")->text(), QString::fromUtf8("Henüz otomatik temizlik çalışmadı."));
    f.settings.setLastAutoRun(std::chrono::system_clock::now());
    // Only the beginning is compared, because the rest depends on the time at which the test runs.
    EXPECT_TRUE(find<TextLabel>(view, "lastRun")->text().startsWith(QString::fromUtf8("Son çalışma: ")));
}

TEST(SettingsView, LoginItemLanguageAndAppearanceServices) {
    Fixture f("services");
    auto services = f.services();
    services.setLoginItem = [](bool) { return false; };  // registration fails
    int relaunches = 0;
    // The real AppLanguage::set runs against the fixture's values, with a counter in place of the
    // relaunch so that the test process keeps running. The counter is captured by reference and is
    // declared before the window that may call it.
    services.setLanguage = [&](const std::string& code) {
        AppLanguage::set(code, f.defaults, [&] { ++relaunches; });
    };
    int applied = 0;
    services.applyAppearance = [&] { ++applied; };
    SettingsView view(f.settings, f.updater, services);
    render::render(view, Mode::light, view.width(), view.height());

    auto* login = find<Toggle>(view, "launchAtLogin");
    login->click();
    EXPECT_FALSE(login->isChecked()) << "a refused login item springs back";

    auto* language = find<QComboBox>(view, "language");
    EXPECT_EQ(language->currentIndex(), 0);  // nothing stored: the system's language
    emit language->activated(0);
    EXPECT_EQ(relaunches, 0) << "the language already chosen relaunches nothing";
    emit language->activated(2);
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(f.defaults.string("OrbelleLanguage").valueOr(""), "en");
    // Emitting the signal does not move the box itself, so index 2 shows that the window set the
    // selection from the stored choice.
    EXPECT_EQ(language->currentIndex(), 2);

    find<Button>(view, "appearance.dark")->click();
    EXPECT_EQ(f.defaults.string("OrbelleAppearance").valueOr("?"), "dark");
    EXPECT_TRUE(find<Button>(view, "appearance.dark")->isChecked());
    EXPECT_FALSE(find<Button>(view, "appearance.system")->isChecked());
    find<Button>(view, "appearance.system")->click();
    EXPECT_EQ(f.defaults.string("OrbelleAppearance").valueOr("?"), "");
    // One call for each of the two clicks, dark and then system.
    EXPECT_EQ(applied, 2);
}

// "Koyu" switches the running application's look at once; "Sistem" restores it.
TEST(SettingsView, DarkAppearanceDarkensTheOpenWindow) {
    Fixture f("look");
    auto services = f.services();
    services.applyAppearance = {};  // the real AppAppearance::apply
    services.defaults.reset();      // it reads the standard stored values, so the view must too
    SettingsView view(f.settings, f.updater, services);
    // With this attribute show() goes through layout and styling as usual, but no window appears
    // on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen, true);
    view.show();
    // Every call draws the window anew at its current size and reduces the picture to its
    // brightness, so the three readings can be compared directly.
    const auto shot = [&] {
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
        return render::luminance(image);
    };
    const double before = shot();
    find<Button>(view, "appearance.dark")->click();
    // Lets pending style and palette events reach the widgets before the next picture is taken.
    QApplication::processEvents();
    const double dark = shot();
    find<Button>(view, "appearance.system")->click();
    QApplication::processEvents();
    // The drop must exceed 0.2, so a slight change of shade is not enough, while the way back has
    // to come within 0.02 of the first reading. The test needs a light look to start from.
    EXPECT_LT(dark, before - 0.2);
    EXPECT_NEAR(shot(), before, 0.02);
    // This test writes to the standard stored values instead of the fixture's file, so it removes
    // its key to keep the choice from reaching later tests.
    Defaults::standard().remove("OrbelleAppearance");
}

TEST(SettingsView, VersionRowFollowsTheUpdater) {
    Fixture f("version");
    LoopbackResponder responder;
    // 1.4.2 is newer than the current version 1.0.0, so the button turns into a download offer.
    // The address is a file: one on purpose, for the last click of this test.
    responder.setReply({200, R"({"version":"1.4.2","url":"file:///x","notes":null})", std::chrono::milliseconds(300)});
    Updater::Options options;
    options.scheduled = false;
    options.feed = responder.url().toStdString();
    options.currentVersion = "1.0.0";
    Updater updater(options);
    std::vector<QUrl> opened;
    // Records addresses in a local list instead of opening them. The hook refers to that list, so
    // the final install({}) has to replace it before the list goes out of scope.
    Desktop::install({{}, [&](const QUrl& u) { opened.push_back(u); }, {}});

    SettingsView view(f.settings, updater, f.services());
    render::render(view, Mode::light, view.width(), view.height());
    auto* button = find<Button>(view, "versionButton");
    auto* spinner = find<Spinner>(view, "checking");
    EXPECT_EQ(button->text(), QString::fromUtf8("Güncellemeleri denetle"));
    EXPECT_FALSE(spinner->isVisibleTo(&view));
    button->click();
    EXPECT_TRUE(updater.checking());
    // No events are processed between the click and this check, so the window has to react to the
    // start of the check at once.
    EXPECT_TRUE(spinner->isVisibleTo(&view));
    EXPECT_TRUE(button->isEnabled()) << "the button stays clickable while a check runs";
    button->click();  // a second check is ignored by the updater
    // Waiting runs the event loop, which the network reply needs in order to arrive. It returns as
    // soon as the check is over, and 30 seconds is only the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updater.checking(); }, 30000));
    // A single request shows that the second click did not start another check.
    EXPECT_EQ(responder.requests(), 1);
    EXPECT_FALSE(spinner->isVisibleTo(&view));
    EXPECT_EQ(button->text(), QString::fromUtf8("1.4.2 sürümünü indir"));
    button->click();
    EXPECT_TRUE(opened.empty()) << "a file: address is never opened";
    Desktop::install({});
}

// A build without a feed answered the manual check with "check your internet connection":
// the check is off, and says so in the interface language.
TEST(SettingsView, WithoutAFeedTheCheckIsShownAsOff) {
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        Fixture f("no-feed");
        SettingsView view(f.settings, f.updater, f.services());
        render::render(view, Mode::light, view.width(), view.height());
        auto* button = find<Button>(view, "versionButton");
        auto* message = find<TextLabel>(view, "updaterMessage");
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(message->isVisibleTo(&view));
        // Both languages are spelled out here instead of going through L(), so the translation
        // itself is checked. The later comparison can use L() because the text has been settled by
        // then.
        EXPECT_EQ(message->text(), language == Language::english ? QString::fromUtf8("Update checks are off in this build.")
                                                                 : QString::fromUtf8("Güncelleme denetimi bu sürümde kapalı."));
        // Calling the updater directly goes past the disabled button. The check must still not
        // start, and the message must stay as it was.
        f.updater.check(false);
        EXPECT_FALSE(f.updater.checking());
        EXPECT_EQ(message->text(), L("Güncelleme denetimi bu sürümde kapalı."));
    }
}

// Every tab in both appearances and languages, with long lists: drawn, dark darker than
// light, no text cut off.
TEST(SettingsView, EveryTabRendersWholeInBothAppearancesAndLanguages) {
    for (const Language language : {Language::turkish, Language::english}) {
        render::InLanguage in(language);
        Fixture f(language == Language::english ? "render-en" : "render-tr");
        f.settings.setProtectedPaths({"~/Belgeler/Muhasebe/2026/Çok uzun bir klasör adı ile vergi beyannameleri ve makbuzlar",
                                      "/srv/yedekler", "~/Fotoğraflar"});
        f.settings.setLastAutoRun(std::chrono::system_clock::now());
        SettingsView view(f.settings, f.updater, f.services());
        view.setRenderMode(true);
        // The tab count is read from the window, so a new tab is covered without a change here.
        // ADD_FAILURE does not stop the test, so one run reports the problem texts of all tabs.
        for (int tab = 0; tab < view.tabs()->count(); ++tab) {
            view.tabs()->setCurrentIndex(tab);
            const QString name = QStringLiteral("settings_%1_tab%2").arg(language == Language::english ? "en" : "tr").arg(tab);
            const QImage light = render::render(view, Mode::light, SettingsView::contentWidth + 2 * SettingsView::padding,
                                                0, name + "_light");
            const QImage dark = render::render(view, Mode::dark, SettingsView::contentWidth + 2 * SettingsView::padding, 0,
                                               name + "_dark");
            EXPECT_FALSE(render::isBlank(light)) << name.toStdString();
            EXPECT_LT(render::luminance(dark), render::luminance(light)) << name.toStdString();
            for (const QString& mac : render::namingMacPlaces(render::shownTexts(*view.tabs()->currentWidget())))
                ADD_FAILURE() << name.toStdString() << ": names a Mac place: \"" << mac.toStdString() << "\"";
            // Only the selected tab is examined, after the dark picture, so the texts are judged
            // in the layout of the last render.
            const QStringList cut = render::cutTexts(*view.tabs()->currentWidget());
            for (const QString& text : cut) {
                // The long protected path is elided in the middle on purpose.
                if (!text.contains(QString::fromUtf8("Çok uzun")))
                    ADD_FAILURE() << name.toStdString() << ": cut text \"" << text.toStdString() << "\"";
            }
        }
    }
}
