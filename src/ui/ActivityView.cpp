// The live activity page; see the header.
#include "ui/ActivityView.h"

#include "app/Localize.h"
#include "ui/ActivityBanner.h"
#include "ui/ActivityRow.h"
#include "ui/ActivityRules.h"
#include "ui/Divider.h"
#include "ui/PageHeader.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <unordered_set>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// A width of 0 makes a title that can stretch and keeps its default alignment; a positive width
// makes a fixed, right-aligned one to sit over a column of figures.
TextLabel* columnTitle(const QString& title, int width) {
    auto* label = new TextLabel(title, Style::TextStyle::caption2);
    label->setTextStyle(Style::TextStyle::caption2, Style::Weight::bold);
    label->setLevel(Style::Level::secondary);
    if (width > 0) {
        label->setFixedWidth(width);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return label;
}

}  // namespace

// Builds the page from top to bottom, then follows the monitor. The monitor is held by reference,
// so it must outlive the view's use of it; terminate is kept for the confirmation's handler.
ActivityView::ActivityView(DiskActivityMonitor& monitor, DiskActivityMonitor::Terminate terminate, QWidget* parent)
    : QWidget(parent), monitor_(monitor), terminate_(std::move(terminate)) {
    setObjectName("activity");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new PageHeader("waveform.path.ecg", Style::SystemColor::pink, L("Canlı disk izleyici"));
    total_ = new TextLabel({}, Style::TextStyle::caption);
    total_->setObjectName("activityTotal");
    total_->setLevel(Style::Level::secondary);
    total_->setElide(Qt::ElideNone);
    header->addTrailing(total_);
    column->addWidget(header);

    auto* explanation = new TextLabel(L("Hangi uygulama diskine ne kadar yazıyor — anlık hız, Quillon açıkken "
                                        "yazdığı ve açıldığından beri toplamı."),
                                      Style::TextStyle::caption2);
    explanation->setObjectName("activityExplanation");
    explanation->setLevel(Style::Level::secondary);
    explanation->setWrap(true);
    auto* explanationBox = new QVBoxLayout;
    explanationBox->setContentsMargins(14, 0, 14, 8);
    explanationBox->addWidget(explanation);
    column->addLayout(explanationBox);

    banner_ = new ActivityBanner;
    auto* bannerBox = new QVBoxLayout;
    bannerBox->setContentsMargins(14, 0, 14, 8);
    bannerBox->addWidget(banner_);
    column->addLayout(bannerBox);

    // The rows sit beside a scroll bar; the titles leave the same room so the columns line up.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto* titles = new QHBoxLayout;
    titles->setContentsMargins(14, 0, 14 + scrollBar, 4);
    titles->setSpacing(8);
    auto* app = columnTitle(L("Uygulama"), 0);
    titles->addWidget(app, 1);
    // The widths 90, 80 and 80 repeat those of the figures in ActivityRow; a change in one place
    // needs the same change in the other.
    titles->addWidget(columnTitle(L("Şimdi"), 90));
    titles->addWidget(columnTitle(L("İzlerken"), 80));
    titles->addWidget(columnTitle(L("Toplam"), 80));
    titles->addSpacing(28);
    column->addLayout(titles);
    column->addWidget(new Divider);

    auto* list = new QWidget;
    list->setObjectName("activityRows");
    rowsLayout_ = new QVBoxLayout(list);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // This stretch stays the last item: refresh inserts rows before it, so a short list gathers at
    // the top instead of spreading over the height.
    rowsLayout_->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setObjectName("activityScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A permanent scroll bar keeps the rows' width the same for short and long lists, matching the
    // room reserved beside the titles.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setWidget(list);
    column->addWidget(scroll_, 1);

    connect(&monitor_, &DiskActivityMonitor::changed, this, &ActivityView::refresh);
    // Shows the monitor's present figures at once instead of leaving the page blank until the next
    // changed().
    refresh();
}

// Updates the total, then the banner, then the rows, reading everything from the monitor. Rows are
// matched by key: known ones are updated and moved, new ones created, and those whose key has gone
// are removed at the end.
void ActivityView::refresh() {
    const Language language = Localize::language();
    const double rate = monitor_.totalRate();
    total_->setText(Lf("Şu an toplam: %@", ActivityRules::rateText(rate, L("/sn").toStdString(), language)));

    const auto hours = monitor_.hoursUntilFull();
    const auto state = ActivityRules::bannerState(hours, monitor_.secondsSinceStart());
    QString bannerText;
    switch (state) {
    case ActivityRules::Banner::fillingFast:
    case ActivityRules::Banner::filling: {
        const auto translate = [](const std::string& key) { return L(key).toStdString(); };
        // Reading *hours relies on bannerState giving a filling state only when hours holds a
        // value. For instance, 4.5 hours gives fillingFast and 6 gives filling, while an empty
        // value leads to one of the other two cases.
        bannerText = Lf("Disk saatte %@ doluyor — bu hızla %@ içinde dolar.",
                        ActivityRules::sizeText(monitor_.fillRatePerHour(), language),
                        DiskActivityMonitor::hoursText(*hours, translate));
        break;
    }
    case ActivityRules::Banner::measuring: bannerText = L("Boş alan eğilimi ölçülüyor…"); break;
    case ActivityRules::Banner::calm: bannerText = L("Disk şu an dolmuyor — her şey yolunda."); break;
    }
    banner_->setState(state, bannerText);

    // Rows kept per key, in the monitor's order, followed by the closing stretch.
    std::unordered_set<std::string> present;
    int position = 0;
    for (const auto& writer : monitor_.writers()) {
        present.insert(writer.key);
        // Looking up an unknown key inserts a null pointer. As row is a reference into the map,
        // the assignment below also stores the new widget there.
        ActivityRow*& row = rowsByKey_[writer.key];
        if (row == nullptr) {
            row = new ActivityRow(writer);
            connect(row, &ActivityRow::stopRequested, this, &ActivityView::askToStop);
        } else {
            row->setWriter(writer);
            // Taking the row out and putting it back at its new place follows the monitor's order
            // while keeping the same widget. If A, B becomes B, A, then B goes to index 0 and A to
            // index 1, still before the stretch.
            rowsLayout_->removeWidget(row);
        }
        rowsLayout_->insertWidget(position++, row);
    }
    for (auto it = rowsByKey_.begin(); it != rowsByKey_.end();) {
        if (present.count(it->first) == 0) {
            rowsLayout_->removeWidget(it->second);
            // Deletion waits for the event loop, so a row whose signal is still being handled is
            // not destroyed under it. The map entry goes at once, and erase returns the iterator
            // to continue from.
            it->second->deleteLater();
            it = rowsByKey_.erase(it);
        } else {
            ++it;
        }
    }
}

// Reads the order from the layout because the map has none. The closing stretch has no widget, so
// the cast gives null and it is skipped.
std::vector<ActivityRow*> ActivityView::rows() const {
    std::vector<ActivityRow*> out;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<ActivityRow*>(rowsLayout_->itemAt(i)->widget())) out.push_back(row);
    return out;
}

QMessageBox* ActivityView::confirmation() const { return box_.data(); }

// Handles one confirmation at a time: while a box exists, further requests are ignored. The group
// is copied because later ticks may overwrite the row's own group or remove the row.
void ActivityView::askToStop(const WriterStat& writer) {
    if (!writer.killable || box_) return;
    confirmStop_ = writer;
    auto* box = new QMessageBox(this);
    box->setObjectName("activityStopConfirmation");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(Lf("%@ kapatılsın mı?", text(writer.name)));
    box->setInformativeText(L("Kaydedilmemiş işi varsa kaybolabilir. Uygulamalar normal şekilde kapanma isteği alır."));
    QPushButton* stop = box->addButton(L("Kapat"), QMessageBox::DestructiveRole);
    stop->setObjectName("activityConfirmStop");
    QPushButton* cancel = box->addButton(L("Vazgeç"), QMessageBox::RejectRole);
    cancel->setObjectName("activityCancelStop");
    // Cancel answers both Return and Escape, so stopping a program takes a deliberate choice of
    // the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, stop](QAbstractButton* clicked) {
        // A moved-from optional still counts as holding a value, hence the explicit reset. The
        // copy is taken out before the button is compared, so either answer clears it.
        const auto target = std::move(confirmStop_);
        confirmStop_.reset();
        if (clicked == stop && target) DiskActivityMonitor::stop(*target, terminate_);
    });
    // Covers a box that ends without a button click; after a click the copy is already gone and
    // this changes nothing.
    connect(box, &QDialog::finished, this, [this] { confirmStop_.reset(); });
    box_ = box;
    box->open();
}
