#include "output/print/page_footer.h"

#include <cmath>

#include "core/chinese_number.h"
#include "core/datetime.h"
#include "core/number_text.h"
#include "output/print/print_info.h"
#include "output/print/print_model.h"
#include "ui/canvas.h"

namespace tw::output {

namespace {

// Every occurrence of a two-byte token replaced in one left-to-right pass over the text; the
// replacements are not read again in the same pass, and a double-byte character is passed
// whole (its trail byte is never taken for "&" or a backslash).
std::string ReplaceToken(const std::string& text, const char (&token)[3], const std::string& by) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == token[0] && i + 1 < text.size() && text[i + 1] == token[1]) {
      out += by;
      ++i;
      continue;
    }
    out += text[i];
    if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) out += text[++i];
  }
  return out;
}

}  // namespace

std::string ExpandPageFooterText(const std::string& format, int n, int pageCount, double now) {
  if (format.empty()) return "第" + std::to_string(n) + "页";
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  core::DecodeDateTime(now, &year, &month, &day, &hour, &minute, &second, &msec);
  const int weekDay = core::DayOfWeek(now) - 1;  // 0 is Sunday
  enum TKind { kNone, kPlain, kNumerals, kDigits, kText };
  // Token by token in this order, each over the text the tokens before it left: so "&&Cp"
  // loses its "&C" and its "&p" then gives the page number.
  const struct {
    char token[3];
    TKind kind;
    int value;
    const char* text;
  } tokens[] = {
      {"&c", kNone, 0, ""},          {"&C", kNone, 0, ""},          {"&R", kNone, 0, ""},
      {"&r", kNone, 0, ""},          {"&L", kNone, 0, ""},          {"&l", kNone, 0, ""},
      {"&p", kPlain, n, ""},         {"&P", kNumerals, n, ""},      {"&s", kPlain, pageCount, ""},
      {"&S", kNumerals, pageCount, ""}, {"&y", kPlain, year, ""},   {"&Y", kDigits, year, ""},
      {"&m", kPlain, month, ""},     {"&M", kDigits, month, ""},    {"&d", kPlain, day, ""},
      {"&D", kDigits, day, ""},      {"&w", kPlain, weekDay, ""},   {"&W", kDigits, weekDay, ""},
      {"&h", kPlain, hour, ""},      {"&H", kDigits, hour, ""},     {"&n", kPlain, minute, ""},
      {"&N", kDigits, minute, ""},   {"\\r", kText, 0, "\r"},    {"\\n", kText, 0, "\n"},
  };
  std::string text = format;
  for (const auto& t : tokens) {
    if (text.find(t.token) == std::string::npos) continue;
    const std::string value = t.kind == kPlain      ? std::to_string(t.value)
                              : t.kind == kNumerals ? core::NumberToChineseText(t.value)
                              : t.kind == kDigits   ? core::IntToChineseDigits(t.value)
                                                    : std::string(t.text);
    text = ReplaceToken(text, t.token, value);
  }
  return text;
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
