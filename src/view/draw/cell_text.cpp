/*
 * Lays out, draws and measures cell text on an ICellCanvas, as horizontal lines or as upright
 * columns of characters. DrawCellText and GetCellTextRects both begin with PrepareLayout, which
 * shrinks the font or breaks the lines, and then share the same placing helpers, so measured
 * positions follow the drawing rules. The canvas carries the state between the steps: its font
 * must be set before the call, and a font made smaller here stays so afterwards. Captions take a
 * path of their own that wraps and shrinks together.
 */
#include "view/draw/cell_text.h"

#include <cmath>

#include "core/strfunc.h"
#include "ui/draw_helpers.h"
#include "view/draw/cell_canvas.h"
#include "view/draw/selection_draw.h"

namespace tw::view {

namespace {

// Sample texts whose extents serve as font metrics. DrawScriptedLine divides the widths of the two
// script probes by 12 and 10, so changing either text moves the raised and lowered characters.
const char* const kProbe = "啊";
const char* const kColumnProbe = "啊a";
const char* const kLineProbe = "Ag啊";
const char* const kScriptWidthProbe = "啊123abc^^__";
const char* const kScriptOffsetProbe = "1jML啊";

// Splits at CR, LF or CR LF.
std::vector<std::string> SplitLines(const std::string& text) {
  // The last piece is added even when empty, so the result has at least one line: "a" followed by
  // CR LF gives "a" and an empty line.
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  lines.push_back(current);
  return lines;
}

// Length of the character at i by the cell text rule: a byte of 0x80 or above with a byte
// after it forms a double-byte character.
size_t LayoutCharLength(const std::string& s, size_t i) {
  // A high byte at the very end counts as one byte, so callers never step past the end of the
  // string.
  return static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
}

// The form a line is measured in while shrinking: a line beginning with "~" loses that
// character and every "^" and "_".
std::string MeasuredForm(const std::string& line) {
  // For example "~x^2" is measured as "x2", since the markers are not drawn.
  if (line.empty() || line[0] != '~') return line;
  std::string out;
  for (size_t i = 1; i < line.size(); ++i)
    if (line[i] != '^' && line[i] != '_') out += line[i];
  return out;
}

// What PrepareLayout hands on: each entry of lines is a row when horizontal is set and a column
// otherwise.
struct Layout {
  std::vector<std::string> lines;
  bool horizontal = true;
};

// Steps 1 to 4 shared by drawing and measuring: shrinking, clear brush, line breaking.
bool PrepareLayout(ICellCanvas& canvas, const TRect& rect, const std::string& text,
                   const model::TTextLayout& format, Layout& layout) {
  // False means there is nothing to place, and callers stop there.
  if (text.empty()) return false;
  if (!format.wrap) {
    ShrinkFontToFit(canvas, rect.Width(), rect.Height(), text);
    // Shrinking can bring the size down to 0 points; one point is the floor.
    if (canvas.GetFont().size <= 0) canvas.SetFontSize(1);
  }
  // The clear brush matters because several pieces are drawn with the same clip rectangle: an
  // opaque one would fill that rectangle for each piece and wipe out those before it.
  canvas.SetBrushStyle(TBrushStyle::Clear);
  layout.horizontal = format.horizontal != 0;
  const std::vector<std::string> lines = SplitLines(text);
  if (format.wrap && rect.Bottom >= 0) {
    if (layout.horizontal) {
      for (const auto& line : lines) WrapLineToWidth(layout.lines, canvas, rect, line);
    } else {
      // Characters per column, rounded rather than cut off: a height of 60 with characters 16 high
      // gives 3.75 and so 4, the last one being clipped. A height of 5 gives 0, for which
      // SplitByCharCount adds no columns.
      const int count = RoundEven(static_cast<double>(rect.Height()) /
                                  canvas.TextExtent(kProbe).Height);
      for (const auto& line : lines) SplitByCharCount(layout.lines, line, count);
    }
  } else {
    layout.lines = lines;
  }
  return !layout.lines.empty();
}

// Top of row k of n rows of height lh. In a rectangle from 0 to 100 with two rows of 16, the tops
// are 2 and 18 for alignment 0, 68 and 84 for 1, and 34 and 50 for anything else. Rows taller than
// the rectangle in total start above it when centred.
int LineTop(const TRect& rect, const model::TTextLayout& format, int n, int k, int lh) {
  switch (format.vertAlign) {
    case 0: return rect.Top + 2 + k * lh;
    case 1: return rect.Bottom - (n - k) * lh;
    default: return rect.Top + (rect.Height() - n * lh) / 2 + k * lh;
  }
}

// For a text 30 wide in a rectangle from 0 to 100 this gives 1, 69 or 35 for left, right and
// centre.
int LineLeft(const TRect& rect, const model::TTextLayout& format, int w) {
  switch (format.horzAlign) {
    case 0: return rect.Left + 1;
    case 1: return rect.Right - w - 1;
    default: return rect.Left + RoundEven(rect.Width() / 2.0 - w / 2.0);
  }
}

// Draws a line that begins with "~" from (x, y): markers raise or lower the byte after them.
void DrawScriptedLine(ICellCanvas& canvas, const TRect& rect, const model::TTextLayout& format,
                      int x, int y, const std::string& line) {
  std::string rest = line.substr(1);
  // The caller placed x by the width of the whole line, with "~" and the markers in it, so
  // right-aligned text would end too far left. The shift makes up for one average character for
  // "~", one per marker and a quarter for each smaller scripted byte. With f = 8 and two markers
  // it is 8 + 16 + 4 = 28, or 14 when centred.
  if (format.horzAlign == 1 || format.horzAlign == 2) {
    int e = 0;
    for (char c : line)
      if (c == '^' || c == '_') ++e;
    const int f = canvas.TextExtent(kScriptWidthProbe).Width / 12;
    const int shift = f + e * f + e * (f / 4);
    x += format.horzAlign == 1 ? shift : shift / 2;
  }
  const int offset = canvas.TextExtent(kScriptOffsetProbe).Width / 10;
  while (!rest.empty()) {
    const size_t marker = rest.find_first_of("^_");
    const std::string before = rest.substr(0, marker);
    if (!before.empty()) {
      canvas.TextRect(rect, x, y, before);
      x += canvas.TextExtent(before).Width;
    }
    if (marker == std::string::npos) break;
    const bool raise = rest[marker] == '^';
    rest.erase(0, marker + 1);
    // A marker at the end of the line has nothing to raise or lower and is dropped.
    if (rest.empty()) break;
    const std::string one = rest.substr(0, 1);
    rest.erase(0, 1);
    const int h = canvas.GetFontHeight();
    // Taking off a quarter works for either sign of the height: 16 becomes 12 and -16 becomes -12.
    // The full height is put back below, before the next plain run is measured.
    canvas.SetFontHeight(h - h / 4);
    canvas.TextRect(rect, x, raise ? y - offset : y + offset, one);
    x += canvas.TextExtent(one).Width;
    canvas.SetFontHeight(h);
  }
}

// Column offset of the first vertical column and the top offset of a column of m characters.
int FirstColumn(const TRect& rect, const model::TTextLayout& format, int n, int cw) {
  // With two columns of 24 in a width of 100 the offsets are 0, 52 and 26. The offset is negative
  // when the columns are wider than the rectangle together.
  switch (format.horzAlign) {
    case 0: return 0;
    case 1: return rect.Width() - n * cw;
    default: return RoundEven(rect.Width() / 2.0 - n * cw / 2.0);
  }
}

// Worked out for each column from its own character count, so a short last column is aligned by
// itself.
int ColumnTop(const TRect& rect, const model::TTextLayout& format, int m, int ch) {
  switch (format.vertAlign) {
    case 0: return 0;
    case 1: return rect.Height() - m * ch;
    default: return RoundEven(rect.Height() / 2.0 - m * ch / 2.0);
  }
}

// Walks the vertical layout: calls visit(character, x, y) for every character drawn.
template <typename Visit>
void WalkColumns(ICellCanvas& canvas, const TRect& rect, const model::TTextLayout& format,
                 const std::vector<std::string>& columns, Visit visit) {
  // The column pitch includes an extra "a", which leaves space between neighbouring columns.
  const int cw = canvas.TextExtent(kColumnProbe).Width;
  const int ch = canvas.TextExtent(kProbe).Height;
  const int n = static_cast<int>(columns.size());
  const int c0 = FirstColumn(rect, format, n, cw);
  for (int k = 0; k < n; ++k) {
    const int c = c0 + k * cw;
    // Columns wholly outside the rectangle are skipped; one that is partly inside is still
    // visited.
    if (c + cw <= 0 || c >= rect.Width()) continue;
    const std::string& column = columns[k];
    const int y0 = ColumnTop(rect, format, ui::DisplayCharCount(column), ch);
    int j = 0;
    for (size_t i = 0; i < column.size(); ++j) {
      const size_t len = LayoutCharLength(column, i);
      const std::string one = column.substr(i, len);
      i += len;
      const int w = canvas.TextExtent(one).Width;
      // Each character is centred in its column, so narrow single-byte ones line up with
      // double-byte ones.
      visit(one, rect.Left + c + RoundEven(cw / 2.0 - w / 2.0), rect.Top + y0 + j * ch);
    }
  }
}

}  // namespace

void ApplyFontRecord(ICellCanvas& canvas, const model::TFontRec& font) {
  canvas.SetFontName(font.name);
  canvas.SetFontSize(font.size);
  canvas.SetFontColor(font.color);
  canvas.SetFontStyle(font.style);
}

void DrawCellText(ICellCanvas& canvas, const TRect& rect, const std::string& text,
                  const model::TTextLayout& format) {
  Layout layout;
  if (!PrepareLayout(canvas, rect, text, format, layout)) return;
  const std::vector<std::string>& lines = layout.lines;
  if (!layout.horizontal) {
    WalkColumns(canvas, rect, format, lines, [&](const std::string& one, int x, int y) {
      canvas.TextRect(rect, x, y, one);
    });
    return;
  }
  // Measured after PrepareLayout, because that may have changed the font.
  const int lh = canvas.TextExtent(kLineProbe).Height;
  const int n = static_cast<int>(lines.size());
  // The first line decides for the whole text. Lines after it get a "~" put in front below,
  // because DrawScriptedLine drops the first character of what it is given.
  const bool script = !lines[0].empty() && lines[0][0] == '~';
  for (int k = 0; k < n; ++k) {
    // An empty line draws nothing but keeps its row, since k still counts it.
    if (lines[k].empty()) continue;
    const int y = LineTop(rect, format, n, k, lh);
    const std::string line = (script && k > 0) ? "~" + lines[k] : lines[k];
    const int x = LineLeft(rect, format, canvas.TextExtent(line).Width);
    if (script) DrawScriptedLine(canvas, rect, format, x, y, line);
    else canvas.TextRect(rect, x, y, line);
  }
}

// Gives one rectangle per line, or per character in vertical layout, cut to the cell less one
// pixel on each side; pieces wholly outside that are left out. Like drawing, it changes the
// canvas's font and brush.
void GetCellTextRects(ICellCanvas& canvas, const TRect& rect, const std::string& text,
                      std::vector<TRect>& rects, const model::TTextLayout& format) {
  rects.clear();
  Layout layout;
  if (!PrepareLayout(canvas, rect, text, format, layout)) return;
  const TRect inner{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
  auto keep = [&](const TRect& r) {
    TRect cut;
    if (IntersectRectNonEmpty(cut, r, inner)) rects.push_back(cut);
  };
  const std::vector<std::string>& lines = layout.lines;
  if (!layout.horizontal) {
    WalkColumns(canvas, rect, format, lines, [&](const std::string& one, int x, int y) {
      const TSize size = canvas.TextExtent(one);
      keep(TRect{x, y, x + size.Width, y + size.Height});
    });
    return;
  }
  const int lh = canvas.TextExtent(kLineProbe).Height;
  const int n = static_cast<int>(lines.size());
  for (int k = 0; k < n; ++k) {
    if (lines[k].empty()) continue;
    const int w = canvas.TextExtent(lines[k]).Width;
    const int x = LineLeft(rect, format, w), y = LineTop(rect, format, n, k, lh);
    keep(TRect{x, y, x + w, y + lh});
  }
}

// Makes the font one unit smaller and tells whether the probe got narrower. From -12 the first
// try, -13, is larger, so the second sets -11. On false the height stays at the second try, and
// callers stop shrinking.
bool ShrinkFontStep(ICellCanvas& canvas) {
  const int w0 = canvas.TextExtent(kProbe).Width;
  const int h = canvas.GetFontHeight();
  canvas.SetFontHeight(h - 1);
  if (canvas.TextExtent(kProbe).Width < w0) return true;
  // Negative heights are character heights: the smaller font lies the other way.
  canvas.SetFontHeight(h + 1);
  return canvas.TextExtent(kProbe).Width < w0;
}

// Empty lines count towards the height but not the width. The loop ends when both fit or when a
// step no longer narrows the font, so the text may still be too large on return.
void ShrinkFontToFit(ICellCanvas& canvas, int boxWidth, int boxHeight, const std::string& text) {
  const std::vector<std::string> lines = SplitLines(text);
  auto measure = [&](int& widest, int& total) {
    widest = 0;
    for (const auto& line : lines) {
      if (line.empty()) continue;
      const int w = canvas.TextExtent(MeasuredForm(line)).Width;
      if (w > widest) widest = w;
    }
    total = canvas.TextExtent(kProbe).Height * static_cast<int>(lines.size());
  };
  int widest = 0, total = 0;
  measure(widest, total);
  while (boxHeight < total || boxWidth < widest) {
    if (!ShrinkFontStep(canvas)) break;
    measure(widest, total);
  }
}

// Breaks between characters, not words, and never inside a double-byte one. A text must stay below
// the full width: at width 100, 99 fits and 100 breaks. An empty line still adds one empty entry
// and so keeps its row.
void WrapLineToWidth(std::vector<std::string>& lines, ICellCanvas& canvas, const TRect& rect,
                     const std::string& line) {
  const int width = rect.Width();
  if (canvas.TextExtent(line).Width < width) {
    lines.push_back(line);
    return;
  }
  std::string current;
  for (size_t i = 0; i < line.size();) {
    const size_t len = LayoutCharLength(line, i);
    const std::string one = line.substr(i, len);
    i += len;
    if (canvas.TextExtent(current + one).Width > width - 1) {
      lines.push_back(current);
      current = one;
    } else {
      current += one;
    }
  }
  lines.push_back(current);
}

// "abcde" with a count of 2 gives "ab", "cd" and "e". Empty text adds nothing, so an empty line
// takes no column in vertical layout.
void SplitByCharCount(std::vector<std::string>& lines, const std::string& text, int count) {
  if (text.empty() || count < 1) return;
  std::string piece;
  int chars = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t len = ui::DisplayCharLength(text, i);
    piece.append(text, i, len);
    i += len;
    if (++chars == count) {
      lines.push_back(piece);
      piece.clear();
      chars = 0;
    }
  }
  if (!piece.empty()) lines.push_back(piece);
}

void DrawWrappedCaption(ICellCanvas& canvas, const TRect& rect, const std::string& text) {
  std::vector<std::string> lines;
  int lh = 0, fit = 0;
  for (;;) {
    // Wrapped again on every pass, because a smaller font breaks the text at other places and may
    // need fewer lines.
    lines.clear();
    WrapLineToWidth(lines, canvas, rect, text);
    lh = canvas.TextExtent(kProbe).Height + 1;
    fit = lh > 0 ? rect.Height() / lh : 0;
    if (fit >= static_cast<int>(lines.size())) break;
    // Below 7 points the text is cut rather than shrunk further.
    if (canvas.GetFont().size < 7 || !ShrinkFontStep(canvas)) break;
  }
  const int shown = std::min(fit, static_cast<int>(lines.size()));
  canvas.SetBrushStyle(TBrushStyle::Clear);
  for (int k = 0; k < shown; ++k) {
    std::string line = lines[k];
    // When lines are left over, the last one shown gives up four bytes for the dots: "abcdefgh"
    // becomes "abcd...", and a line of four bytes or fewer becomes just "...".
    if (k == shown - 1 && shown < static_cast<int>(lines.size())) {
      const int keep = static_cast<int>(line.size()) - 4;
      line = (keep > 0 ? core::CopyWholeChars(line, 0, keep) : std::string()) + "...";
    }
    canvas.TextOut(rect.Left, rect.Top + 1 + k * lh, line);
  }
}

void DrawGreyCaption(ICellCanvas& canvas, const TRect& rect, const std::string& text) {
  // The grey stays set as the canvas's font colour after the call.
  canvas.SetFontColor(0x808080);
  DrawWrappedCaption(canvas, rect, text);
}

}  // namespace tw::view
