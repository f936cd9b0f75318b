// The uninstaller's drop target for an application bundle: an arrow symbol and two lines of
// text inside a dashed rounded border, tinted with the accent while a drag of local files
// hovers over it. It accepts any drop of file URLs at once and hands the URLs on; deciding
// what to do with them is the page's. Main thread only.
#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

class SymbolView;

class AppDropZone : public QWidget {
    Q_OBJECT
public:
    explicit AppDropZone(std::function<void(const QList<QUrl>&)> onDrop, QWidget* parent = nullptr);

    bool hovering() const { return hover_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setHover(bool hover);

    std::function<void(const QList<QUrl>&)> onDrop_;
    SymbolView* symbol_;
    bool hover_ = false;
};
