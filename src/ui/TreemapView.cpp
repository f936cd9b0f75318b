// The treemap widget: crumbs, total and the canvas over one tile cache; see the header.
#include "ui/TreemapView.h"

#include "app/Desktop.h"
#include "app/Localize.h"
#include "ui/Button.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/TreemapCanvas.h"
#include "ui/TreemapRules.h"

#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// One flag for the whole process, read in setPath at each change of folder. Switching it off
// therefore affects the next change and does not stop a fade that has already begun.
bool crossFade = true;
constexpr int kCrumbMaxWidth = 180;

// Path components are kept as the raw bytes of the file name, because the report is looked up with
// them. They are decoded here for display alone, and the result never goes back into path_.
QString shown(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

TreemapTiles::Texts tileTexts() {
    TreemapTiles::Texts texts;
    texts.size = [](std::int64_t bytes) { return Style::size(bytes); };
    texts.tooltip = [](const QString& name, const QString& size, bool hasChildren) {
        return Lf("%@ — %@%@", name, size, hasChildren ? L(" · içine girmek için tıkla") : QString());
    };
    // The metrics are built once and kept inside the lambda, so eliding many names does not build
    // the font again for each. The width is cut to whole pixels, so 59.9 becomes 59 and the text
    // never exceeds the room given.
    texts.elide = [metrics = QFontMetrics(Style::font(Style::TextStyle::caption, Style::Weight::bold))](
                      const QString& name, double width) {
        return metrics.elidedText(name, Qt::ElideRight, static_cast<int>(width));
    };
    texts.remainderName = L(DiskXRay::remainderLabel);
    return texts;
}

}  // namespace

void TreemapView::setCrossFade(bool enabled) { crossFade = enabled; }

TreemapView::TreemapView(QWidget* parent) : QWidget(parent), cache_(tileTexts()) {
    setObjectName("treemap");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    crumbs_ = new QHBoxLayout;
    crumbs_->setSpacing(4);
    row->addLayout(crumbs_);
    row->addStretch(1);
    total_ = new TextLabel({}, Style::TextStyle::caption);
    total_->setObjectName("treemapTotal");
    total_->setLevel(Style::Level::secondary);
    total_->setElide(Qt::ElideNone);
    row->addWidget(total_);
    column->addLayout(row);

    canvas_ = new TreemapCanvas(*this);
    column->addWidget(canvas_, 1);

    // Both calls use the layout and label made above. With an empty path and no report yet they
    // leave the home button alone and a total of zero bytes.
    rebuildCrumbs();
    updateTotal();
}

TreemapView::~TreemapView() = default;

void TreemapView::setReport(std::shared_ptr<const DiskXRay> report) {
    report_ = std::move(report);
    updateTotal();
    canvas_->update();
}

void TreemapView::setHome(std::filesystem::path home) { home_ = std::move(home); }

QWidget* TreemapView::canvas() const { return canvas_; }

// All inputs of the layout are handed over on each call, so the setters need not tell the cache
// that something changed.
const std::vector<TreemapTile>& TreemapView::tiles() { return cache_.tiles(report_, path_, canvas_->size()); }

const TreemapTile* TreemapView::tileAt(QPointF point) {
    // Called for its effect: it brings the cache up to date, as otherwise the point could be
    // tested against the tiles of an earlier folder or canvas size.
    tiles();
    return cache_.tileAt(point);
}

void TreemapView::setPath(std::vector<std::string> path) {
    if (path == path_) return;
    // Must come before path_ changes, while the view still describes the folder being left.
    if (crossFade) canvas_->startCrossFade();
    path_ = std::move(path);
    rebuildCrumbs();
    updateTotal();
    canvas_->update();
    emit pathChanged();
}

void TreemapView::rebuildCrumbs() {
    while (QLayoutItem* item = crumbs_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* home = new Button(L("Ev"), Button::Kind::borderless);
    home->setObjectName("treemapHome");
    home->setSymbol("house");
    home->setTextStyle(Style::TextStyle::caption);
    connect(home, &QPushButton::clicked, this, [this] { setPath({}); });
    crumbs_->addWidget(home);

    const QFontMetrics metrics(Style::font(Style::TextStyle::caption));
    for (std::size_t i = 0; i < path_.size(); ++i) {
        auto* chevron = new SymbolView("chevron.right", 10);
        chevron->setLevel(Style::Level::secondary);
        crumbs_->addWidget(chevron);
        const QString name = shown(path_[i]);
        auto* crumb = new Button(metrics.elidedText(name, Qt::ElideMiddle, kCrumbMaxWidth), Button::Kind::borderless);
        crumb->setObjectName(QString("treemapCrumb%1").arg(i));
        crumb->setTextStyle(Style::TextStyle::caption);
        // Escaping keeps a folder called "a<b" from being read as markup, and the surrounding tag
        // makes the tooltip rich text, which wraps long names.
        crumb->setToolTip("<qt>" + name.toHtmlEscaped() + "</qt>");
        connect(crumb, &QPushButton::clicked, this, [this, i] {
            // Keeps the first i + 1 components: with a path of a, b, c, crumb 1 leads to a, b. The
            // last crumb yields the current path, which setPath ignores.
            setPath(std::vector<std::string>(path_.begin(), path_.begin() + static_cast<std::ptrdiff_t>(i + 1)));
        });
        crumbs_->addWidget(crumb);
    }
}

void TreemapView::updateTotal() {
    std::int64_t total = 0;
    if (report_) {
        const auto found = report_->children.find(TreemapRules::currentKey(path_));
        if (found != report_->children.end())
            for (const auto& child : found->second) total += child.bytes;
    }
    total_->setText(Style::size(total));
}

void TreemapView::openTile(const TreemapTile& tile) {
    if (!tile.hasChildren) return;
    // A copy is extended rather than path_ itself, since setPath compares its argument with path_
    // and would otherwise see no change.
    auto path = path_;
    path.push_back(tile.child.name);
    setPath(std::move(path));
}

void TreemapView::showMenu(const TreemapTile& tile, const QPoint& globalPos) {
    const auto actions = TreemapRules::menuActions(tile.child, path_, home_);
    if (actions.empty()) return;
    auto* menu = new QMenu(this);
    menu->setObjectName("treemapMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& action : actions) {
        // Copied because the list of actions is gone by the time an entry is picked: popup returns
        // at once, and the menu lives on until it closes.
        const auto target = action.target;
        menu->addAction(L(action.title), this, [target] { Desktop::reveal(target); });
    }
    menu->popup(globalPos);
}
