// Treemap smoothness on a large home: a synthetic report of 10 000 folders with 31 children
// each (30 folders and the remainder), drawn at 866 x 320 on the offscreen platform. Prints
// the median time of one paint (tiles cached), one drill-down (click, new crumbs, layout and
// first paint of the folder) and one resize (new layout and paint), and how many layouts ran.
#include "ui/Style.h"
#include "ui/TreemapView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Builds the tree breadth first: a folder's key is its path joined with "/", the root's key is
// empty, and each folder taken from the queue gets its child list and queues its 30 subfolders.
// For 10 000 folders that fills the root, its 30 children, their 900 and 9 069 of the next level;
// folders still queued at the end appear as children but have no list of their own.
std::shared_ptr<const DiskXRay> syntheticReport(int folders) {
    auto report = std::make_shared<DiskXRay>();
    std::deque<std::string> pending{""};
    int made = 0;
    int serial = 0;
    while (!pending.empty() && made < folders) {
        // Copied, not referenced, because the pop that follows destroys the queue's front element.
        const std::string key = pending.front();
        pending.pop_front();
        auto& children = report->children[key];
        for (int i = 0; i < 30; ++i) {
            const std::string name = "Klasör " + std::to_string(++serial) + " — örnek veri";
            // Sizes fall as 90, 45, 30 and so on down to 3 GB, the same in every folder at every
            // depth, so children do not add up to their parent's size.
            children.push_back(XRayChild{name, 90'000'000'000 / (i + 1), false});
            pending.push_back(key.empty() ? name : key + "/" + name);
        }
        children.push_back(XRayChild{std::string(DiskXRay::remainderLabel), 4'000'000'000, true});
        ++made;
    }
    return report;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes a copy so the caller's order survives the sort. The list must not be empty; with 41 values
// index 20 is the exact middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Renders straight into the image instead of waiting for a paint event, so the caller can time the
// drawing alone.
void paint(QWidget* canvas, QImage& target) {
    QPainter painter(&target);
    canvas->render(&painter);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Style::installApplicationLook();
    TreemapView::setCrossFade(false);

    const auto start = Clock::now();
    const auto report = syntheticReport(10'000);
    std::printf("report: %zu folders built in %.1f ms\n", report->children.size(), millis(Clock::now() - start));

    TreemapView view;
    view.setReport(report);
    view.resize(866, 320);
    view.show();
    QApplication::processEvents();
    QWidget* canvas = view.canvas();
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    // An untimed first paint, so one-time work does not land in the first measured round.
    paint(canvas, image);

    constexpr int rounds = 41;
    std::vector<double> paints, drills, resizes;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        paint(canvas, image);
        paints.push_back(millis(Clock::now() - t0));
    }
    for (int i = 0; i < rounds; ++i) {
        // Into the first folder and back home again; only the way in is timed.
        const QPointF inside = view.tiles().front().frame.center();
        // The clock starts after the tile lookup, which keeps the cost of finding the click point
        // out of the drill-down time.
        const auto t0 = Clock::now();
        QMouseEvent press(QEvent::MouseButtonPress, inside, canvas->mapToGlobal(inside), Qt::LeftButton,
                          Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, inside, canvas->mapToGlobal(inside), Qt::LeftButton,
                            Qt::NoButton, {});
        QApplication::sendEvent(canvas, &press);
        QApplication::sendEvent(canvas, &release);
        QApplication::processEvents();
        paint(canvas, image);
        drills.push_back(millis(Clock::now() - t0));
        // One path entry means the click went exactly one level down; otherwise the round would
        // have timed a click without effect.
        if (view.path().size() != 1) {
            std::fprintf(stderr, "drill-down did not happen\n");
            return 1;
        }
        // Each round has to start from the root again, or the next click would go two levels deep
        // and fail the check above.
        view.findChild<QAbstractButton*>("treemapHome")->click();
        QApplication::processEvents();
    }
    std::vector<double> resizeLayouts, resizeTiles, resizePaints;
    for (int i = 0; i < rounds; ++i) {
        // Widget layout, tile computation and paint of one resize, timed apart and together.
        const auto t0 = Clock::now();
        // The width alternates between 866 and 865, so from the second round on every call really
        // changes the size.
        view.resize(866 - (i % 2), 320);
        // Runs the layout now instead of at a later event, so its cost falls before t1.
        view.layout()->activate();
        const auto t1 = Clock::now();
        // The result is dropped; the call is there so that tile work is done before t2 and not
        // counted as painting.
        view.tiles();
        const auto t2 = Clock::now();
        // A new image is allocated only when the canvas size changed, and that time counts towards
        // the paint part.
        if (image.size() != canvas->size()) image = QImage(canvas->size(), QImage::Format_ARGB32_Premultiplied);
        paint(canvas, image);
        const auto t3 = Clock::now();
        resizeLayouts.push_back(millis(t1 - t0));
        resizeTiles.push_back(millis(t2 - t1));
        resizePaints.push_back(millis(t3 - t2));
        resizes.push_back(millis(t3 - t0));
        // Leftover events are handled after the last time stamp, so they belong to no measurement.
        QApplication::processEvents();
    }
    std::printf("paint      %.3f ms (median of %d)\n", median(paints), rounds);
    std::printf("drill-down %.3f ms (median of %d)\n", median(drills), rounds);
    // Each part has its own median, so the three need not add up to the total.
    std::printf("resize     %.3f ms (median of %d): widget layout %.3f, tiles %.3f, paint %.3f\n", median(resizes),
                rounds, median(resizeLayouts), median(resizeTiles), median(resizePaints));
    // The extra paint is the untimed first one; paints made inside drill-downs and resizes are not
    // in that number.
    std::printf("layouts    %d for %d paints, %d drill-downs (and returns), %d resizes\n", view.layouts(),
                rounds + 1, rounds, rounds);
    return 0;
}
