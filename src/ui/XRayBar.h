// The proportional bar under an X-ray line: 6 high, rounded, in the section's tint at 0.75
// opacity (resolved for the current palette when painted), as wide as the line's bytes are of the section's largest entry (at least 2).
// Main thread only.
#pragma once

#include "ui/Style.h"

#include <QWidget>

#include <cstdint>

class XRayBar : public QWidget {
    Q_OBJECT
public:
    XRayBar(std::int64_t bytes, std::int64_t scale, Style::SystemColor tint, QWidget* parent = nullptr);

    // The painted width at the bar's current width.
    double fillWidth() const;

    QSize sizeHint() const override { return {100, 6}; }
    QSize minimumSizeHint() const override { return {2, 6}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t bytes_;
    std::int64_t scale_;
    Style::SystemColor tint_;
};
