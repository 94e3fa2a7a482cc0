#include "ui/draw/cell_text.h"

#include <algorithm>
#include <cmath>

#include "core/strfunc.h"
#include "platform/win/types.h"
#include "ui/controls/caption_layout.h"
#include "ui/draw/cell_canvas.h"
#include "ui/draw/selection_draw.h"

namespace tw::view {

namespace {

const char* const kProbe = "啊";

// The cell canvas as the caption layout sees it.
class CellCaption : public ui::ICaptionCanvas {
 public:
  explicit CellCaption(ICellCanvas& canvas) : Canvas_(canvas) {}
  win::SIZE TextExtent(const std::string& text) override {
    const TSize size = Canvas_.TextExtent(text);
    return {size.Width, size.Height};
  }
  void TextRect(const win::RECT& clip, int x, int y, const std::string& text) override {
    Canvas_.TextRect(TRect{clip.left, clip.top, clip.right, clip.bottom}, x, y, text);
  }
  int FontHeight() override { return Canvas_.GetFontHeight(); }
  void SetFontHeight(int height) override { Canvas_.SetFontHeight(height); }

 private:
  ICellCanvas& Canvas_;
};

win::RECT ToRect(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// Length of the character at i by the cell text rule: a byte of 0x80 or above with a byte
// after it forms a double-byte character.
size_t LayoutCharLength(const std::string& s, size_t i) {
  return static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < s.size() ? 2 : 1;
}

// The form a line is measured in while shrinking: a line beginning with "~" loses that
// character and every "^" and "_".
std::string MeasuredForm(const std::string& line) {
  if (line.empty() || line[0] != '~') return line;
  std::string out;
  for (size_t i = 1; i < line.size(); ++i)
    if (line[i] != '^' && line[i] != '_') out += line[i];
  return out;
}

// Shrinking, clear brush and line breaking, shared by drawing and measuring; the lines are
// then placed by the caption layout.
bool PrepareLayout(ICellCanvas& canvas, const TRect& rect, const std::string& text,
                   const model::TTextLayout& format, std::vector<std::string>& lines) {
  if (text.empty()) return false;
  if (!format.wrap) {
    ShrinkFontToFit(canvas, rect.Width(), rect.Height(), text);
    if (canvas.GetFont().size <= 0) canvas.SetFontSize(1);
  }
  canvas.SetBrushStyle(TBrushStyle::Clear);
  const std::vector<std::string> split = ui::SplitCaptionText(text);
  if (format.wrap && rect.Bottom >= 0) {
    if (format.horizontal) {
      for (const auto& line : split) WrapLineToWidth(lines, canvas, rect, line);
    } else {
      const int count = RoundEven(static_cast<double>(rect.Height()) /
                                  canvas.TextExtent(kProbe).Height);
      for (const auto& line : split) ui::CutByCount(lines, line, count);
    }
  } else {
    lines = split;
  }
  return !lines.empty();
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
  std::vector<std::string> lines;
  if (!PrepareLayout(canvas, rect, text, format, lines)) return;
  CellCaption caption(canvas);
  if (format.horizontal) ui::DrawLinesHorizontal(caption, lines, ToRect(rect), format);
  else ui::DrawLinesVertical(caption, lines, ToRect(rect), format);
}

void GetCellTextRects(ICellCanvas& canvas, const TRect& rect, const std::string& text,
                      std::vector<TRect>& rects, const model::TTextLayout& format) {
  rects.clear();
  std::vector<std::string> lines;
  if (!PrepareLayout(canvas, rect, text, format, lines)) return;
  const TRect inner{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
  auto keep = [&](int x, int y, const std::string& shown) {
    const TSize size = canvas.TextExtent(shown);
    TRect cut;
    if (IntersectRectNonEmpty(cut, TRect{x, y, x + size.Width, y + size.Height}, inner))
      rects.push_back(cut);
  };
  CellCaption caption(canvas);
  if (format.horizontal) {
    ui::WalkHorizontalLines(caption, lines, ToRect(rect), format,
                            [&](const std::string& line, int x, int y, bool) { keep(x, y, line); });
  } else {
    ui::WalkVerticalColumns(caption, lines, ToRect(rect), format,
                            [&](const std::string& one, int x, int y) { keep(x, y, one); });
  }
}

bool ShrinkFontStep(ICellCanvas& canvas) {
  const int w0 = canvas.TextExtent(kProbe).Width;
  const int h = canvas.GetFontHeight();
  canvas.SetFontHeight(h - 1);
  if (canvas.TextExtent(kProbe).Width < w0) return true;
  // Negative heights are character heights: the smaller font lies the other way.
  canvas.SetFontHeight(h + 1);
  if (canvas.TextExtent(kProbe).Width < w0) return true;
  // Widths are whole units: at small sizes (a page's cells are measured in the sheet's units)
  // "啊" may stay as wide one step down while a long line still narrows. The step nearer to zero
  // is taken while there is one and the probe is exactly as wide there (a step that widens it
  // could be undone by the next one, for ever); else the font stays at the second try.
  if (h >= -1 && h <= 1) return false;
  canvas.SetFontHeight(h < 0 ? h + 1 : h - 1);
  if (canvas.TextExtent(kProbe).Width == w0) return true;
  canvas.SetFontHeight(h + 1);
  return false;
}

void ShrinkFontToFit(ICellCanvas& canvas, int boxWidth, int boxHeight, const std::string& text) {
  const std::vector<std::string> lines = ui::SplitCaptionText(text);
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

void DrawWrappedCaption(ICellCanvas& canvas, const TRect& rect, const std::string& text) {
  std::vector<std::string> lines;
  int lh = 0, fit = 0;
  for (;;) {
    lines.clear();
    WrapLineToWidth(lines, canvas, rect, text);
    lh = canvas.TextExtent(kProbe).Height + 1;
    fit = lh > 0 ? rect.Height() / lh : 0;
    if (fit >= static_cast<int>(lines.size())) break;
    if (canvas.GetFont().size < 7 || !ShrinkFontStep(canvas)) break;
  }
  const int shown = std::min(fit, static_cast<int>(lines.size()));
  canvas.SetBrushStyle(TBrushStyle::Clear);
  for (int k = 0; k < shown; ++k) {
    std::string line = lines[k];
    if (k == shown - 1 && shown < static_cast<int>(lines.size())) {
      const int keep = static_cast<int>(line.size()) - 4;
      line = (keep > 0 ? core::CopyWholeChars(line, 0, keep) : std::string()) + "...";
    }
    canvas.TextOut(rect.Left, rect.Top + 1 + k * lh, line);
  }
}

void DrawGreyCaption(ICellCanvas& canvas, const TRect& rect, const std::string& text) {
  canvas.SetFontColor(0x808080);
  DrawWrappedCaption(canvas, rect, text);
}

}  // namespace tw::view
