// Rows kept by key across refreshes: which widgets survive, their order, repeated keys, and the
// parent a new row has by the time it is filled.
#include "ui/KeyedWidgets.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entry = std::pair<std::string, std::string>;  // key, text

// Runs syncKeyed twice on a real layout and compares what is left with the second list of entries.
// The struct bundles what a caller has to keep between two calls: the layout and the map from key
// to label. The test takes weak pointers to the labels after the first call, then checks which
// were reused, which were hidden, and that the dropped ones are gone once deferred deletions have
// run.
struct List {
    QWidget container;
    // Uses container, so it must stay declared after it. The container owns the layout.
    QVBoxLayout* box = new QVBoxLayout(&container);
    std::map<std::string, QLabel*> byKey;
    std::vector<bool> parentedWhenFilled;

    void sync(const std::vector<Entry>& entries) {
        syncKeyed(
            box, byKey, entries, [](const Entry& e) { return e.first; },
            [](const std::string& key) {
                // Created without a parent; syncKeyed has to give it one before the fill function
                // below runs.
                auto* label = new QLabel;
                label->setObjectName(QString::fromStdString(key));
                return label;
            },
            [this](QLabel* label, const Entry& e) {
                parentedWhenFilled.push_back(label->parentWidget() == &container);
                label->setText(QString::fromStdString(e.second));
            });
    }
    // Reads the layout, not the map, because the map sorts by key and would hide a wrong order.
    std::vector<Entry> shown() const {
        std::vector<Entry> out;
        for (int i = 0; i < box->count(); ++i) {
            auto* label = qobject_cast<QLabel*>(box->itemAt(i)->widget());
            out.emplace_back(label->objectName().toStdString(), label->text().toStdString());
        }
        return out;
    }
};

TEST(KeyedWidgets, RowsFollowTheKeysAndKeepTheirWidgets) {
    struct Case {
        const char* what;
        std::vector<Entry> first, second, shown;
    };
    const std::vector<Case> cases = {
        {"reordered", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {{"c", "3'"}, {"a", "1'"}, {"b", "2'"}},
         {{"c", "3'"}, {"a", "1'"}, {"b", "2'"}}},
        {"one gone, one new", {{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"d", "4"}}, {{"b", "2"}, {"d", "4"}}},
        {"a repeated key shows once, with its first value", {{"a", "1"}},
         {{"a", "first"}, {"b", "2"}, {"a", "second"}}, {{"a", "first"}, {"b", "2"}}},
        {"emptied", {{"a", "1"}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List list;
        list.sync(c.first);
        // A QPointer turns null when its label is deleted, so the checks can tell a label that is
        // merely hidden from one that is gone.
        std::map<std::string, QPointer<QLabel>> before;
        for (const auto& [key, label] : list.byKey) before[key] = label;

        list.sync(c.second);
        EXPECT_EQ(list.shown(), c.shown);
        // A repeated key takes one place in the map: the entries a, b, a leave 2 labels.
        EXPECT_EQ(list.byKey.size(), c.shown.size());
        for (const auto& [key, label] : list.byKey) {
            if (before.contains(key)) {
                EXPECT_EQ(label, before[key].data()) << key << " was rebuilt";
            }
        }
        for (const auto& [key, label] : before) {
            if (list.byKey.contains(key)) continue;
            ASSERT_FALSE(label.isNull()) << key << " is deleted only later";
            EXPECT_TRUE(label->isHidden());
        }
        // No event loop runs here, so the deferred deletions have to be sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& [key, label] : before) {
            if (!list.byKey.contains(key)) {
                EXPECT_TRUE(label.isNull()) << key << " was not released";
            }
        }
        for (const bool parented : list.parentedWhenFilled) EXPECT_TRUE(parented);
    }
}

}  // namespace
