#include "output/print/page_footer.h"

#include <cmath>

#include "core/chinese_number.h"
#include "core/datetime.h"
#include "core/number_text.h"
#include "output/print/print_info.h"
#include "output/print/print_model.h"
#include "ui/canvas.h"

namespace tw::output {

std::string ExpandPageFooterText(const std::string& format, int n, int pageCount, double now) {
  if (format.empty()) return "第" + std::to_string(n) + "页";
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  core::DecodeDateTime(now, &year, &month, &day, &hour, &minute, &second, &msec);
  const int weekDay = core::DayOfWeek(now) - 1;  // 0 is Sunday
  auto pair = [](bool capital, int value) {
    return capital ? core::IntToChineseDigits(value) : std::to_string(value);
  };
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    std::string piece;
    bool token = true;
    if (c == '&') {
      switch (next) {
        case 'c': case 'C': case 'R': case 'r': case 'L': case 'l': break;
        case 'p': piece = std::to_string(n); break;
        case 'P': piece = core::NumberToChineseText(n); break;
        case 's': piece = std::to_string(pageCount); break;
        case 'S': piece = core::NumberToChineseText(pageCount); break;
        case 'y': case 'Y': piece = pair(next == 'Y', year); break;
        case 'm': case 'M': piece = pair(next == 'M', month); break;
        case 'd': case 'D': piece = pair(next == 'D', day); break;
        case 'w': case 'W': piece = pair(next == 'W', weekDay); break;
        case 'h': case 'H': piece = pair(next == 'H', hour); break;
        case 'n': case 'N': piece = pair(next == 'N', minute); break;
        default: token = false; break;
      }
    } else if (c == '\\' && (next == 'r' || next == 'n')) {
      piece = next == 'r' ? "\r" : "\n";
    } else {
      token = false;
    }
    if (token) {
      out += piece;
      ++i;
    } else {
      out += c;
      // A double-byte character moves on whole: its trail byte is never read as "&" or "\".
      if (static_cast<unsigned char>(c) >= 0x81 && i + 1 < format.size()) out += format[++i];
    }
  }
  return out;
}

void PaintPageFooter(TReport& model, const TPrintInfo& info, bool toPrinter, int p, ui::TCanvas& canvas) {
  if (!info.PrintPageNumber) return;
  const int n = info.FirstPageNumber - 1 + p;
  const std::string text = ExpandPageFooterText(info.PageTail, n, info.PageCount, core::Now());
  canvas.Font.Name = "宋体";
  canvas.Font.Style = 0;
  canvas.Font.SetSize(9);
  const double v = toPrinter ? 1.0 : info.ViewRate;
  if (!toPrinter) canvas.Font.Height = core::RoundEven(canvas.Font.Height * v);
  const win::SIZE extent = canvas.TextExtent(text);
  // The page is measured in 96-dpi pixels; a preview shows it at its view rate.
  const int textW = core::RoundEven(extent.cx / v), textH = core::RoundEven(extent.cy / v);
  const view::TRect& page = info.PageRect;
  const int y = page.Bottom - core::RoundEven(1.5 * textH) - info.Margins.Top;
  int x;
  switch (info.PageAlignOption) {
    case 1: x = model.GetOrigin().X + page.Left; break;
    case 2: x = page.Right - textW - info.Margins.Left - info.Margins.Right; break;
    default: x = page.Left + (page.Right - page.Left - textW) / 2 - info.Margins.Left; break;
  }
  canvas.Brush.Style = ui::TBrushStyle::bsClear;
  canvas.TextOut(core::RoundEven(x * v), core::RoundEven(y * v), text);
}

}  // namespace tw::output
