// The settings window's content: four tabs (general, scheduler, categories, folders), each a
// scrolling form of grouped sections. It holds no settings of its own: every user change is one
// AppSettings setter call (which stores all settings once), or a call of the login-item,
// language or appearance service; the controls are refreshed from the model, with their
// signals blocked, whenever the settings or the updater change, so a refresh never writes.
// Opening and closing the window store nothing.
//
// The login-item state is read once, at construction. The language and appearance choices are
// read from the stored values on every refresh.
//
// Main thread only. The view subscribes to the settings and the updater for its lifetime and
// unsubscribes when destroyed, so neither calls it back afterwards.
#pragma once

#include "engine/Models.h"
#include "platform/ChangeObservers.h"
#include "platform/Defaults.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppSettings;
class Updater;
class QTabWidget;
class QComboBox;
class QLineEdit;
class QVBoxLayout;
class Button;
class Card;
class Spinner;
class Stepper;
class TextLabel;
class Toggle;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    // What the window calls outside the settings; an empty function uses the real service.
    struct Services {
        std::function<bool()> loginItemEnabled;           // SystemIntegration::isLaunchAtLoginEnabled
        std::function<bool(bool)> setLoginItem;           // SystemIntegration::setLaunchAtLogin
        std::function<void(const std::string&)> setLanguage;  // AppLanguage::set
        std::function<void()> applyAppearance;            // AppAppearance::apply
        std::optional<Defaults> defaults;                 // Defaults::standard()
        // Categories left out of the category and scheduler lists because they can find
        // nothing on this machine (AppState::categoriesFindingNothing); their stored values
        // stay as they are.
        std::set<CategoryKey> hiddenCategories;
        // The folders a base-folder entry leads to (BaseFolders::resolve against the
        // settings' home), shown beside the entry.
        std::function<std::vector<std::filesystem::path>(const std::string&)> resolveBase;
    };

    // The content size the window is laid out for, without its padding.
    static constexpr int contentWidth = 480;
    static constexpr int contentHeight = 460;
    static constexpr int padding = 20;

    SettingsView(AppSettings& settings, Updater& updater, Services services = {}, QWidget* parent = nullptr);
    ~SettingsView() override;

    QTabWidget* tabs() const { return tabs_; }
    // Shows every tab's whole form without scrolling (for renders and tests).
    void setRenderMode(bool on);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The tab symbols in the current palette's text colour.
    void tintTabs();
    QWidget* generalTab();
    QWidget* schedulerTab();
    QWidget* categoriesTab();
    QWidget* foldersTab();
    // One list section of the folders tab (base folders or protected paths).
    void listSection(QVBoxLayout* page, const QString& header, const char* name, bool protectedList);

    void refresh();
    void refreshVersion();
    void rebuildList(bool protectedList);
    // "→ ~/Belgeler, ~/Documents", or that the entry leads nowhere on this computer.
    QString readFolders(const std::string& entry) const;

    AppSettings& settings_;
    Updater& updater_;
    Services services_;
    Defaults defaults_;
    ChangeObservers::Token token_{};
    bool launchAtLogin_ = false;

    QTabWidget* tabs_ = nullptr;
    std::vector<QWidget*> scrollPages_;

    Toggle* launchToggle_ = nullptr;
    TextLabel* versionText_ = nullptr;
    Spinner* checkingSpinner_ = nullptr;
    Button* versionButton_ = nullptr;
    TextLabel* updaterMessage_ = nullptr;
    QComboBox* language_ = nullptr;
    std::vector<Button*> appearance_;
    Toggle* permanent_ = nullptr;
    TextLabel* policyCaption_ = nullptr;
    Toggle* emptyTrash_ = nullptr;
    Stepper* activeDays_ = nullptr;
    Stepper* duplicateMin_ = nullptr;
    Toggle* notifyAuto_ = nullptr;
    Toggle* notifyManual_ = nullptr;
    Toggle* lowDiskAlert_ = nullptr;
    QWidget* lowDiskRow_ = nullptr;
    Stepper* lowDiskGB_ = nullptr;
    Toggle* autoClean_ = nullptr;
    QComboBox* interval_ = nullptr;
    TextLabel* lastRun_ = nullptr;
    std::vector<std::pair<int, Toggle*>> autoCategories_;  // category index, switch
    std::vector<std::pair<int, Toggle*>> enabled_;

    struct ListControls {
        Card* card = nullptr;
        QVBoxLayout* rows = nullptr;
        QLineEdit* field = nullptr;
        Button* add = nullptr;
        std::vector<std::string> shown;
        bool built = false;
    };
    ListControls bases_;
    ListControls protected_;
};
