// The parts of the clean confirmation sheet's review page: the space bar, the banner of the
// items that need attention, and the list's groups, category blocks and item lines. They are
// nested in CleanConfirmSheet so a block folds and a line drops its item through the sheet;
// each keeps only its widgets and is filled again from the sheet's figures on every refresh.
// The rounded panel is shared with the sheet. Included by the sheet's sources only; main thread
// only.
#pragma once

#include "ui/CleanConfirmSheet.h"
#include "ui/Style.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class ConfirmItemList;
class QVBoxLayout;
class SymbolLabel;
class SymbolView;
class TextLabel;

namespace CleanConfirmParts {

QColor withAlpha(QColor color, double alpha);

// Paints a rounded fill behind its children.
class Panel : public QWidget {
public:
    Panel(std::function<QColor(const QPalette&)> fill, int radius, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor(const QPalette&)> fill_;
    int radius_;
};

class HeaderButton;

}  // namespace CleanConfirmParts

// The 10-pixel capsule: the disk, the used part, and in green the part this clean frees.
class CleanConfirmSheet::SpaceBar : public QWidget {
public:
    explicit SpaceBar(QWidget* parent);
    void setFigures(const CleanConfirmFigures::SpaceBar& figures);
    const CleanConfirmFigures::SpaceBar& figures() const { return figures_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int barHeight = 10;
    CleanConfirmFigures::SpaceBar figures_;
};

// The items that need attention: how many, the first six, how many more, and what to do.
class CleanConfirmSheet::RiskBanner : public CleanConfirmParts::Panel {
public:
    explicit RiskBanner(QWidget* parent);
    void setItems(const std::vector<const ScanItem*>& items);
    void recolor();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QWidget* row;
        TextLabel* dot;
        TextLabel* title;
        TextLabel* size;
    };
    SymbolLabel* title_;
    TextLabel* more_;
    std::vector<Line> lines_;
};

// One category of a group: a header that folds and unfolds, its items while unfolded (one
// painted list, however many they are), and a divider.
class CleanConfirmSheet::CategoryBlock : public QWidget {
public:
    CategoryBlock(CleanConfirmSheet& sheet, Uuid id, QWidget* parent);
    void setRow(const CleanConfirmFigures::Row& row, bool expanded);

private:
    CleanConfirmSheet& sheet_;
    Uuid id_;
    CleanConfirmParts::HeaderButton* header_;
    SymbolView* chevron_;
    SymbolView* icon_;
    TextLabel* name_;
    TextLabel* summary_;
    ConfirmItemList* items_;
};

// One group: its heading and explanation, and its categories in a rounded box.
class CleanConfirmSheet::GroupView : public QWidget {
public:
    GroupView(CleanConfirmSheet& sheet, QWidget* parent);
    void setGroup(const Group& group, const std::set<Uuid>& expanded);

    std::string objectId;
    std::map<Uuid, CategoryBlock*> blocks;

protected:
    void changeEvent(QEvent* event) override;

private:
    CleanConfirmSheet& sheet_;
    SymbolView* icon_;
    TextLabel* title_;
    TextLabel* summary_;
    TextLabel* detail_;
    CleanConfirmParts::Panel* box_;
    QVBoxLayout* blocks_;
    Style::SystemColor color_ = Style::SystemColor::green;
};
