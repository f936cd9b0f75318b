// One line of an X-ray section: the name (one line, shortened in the middle), the size and the
// line's button on one row; below it the proportional bar, the detail and the hint. A line of
// 0 bytes shows neither size nor bar. Report texts are shown as they are (plain text).
// Main thread only.
#pragma once

#include "analysis/DiskXRay.h"

#include "ui/Style.h"

#include <QWidget>

class QAbstractButton;
class TextLabel;
class XRayBar;

class XRayLine : public QWidget {
    Q_OBJECT
public:
    // `tint` colours the bar and the hint; the gray section's hints take the secondary text
    // level instead.
    XRayLine(const XRayEntry& entry, std::int64_t scale, Style::SystemColor tint, QWidget* parent = nullptr);

    TextLabel* nameLabel() const { return name_; }
    TextLabel* sizeLabel() const { return size_; }
    XRayBar* bar() const { return bar_; }
    TextLabel* detailLabel() const { return detail_; }
    TextLabel* noteLabel() const { return note_; }
    QAbstractButton* button() const { return button_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void tintNote();

    Style::SystemColor tint_;
    TextLabel* name_ = nullptr;
    TextLabel* size_ = nullptr;
    XRayBar* bar_ = nullptr;
    TextLabel* detail_ = nullptr;
    TextLabel* note_ = nullptr;
    QAbstractButton* button_ = nullptr;
};
