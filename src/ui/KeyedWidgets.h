// Rows of a list kept by key across refreshes, so a row that stays keeps its widget (and with it
// its hover, focus and fold state) instead of being rebuilt. Main thread only, like the widgets.
#pragma once

#include <QBoxLayout>
#include <QWidget>

#include <map>
#include <vector>

// Makes `box` show one widget per key of `values`, in their order: the widget of a key already in
// `byKey` is reused, a new key gets `make(key)`, and `fill(widget, value)` gives each its value (a
// repeated key shows once, with its first value). Widgets whose key is gone are hidden and
// deleted later, as one of them may be sending the signal that caused the refresh.
template <class Key, class W, class T, class KeyOf, class Make, class Fill>
void syncKeyed(QBoxLayout* box, std::map<Key, W*>& byKey, const std::vector<T>& values, KeyOf keyOf, Make make,
               Fill fill) {
    std::map<Key, W*> kept;
    for (const T& value : values) {
        const Key key = keyOf(value);
        if (kept.contains(key)) continue;
        W* widget = nullptr;
        if (auto found = byKey.find(key); found != byKey.end()) {
            widget = found->second;
            byKey.erase(found);
        } else {
            widget = make(key);
        }
        box->removeWidget(widget);
        box->insertWidget(static_cast<int>(kept.size()), widget);
        widget->show();
        fill(widget, value);  // placed first: a new widget takes its parent's palette
        kept.emplace(key, widget);
    }
    for (auto& entry : byKey) {
        box->removeWidget(entry.second);
        entry.second->hide();
        entry.second->deleteLater();
    }
    byKey = std::move(kept);
}
