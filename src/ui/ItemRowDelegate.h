// Paints one scan item of a category page as its row: the checkbox, the safety dot, the title
// with the subtitle (or the lock reason) and the note, the size with the deletion mode, and
// the chevron of the detail; a locked item fades to 0.55; a divider closes every row. The
// parts sit side by side, each centred on the height of the row's own part (title, subtitle
// and note), so an open detail below never moves them. The detail itself is a widget the view
// places in the space `geometry` leaves for it (`ItemListView`).
//
// Painting and measuring read only the item handed in and the fonts of the style table, so a
// row costs the same whether the list holds ten items or ten thousand; the height of a note
// (which wraps to at most two lines) is remembered per text and width. Main thread only.
#pragma once

#include "engine/Models.h"

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

class ItemRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int leading = 10;       // the list's margin before the checkbox
    static constexpr int trailing = 6;       // and after the chevron
    static constexpr int spacing = 10;       // between the row's parts
    static constexpr int detailIndent = 32;  // of the open detail, from the row's start
    static constexpr int detailGap = 4;      // between the row's part and the detail's padding
    static constexpr int detailPad = 2;      // above and below the detail
    // Above and below the row's parts: the focus frame is drawn in it, clear of the texts.
    static constexpr int rowPad = 4;
    static constexpr double lockedOpacity = 0.55;

    // Where the parts of one row go inside `rect`, the item's whole cell.
    struct Geometry {
        // The focus frame's stroke, inside `row`.
        QRectF focusFrame() const { return QRectF(row).adjusted(2, 1, -2, -1); }
        static constexpr qreal focusPen = 2.0;

        QRect row;  // the part that ticks the item on a click (all but the detail)
        QRect checkbox;
        QRect dot;
        QRect texts;
        QRect figures;
        QRect chevron;
        QRect detail;  // empty while the detail is closed
    };

    // `detailHeight` gives the height of an item's open detail at a width, 0 while closed.
    explicit ItemRowDelegate(std::function<int(const Uuid& item, int width)> detailHeight, QObject* parent = nullptr);

    Geometry geometry(const QRect& rect, const ScanItem& item) const;
    // The row's height at `width`, detail and divider included.
    int height(const ScanItem& item, int width) const;
    // The detail's width in a row of `width`.
    static int detailWidth(int width) { return width - leading - detailIndent - trailing; }

    // The row whose chevron the pointer is over (drawn stronger), -1 for none.
    void setHoveredChevron(int row) { hoveredChevron_ = row; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The chevron's help text.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // "🟢", "🟡" or "🔴".
    static QString safetyDot(Safety safety);
    // "Kalıcı sil" or "Çöp Kutusu'na".
    static QString deletionLabel(DeletePolicy policy);
    // The line under the title: the lock reason ("kilitli" without one) or the subtitle.
    static QString secondLine(const ScanItem& item);
    // One line of text in `rect`, vertically centred, shortened at the end only when it does
    // not fit; shared with the other painted rows.
    static void drawLine(QPainter* painter, const QRect& rect, const QFont& font, const QColor& color,
                         const QString& text, Qt::Alignment alignment = Qt::AlignLeft);

private:
    struct Widths {
        int dot;
        int figures;
    };
    Widths widths(const ScanItem& item) const;
    int noteLines(const QString& note, int width) const;
    int rowHeight(const ScanItem& item, int textWidth) const;
    static const ScanItem& itemOf(const QModelIndex& index);

    std::function<int(const Uuid&, int)> detailHeight_;
    QFont title_, subtitle_, note_, size_, mode_, dotFont_, checkboxFont_, chevronFont_;
    // Measured once: a row is measured for every item on each layout of the list.
    QFontMetricsF sizeMetrics_, modeMetrics_;
    int titleH_, subtitleH_, noteSpacing_, sizeH_, modeH_, dotH_, checkboxH_, chevronH_;
    int checkboxSymbol_, chevronSymbol_;
    int dotW_[3];
    int hoveredChevron_ = -1;
    // Lines of a note at a width (notes repeat across a category's items).
    mutable QHash<std::pair<QString, int>, int> noteLines_;
    // The row part's height per item, with what it was measured from: every layout of the
    // list measures every row handed to it, the screen's and all others.
    struct Measured {
        int width = -1;
        std::int64_t bytes = 0;
        DeletePolicy policy = DeletePolicy::permanent;
        std::string note;
        int height = 0;
    };
    mutable std::unordered_map<Uuid, Measured> measured_;
};
