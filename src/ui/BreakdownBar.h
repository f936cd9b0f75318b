// The stacked bar of a scan's category sizes with its legend (the X-ray page): one segment per
// category in the given order, coloured by categoryColor and at least one pixel wide, one
// pixel apart, in a 14-pixel strip with corners of 5; below it a grid of legend cells (dot,
// looked-up category name on one line, bold size) in as many columns of at least 150 pixels as
// the width allows. The widget keeps a copy of the categories; rebuild or call setCategories
// when they change. Main thread only.
#pragma once

#include "engine/Models.h"
#include "ui/Style.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QGridLayout;

// The fixed colour of each scan category (three colours are shared by two categories).
Style::SystemColor categoryColor(CategoryKey key);

// Sum over all categories; 1 when that is below 1, so it can always divide.
std::int64_t breakdownTotal(const std::vector<ScanCategory>& categories);
// Segment widths for a bar `width` wide: max(1, width × bytes ÷ total), in order.
std::vector<double> segmentWidths(double width, const std::vector<std::int64_t>& bytes, std::int64_t total);
// Number of legend columns of at least `minimum` pixels, `spacing` apart, fitting `width`.
int legendColumns(int width, int minimum = 150, int spacing = 8);

class BreakdownBar : public QWidget {
    Q_OBJECT
public:
    explicit BreakdownBar(std::vector<ScanCategory> categories = {}, QWidget* parent = nullptr);

    void setCategories(std::vector<ScanCategory> categories);
    std::int64_t total() const { return breakdownTotal(categories_); }
    // The bar's rectangle (legend below it).
    QRect barRect() const;
    int legendCells() const { return static_cast<int>(categories_.size()); }
    int columns() const { return columns_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildLegend(int columns);

    std::vector<ScanCategory> categories_;
    QGridLayout* legend_;
    int columns_ = 0;
};
