#pragma once
// Caption layout: GBK text laid out in a rectangle. Lines split at line breaks, optional
// wrapping that keeps runs of Latin letters together, horizontal lines or vertical columns
// (characters stacked top to bottom, columns left to right), both alignments, and a small markup
// for lines that begin with "~": "^" raises and "_" lowers the character after it. A double-byte
// character always counts and moves as one. Measures use fixed probe texts, above all "啊".
//
// The routines draw on ICaptionCanvas, the few canvas operations they need, so that the toolkit
// canvas and the report's cell canvas share one implementation. Characters are counted by
// DisplayCharCount (draw_helpers.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace tw::model {
struct TTextLayout;
struct TFontRec;
}  // namespace tw::model

namespace tw::ui {

class TCanvas;
struct TFontState;

class ICaptionCanvas {
 public:
  virtual ~ICaptionCanvas() = default;
  // Width and height of a GBK text in the current font.
  virtual win::SIZE TextExtent(const std::string& text) = 0;
  // The text at (x, y), nothing of it outside the clip rectangle.
  virtual void TextRect(const win::RECT& clip, int x, int y, const std::string& text) = 0;
  // The font height in pixels (negative: character height).
  virtual int FontHeight() = 0;
  virtual void SetFontHeight(int height) = 0;
};

// The toolkit canvas as a caption canvas.
class TCanvasCaption : public ICaptionCanvas {
 public:
  explicit TCanvasCaption(TCanvas& canvas) : Canvas_(canvas) {}
  win::SIZE TextExtent(const std::string& text) override;
  void TextRect(const win::RECT& clip, int x, int y, const std::string& text) override;
  int FontHeight() override;
  void SetFontHeight(int height) override;

 private:
  TCanvas& Canvas_;
};

// Sets the font's size, colour, name and style from the record (a default record is colour 0,
// size 9, no style, "宋体").
void ApplyFontRec(const model::TFontRec& record, TFontState& font);

// Moves the rectangle so that its top left corner is the point, keeping its size.
void MoveRect(win::RECT& rect, win::POINT point);
// The text cut at line breaks (CR LF, CR or LF); a text ending with a break has one more, empty,
// line.
std::vector<std::string> SplitCaptionText(const std::string& text);
// Horizontal: the widest line by width, lines × the height of "啊". Vertical: lines × the width
// of "啊", the most characters of a line × the height of "啊".
win::SIZE MeasureText(ICaptionCanvas& canvas, const std::string& text, bool horizontal);

// Draws the text in the rectangle by the options (wrap, -, horizontal, vertical alignment,
// horizontal alignment); nothing for an empty text. The canvas brush becomes clear. A text too
// wide (high) for the rectangle less 2 pixels is left (top) aligned whatever its alignment.
void DrawTextInRect(TCanvas& canvas, const win::RECT& rect, const std::string& text,
                    const model::TTextLayout& options);
void DrawTextInRect(ICaptionCanvas& canvas, const win::RECT& rect, const std::string& text,
                    const model::TTextLayout& options);

// The lines of a text; with wrap (and a rectangle whose bottom is not negative) each line is
// cut further: horizontal writing by WrapLine, vertical by CutByCount with the characters of
// "啊" that fit the rectangle's height.
void SplitCaptionLines(std::vector<std::string>& lines, ICaptionCanvas& canvas,
                       const win::RECT& rect, bool wrap, bool horizontal, const std::string& text);
// Appends the pieces of a line that fit the rectangle's width less one pixel. A run of Latin
// letters stays together unless it alone is too wide; then it is cut every N bytes, N being how
// many "A" fit. A rectangle narrower than half an "A" takes the line unchanged.
void WrapLine(std::vector<std::string>& lines, ICaptionCanvas& canvas, const win::RECT& rect,
              const std::string& line);
// Appends pieces of count characters each, never splitting a double-byte character; nothing for
// an empty text or a count below 1.
void CutByCount(std::vector<std::string>& lines, const std::string& text, int count);

// Horizontal lines: the line height is that of "Ag啊"; lines after a first one that begins with
// "~" are drawn as markup lines too. Every line is clipped to the rectangle. With bottomUp
// (DrawTextInRect's captions), bottom-aligned lines are drawn from the last one upward.
void DrawLinesHorizontal(ICaptionCanvas& canvas, const std::vector<std::string>& lines,
                         const win::RECT& rect, const model::TTextLayout& options,
                         bool bottomUp = false);
// Calls visit(line, x, y, markup) for each line DrawLinesHorizontal places, in its drawing order,
// with the line as drawn (with the "~" that later lines of a markup text take on).
void WalkHorizontalLines(
    ICaptionCanvas& canvas, const std::vector<std::string>& lines, const win::RECT& rect,
    const model::TTextLayout& options,
    const std::function<void(const std::string& line, int x, int y, bool markup)>& visit,
    bool bottomUp = false);
// One column per line, each as wide as "啊a"; columns outside the rectangle are skipped.
void DrawLinesVertical(ICaptionCanvas& canvas, const std::vector<std::string>& lines,
                       const win::RECT& rect, const model::TTextLayout& options);
// Calls visit(character, x, y) for each character DrawLinesVertical draws, in drawing order.
void WalkVerticalColumns(
    ICaptionCanvas& canvas, const std::vector<std::string>& lines, const win::RECT& rect,
    const model::TTextLayout& options,
    const std::function<void(const std::string& character, int x, int y)>& visit);
// Draws a line that begins with "~" (left out) from (x, y). Right and centred alignments move x
// right to make up for the marks; the character after a "^" ("_") is drawn a quarter smaller and
// a tenth of the width of "1jML啊" higher (lower).
void DrawMarkupLine(ICaptionCanvas& canvas, const win::RECT& rect, int x, uint8_t horzAlign,
                    const std::string& line, int y);
// Cuts a markup text at its first mark found where a character starts: the text before it, the
// mark ('^', '_', or 0 when there is none), the whole character after it, and the rest.
struct TMarkupPiece {
  std::string Before;
  char Mark = 0;
  std::string Marked;
  std::string Rest;
};
TMarkupPiece SplitAtMarker(const std::string& text);

}  // namespace tw::ui
