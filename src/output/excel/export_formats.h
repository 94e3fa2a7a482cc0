#pragma once
// The pieces of a report's look that the Excel export turns into workbook terms: colours to the
// palette, border lines to border styles, pixels to row and column units, number formats and
// number flags of cells, and workbook fonts for cell fonts.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/defs/border_line.h"
#include "model/defs/style_pool.h"

namespace xls {
class Workbook;
}

namespace tw::model {
class ICell;
}

namespace tw::output {

// A colour of the system (0x00BBGGRR or a system colour) as the RGB of its nearest palette entry.
uint32_t PaletteRgb(uint32_t color);

// The workbook border style of a line: by width 1, 2 or 3 and pen style (solid and inside
// frame, dash, dot, dash-dot, dash-dot-dot); 0 for a width of 0 or above 3 and for other pens.
uint8_t BorderStyleCode(const model::TBorderLine& line);

// Row height in twips and column width in 1/256 of the default font's digit width.
int RowHeightTwips(int pixels);
int ColWidthUnits(int pixels);

// "0." + decimals zeros + "_ " for B, F, N, n with decimals; "0_ " for I and those without;
// "#,##" in front when the cell's "kiloseparator" holds; '' for other types.
std::string NumberFormatText(model::ICell& cell);

// A data cell of type B, F, I, N or n with empty "Prefix" and "Suffix".
bool IsNumberCell(model::ICell& cell);

// The number a cell's display text stands for, "," dropped; false when the text is no finite
// number (then it is written as text).
bool ParseNumberText(std::string_view text, double* value);

// The first workbook font equal to the cell font (bold, italic, strike-out, underline, name
// without regard to case, character set, palette colour, size); a new one when none is.
int FontIndexFor(xls::Workbook& book, const model::TFontRec& font);

}  // namespace tw::output
