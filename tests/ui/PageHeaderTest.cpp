// The head line of the tool pages: the symbol keeps the page's tint through appearance changes of
// the page it sits in, and the trailing widgets stand after the whole title.
#include "Render.h"

#include "ui/PageHeader.h"
#include "ui/SymbolView.h"
#include "ui/TextLabel.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

using AppAppearance::Mode;

TEST(PageHeader, SymbolFollowsThePagesAppearanceAndTrailingWidgetsStandAfterTheTitle) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* header = new PageHeader("xmark.app", Style::SystemColor::red, QString::fromUtf8("Uygulama kaldırıcı"));
    auto* figure = new TextLabel(QStringLiteral("12 GB"));
    header->addTrailing(figure);
    column->addWidget(header);
    column->addStretch(1);

    auto* symbol = header->findChild<SymbolView*>();
    ASSERT_NE(symbol, nullptr);
    for (const Mode mode : {Mode::dark, Mode::light, Mode::dark}) {
        render::render(page, mode, 420, 200);
        EXPECT_EQ(symbol->symbolColor(), Style::color(Style::SystemColor::red, mode == Mode::dark));
    }
    const QString title = QString::fromUtf8("Uygulama kaldırıcı");
    TextLabel* titleLabel = nullptr;
    for (auto* label : header->findChildren<TextLabel*>())
        if (label->text() == title) titleLabel = label;
    ASSERT_NE(titleLabel, nullptr);
    EXPECT_FALSE(titleLabel->isElided());
    EXPECT_GE(figure->x(), titleLabel->geometry().right());
    EXPECT_EQ(figure->geometry().right(), header->width() - 1 - 14) << "the trailing widget ends at the margin";
}
