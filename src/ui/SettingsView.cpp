// Layout: a QTabWidget whose pages are scroll areas holding a column of sections; a section is
// a small header and a painted card of rows separated by dividers. Controls report user
// actions only (`clicked`, `activated`, the stepper's `stepped`), so programmatic refreshes
// never reach the settings.
#include "ui/SettingsView.h"

#include "app/AppAppearance.h"
#include "app/AppLanguage.h"
#include "app/Localize.h"
#include "app/SystemIntegration.h"
#include "app/Updater.h"
#include "app/Desktop.h"
#include "engine/AppSettings.h"
#include "engine/BaseFolders.h"
#include "platform/Paths.h"
#include "ui/Button.h"
#include "ui/Card.h"
#include "ui/DateText.h"
#include "ui/Divider.h"
#include "ui/Icons.h"
#include "ui/SettingsEdits.h"
#include "ui/Spinner.h"
#include "ui/Stepper.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/Toggle.h"

#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The size is passed along because a string_view need not end in a null character.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A column of sections inside a frameless scroll area.
struct Page {
    // The tab builders hand `scroll` to the tab widget and put their sections into `column`, which
    // belongs to the content widget inside it.
    QScrollArea* scroll;
    QVBoxLayout* column;
};

Page makePage() {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so wrapping labels break at the visible edge. This
    // is what makes it possible to do without a horizontal scroll bar below.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("formContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    scroll->setWidget(content);
    return {scroll, column};
}

// A section: its header (when given) and the card its rows go into.
Card* section(QVBoxLayout* column, const QString& header) {
    // Extra space goes between sections only. The first section finds the column empty and starts
    // right at the margin.
    if (column->count() > 0)
        column->addSpacing(10);
    if (!header.isEmpty()) {
        auto* title = new TextLabel(header, Style::TextStyle::subheadline);
        title->setTextStyle(Style::TextStyle::subheadline, Style::Weight::bold);
        title->setLevel(Style::Level::secondary);
        title->setWrap(true);
        title->setContentsMargins(4, 0, 4, 0);
        column->addWidget(title);
    }
    auto* card = new Card;
    card->box()->setContentsMargins(12, 8, 12, 8);
    card->box()->setSpacing(6);
    column->addWidget(card);
    return card;
}

// Adds a row to a card, with a divider above it unless it is the first row.
void addRow(Card* card, QWidget* row, bool divider = true) {
    // A row added to an empty card gets no divider. Captions are put into the box directly instead
    // of through here, so they sit under their row without a line between.
    if (divider && card->box()->count() > 0)
        card->box()->addWidget(new Divider);
    card->box()->addWidget(row);
}

// Small secondary text that wraps. Callers may pass an empty string and fill the label later, as
// refresh() does for the policy and last-run captions.
TextLabel* caption(const QString& s) {
    auto* label = new TextLabel(s, Style::TextStyle::caption);
    label->setLevel(Style::Level::secondary);
    label->setWrap(true);
    return label;
}

// A labelled row: the text on the left (wrapping), the control on the right.
QWidget* labelled(const QString& label, QWidget* control) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(10);
    auto* title = new TextLabel(label, Style::TextStyle::body);
    title->setWrap(true);
    // The title takes all the width the control leaves, which pushes the control to the right edge
    // and lets a long label wrap instead of squeezing the control.
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    h->addWidget(title, 1);
    h->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

// Builds the row and returns the toggle, leaving the caller to connect it. The visible label is a
// separate widget, so the toggle gets the same text as its accessible name; without it a screen
// reader would have no name to read from the toggle itself.
Toggle* switchRow(Card* card, const QString& label, const QString& name) {
    auto* toggle = new Toggle;
    toggle->setObjectName(name);
    toggle->setAccessibleName(label);
    addRow(card, labelled(label, toggle));
    return toggle;
}

QComboBox* picker(const QString& name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setFont(Style::font(Style::TextStyle::body));
    // The box sizes itself to its items even when they are added later, as both callers do.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

}  // namespace

// `defaults_` is initialised from the member `services_`, not from the parameter, which has been
// moved from by then. Building goes in a fixed order: fill in the services, create the tabs with
// all their controls, subscribe to changes, then refresh once to show the stored values.
SettingsView::SettingsView(AppSettings& settings, Updater& updater, Services services, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      updater_(updater),
      services_(std::move(services)),
      defaults_(services_.defaults ? *services_.defaults : Defaults::standard()) {
    // Services the caller left empty get the real implementation here, so the rest of the class
    // calls them without checking. This has to come before the login item is read below and before
    // the first refresh(), which resolves the base folders.
    if (!services_.loginItemEnabled)
        services_.loginItemEnabled = [] { return SystemIntegration::isLaunchAtLoginEnabled(); };
    if (!services_.setLoginItem)
        services_.setLoginItem = [](bool on) { return SystemIntegration::setLaunchAtLogin(on); };
    if (!services_.setLanguage)
        services_.setLanguage = [](const std::string& code) { AppLanguage::set(code); };
    if (!services_.applyAppearance)
        services_.applyAppearance = [] { AppAppearance::apply(); };
    // The home folder is asked for at each call, so the callback uses what the settings hold at
    // that moment.
    if (!services_.resolveBase)
        services_.resolveBase = [this](const std::string& entry) { return BaseFolders::resolve(entry, settings_.home()); };
    // Read once here and kept. refresh() shows this copy instead of asking the system each time,
    // and the toggle's handler updates it after a successful change.
    launchAtLogin_ = services_.loginItemEnabled();

    setObjectName(QStringLiteral("SettingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setDocumentMode(false);
    tabs_->setFont(Style::font(Style::TextStyle::body));
    outer->addWidget(tabs_);
    // The order of these four calls fixes the tab positions, and tintTabs() picks its symbols by
    // position. The builders also create the controls that refresh() writes to, so they must run
    // before it.
    tabs_->addTab(generalTab(), L("Genel"));
    tabs_->addTab(schedulerTab(), L("Zamanlayıcı"));
    tabs_->addTab(categoriesTab(), L("Kategoriler"));
    tabs_->addTab(foldersTab(), L("Klasörler"));
    tintTabs();
    setFixedSize(contentWidth + 2 * padding, contentHeight + 2 * padding);

    // The callback touches nearly every control, so it is registered only once they exist. The
    // token is kept for the destructor.
    token_ = settings_.subscribe([this] { refresh(); });
    connect(&updater_, &Updater::changed, this, &SettingsView::refreshVersion);
    refresh();
}

// The callback captured `this`, so it must not outlive the view. The connection to the updater
// needs no such step: Qt drops it when the receiver is destroyed.
SettingsView::~SettingsView() { settings_.unsubscribe(token_); }

void SettingsView::tintTabs() {
    const QColor tint = Style::level(palette(), Style::Level::primary);
    // In the order of the addTab() calls in the constructor. A new tab needs its symbol at the
    // same position here and a higher bound in the loop.
    const char* symbols[] = {"gearshape", "clock.arrow.circlepath", "square.stack.3d.up", "folder"};
    // The icons are made with the colour the palette has now, so they have to be made again when
    // it changes.
    for (int i = 0; i < tabs_->count() && i < 4; ++i)
        tabs_->setTabIcon(i, Icons::icon(symbols[i], tint));
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The null check covers a palette change that arrives before the constructor has created the
    // tabs.
    if (event->type() == QEvent::PaletteChange && tabs_ != nullptr)
        tintTabs();
}

// Switches between the normal window, which has a fixed size and scrolls, and a form that can grow
// to show everything. Passing false restores the scroll bars, the minimum heights and the fixed
// size.
void SettingsView::setRenderMode(bool on) {
    // Renders show each form whole: the scroll areas grow to their content's height.
    for (QWidget* w : scrollPages_) {
        auto* scroll = static_cast<QScrollArea*>(w);
        scroll->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        QWidget* content = scroll->widget();
        const int width = contentWidth - 24;
        // Wrapping labels make the height depend on the width, so it is asked for at a given
        // width. The plain size hint is used only when the content's height does not depend on its
        // width.
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
        scroll->setMinimumHeight(on ? height + 4 : 0);
    }
    if (on) {
        // setFixedSize() set both the minimum and the maximum, so both have to be released before
        // the view can grow.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(contentWidth + 2 * padding, contentHeight + 2 * padding);
    }
}

// Builds the controls and connects them but sets no stored values; refresh() does that. Most
// handlers only call a setter on `settings_`, whose subscription brings the change back to the
// controls. The login item, the language and the appearance do not go through `settings_`, so
// their handlers call refresh() themselves.
QWidget* SettingsView::generalTab() {
    Page page = makePage();
    scrollPages_.push_back(page.scroll);

    // System
    Card* system = section(page.column, L("Sistem"));
    launchToggle_ = switchRow(system, L("Girişte başlat"), QStringLiteral("launchAtLogin"));
    // The button has already flipped when this runs. If the service reports failure,
    // `launchAtLogin_` keeps its old value and refresh() sets the toggle back to it.
    connect(launchToggle_, &QAbstractButton::clicked, this, [this](bool on) {
        if (services_.setLoginItem(on))
            launchAtLogin_ = on;
        refresh();  // a refused change springs back
    });
    system->box()->addWidget(caption(L("Oturum açılınca Quillon başlasın — zamanlayıcının çalışması için önerilir.")));

    auto* versionRow = new QWidget;
    auto* vh = new QHBoxLayout(versionRow);
    vh->setContentsMargins(0, 2, 0, 2);
    vh->setSpacing(8);
    versionText_ = new TextLabel(Lf("Sürüm %@", Updater::currentVersion()), Style::TextStyle::body);
    versionText_->setObjectName(QStringLiteral("version"));
    versionText_->setElide(Qt::ElideNone);
    // With this policy the text's own width is also its minimum, so the version stays whole when
    // the button beside it grows with a longer text.
    versionText_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    checkingSpinner_ = new Spinner(12);
    checkingSpinner_->setObjectName(QStringLiteral("checking"));
    versionButton_ = new Button(QString(), Button::Kind::bordered);
    versionButton_->setObjectName(QStringLiteral("versionButton"));
    // Auto-default buttons in a dialog can be pressed by Enter from another control. That is
    // turned off for this one and for the other buttons of the view.
    versionButton_->setAutoDefault(false);
    vh->addWidget(versionText_);
    vh->addStretch(1);
    vh->addWidget(checkingSpinner_);
    vh->addWidget(versionButton_);
    addRow(system, versionRow);
    // One button does two jobs, chosen at click time by the same available() test that
    // refreshVersion() uses for its text. With an update known, the click opens its page if
    // openableUrl() accepts the address and does nothing otherwise; it never falls through to a
    // new check.
    connect(versionButton_, &QPushButton::clicked, this, [this] {
        if (const auto& info = updater_.available()) {
            if (const auto url = Updater::openableUrl(info->url))
                Desktop::openUrl(*url);
            return;
        }
        updater_.check(false);
    });
    updaterMessage_ = caption({});
    updaterMessage_->setObjectName(QStringLiteral("updaterMessage"));
    system->box()->addWidget(updaterMessage_);

    language_ = picker(QStringLiteral("language"));
    // Each item carries its language code as data. The handler and refresh() work with that code,
    // so the labels and the order of the items can change freely.
    language_->addItem(L("Sistem dili / System"), QString());
    language_->addItem(L("Türkçe"), QStringLiteral("tr"));
    language_->addItem(L("English"), QStringLiteral("en"));
    addRow(system, labelled(L("Dil / Language"), language_));
    connect(language_, &QComboBox::activated, this, [this](int index) {
        services_.setLanguage(language_->itemData(index).toString().toStdString());
        // Puts the box back on whatever code is stored, in case the service did not change it.
        refresh();
    });
    system->box()->addWidget(caption(L("Değiştirince uygulama yeniden başlar.")));

    auto* segments = new QWidget;
    segments->setObjectName(QStringLiteral("appearance"));
    auto* sh = new QHBoxLayout(segments);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(0);
    // Label and stored value of each segment. refresh() matches the buttons to its own `values`
    // array by position, so the two must keep the same order.
    const std::pair<const char*, const char*> modes[] = {{"Sistem", ""}, {"Açık", "light"}, {"Koyu", "dark"}};
    for (const auto& [label, value] : modes) {
        auto* b = new Button(L(label), Button::Kind::bordered);
        b->setObjectName(QStringLiteral("appearance.") + (*value != '\0' ? QString::fromLatin1(value) : QStringLiteral("system")));
        // A click on a checkable button flips it, even the one already chosen. Clicking Koyu while
        // dark is stored unchecks it for a moment; the handler stores dark again and refresh()
        // checks it.
        b->setCheckable(true);
        b->setAutoDefault(false);
        sh->addWidget(b);
        appearance_.push_back(b);
        // The handler keeps its own copy, which stays valid after the loop and the array are gone.
        const std::string stored = value;
        connect(b, &QPushButton::clicked, this, [this, stored] {
            // The choice is stored before it is applied, because applyAppearance() is not given
            // the value.
            defaults_.set("OrbelleAppearance", stored);
            services_.applyAppearance();
            refresh();
        });
    }
    addRow(system, labelled(L("Görünüm"), segments));

    // Deletion policy
    Card* policy = section(page.column, L("Silme politikası"));
    permanent_ = switchRow(policy, L("Kişisel/duplike dosyaları da kalıcı sil"), QStringLiteral("personalPolicyPermanent"));
    connect(permanent_, &QAbstractButton::clicked, this, [this](bool on) { settings_.setPersonalPolicyPermanent(on); });
    // Left empty here. Its wording depends on the policy in force, so refresh() writes it.
    policyCaption_ = caption({});
    policyCaption_->setObjectName(QStringLiteral("policyCaption"));
    policy->box()->addWidget(policyCaption_);
    emptyTrash_ = switchRow(policy, L("Temizlikten sonra Çöp Kutusu'nu boşalt"), QStringLiteral("emptyTrashAfter"));
    connect(emptyTrash_, &QAbstractButton::clicked, this, [this](bool on) { settings_.setEmptyTrashAfter(on); });
    policy->box()->addWidget(
        caption(L("Çöpe atılanların yeri ancak çöp boşalınca gelir. Bunu açarsan otomatik boşaltılır.")));

    // Thresholds
    Card* limits = section(page.column, L("Eşikler"));
    activeDays_ = new Stepper(7, 365, 7, [](std::int64_t v) { return Lf("Aktif proje eşiği: %lld gün", v); });
    activeDays_->setObjectName(QStringLiteral("activeDays"));
    addRow(limits, activeDays_);
    connect(activeDays_, &Stepper::stepped, this, [this](std::int64_t v) { settings_.setActiveDays(v); });
    duplicateMin_ = new Stepper(5, 500, 5, [](std::int64_t v) { return Lf("Duplike min. boyut: %lld MB", v); });
    duplicateMin_->setObjectName(QStringLiteral("duplicateMinMB"));
    addRow(limits, duplicateMin_);
    connect(duplicateMin_, &Stepper::stepped, this, [this](std::int64_t v) { settings_.setDuplicateMinMB(v); });

    // Notifications
    Card* notices = section(page.column, L("Bildirimler"));
    notifyAuto_ = switchRow(notices, L("Otomatik temizlik bitince bildir"), QStringLiteral("notifyAuto"));
    connect(notifyAuto_, &QAbstractButton::clicked, this, [this](bool on) { settings_.setNotifyAuto(on); });
    notifyManual_ = switchRow(notices, L("Manuel temizlik bitince bildir"), QStringLiteral("notifyManual"));
    connect(notifyManual_, &QAbstractButton::clicked, this, [this](bool on) { settings_.setNotifyManual(on); });
    lowDiskAlert_ = switchRow(notices, L("Disk dolarken uyar"), QStringLiteral("lowDiskAlert"));
    connect(lowDiskAlert_, &QAbstractButton::clicked, this, [this](bool on) { settings_.setLowDiskAlert(on); });
    // The divider and the stepper share one container, so refresh() can hide both together when
    // the alert is off. It goes into the box directly: addRow() would put a second divider above
    // it, and that one would stay visible.
    lowDiskRow_ = new QWidget;
    auto* lowLayout = new QVBoxLayout(lowDiskRow_);
    lowLayout->setContentsMargins(0, 0, 0, 0);
    lowLayout->setSpacing(6);
    lowLayout->addWidget(new Divider);
    lowDiskGB_ = new Stepper(5, 200, 5, [](std::int64_t v) { return Lf("Boş alan %lld GB'ın altına düşünce", v); });
    lowDiskGB_->setObjectName(QStringLiteral("lowDiskGB"));
    lowLayout->addWidget(lowDiskGB_);
    notices->box()->addWidget(lowDiskRow_);
    connect(lowDiskGB_, &Stepper::stepped, this, [this](std::int64_t v) { settings_.setLowDiskGB(v); });
    notices->box()->addWidget(caption(
        L("Bildirimleri masaüstünün Ayarlar → Bildirimler bölümünden yönetebilirsin.")));

    // Takes up the spare height, so the cards stay at the top when the page is shorter than the
    // view.
    page.column->addStretch(1);
    return page.scroll;
}

QWidget* SettingsView::schedulerTab() {
    Page page = makePage();
    scrollPages_.push_back(page.scroll);

    Card* automatic = section(page.column, L("Otomatik temizlik"));
    autoClean_ = switchRow(automatic, L("Zamanlayıcıyı aç"), QStringLiteral("autoCleanEnabled"));
    connect(autoClean_, &QAbstractButton::clicked, this, [this](bool on) { settings_.setAutoCleanEnabled(on); });
    interval_ = picker(QStringLiteral("interval"));
    // The items must follow the order of intervals(), because refresh() uses the position found in
    // that table as the index in this box. The handler below reads the hours from the item's data.
    for (const auto& choice : SettingsEdits::intervals())
        interval_->addItem(L(choice.label), QVariant::fromValue<qlonglong>(choice.hours));
    addRow(automatic, labelled(L("Sıklık"), interval_));
    connect(interval_, &QComboBox::activated, this, [this](int index) {
        settings_.setAutoIntervalHours(interval_->itemData(index).toLongLong());
    });
    lastRun_ = caption({});
    lastRun_->setObjectName(QStringLiteral("lastRun"));
    automatic->box()->addWidget(lastRun_);

    Card* categories = section(page.column, L("Otomatik temizlenecek kategoriler"));
    const auto& all = CategoryKeys::allCases();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const CategoryKey key = all[i];
        // A category gets a toggle here only if automatic cleaning allows it and the services do
        // not hide it.
        if (AppSettings::autoAllowed().count(key) == 0 || services_.hiddenCategories.count(key) > 0)
            continue;
        Toggle* t = switchRow(categories, L(CategoryKeys::title(key)), QStringLiteral("auto.") + text(CategoryKeys::rawValue(key)));
        // The number kept is the position in allCases(), not the row on screen. When the second
        // category is skipped, the third is still stored as 2, and refresh() finds the right key
        // with it.
        autoCategories_.emplace_back(static_cast<int>(i), t);
        connect(t, &QAbstractButton::clicked, this, [this, key](bool on) {
            // Works on a copy of the whole stored set and changes one key, so categories without a
            // toggle here keep their stored state.
            auto set = settings_.autoCategories();
            if (on)
                set.insert(key);
            else
                set.erase(key);
            settings_.setAutoCategories(std::move(set));
        });
    }
    categories->box()->addWidget(caption(L("Güvenlik için yalnızca yeniden üretilebilen kategoriler otomatikleştirilebilir. "
                                           "Archives, Docker ve duplike gibi kararı sana ait olanlar otomatik silinmez.")));

    // An empty header gives a card without a title line.
    Card* note = section(page.column, QString());
    auto* shield = new SymbolLabel("shield.lefthalf.filled",
                                   L("Bir build (clang/xcodebuild) çalışıyorsa otomatik temizlik o turu atlar — derlemeni asla bozmaz."),
                                   Style::TextStyle::caption);
    shield->setLevel(Style::Level::secondary);
    shield->setWrap(true);
    addRow(note, shield);

    page.column->addStretch(1);
    return page.scroll;
}

QWidget* SettingsView::categoriesTab() {
    Page page = makePage();
    scrollPages_.push_back(page.scroll);
    Card* card = section(page.column, L("Taranacak kategoriler"));
    const auto& all = CategoryKeys::allCases();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const CategoryKey key = all[i];
        // Hidden categories get no row, but their stored state is left alone: the handler below
        // changes only its own key in the set.
        if (services_.hiddenCategories.count(key) > 0)
            continue;
        Toggle* t = switchRow(card, L(CategoryKeys::title(key)), QStringLiteral("enabled.") + text(CategoryKeys::rawValue(key)));
        enabled_.emplace_back(static_cast<int>(i), t);
        connect(t, &QAbstractButton::clicked, this, [this, key](bool on) {
            auto set = settings_.enabled();
            if (on)
                set.insert(key);
            else
                set.erase(key);
            settings_.setEnabled(std::move(set));
        });
    }
    page.column->addStretch(1);
    return page.scroll;
}

QWidget* SettingsView::foldersTab() {
    Page page = makePage();
    scrollPages_.push_back(page.scroll);
    // The name becomes the prefix of the object names, such as baseFolders.field. The last
    // argument picks the list: false for the base folders, true for the protected paths.
    listSection(page.column, L("Proje aranacak taban klasörler (~/ göreli)"), "baseFolders", false);
    listSection(page.column, L("Korunacak yollar (asla silinmez)"), "protectedPaths", true);
    page.column->addStretch(1);
    return page.scroll;
}

// Builds the fixed parts of one list: the card, an empty container for the entries and the input
// line. rebuildList() fills the container later, so this must have run for both lists before the
// first refresh().
void SettingsView::listSection(QVBoxLayout* page, const QString& header, const char* name, bool protectedList) {
    // Refers to a member of the view. The handlers below capture it by reference, which holds
    // because they are connected with the view as their context and end with it.
    ListControls& list = protectedList ? protected_ : bases_;
    list.card = section(page, header);
    auto* rows = new QWidget;
    rows->setObjectName(QString::fromLatin1(name) + QStringLiteral(".rows"));
    list.rows = new QVBoxLayout(rows);
    list.rows->setContentsMargins(0, 0, 0, 0);
    list.rows->setSpacing(6);
    list.card->box()->addWidget(rows);

    auto* input = new QWidget;
    auto* h = new QHBoxLayout(input);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    list.field = new QLineEdit;
    list.field->setObjectName(QString::fromLatin1(name) + QStringLiteral(".field"));
    list.field->setFont(Style::font(Style::TextStyle::body));
    list.field->setPlaceholderText(protectedList ? L("tam yol veya ~/ göreli")
                                                 : L("örn. Documents veya /media/Disk/Projects"));
    list.add = new Button(L("Ekle"), Button::Kind::bordered);
    list.add->setObjectName(QString::fromLatin1(name) + QStringLiteral(".add"));
    list.add->setAutoDefault(false);
    // The field starts empty and textChanged comes only with a change, so the starting state is
    // set by hand.
    list.add->setEnabled(false);
    h->addWidget(list.field, 1);
    h->addWidget(list.add);
    list.card->box()->addWidget(input);

    connect(list.field, &QLineEdit::textChanged, this, [&list](const QString& t) {
        list.add->setEnabled(!SettingsEdits::trimmed(t).isEmpty());
    });
    const auto add = [this, &list, protectedList] {
        // Return in the field gets here even while the button is disabled, so blank text is
        // checked again.
        if (SettingsEdits::trimmed(list.field->text()).isEmpty())
            return;
        bool changed = false;
        const auto& current = protectedList ? settings_.protectedPaths() : settings_.baseFolders();
        // The new list is made before the field is cleared, since it reads the field's text. An
        // entry already in the list clears the field too, but nothing is stored. Clearing also
        // disables the button through textChanged.
        auto next = SettingsEdits::added(current, list.field->text(), &changed);
        list.field->clear();
        if (!changed)
            return;
        if (protectedList)
            settings_.setProtectedPaths(std::move(next));
        else
            settings_.setBaseFolders(std::move(next));
    };
    connect(list.add, &QPushButton::clicked, this, add);
    connect(list.field, &QLineEdit::returnPressed, this, add);
}

void SettingsView::rebuildList(bool protectedList) {
    ListControls& list = protectedList ? protected_ : bases_;
    const auto& entries = protectedList ? settings_.protectedPaths() : settings_.baseFolders();
    // refresh() runs for changes that have nothing to do with these lists. Comparing with the
    // entries last shown keeps the rows in place then and avoids resolving the folders again.
    if (list.built && entries == list.shown)
        return;
    list.built = true;
    list.shown = entries;
    // The remove button that triggered this rebuild is still inside its click handler: rows go
    // with deleteLater, never at once.
    while (QLayoutItem* item = list.rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop. Hiding the old row now keeps it from showing
            // over the new ones until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const std::string& entry : entries) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("entry"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* symbol = new SymbolView(protectedList ? "lock" : "folder", 14);
        symbol->setLevel(Style::Level::secondary);
        auto* label = new TextLabel(QString::fromStdString(entry), Style::TextStyle::body);
        label->setElide(protectedList ? Qt::ElideMiddle : Qt::ElideRight);
        label->setToolTip(QString::fromStdString(entry).toHtmlEscaped());
        // The text's width is ignored in the layout, so a long path is shortened to fit and cannot
        // widen the page.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        TextLabel* read = nullptr;
        if (!protectedList) {
            // What the entry leads to on this disk: a default name stands for the home's own
            // spellings (Documents for ~/Belgeler too), so the user sees the folders read.
            const QString folders = readFolders(entry);
            read = new TextLabel(folders, Style::TextStyle::callout);
            read->setObjectName(QStringLiteral("read"));
            read->setLevel(Style::Level::secondary);
            read->setElide(Qt::ElideMiddle);
            read->setToolTip(folders.toHtmlEscaped());
            read->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // With a second label in the row, the entry asks for its natural width and the
            // resolved folders get what remains, shortened in the middle if needed.
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        }
        auto* remove = new Button(QString(), Button::Kind::borderless);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setSymbol("minus.circle");
        remove->setTint(Style::color(Style::SystemColor::red, palette()));
        remove->setAutoDefault(false);
        // The button shows only a symbol, so this is the text a screen reader can announce.
        remove->setAccessibleName(L("Kaldır"));
        h->addWidget(symbol);
        if (read != nullptr) {
            h->addWidget(label);
            h->addWidget(read, 1);
        } else {
            h->addWidget(label, 1);
        }
        h->addWidget(remove);
        list.rows->addWidget(row);
        // `entry` is captured by value, because the loop's reference would not outlast the list it
        // points into. The handler reads the list as it is at the click and removes by text, so a
        // row needs no position that other edits could shift. Equal entries go together.
        connect(remove, &QPushButton::clicked, this, [this, entry, protectedList] {
            const auto& current = protectedList ? settings_.protectedPaths() : settings_.baseFolders();
            auto next = SettingsEdits::removed(current, entry);
            if (protectedList)
                settings_.setProtectedPaths(std::move(next));
            else
                settings_.setBaseFolders(std::move(next));
        });
    }
}

// One entry can lead to several folders; they are joined by commas after an arrow. When it leads
// to none, a short notice takes their place. The text is worked out when the row is built.
QString SettingsView::readFolders(const std::string& entry) const {
    const std::vector<fs::path> folders = services_.resolveBase(entry);
    if (folders.empty())
        return L("bu bilgisayarda yok");
    QStringList shown;
    // The display path is a string of file-name bytes, so decodeName() turns it into text using
    // the system's encoding for names.
    for (const fs::path& f : folders)
        shown << QFile::decodeName(QByteArray::fromStdString(Paths::tildeDisplay(f, Paths::standardize(settings_.home()))));
    return QStringLiteral("→ ") + shown.join(QStringLiteral(", "));
}

// Copies the stored state into the controls, never the other way. It can run at any time after the
// tabs are built and as often as needed, since it depends only on the current values and not on
// which of them changed.
void SettingsView::refresh() {
    const auto set = [](QAbstractButton* b, bool on) {
        // setChecked() emits toggled() when the state changes; the blocker keeps that from
        // listeners for the length of this call.
        const QSignalBlocker block(b);
        b->setChecked(on);
    };
    set(launchToggle_, launchAtLogin_);

    {
        const QSignalBlocker block(language_);
        const QString stored = QString::fromStdString(defaults_.string("OrbelleLanguage").valueOr(""));
        // A stored code that none of the items carries gives -1, which leaves the box without a
        // choice.
        language_->setCurrentIndex(language_->findData(stored));
    }
    const std::string look = defaults_.string("OrbelleAppearance").valueOr("");
    // Text other than light or dark is treated the same as having no stored choice.
    const std::string lookShown = look == "light" || look == "dark" ? look : std::string();
    const char* values[] = {"", "light", "dark"};
    for (std::size_t i = 0; i < appearance_.size(); ++i) {
        const bool chosen = lookShown == values[i];
        set(appearance_[i], chosen);
        // The chosen segment is also drawn as prominent, so the choice does not rest on the
        // checked state alone.
        appearance_[i]->setKind(chosen ? Button::Kind::prominent : Button::Kind::bordered);
    }

    set(permanent_, settings_.personalPolicyPermanent());
    policyCaption_->setText(settings_.personalPolicyPermanent()
                                ? L("Her şey kalıcı silinir — yer hemen gelir ama geri alınamaz.")
                                : L("Dev çıktıları kalıcı, kişisel dosyalar Çöp Kutusu'na gider (önerilen)."));
    set(emptyTrash_, settings_.emptyTrashAfter());
    activeDays_->setValue(settings_.activeDays());
    duplicateMin_->setValue(settings_.duplicateMinMB());
    set(notifyAuto_, settings_.notifyAuto());
    set(notifyManual_, settings_.notifyManual());
    set(lowDiskAlert_, settings_.lowDiskAlert());
    // Hides the stepper together with its divider. The stored limit stays and is set below even
    // while the row is hidden.
    lowDiskRow_->setVisible(settings_.lowDiskAlert());
    lowDiskGB_->setValue(settings_.lowDiskGB());

    const bool automatic = settings_.autoCleanEnabled();
    set(autoClean_, automatic);
    {
        const QSignalBlocker block(interval_);
        const auto index = SettingsEdits::intervalIndex(settings_.autoIntervalHours());
        // 24 hours gives index 2. A stored 36 matches no choice, so the box shows nothing
        // selected, and the stored value stays until the user picks one.
        interval_->setCurrentIndex(index ? static_cast<int>(*index) : -1);
    }
    interval_->setEnabled(automatic);
    const auto& all = CategoryKeys::allCases();
    for (const auto& [index, toggle] : autoCategories_) {
        set(toggle, settings_.autoCategories().count(all[static_cast<std::size_t>(index)]) > 0);
        // With the scheduler off, the toggles are greyed out but still show the stored choices,
        // which are there again when it is switched back on.
        toggle->setEnabled(automatic);
    }
    if (const auto& last = settings_.lastAutoRun())
        lastRun_->setText(Lf("Son çalışma: %@", DateText::abbreviated(*last)));
    else
        lastRun_->setText(L("Henüz otomatik temizlik çalışmadı."));

    // These toggles are independent of the scheduler and stay enabled.
    for (const auto& [index, toggle] : enabled_)
        set(toggle, settings_.enabled().count(all[static_cast<std::size_t>(index)]) > 0);

    rebuildList(false);
    rebuildList(true);
    refreshVersion();
}

// Also connected directly to the updater's changed signal, so the progress of a check updates this
// row without going through the other controls.
void SettingsView::refreshVersion() {
    checkingSpinner_->setVisible(updater_.checking());
    if (const auto& info = updater_.available()) {
        versionButton_->setText(Lf("%@ sürümünü indir", info->version));
        versionButton_->setKind(Button::Kind::prominent);
    } else {
        versionButton_->setText(L("Güncellemeleri denetle"));
        versionButton_->setKind(Button::Kind::bordered);
    }
    // The new text can be wider or narrower than the old one, so the layout is told to ask for the
    // size again.
    versionButton_->updateGeometry();
    // A build without a feed has nothing to ask: the check is shown as off, not as failing.
    versionButton_->setEnabled(updater_.hasFeed());
    const auto& message = updater_.message();
    // Having no feed comes first and hides a message the updater may still hold.
    const QString text = !updater_.hasFeed() ? L("Güncelleme denetimi bu sürümde kapalı.")
                         : message           ? QString::fromStdString(*message)
                                             : QString();
    updaterMessage_->setText(text);
    // An empty caption is hidden, so it leaves no gap in the card.
    updaterMessage_->setVisible(!text.isEmpty());
}
