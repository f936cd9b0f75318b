// The logo mark, optionally followed by the product name: a `size` × `size` square with
// corners of 0.22 × size showing the logo, or, without a logo, a blue-to-teal gradient with
// the white `wind` symbol at half the size; then "Quillon" in the headline font when `showName`.
// Main thread only.
#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

class TextLabel;

class BrandMark : public QWidget {
    Q_OBJECT
public:
    BrandMark(bool showName, int size, QWidget* parent = nullptr);

    // The image drawn in the square (default Brand::logo(); nothing = the gradient).
    void setLogo(std::optional<QImage> logo);
    bool hasLogo() const { return logo_.has_value(); }
    bool showsName() const { return name_ != nullptr; }
    // The square's rectangle inside the widget.
    QRect markRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int size_;
    std::optional<QImage> logo_;
    TextLabel* name_ = nullptr;
};
