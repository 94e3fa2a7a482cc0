#pragma once
// Cell text layout: word wrap or shrink-to-fit, then the lines placed by the toolkit's caption
// layout (horizontal lines or vertical columns, and the sub- and superscripts of lines that begin
// with "~": "^" raises, "_" lowers the next character). Measures use fixed probe texts, above
// all "啊".
#include <string>
#include <vector>

#include "core/number_text.h"
#include "model/defs/text_layout.h"
#include "ui/draw/draw_types.h"

namespace tw::view {

class ICellCanvas;

// Draws the text into the rectangle by the format; nothing for an empty text. Without word wrap
// the canvas font is shrunk until the text fits and stays so.
void DrawCellText(ICellCanvas& canvas, const TRect& rect, const std::string& text,
                  const model::TTextLayout& format);
// The rectangles DrawCellText would cover, in drawing order, each cut to the cell less one pixel
// on every side; the list is emptied first.
void GetCellTextRects(ICellCanvas& canvas, const TRect& rect, const std::string& text,
                      std::vector<TRect>& rects, const model::TTextLayout& format);

// Makes the font smaller until the text's lines fit the box or no step helps.
void ShrinkFontToFit(ICellCanvas& canvas, int boxWidth, int boxHeight, const std::string& text);
// True when one step made "啊" narrower (see cell_text.cpp for the two tries), or, when neither
// try changed its width, when the font could still step nearer to zero height.
bool ShrinkFontStep(ICellCanvas& canvas);
// Appends the pieces of one line that fit the rectangle's width.
void WrapLineToWidth(std::vector<std::string>& lines, ICellCanvas& canvas, const TRect& rect,
                     const std::string& line);

// The text wrapped, shrunk down to 7 points and cut with "..." when it still does not fit.
void DrawWrappedCaption(ICellCanvas& canvas, const TRect& rect, const std::string& text);
// Font colour 0x808080, then DrawWrappedCaption.
void DrawGreyCaption(ICellCanvas& canvas, const TRect& rect, const std::string& text);

// Banker's rounding of the layout arithmetic (halves go to the even neighbour) is the core's.
using core::RoundEven;

}  // namespace tw::view
