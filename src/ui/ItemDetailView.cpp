// The walk runs as a task of the shared task service holding only its own copies (paths,
// limits, the shared cancel flag); its result reaches the main thread only while the context
// lives and the walk was not cancelled.
#include "ui/ItemDetailView.h"

#include "app/Desktop.h"
#include "app/Tasks.h"
#include "app/Localize.h"
#include "platform/Directory.h"
#include "platform/Paths.h"
#include "platform/ReferenceDate.h"
#include "platform/RelativeDate.h"
#include "platform/Saturating.h"
#include "platform/SystemPaths.h"
#include "ui/Button.h"
#include "ui/Spinner.h"
#include "ui/SymbolLabel.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>

namespace fs = std::filesystem;
using PathInfo = ItemDetailView::PathInfo;

namespace {

// Default caps until setLimitsForTesting() replaces them. The constructor passes a copy to its
// walk, so a later change does not affect a walk already started.
ItemDetailView::Limits& testLimits() {
    static ItemDetailView::Limits limits;
    return limits;
}

// Adds one regular file to `info`.
void consider(PathInfo& info, const fs::path& path, const struct stat& st) {
    // st_blocks counts units of 512 bytes whatever the file system's own block size, so 8 blocks
    // are 4096 bytes. This measures the space taken on disk, which for a sparse file is less than
    // its length.
    const std::int64_t size = static_cast<std::int64_t>(st.st_blocks) * 512;
    info.bytes = Saturating::add(info.bytes, size);
    ++info.files;
    const auto changed = ReferenceDate::fromTimespec(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    // Keeps the latest change among the files. The first file sets it, so modified has a value
    // exactly when files is above zero.
    if (!info.modified || changed > *info.modified)
        info.modified = changed;
    ItemDetailView::keepBiggest(info.biggest, Paths::lastComponent(path), size);
}

// Does not report errors: a path that is missing or cannot be read comes back with its url and
// zero counts, and the view still shows a block for it.
PathInfo inspectOne(const fs::path& path, size_t maxEntries, const std::atomic<bool>* cancel) {
    PathInfo info;
    info.url = path;
    struct stat st {};
    // lstat describes a link itself and not its target, so a link is neither a regular file nor a
    // directory here and both branches are skipped.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            consider(info, path, st);
        } else if (S_ISDIR(st.st_mode)) {
            size_t counter = 0;
            Directory::walk(path, [&](const fs::path& entry, const struct stat& est) {
                // The cap is checked before the entry is looked at, so exactly maxEntries entries
                // are considered: with a cap of 3, the fourth call sees counter at 3 and stops.
                // Relaxed order is enough because the flag announces no other data.
                if (counter >= maxEntries || (cancel != nullptr && cancel->load(std::memory_order_relaxed)))
                    return Directory::Step::stop;
                if (S_ISREG(est.st_mode))
                    consider(info, entry, est);
                // Counts every entry, directories and links included, so the cap bounds the work
                // even in a tree with few files.
                ++counter;
                return Directory::Step::next;
            });
        }
        // A link at the top is not followed: it holds no files of its own.
    }
    // With a single file the list would only repeat the size already shown for the path.
    if (info.files < 2)
        info.biggest.clear();
    return info;
}

// One path block: the path line, the count line and the biggest files.
QWidget* pathBlock(const PathInfo& info) {
    // Created without a parent; the layout in showInfos() gives it one when the block is added.
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    // Derived from the caption font's height so that the folder symbol fits the text line at any
    // font size.
    const int symbol = QFontMetrics(Style::font(Style::TextStyle::caption2)).height() - 2;
    auto* folder = new SymbolView("folder", symbol);
    folder->setLevel(Style::Level::tertiary);
    head->addWidget(folder);
    const std::string shown = Paths::tildeDisplay(info.url, SystemPaths::userHome());
    auto* path = new TextLabel(QString::fromStdString(shown), Style::TextStyle::caption2);
    path->setObjectName(QStringLiteral("path"));
    path->setMonospaced(true);
    path->setElide(Qt::ElideMiddle);
    // Ignored makes the layout disregard the label's preferred width, so a long path elides
    // instead of widening the view. Eliding in the middle keeps both the start and the last
    // component readable.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    head->addWidget(path, 1);
    auto* size = new TextLabel(Style::size(info.bytes), Style::TextStyle::caption2);
    size->setObjectName(QStringLiteral("size"));
    size->setTextStyle(Style::TextStyle::caption2, Style::Weight::bold);
    size->setElide(Qt::ElideNone);
    head->addWidget(size);
    auto* reveal = new Button(QString(), Button::Kind::borderless);
    reveal->setObjectName(QStringLiteral("reveal"));
    reveal->setSymbol("magnifyingglass");
    reveal->setQuiet(true);
    reveal->setTextStyle(Style::TextStyle::caption2);
    reveal->setToolTip(L("Dosya yöneticisinde göster"));
    // The click comes long after this function has returned, so the handler holds its own copy of
    // the path and not the reference.
    const fs::path target = info.url;
    QObject::connect(reveal, &QPushButton::clicked, reveal, [target] { Desktop::reveal(target); });
    head->addWidget(reveal);
    column->addLayout(head);

    // Widened to match the %lld in the format string.
    const long long files = info.files;
    // The shorter text is used when no regular file was counted, since there is then no date to
    // show.
    const QString count =
        info.modified ? Lf("%lld dosya · son değişiklik %@", files,
                           RelativeDate::relative(*info.modified, RelativeDate::Clock::now(), Localize::language()))
                      : Lf("%lld dosya", files);
    auto* counts = new TextLabel(count, Style::TextStyle::caption2);
    counts->setObjectName(QStringLiteral("count"));
    counts->setLevel(Style::Level::secondary);
    counts->setElide(Qt::ElideRight);
    counts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(counts);

    if (!info.biggest.empty()) {
        QStringList parts;
        for (const auto& [name, bytes] : info.biggest)
            parts << QString::fromStdString(name) + QStringLiteral(" (") + Style::size(bytes) + u')';
        auto* biggest = new TextLabel(Lf("En büyükleri: %@", parts.join(QStringLiteral(" · "))), Style::TextStyle::caption2);
        biggest->setObjectName(QStringLiteral("biggest"));
        biggest->setLevel(Style::Level::tertiary);
        biggest->setWrap(true, 2);
        column->addWidget(biggest);
    }
    return block;
}

}  // namespace

// The order of the tests carries meaning. An item with the trash policy gets the orange,
// recoverable sentence even when its safety is not safe; the red warning is left for permanent
// deletion. The symbols returned are names from the table in Icons.cpp.
ItemDetailView::Consequence ItemDetailView::consequence(const ScanItem& item) {
    using C = Style::SystemColor;
    if (!item.cleanVia.isPaths())
        return {"terminal", L("Aracın kendi temizleme komutu çalıştırılır; dosyalar elle silinmez."), C::blue};
    if (item.policy == DeletePolicy::trash)
        return {"arrow.uturn.backward.circle",
                L("Çöp Kutusu'na gider — fikrini değiştirirsen geri alabilirsin. Yer, Çöp Kutusu "
                  "boşalınca açılır."),
                C::orange};
    if (item.safety != Safety::safe)
        return {"exclamationmark.triangle", L("Kalıcı silinir, geri alınamaz. Emin değilsen seçme."), C::red};
    return {"checkmark.shield",
            L("Kalıcı silinir, yer hemen açılır. Gerektiğinde kendiliğinden yeniden oluşur — veri kaybı "
              "yok."),
            C::green};
}

void ItemDetailView::keepBiggest(std::vector<std::pair<std::string, std::int64_t>>& biggest, std::string name,
                                 std::int64_t bytes) {
    // The list is sorted, so its last entry is the smallest and one comparison settles whether the
    // new one can enter. An equal size is turned away.
    if (biggest.size() >= 3 && biggest.back().second >= bytes)
        return;
    biggest.emplace_back(std::move(name), bytes);
    // The new entry was appended last and the sort is stable, so it lands behind equal ones.
    // Adding 30 to 50, 30, 20 gives 50, 30, 30, 20 with the new 30 third, and the 20 is then
    // dropped.
    std::stable_sort(biggest.begin(), biggest.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (biggest.size() > 3)
        biggest.pop_back();
}

std::vector<PathInfo> ItemDetailView::inspectPaths(const std::vector<fs::path>& paths, Limits limits,
                                                   const std::atomic<bool>* cancel) {
    std::vector<PathInfo> out;
    const size_t n = std::min(paths.size(), limits.paths);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Checked between paths as well as inside each walk. A path interrupted halfway is still
        // returned with its partial numbers, so a caller that cancels should not treat the result
        // as complete.
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            break;
        out.push_back(inspectOne(paths[i], limits.entries, cancel));
    }
    return out;
}

void ItemDetailView::inspect(std::vector<fs::path> paths, QObject* context,
                             std::function<void(std::vector<PathInfo>)> done, std::shared_ptr<std::atomic<bool>> cancel,
                             Limits limits) {
    // A flag is created when the caller gives none, so both lambdas below can dereference it
    // without a check.
    if (!cancel)
        cancel = std::make_shared<std::atomic<bool>>(false);
    // A walk that failed shows no blocks rather than spinning for ever.
    Tasks::shared().run<std::vector<PathInfo>>(
        Tasks::Kind::read, [paths = std::move(paths), cancel, limits] { return inspectPaths(paths, limits, cancel.get()); },
        context, [done = std::move(done), cancel](Tasks::Outcome<std::vector<PathInfo>> result) {
            // Checked again on delivery because a cancelled walk returns a partial result, and
            // because the flag may have been set after the walk ended. Both lambdas share
            // ownership of the flag, so it stays valid after the view is gone.
            if (!cancel->load())
                done(std::move(result.value).value_or(std::vector<PathInfo>{}));
        });
}

void ItemDetailView::setLimitsForTesting(Limits limits) { testLimits() = limits; }

// Copies the item, so the view does not depend on the lifetime of the caller's. The walk is
// started last because its result needs progress_ and paths_ to exist.
ItemDetailView::ItemDetailView(const ScanItem& item, QWidget* parent)
    : QWidget(parent), item_(item), cancel_(std::make_shared<std::atomic<bool>>(false)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    const Consequence c = consequence(item_);
    sentence_ = new SymbolLabel(c.symbol, c.sentence, Style::TextStyle::caption);
    sentence_->setObjectName(QStringLiteral("consequence"));
    sentence_->setWrap(true);
    // Remembered so that changeEvent() can resolve the same system colour against a new palette.
    sentenceColor_ = c.color;
    sentence_->setColor(Style::color(c.color, palette()));
    column->addWidget(sentence_);

    progress_ = new QWidget;
    progress_->setObjectName(QStringLiteral("progress"));
    auto* row = new QHBoxLayout(progress_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Spinner(12));
    auto* inspecting = new TextLabel(L("İnceleniyor…"), Style::TextStyle::caption2);
    inspecting->setLevel(Style::Level::secondary);
    row->addWidget(inspecting);
    row->addStretch(1);
    column->addWidget(progress_);

    paths_ = new QVBoxLayout;
    paths_->setContentsMargins(0, 0, 0, 0);
    paths_->setSpacing(6);
    column->addLayout(paths_);

    // The callback goes through a QPointer, which turns null when the view is destroyed, so a late
    // result never touches a deleted view.
    QPointer<ItemDetailView> self(this);
    inspect(item_.paths, this, [self](std::vector<PathInfo> infos) {
        if (self)
            self->showInfos(std::move(infos));
    }, cancel_, testLimits());
}

// Only raises the flag and does not wait for the walk, so closing a row does not block the main
// thread.
ItemDetailView::~ItemDetailView() { cancel_->store(true); }

void ItemDetailView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        sentence_->setColor(Style::color(sentenceColor_, palette()));
    QWidget::changeEvent(event);
}

// Works as a count of blocks because showInfos() is the only place that adds to this layout, one
// widget per path.
int ItemDetailView::pathBlocks() const { return paths_->count(); }

void ItemDetailView::showInfos(std::vector<PathInfo> infos) {
    // Stored before the loop, which must then read from infos_ since the parameter has been moved
    // from.
    infos_ = std::move(infos);
    progress_->hide();
    // Blocks are appended without removing earlier ones, so this is meant to run once per view;
    // the constructor starts a single inspection.
    for (const PathInfo& info : *infos_)
        paths_->addWidget(pathBlock(info));
    updateGeometry();
    // Emitted last, so that listeners find infos() filled and all blocks in place.
    emit inspected();
}
