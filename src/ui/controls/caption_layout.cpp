/*
 * Lays out and draws captions in a rectangle, either as rows or as columns of upright characters.
 * DrawTextInRect splits the text into lines, wraps them if asked, measures the result and corrects
 * the alignment, then passes the lines to a Walk function that computes positions and calls back
 * for each piece to draw. Rows may carry markup, in which ^ raises and _ lowers the next
 * character. Sizes come from measuring probe strings through ICaptionCanvas, so the font must be
 * set on the canvas beforehand.
 */
#include "ui/controls/caption_layout.h"

#include <algorithm>

#include "core/number_text.h"
#include "model/defs/style_pool.h"
#include "model/defs/text_layout.h"
#include "ui/canvas.h"
#include "ui/draw_helpers.h"

namespace tw::ui {

namespace {

const char* const kProbe = "啊";
const char* const kColumnProbe = "啊a";
const char* const kLineProbe = "Ag啊";
// Twelve bytes, with the double-byte character counted as two; DrawMarkupLine divides the width by
// 12 to get an average byte.
const char* const kMarkWidthProbe = "啊123abc^^__";
const char* const kMarkOffsetProbe = "1jML啊";

// Near is left or top, far is right or bottom, for horzAlign and vertAlign alike.
enum : uint8_t { kAlignNear = 0, kAlignFar = 1, kAlignCentre = 2 };

int Width(const win::RECT& r) { return r.right - r.left; }
int Height(const win::RECT& r) { return r.bottom - r.top; }

bool IsLatinLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The next unit of a line for wrapping: a double-byte character, a run of Latin letters, or one
// byte. A lead byte here is any byte of 0x80 and above.
size_t WrapUnitLength(const std::string& line, size_t i, bool& word) {
  const unsigned char c = static_cast<unsigned char>(line[i]);
  word = false;
  // A lead byte at the very end counts as one byte, so a unit never runs past the line.
  if (i + 1 >= line.size()) return 1;
  if (c >= 0x80) return 2;
  if (!IsLatinLetter(c)) return 1;
  word = true;
  size_t end = i + 1;
  while (end < line.size() && IsLatinLetter(static_cast<unsigned char>(line[end]))) ++end;
  return end - i;
}

bool IsMark(char c) { return c == '^' || c == '_'; }

// Steps by whole characters, because the second byte of a GBK character can have the value of ^ or
// _ and must not count as a mark.
int CountMarks(const std::string& line) {
  int marks = 0;
  for (size_t i = 0; i < line.size(); i += DisplayCharLength(line, i))
    if (IsMark(line[i])) ++marks;
  return marks;
}

}  // namespace

win::SIZE TCanvasCaption::TextExtent(const std::string& text) { return Canvas_.TextExtent(text); }
void TCanvasCaption::TextRect(const win::RECT& clip, int x, int y, const std::string& text) {
  Canvas_.TextRect(clip, x, y, text);
}
int TCanvasCaption::FontHeight() { return Canvas_.Font.Height; }
// Changing the field is enough: the canvas makes the new font at its next measuring or drawing of
// text.
void TCanvasCaption::SetFontHeight(int height) { Canvas_.Font.Height = height; }

void ApplyFontRec(const model::TFontRec& record, TFontState& font) {
  font.SetSize(record.size);
  font.Color = record.color;
  font.Name = record.name;
  font.Style = record.style;
}

void MoveRect(win::RECT& rect, win::POINT point) {
  rect = {point.x, point.y, point.x + Width(rect), point.y + Height(rect)};
}

// A CR LF pair is one break, and a lone CR or LF is one too. There is at least one line in the
// result: empty text gives one empty line, and "a\r\n" gives "a" and an empty line.
std::vector<std::string> SplitCaptionText(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      current += c;
      continue;
    }
    lines.push_back(current);
    current.clear();
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  lines.push_back(current);
  return lines;
}

// Rows: the widest line by the line count times the probe height. Columns: one probe width a line
// by the longest line in characters, so lines of 3 and 5 characters in a 12 by 12 cell measure 24
// by 60.
win::SIZE MeasureText(ICaptionCanvas& canvas, const std::string& text, bool horizontal) {
  const std::vector<std::string> lines = SplitCaptionText(text);
  const win::SIZE probe = canvas.TextExtent(kProbe);
  const int count = static_cast<int>(lines.size());
  if (horizontal) {
    int widest = 0;
    for (const auto& line : lines) widest = std::max<int>(widest, canvas.TextExtent(line).cx);
    return {widest, count * probe.cy};
  }
  int longest = 0;
  for (const auto& line : lines) longest = std::max(longest, DisplayCharCount(line));
  return {count * probe.cx, longest * probe.cy};
}

void DrawTextInRect(TCanvas& canvas, const win::RECT& rect, const std::string& text,
                    const model::TTextLayout& options) {
  if (text.empty()) return;
  // With a clear brush TextRect leaves the background alone. The style stays clear on the canvas
  // after the call.
  canvas.Brush.Style = TBrushStyle::bsClear;
  TCanvasCaption caption(canvas);
  DrawTextInRect(caption, rect, text, options);
}

void DrawTextInRect(ICaptionCanvas& canvas, const win::RECT& rect, const std::string& text,
                    const model::TTextLayout& options) {
  if (text.empty()) return;
  const bool horizontal = options.horizontal != 0;
  std::vector<std::string> lines;
  SplitCaptionLines(lines, canvas, rect, options.wrap != 0, horizontal, text);
  if (lines.empty()) return;
  model::TTextLayout layout = options;
  std::string joined;
  // Joined again so that the measured size is that of the wrapped lines and not of the original
  // text.
  for (size_t i = 0; i < lines.size(); ++i) joined += (i ? "\r\n" : "") + lines[i];
  const win::SIZE size = MeasureText(canvas, joined, horizontal);
  // Text that fills the rectangle to within 2 pixels starts at the near edge, so that its
  // beginning is what stays visible. In a width of 100, text 98 wide is moved to the left and text
  // 97 wide keeps its alignment.
  if (size.cx >= Width(rect) - 2) layout.horzAlign = kAlignNear;
  if (size.cy >= Height(rect) - 2) layout.vertAlign = kAlignNear;
  // A caption at the bottom is drawn from its last line upward.
  if (horizontal) DrawLinesHorizontal(canvas, lines, rect, layout, true);
  else DrawLinesVertical(canvas, lines, rect, layout);
}

void SplitCaptionLines(std::vector<std::string>& lines, ICaptionCanvas& canvas,
                       const win::RECT& rect, bool wrap, bool horizontal, const std::string& text) {
  const std::vector<std::string> split = SplitCaptionText(text);
  // Lines are appended to whatever the vector holds. A negative bottom turns wrapping off.
  if (!wrap || rect.bottom < 0) {
    lines.insert(lines.end(), split.begin(), split.end());
    return;
  }
  if (horizontal) {
    for (const auto& line : split) WrapLine(lines, canvas, rect, line);
    return;
  }
  const int probe = canvas.TextExtent(kProbe).cy;
  // Characters that go in one column: a height of 50 with a cell of 12 is 4.17, so 4. A count of 0
  // makes CutByCount add nothing, and DrawTextInRect then draws nothing.
  const int count = probe > 0 ? core::RoundEven(static_cast<double>(Height(rect)) / probe) : 0;
  for (const auto& line : split) CutByCount(lines, line, count);
}

// Fills each line greedily up to the usable width. Latin words move whole to the next line, while
// digits, punctuation and double-byte characters may be parted anywhere. An empty line is kept as
// an empty line, unlike in CutByCount.
void WrapLine(std::vector<std::string>& lines, ICaptionCanvas& canvas, const win::RECT& rect,
              const std::string& line) {
  const int usable = Width(rect) - 1;
  const int letter = canvas.TextExtent("A").cx;
  // Wide letters fitting one line, the length at which an overlong word is cut. Being at least 1
  // past the check below, it lets the cutting loop make progress.
  const int perLine = letter > 0 ? core::RoundEven(static_cast<double>(usable) / letter) : 0;
  if (perLine <= 0) {
    lines.push_back(line);
    return;
  }
  std::string current;
  for (size_t i = 0; i < line.size();) {
    bool word = false;
    const size_t length = WrapUnitLength(line, i, word);
    const std::string unit = line.substr(i, length);
    i += length;
    if (canvas.TextExtent(current + unit).cx <= usable) {
      current += unit;
    } else if (word) {
      if (!current.empty()) lines.push_back(current);
      current = unit;
      // Only runs of Latin letters get here, so cutting by bytes cannot split a double-byte
      // character. The remainder stays in current and later units may join it.
      while (canvas.TextExtent(current).cx > usable) {
        lines.push_back(current.substr(0, perLine));
        current.erase(0, perLine);
      }
    } else {
      lines.push_back(current);
      current = unit;
    }
  }
  lines.push_back(current);
}

// Cuts "abcdefg" with a count of 3 into "abc", "def" and "g". An exact multiple leaves no empty
// piece at the end.
void CutByCount(std::vector<std::string>& lines, const std::string& text, int count) {
  if (text.empty() || count < 1) return;
  std::string piece;
  int chars = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = DisplayCharLength(text, i);
    piece.append(text, i, length);
    i += length;
    if (++chars == count) {
      lines.push_back(piece);
      piece.clear();
      chars = 0;
    }
  }
  if (!piece.empty()) lines.push_back(piece);
}

// Computes the place of each row and hands it to visit. bottomUp changes only the order of the
// visits for bottom-aligned text, not the positions.
void WalkHorizontalLines(
    ICaptionCanvas& canvas, const std::vector<std::string>& lines, const win::RECT& rect,
    const model::TTextLayout& options,
    const std::function<void(const std::string& line, int x, int y, bool markup)>& visit,
    bool bottomUp) {
  if (lines.empty()) return;
  const int lineHeight = canvas.TextExtent(kLineProbe).cy;
  const int count = static_cast<int>(lines.size());
  const int start = options.vertAlign == kAlignCentre ? (Height(rect) - count * lineHeight) / 2 : 2;
  // The first line decides for the whole caption: a leading ~ there turns markup on for every
  // line.
  const bool markup = !lines[0].empty() && lines[0][0] == '~';
  const bool fromBottom = options.vertAlign == kAlignFar;
  for (int step = 0; step < count; ++step) {
    const int i = fromBottom && bottomUp ? count - 1 - step : step;
    // Later lines get the ~ as well, since DrawMarkupLine drops the first character of whatever it
    // is given.
    const std::string line = markup && i > 0 ? "~" + lines[i] : lines[i];
    if (line.empty()) continue;
    // An empty line is skipped but keeps its row, as y comes from the index. With a bottom of 100
    // and three rows of 14, the rows start at 58, 72 and 86.
    const int y = fromBottom ? rect.bottom - (count - i) * lineHeight : rect.top + start + i * lineHeight;
    const int width = canvas.TextExtent(line).cx;
    int x = rect.left + 1;
    if (options.horzAlign == kAlignFar) x = rect.right - width - 1;
    else if (options.horzAlign == kAlignCentre) x = rect.left + core::RoundEven(Width(rect) / 2.0 - width / 2.0);
    visit(line, x, y, markup);
  }
}

void DrawLinesHorizontal(ICaptionCanvas& canvas, const std::vector<std::string>& lines,
                         const win::RECT& rect, const model::TTextLayout& options, bool bottomUp) {
  WalkHorizontalLines(
      canvas, lines, rect, options,
      [&](const std::string& line, int x, int y, bool markup) {
        if (markup) DrawMarkupLine(canvas, rect, x, options.horzAlign, line, y);
        else canvas.TextRect(rect, x, y, line);
      },
      bottomUp);
}

// Places one line a column, from left to right, and visits it character by character. Marks have
// no meaning here and come out as ordinary characters.
void WalkVerticalColumns(
    ICaptionCanvas& canvas, const std::vector<std::string>& lines, const win::RECT& rect,
    const model::TTextLayout& options,
    const std::function<void(const std::string& character, int x, int y)>& visit) {
  const int column = canvas.TextExtent(kColumnProbe).cx;
  const int charHeight = canvas.TextExtent(kProbe).cy;
  const int count = static_cast<int>(lines.size());
  int start = 0;
  if (options.horzAlign == kAlignFar) start = Width(rect) - count * column;
  else if (options.horzAlign == kAlignCentre) start = core::RoundEven(Width(rect) / 2.0 - count * column / 2.0);
  for (int j = 0; j < count; ++j) {
    const int left = start + j * column;
    // Columns wholly outside the rectangle are skipped; one partly inside is visited and left to
    // the clipping of TextRect.
    if (left + column <= 0 || left >= Width(rect)) continue;
    const std::string& line = lines[j];
    const int chars = DisplayCharCount(line);
    int offset = 0;
    if (options.vertAlign == kAlignFar) offset = Height(rect) - chars * charHeight;
    else if (options.vertAlign == kAlignCentre) offset = core::RoundEven(Height(rect) / 2.0 - chars * charHeight / 2.0);
    int y = rect.top + offset;
    for (size_t i = 0; i < line.size(); y += charHeight) {
      const size_t length = DisplayCharLength(line, i);
      const std::string character = line.substr(i, length);
      i += length;
      const int width = canvas.TextExtent(character).cx;
      // Centres each character in its column: one 12 wide in a column of 18 starts 3 pixels in.
      visit(character, rect.left + left + core::RoundEven(column / 2.0 - width / 2.0), y);
    }
  }
}

void DrawLinesVertical(ICaptionCanvas& canvas, const std::vector<std::string>& lines,
                       const win::RECT& rect, const model::TTextLayout& options) {
  WalkVerticalColumns(canvas, lines, rect, options,
                      [&](const std::string& character, int x, int y) {
                        canvas.TextRect(rect, x, y, character);
                      });
}

// Splits at the first mark: "x^2+1" gives Before "x", Mark '^', Marked "2" and Rest "+1". Without
// a mark all the text is in Before, and DrawMarkupLine stops on the zero Mark.
TMarkupPiece SplitAtMarker(const std::string& text) {
  TMarkupPiece piece;
  for (size_t i = 0; i < text.size(); i += DisplayCharLength(text, i)) {
    if (!IsMark(text[i])) continue;
    piece.Before = text.substr(0, i);
    piece.Mark = text[i];
    const size_t at = i + 1;
    // A mark that ends the text has nothing to mark, so Marked and Rest are both empty.
    const size_t length = at < text.size() ? DisplayCharLength(text, at) : 0;
    piece.Marked = text.substr(at, length);
    piece.Rest = text.substr(at + length);
    return piece;
  }
  piece.Before = text;
  return piece;
}

void DrawMarkupLine(ICaptionCanvas& canvas, const win::RECT& rect, int x, uint8_t horzAlign,
                    const std::string& line, int y) {
  if (horzAlign == kAlignFar || horzAlign == kAlignCentre) {
    const int marks = CountMarks(line);
    const int probe = canvas.TextExtent(kMarkWidthProbe).cx;
    const int unit = probe / 12;
    // The caller's x allowed for the ~ and the marks, which are not drawn, and for marked
    // characters at full size, so the line moves right to make up for them. With a probe of 96,
    // unit is 8, and two marks add 8 + 16 + 4 = 28; centred text moves by half of that, 14.
    if (horzAlign == kAlignFar) x += unit + marks * unit + marks * (probe / 48);
    else x += (unit + marks * unit + marks * (unit / 4)) / 2;
  }
  const int shift = canvas.TextExtent(kMarkOffsetProbe).cx / 10;
  std::string rest = line.empty() ? std::string() : line.substr(DisplayCharLength(line, 0));
  while (!rest.empty()) {
    TMarkupPiece piece = SplitAtMarker(rest);
    if (!piece.Before.empty()) {
      canvas.TextRect(rect, x, y, piece.Before);
      x += canvas.TextExtent(piece.Before).cx;
    }
    if (!piece.Mark) break;
    if (!piece.Marked.empty()) {
      const int height = canvas.FontHeight();
      // Three quarters of the size, whichever sign the height has: -12 becomes -9. The width is
      // measured before the height is restored, so that x advances by the small character.
      canvas.SetFontHeight(height - height / 4);
      canvas.TextRect(rect, x, piece.Mark == '^' ? y - shift : y + shift, piece.Marked);
      x += canvas.TextExtent(piece.Marked).cx;
      canvas.SetFontHeight(height);
    }
    rest = std::move(piece.Rest);
  }
}

}  // namespace tw::ui
