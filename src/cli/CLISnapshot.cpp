#include "cli/CLISnapshot.h"

#include "app/AppAppearance.h"
#include "app/AppState.h"
#include "cli/AppSettingsSnapshot.h"
#include "engine/Disk.h"
#include "platform/Defaults.h"
#include "ui/Brand.h"
#include "ui/CleanConfirmSheet.h"
#include "ui/ContentPresenter.h"
#include "ui/ContentView.h"
#include "ui/OnboardingView.h"
#include "ui/Style.h"
#include "ui/XRayView.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace CLISnapshot {

namespace {

constexpr int welcomeSteps_ = 3;

// True when there is an application to draw in; it then gets the application's font and style.
bool prepare() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
    Style::installApplicationLook();
    return true;
}

// The look every picture shares: the appearance's palette and the brand's accent as the
// highlight.
void dress(QWidget& widget, AppAppearance::Mode mode) {
    Style::setAppearance(&widget, mode);
    Brand::tintHighlight(widget);
}

// The single pictures take the appearance the user stored; "follow the system" is light here,
// since the offscreen platform has no system appearance to follow.
AppAppearance::Mode storedMode() {
    const auto stored = Defaults::standard().string("OrbelleAppearance");
    const auto mode = stored.found() ? AppAppearance::modeFrom(stored.value) : std::nullopt;
    return mode.value_or(AppAppearance::Mode::light);
}

// Lets the event loop turn for `span` (timers, queued results, repaints).
void wait(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// Paths come from the command line as bytes in the file system's encoding.
QString fileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

bool renderToPng(QWidget& widget, QSize size, qreal ratio, const QString& path) {
    if (size.isEmpty() || ratio <= 0) return false;
    // Shown to the layout but never to a screen: a widget lays out its children only once shown.
    if (!widget.isVisible()) {
        widget.setAttribute(Qt::WA_DontShowOnScreen, true);
        widget.show();
    }
    widget.resize(size);
    if (widget.layout() != nullptr) widget.layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(QSize(static_cast<int>(std::lround(size.width() * ratio)),
                       static_cast<int>(std::lround(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    image.setDevicePixelRatio(ratio);
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::unique_ptr<AppState> passiveModel(const fs::path& home) {
    AppState::Services services;
    services.home = home;
    // A passive model posts nothing; this keeps it so even for a path that forgets to ask.
    services.notify = [](const std::string&, const std::string&) {};
    AppState::Options options;
    options.passive = true;
    return std::make_unique<AppState>(std::move(services), options);
}

std::vector<std::string> pageTags(const std::vector<ScanCategory>& categories) {
    std::vector<std::string> tags;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, categories.size()); ++i)
        tags.emplace_back(CategoryKeys::rawValue(categories[i].key));
    for (const char* fixed : {ContentPresenter::xrayTag, ContentPresenter::activityTag, ContentPresenter::appsTag})
        tags.emplace_back(fixed);
    return tags;
}

void selectFirstLargeFile(std::vector<ScanCategory>& categories) {
    const auto it = std::find_if(categories.begin(), categories.end(),
                                 [](const ScanCategory& c) { return c.key == CategoryKey::largeFiles; });
    if (it != categories.end() && !it->items.empty()) it->items.front().selected = true;
}

std::set<Uuid> firstTwoIds(const std::vector<ScanCategory>& categories) {
    std::set<Uuid> ids;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, categories.size()); ++i) ids.insert(categories[i].id);
    return ids;
}

void windowPages(const fs::path& folder, const fs::path& home, const Waits& waits) {
    if (!prepare()) return;
    const auto state = passiveModel(home);
    state->setCategories(state->scanner().scanAll(AppSettingsSnapshot::defaultConfig(home), {}));
    state->setXRay(state->scanner().diskXRay());
    state->selectSafeOnly();
    const std::vector<std::string> tags = pageTags(state->categories());
    // The first reading only records each process's counters; the rates come from the second.
    state->activity().tick();
    wait(waits.settle);
    state->activity().tick();
    for (const auto& [theme, mode] : {std::pair{"dark", AppAppearance::Mode::dark}, std::pair{"light", AppAppearance::Mode::light}}) {
        for (const std::string& tag : tags) {
            ContentView view(*state, tag);
            view.setWindowTitle(QStringLiteral("Quillon"));
            dress(view, mode);
            view.resize(windowContent);
            view.setAttribute(Qt::WA_DontShowOnScreen, true);
            view.show();
            wait(tag == ContentPresenter::appsTag ? waits.apps : waits.page);
            renderToPng(view, windowContent, scale, fileName((folder / (std::string(theme) + "_" + tag + ".png")).string()));
            view.hide();
        }
    }
}

std::unique_ptr<AppState> sheetModel(const fs::path& home) {
    auto state = passiveModel(home);
    std::vector<ScanCategory> categories = state->scanner().scanAll(AppSettingsSnapshot::defaultConfig(home), {});
    selectFirstLargeFile(categories);
    state->setCategories(std::move(categories));
    return state;
}

void confirmationSheet(const std::string& path, const fs::path& home) {
    if (!prepare()) return;
    const auto state = sheetModel(home);
    CleanConfirmSheet sheet(*state, firstTwoIds(state->categories()), true);
    dress(sheet, storedMode());
    renderToPng(sheet, {CleanConfirmSheet::width, CleanConfirmSheet::height}, scale, fileName(path));
}

void welcomeSteps(const std::string& folder, const fs::path& home) {
    if (!prepare()) return;
    const auto state = passiveModel(home);
    const AppAppearance::Mode mode = storedMode();
    for (int step = 0; step < welcomeSteps_; ++step) {
        OnboardingView view(*state, [] {}, step);
        dress(view, mode);
        renderToPng(view, {OnboardingView::width, OnboardingView::height}, scale,
                    fileName(folder + "/karsilama" + std::to_string(step) + ".png"));
    }
}

void run(const std::string& path, LineWriter& out, const fs::path& home) {
    if (!prepare()) return;
    const Scanner scanner{home};
    auto xray = std::make_shared<const DiskXRay>(scanner.diskXRay());
    XRayView view(false);
    view.setState(std::move(xray), Disk::freeBytes(), false);
    dress(view, storedMode());
    // Its natural height for the width, once the palette and fonts are in place.
    view.setAttribute(Qt::WA_DontShowOnScreen, true);
    view.show();
    view.resize(xrayWidth, std::max(1, view.heightForWidth(xrayWidth)));
    if (view.layout() != nullptr) view.layout()->activate();
    const int height = std::max(1, view.heightForWidth(xrayWidth));
    if (renderToPng(view, {xrayWidth, height}, scale, fileName(path))) out.line("yazıldı: " + path);
}

}  // namespace CLISnapshot
