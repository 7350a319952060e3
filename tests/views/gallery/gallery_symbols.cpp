// Every symbol the window draws, as the theme gives it, at the sizes the
// window uses, enabled and disabled, with its name beside it.
#include "gallery.h"
#include "symbol_icon.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace brindlecap::test {
namespace {

constexpr int kColumns = 2;

std::unique_ptr<QWidget> symbolSheet()
{
    auto sheet = std::make_unique<QWidget>();
    auto *grid = new QGridLayout(sheet.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    const QList<Symbol> &symbols = allSymbols();
    // Rounds up, so 7 symbols in 2 columns give 4 rows. With no symbols this is 0, but then the
    // loop below does not run and nothing is divided by it.
    const int rows = int((symbols.size() + kColumns - 1) / kColumns);
    for (int i = 0; i < symbols.size(); ++i) {
        const Symbol symbol = symbols[i];
        const int row = i % rows;
        // Symbols run down the first column, then the second. Each takes five grid columns: two
        // sizes, the disabled button, the name and the theme name. With 4 rows, index 5 lands in
        // row 1, grid column 5.
        const int column = (i / rows) * 5;
        for (int size : {16, 32}) {
            auto *picture = new QLabel;
            setSymbol(picture, symbol, size);
            grid->addWidget(picture, row, column + (size == 16 ? 0 : 1), Qt::AlignCenter);
        }
        auto *disabled = new QToolButton;
        disabled->setAutoRaise(true);
        setSymbol(disabled, symbol);
        disabled->setEnabled(false);
        grid->addWidget(disabled, row, column + 2, Qt::AlignCenter);
        auto *name = new QLabel(symbolName(symbol));
        grid->addWidget(name, row, column + 3);
        QString themeText = symbolThemeName(symbol);
        if (const auto badge = symbolBadgeName(symbol))
            themeText += QStringLiteral(" + ") + *badge;
        auto *theme = new QLabel(themeText);
        theme->setEnabled(false);
        grid->addWidget(theme, row, column + 4);
    }
    // The empty row after the last symbol takes the spare height, which keeps the rows above
    // packed together.
    grid->setRowStretch(rows, 1);
    return sheet;
}

TEST(GallerySymbols, EverySymbol)
{
    shootScene(QStringLiteral("symbols"), QSize(1180, 420), symbolSheet);
}

} // namespace
} // namespace brindlecap::test
