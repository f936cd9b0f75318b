// One page widget at a time in a vertical box; a replaced page is hidden and deleted later, as
// it may be the sender of the signal that replaced it.
#include "ui/ContentPageHost.h"

#include "app/AppState.h"
#include "app/Localize.h"
#include "ui/ActivityView.h"
#include "ui/BreakdownBar.h"
#include "ui/Button.h"
#include "ui/ContentPresenter.h"
#include "ui/Divider.h"
#include "ui/ItemListView.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/UninstallSheet.h"
#include "ui/UninstallerView.h"
#include "ui/XRayView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Takes one value for left and right, then top and bottom: pad(14, 12, 4) gives 14 on both sides,
// 12 above and 4 below.
QMargins pad(int lr, int top, int bottom) { return {lr, top, lr, bottom}; }

}  // namespace

// Sets up an empty box without margins. There is no page until the first refresh(), so page()
// returns null before that.
ContentPageHost::ContentPageHost(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("detail"));
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
}

// The returned widget has no parent, so the caller owns it until it is put into a layout or given
// one. `text` may be null; refresh() passes null and finds the label by its object name instead.
QWidget* ContentPageHost::buildStartScreen(TextLabel** text) {
    auto* start = new QWidget;
    start->setObjectName(QStringLiteral("startScreen"));
    auto* v = new QVBoxLayout(start);
    v->setSpacing(12);
    // This stretch and the equal one at the end keep the symbol and text centred vertically.
    v->addStretch(1);
    auto* symbol = new SymbolView("sparkles", 40);
    symbol->setLevel(Style::Level::secondary);
    v->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* label = new TextLabel({}, Style::TextStyle::body);
    label->setObjectName(QStringLiteral("startText"));
    label->setLevel(Style::Level::secondary);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label, 0, Qt::AlignHCenter);
    if (text != nullptr)
        *text = label;
    v->addStretch(1);
    return start;
}

// Builds only the frame: refresh() fills in the X-ray state right after. It finds both views by
// the object names set here, "breakdown" and "xray", and uses them without a null check, so the
// names must match in both places.
QWidget* ContentPageHost::buildXRayPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("xrayPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new BreakdownBar(state_.categories());
    bar->setObjectName(QStringLiteral("breakdown"));
    // The box carries the padding and is hidden as a whole when there are no categories. Hiding
    // just the bar would leave its 12 and 4 pixels of margin as an empty strip.
    auto* barBox = new QWidget;
    auto* bb = new QVBoxLayout(barBox);
    bb->setContentsMargins(pad(14, 12, 4));
    bb->addWidget(bar);
    v->addWidget(barBox);  // shown or hidden by refresh, once it has a parent
    auto* xray = new XRayView(true);
    xray->setObjectName(QStringLiteral("xray"));
    v->addWidget(xray, 1);
    return page;
}

// `index` must be valid in the model's present category list; refresh() takes it from pageFor() in
// the same call. The category reference serves only while building, and what outlives this method
// works with the copied key.
QWidget* ContentPageHost::buildCategoryPage(std::size_t index) {
    const ScanCategory& cat = state_.categories()[index];
    const CategoryKey key = cat.key;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("categoryPage"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(pad(14, 12, 4));
    head->setSpacing(8);
    auto* symbol = new SymbolView(cat.icon, 16);
    symbol->setColor(Style::color(categoryColor(key), false));
    head->addWidget(symbol);
    auto* name = new TextLabel(L(cat.name), Style::TextStyle::headline);
    name->setElide(Qt::ElideRight);
    head->addWidget(name);
    // Kept as a member because refresh() updates this text on each call, while the name, symbol
    // and explanation stay as they were when the page was built.
    categorySize_ = new TextLabel({}, Style::TextStyle::subheadline);
    categorySize_->setObjectName(QStringLiteral("categorySize"));
    categorySize_->setLevel(Style::Level::secondary);
    head->addWidget(categorySize_);
    head->addStretch(1);
    // Looks the category up by key at each click, since the index or reference from building time
    // may no longer be right by then. If the category is gone, the click does nothing. It returns
    // straight after the call, so the loop does not read on in a list that the call may have
    // changed.
    const auto setAll = [this, key](bool on) {
        for (const ScanCategory& c : state_.categories())
            if (c.key == key) {
                state_.setAll(c, on);
                return;
            }
    };
    auto* all = new Button(L("Tümü"), Button::Kind::bordered);
    all->setObjectName(QStringLiteral("selectAll"));
    all->setTextStyle(Style::TextStyle::caption);
    all->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [setAll] { setAll(true); });
    auto* none = new Button(L("Hiçbiri"), Button::Kind::bordered);
    none->setObjectName(QStringLiteral("selectNone"));
    none->setTextStyle(Style::TextStyle::caption);
    none->setAutoDefault(false);
    connect(none, &QPushButton::clicked, this, [setAll] { setAll(false); });
    head->addWidget(all);
    head->addWidget(none);
    v->addLayout(head);
    auto* explanation = new TextLabel(ContentPresenter::explanation(cat), Style::TextStyle::caption2);
    explanation->setLevel(Style::Level::secondary);
    explanation->setWrap(true);
    explanation->setContentsMargins(pad(14, 0, 8));
    v->addWidget(explanation);
    v->addWidget(new Divider);

    // The rows follow the model by themselves, each painted only when on screen.
    v->addWidget(new ItemListView(state_, key), 1);
    return page;
}

// Works in two steps: first it replaces the page if it no longer suits the tag, then it brings the
// current page's values up to date, whether it is new or kept.
void ContentPageHost::refresh(const std::optional<std::string>& tag) {
    const auto& cats = state_.categories();
    const ContentPresenter::PageChoice choice = ContentPresenter::pageFor(tag, cats);
    // The tag alone is not enough. When the category of an unchanged tag vanishes, pageFor()
    // answers with the start page, and when it returns, with the category page again; the last
    // condition catches both changes.
    const bool rebuild = page_ == nullptr || pageTag_ != tag ||
                         (choice.page == ContentPresenter::Page::start) != pageWasStart_;
    if (rebuild) {
        if (page_ != nullptr) {
            box_->removeWidget(page_);
            page_->hide();
            page_->deleteLater();
        }
        // The label belongs to the page being replaced, so the pointer is cleared before it can
        // dangle. Only buildCategoryPage() sets it again.
        categorySize_ = nullptr;
        switch (choice.page) {
            case ContentPresenter::Page::activity: page_ = new ActivityView(state_.activity()); break;
            case ContentPresenter::Page::apps: page_ = new UninstallerView(state_.uninstaller()); break;
            case ContentPresenter::Page::xray: page_ = buildXRayPage(); break;
            case ContentPresenter::Page::category: page_ = buildCategoryPage(choice.category); break;
            case ContentPresenter::Page::start: page_ = buildStartScreen(nullptr); break;
        }
        box_->addWidget(page_, 1);
        pageTag_ = tag;
        pageWasStart_ = choice.page == ContentPresenter::Page::start;
    }
    // From here page_ is sure to be of the chosen kind: a tool tag maps to one fixed page, and a
    // category tag switches only between its page and the start page, which forces a rebuild. The
    // child lookups and categorySize_ rely on this.
    if (choice.page == ContentPresenter::Page::xray) {
        auto* bar = page_->findChild<BreakdownBar*>(QStringLiteral("breakdown"));
        bar->setCategories(cats);
        // The bar's height follows its legend rows at the page's width; fixed here so the X-ray
        // below cannot squeeze it away.
        const int width = std::max(150, (page_->width() > 0 ? page_->width() : 800) - 28);
        // The 28 taken off the page's width is the box's padding of 14 on each side. A page
        // without a width counts as 800, giving 772, and a very narrow one of 170 is raised from
        // 142 to 150.
        bar->setFixedHeight(bar->heightForWidth(width));
        bar->parentWidget()->setVisible(!cats.empty());
        auto* xray = page_->findChild<XRayView*>(QStringLiteral("xray"));
        xray->setState(state_.xray(), state_.freeBytes(), state_.isScanning());
    } else if (choice.page == ContentPresenter::Page::category) {
        // The index is good only for this call, as it was found in the same list a moment ago; it
        // is not stored.
        const ScanCategory& cat = cats[choice.category];
        categorySize_->setText(Lf("· %@", Style::size(cat.totalBytes())));
    } else if (choice.page == ContentPresenter::Page::start) {
        if (auto* text = page_->findChild<TextLabel*>(QStringLiteral("startText")))
            text->setText(state_.isScanning() ? L("Taranıyor…") : L("Başlamak için Tara'ya bas"));
    }
}
