// The X-ray screen: before the first report a placeholder (what is being done or what to do);
// with a report, the "Disk haritası" box holding the treemap, then the largest items, the
// 24-hour growth and the system items, each line with its size, bar, detail, hint and button.
//
// With `scrolls` the report sits in a vertical scroll area (the main window); without, it
// takes its natural height for a width (heightForWidth), which the snapshot renderer uses to
// draw the whole report 760 wide. One TreemapView lives as long as the screen, so its folder
// survives new reports; the sections are rebuilt from each report. Nothing here changes the
// report. Main thread only.
#pragma once

#include "analysis/DiskXRay.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class QScrollArea;
class QVBoxLayout;
class TextLabel;
class TreemapView;

class XRayView : public QWidget {
    Q_OBJECT
public:
    explicit XRayView(bool scrolls = true, QWidget* parent = nullptr);

    // What the screen shows: the report (none before the first one), the free bytes of the
    // data volume (shown nowhere, kept for the callers' sake) and whether a scan runs.
    void setState(std::shared_ptr<const DiskXRay> xray, std::int64_t freeBytes, bool isScanning);

    bool scrolls() const { return scrolls_; }
    TreemapView* treemap() const { return treemap_; }
    // The report's content (inside the scroll area when the screen scrolls).
    QWidget* content() const { return content_; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QWidget* buildPlaceholder();
    QWidget* buildReport();
    void rebuildSections();

    bool scrolls_;
    std::shared_ptr<const DiskXRay> xray_;
    std::int64_t freeBytes_ = 0;
    bool isScanning_ = false;

    QVBoxLayout* pages_ = nullptr;
    QWidget* placeholder_ = nullptr;
    TextLabel* placeholderText_ = nullptr;
    QWidget* reportPage_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* sections_ = nullptr;
    QVBoxLayout* sectionsLayout_ = nullptr;
    TreemapView* treemap_ = nullptr;
};
