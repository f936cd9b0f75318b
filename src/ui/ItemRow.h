// The row of one scan item on a category page: checkbox, safety dot, title with subtitle (or
// lock reason) and note, size and deletion mode, and a chevron that opens the item's detail
// (ItemDetailView) under the row. A click on the checkbox or anywhere on the row calls
// `onToggle` once; the chevron only opens and closes. The checkbox and the chevron take the
// keyboard (Tab, Space). A locked item shows an empty box, its lock reason and fades to 0.55.
//
// The row only reads the item; setItem() refreshes it in place, so a page that rebuilds its
// items keeps each row's open detail. Closing the detail destroys it (its walk is cancelled);
// opening again inspects again. Main thread only.
#pragma once

#include "engine/Models.h"

#include <QWidget>

#include <functional>

class Button;
class ItemDetailView;
class TextLabel;
class QGraphicsOpacityEffect;
class QVBoxLayout;

class ItemRow : public QWidget {
    Q_OBJECT
public:
    ItemRow(const ScanItem& item, std::function<void()> onToggle, QWidget* parent = nullptr);

    void setItem(const ScanItem& item);
    const ScanItem& item() const { return item_; }

    bool isExpanded() const { return detail_ != nullptr; }
    void setExpanded(bool expanded);
    ItemDetailView* detail() const { return detail_; }
    // The row's opacity (0.55 for a locked item, else 1).
    double rowOpacity() const;

    // "🟢", "🟡" or "🔴".
    static QString safetyDot(Safety safety);
    // "Kalıcı sil" or "Çöp Kutusu'na".
    static QString deletionLabel(DeletePolicy policy);

protected:
    void changeEvent(QEvent* event) override;

private:
    class Surface;
    void refresh();

    ScanItem item_;
    std::function<void()> onToggle_;
    Surface* surface_;
    QGraphicsOpacityEffect* fade_;
    Button* checkbox_;
    TextLabel* dot_;
    TextLabel* title_;
    TextLabel* subtitle_;
    TextLabel* note_;
    TextLabel* size_;
    TextLabel* mode_;
    Button* chevron_;
    QVBoxLayout* column_;
    ItemDetailView* detail_ = nullptr;
};
