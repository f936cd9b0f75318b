// The banner that announces a newer version in the popover and the main window: a green
// download symbol, the headline and up to two lines of the feed's notes, and a "Güncelle"
// button that opens the download page in the browser. While no newer version is known it is
// hidden and takes no space. It follows the updater's changed() signal; what it shows comes
// from UpdateBannerContent. Main thread only.
#pragma once

#include <QUrl>
#include <QWidget>

#include <optional>

class Button;
class SymbolView;
class TextLabel;
class Updater;

class UpdateBanner : public QWidget {
    Q_OBJECT

public:
    explicit UpdateBanner(Updater& updater, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    Updater& updater_;
    SymbolView* symbol_;
    TextLabel* headline_;
    TextLabel* notes_;
    Button* button_;
    std::optional<QUrl> target_;
};
