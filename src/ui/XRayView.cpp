// The X-ray screen; see the header. Section titles and subtitles are the report's own Turkish
// texts and shown as they are; only the box texts, placeholders and buttons are looked up.
#include "ui/XRayView.h"

#include "app/Localize.h"
#include "platform/SystemPaths.h"
#include "ui/Style.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"
#include "ui/TreemapView.h"
#include "ui/XRayLine.h"
#include "ui/XRayRules.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kMapHeight = 320;

// Makes one titled box with a line per entry. The box has no parent yet; the layout that receives
// it takes it over.
QWidget* section(const QString& title, const QString& subtitle, const std::vector<XRayEntry>& entries,
                 Style::SystemColor tint) {
    auto* box = new QWidget;
    box->setObjectName("xraySection");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new TextLabel(title, Style::TextStyle::headline);
    heading->setObjectName("xraySectionTitle");
    column->addWidget(heading);
    auto* sub = new TextLabel(subtitle, Style::TextStyle::caption2);
    sub->setLevel(Style::Level::secondary);
    sub->setWrap(true);
    column->addWidget(sub);
    // One scale for the whole section: entries of 400 and 100 bytes get a full and a quarter bar,
    // and bars of different sections can't be compared.
    const auto scale = XRayRules::sectionScale(entries);
    for (const auto& entry : entries) column->addWidget(new XRayLine(entry, scale, tint));
    return box;
}

}  // namespace

XRayView::XRayView(bool scrolls, QWidget* parent) : QWidget(parent), scrolls_(scrolls) {
    setObjectName("xray");
    // One of the two pages shows at a time; a box layout (rather than a stacked one) keeps the
    // report's height for a width free of the hidden page's minimum.
    pages_ = new QVBoxLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);
    pages_->setSpacing(0);
    pages_->addWidget(placeholder_ = buildPlaceholder());
    pages_->addWidget(reportPage_ = buildReport());
    // The default constraint would set a minimum size on a view that is its own window, against
    // the zero height that minimumSizeHint() reports.
    if (!scrolls_) pages_->setSizeConstraint(QLayout::SetNoConstraint);
    // Runs last because it touches both pages; with no report it shows the placeholder and hides
    // the report page.
    setState(nullptr, 0, false);
}

QWidget* XRayView::buildPlaceholder() {
    auto* page = new QWidget;
    page->setObjectName("xrayPlaceholder");
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addStretch(1);
    auto* symbol = new SymbolView("chart.bar.doc.horizontal", 36);
    symbol->setLevel(Style::Level::secondary);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    placeholderText_ = new TextLabel({}, Style::TextStyle::body);
    placeholderText_->setObjectName("xrayPlaceholderText");
    placeholderText_->setLevel(Style::Level::secondary);
    placeholderText_->setWrap(true);
    placeholderText_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(placeholderText_);
    column->addStretch(1);
    return page;
}

// Fills the members that setState() and rebuildSections() use, and returns the page to insert: the
// scroll area around content_, or content_ itself when the screen doesn't scroll.
QWidget* XRayView::buildReport() {
    content_ = new QWidget;
    content_->setObjectName("xrayContent");
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(18);

    auto* mapBox = new QVBoxLayout;
    mapBox->setSpacing(4);
    mapBox->addWidget(new TextLabel(L("Disk haritası"), Style::TextStyle::headline));
    auto* hint = new TextLabel(
        L("Kutunun büyüklüğü = kapladığı yer. Tıkla, içine gir; sağ tıkla, dosya yöneticisinde göster."),
        Style::TextStyle::caption2);
    hint->setLevel(Style::Level::secondary);
    hint->setWrap(true);
    mapBox->addWidget(hint);
    treemap_ = new TreemapView;
    treemap_->setHome(SystemPaths::userHome());
    treemap_->setFixedHeight(kMapHeight);
    mapBox->addWidget(treemap_);
    column->addLayout(mapBox);

    // The sections get a container of their own, so rebuildSections() can empty its layout without
    // touching the treemap above.
    sections_ = new QWidget;
    sectionsLayout_ = new QVBoxLayout(sections_);
    sectionsLayout_->setContentsMargins(0, 0, 0, 0);
    sectionsLayout_->setSpacing(18);
    column->addWidget(sections_);
    column->addStretch(1);

    if (!scrolls_) {
        // Laid out at its height for the given width: the minimum a box layout would impose
        // (its wrapped texts at their narrowest) must not stretch the picture.
        column->setSizeConstraint(QLayout::SetNoConstraint);
        return content_;
    }
    scroll_ = new QScrollArea;
    scroll_->setObjectName("xrayScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the wrapped texts break to fit and only the
    // height scrolls.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(content_);
    return scroll_;
}

void XRayView::setState(std::shared_ptr<const DiskXRay> xray, std::int64_t freeBytes, bool isScanning) {
    // Compared by pointer, and before the move below: the same report passed again, as when only
    // isScanning changes, keeps its section widgets. A report altered in place under the same
    // pointer would not be picked up.
    const bool newReport = xray != xray_;
    xray_ = std::move(xray);
    freeBytes_ = freeBytes;
    isScanning_ = isScanning;
    placeholderText_->setText(isScanning_ ? L("Disk röntgeni çıkarılıyor…")
                                          : L("Tara'ya bas — diskini neyin doldurduğunu göstereyim"));
    if (xray_ && newReport) {
        treemap_->setReport(xray_);
        rebuildSections();
    }
    // A report stays visible while a new scan runs; only a null report brings the placeholder
    // back.
    placeholder_->setVisible(!xray_);
    reportPage_->setVisible(xray_ != nullptr);
    // hasHeightForWidth() and the size hints depend on whether there is a report, so the parent's
    // layout must ask again.
    updateGeometry();
}

void XRayView::rebuildSections() {
    // takeAt() gives up the item but leaves its widget alive, so both are deleted; the loop ends
    // at the null returned once the layout is empty.
    while (QLayoutItem* item = sectionsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto kind : XRayRules::sections(*xray_)) {
        switch (kind) {
        case XRayRules::Section::top:
            sectionsLayout_->addWidget(section(
                L("Yeri en çok kaplayanlar"), L("Gerçek disk kullanımı (klonlar ve seyrek dosyalar şişirmeden)"),
                xray_->top, Style::SystemColor::blue));
            break;
        case XRayRules::Section::growth:
            sectionsLayout_->addWidget(section(L("Son 24 saatte değişenler"),
                                               Lf("Son 24 saatte yazılan ya da değişen dosyaların boyutu (%@) — disk neden yine doldu sorusunun cevabı",
                                                  Style::size(xray_->growthTotal)),
                                               xray_->growth, Style::SystemColor::orange));
            break;
        case XRayRules::Section::system:
            sectionsLayout_->addWidget(section(L("Sistem"), L("Quillon bunları silmez; nasıl boşalacağı yazıyor"),
                                               xray_->system, Style::SystemColor::gray));
            break;
        }
    }
}

// Height follows width only once a view that doesn't scroll has a report; until then the
// placeholder is sized by the normal QWidget rules. The three size methods below all branch on
// this.
bool XRayView::hasHeightForWidth() const { return !scrolls_ && xray_ != nullptr; }

int XRayView::heightForWidth(int width) const {
    if (!hasHeightForWidth()) return QWidget::heightForWidth(width);
    // Asks the content's layout directly; pages_ adds no margins or spacing, so this is also the
    // height of the whole view.
    return content_->layout()->totalHeightForWidth(width);
}

QSize XRayView::minimumSizeHint() const {
    if (!hasHeightForWidth()) return QWidget::minimumSizeHint();
    // The zero height lets a caller give the view exactly heightForWidth(), even where that is
    // below the layout's own minimum.
    return {QWidget::minimumSizeHint().width(), 0};
}

QSize XRayView::sizeHint() const {
    if (!hasHeightForWidth()) return QWidget::sizeHint();
    // The height is measured at the same 760 that is proposed as width, so the two belong
    // together.
    return {760, heightForWidth(760)};
}
