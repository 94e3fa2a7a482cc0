/*
 * Translates colours, border lines, pixel sizes, number formats and fonts of report cells into the
 * values a workbook stores, and reads display texts back as numbers. Colours go through
 * PaletteRgb, also those of fonts, so FontIndexFor compares palette colours and not the original
 * ones. IsNumberType is the shared test behind number formats and number cells.
 */
#include "output/excel/export_formats.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "model/api/cell_interfaces.h"
#include "platform/text/gbk.h"
#include "platform/xls/palette.h"
#include "platform/xls/workbook.h"
#include "ui/canvas.h"

namespace tw::output {
namespace {

constexpr uint8_t kGb2312Charset = 134;

bool IsNumberType(char type) {
  return type == 'B' || type == 'F' || type == 'I' || type == 'N' || type == 'n';
}

}  // namespace

uint32_t PaletteRgb(uint32_t color) {
  const uint32_t bgr = ui::ColorToRGB(color);
  // Swaps red and blue, since the palette search takes 0x00RRGGBB: pure red comes in as 0x0000FF
  // and leaves as 0xFF0000.
  const uint32_t rgb = (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
  return xls::PaletteColor(xls::NearestPaletteIndex(rgb));
}

uint8_t BorderStyleCode(const model::TBorderLine& line) {
  // Pen styles: solid, dash, dot, dash-dot, dash-dot-dot, clear, inside frame.
  static constexpr uint8_t kThin[] = {1, 3, 4, 9, 11, 0, 1};
  static constexpr uint8_t kMedium[] = {2, 8, 4, 10, 12, 0, 2};
  const size_t pen = line.PenStyle;
  switch (line.Width) {
    case 1: return pen < std::size(kThin) ? kThin[pen] : 0;
    case 2: return pen < std::size(kMedium) ? kMedium[pen] : 0;
    // Width 3 has one style whatever the pen; the pen tables serve widths 1 and 2 only.
    case 3: return 5;
    default: return 0;
  }
}

// At 96 pixels per inch a pixel is 1440 / 96 = 15 twips, so 20 pixels give 300.
int RowHeightTwips(int pixels) { return pixels * 15; }

int ColWidthUnits(int pixels) {
  return static_cast<int>(std::lround(pixels * 256.0 / xls::kDefaultDigitWidthPixels));
}

std::string NumberFormatText(model::ICell& cell) {
  const char type = cell.getDataType();
  std::string format;
  if (type == 'I') {
    format = "0_ ";
  } else if (IsNumberType(type)) {
    const int decimals = cell.getDecLen();
    // Two decimals give "0.00_ ", which the separator below turns into "#,##0.00_ ". The "_ "
    // leaves a gap as wide as a blank after the number.
    format = decimals > 0 ? "0." + std::string(decimals, '0') + "_ " : "0_ ";
  } else {
    return {};
  }
  if (cell.getPropertyBool("kiloseparator")) format = "#,##" + format;
  return format;
}

bool IsNumberCell(model::ICell& cell) {
  return cell.isDataCell() && IsNumberType(cell.getDataType()) && cell.getProperty("Prefix").empty() &&
         cell.getProperty("Suffix").empty();
}

bool ParseNumberText(std::string_view text, double* value) {
  // Only digits, signs, a point and an exponent: hexadecimal, "inf" and "nan" texts are no
  // numbers of a report.
  char plain[64];
  size_t n = 0;
  bool plainDecimal = true;  // no sign, blank or exponent to pass over
  for (char c : text) {
    if (c == ',') continue;
    if (c == ' ' && n == 0) continue;
    const bool decimal = (c >= '0' && c <= '9') || c == '.' || c == '-';
    // The length test keeps one byte free for the closing '\0', so at most 63 kept characters are
    // accepted.
    if (!(decimal || c == '+' || c == 'e' || c == 'E' || c == ' ') || n + 1 >= sizeof plain) return false;
    plainDecimal &= decimal;
    plain[n++] = c;
  }
  if (plainDecimal && n > 0) {
    // Read as strtod reads it, faster.
    double number = 0;
    // "1,234.50" arrives here as "1234.50". The whole text must be used up: "1-2" stops at the
    // second sign and is refused.
    const auto [last, error] = std::from_chars(plain, plain + n, number);
    if (error != std::errc() || last != plain + n) return false;
    *value = number;
    return true;
  }
  while (n > 0 && plain[n - 1] == ' ') --n;
  if (n == 0) return false;
  plain[n] = '\0';
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // refuse a good number.
  errno = 0;
  const double number = std::strtod(plain, &end);
  // A blank or sign in the middle, as in "1 2", leaves end short of the text; "1e999" fails by its
  // range.
  if (end != plain + n || errno == ERANGE || !std::isfinite(number)) return false;
  *value = number;
  return true;
}

int FontIndexFor(xls::Workbook& book, const model::TFontRec& font) {
  xls::Font wanted;
  wanted.name = font.name;
  wanted.size = font.size;
  wanted.bold = (font.style & model::kFontBold) != 0;
  wanted.italic = (font.style & model::kFontItalic) != 0;
  wanted.underline = (font.style & model::kFontUnderline) != 0;
  wanted.strikeOut = (font.style & model::kFontStrikeOut) != 0;
  wanted.color = PaletteRgb(font.color);
  wanted.charset = kGb2312Charset;
  // The first match is reused, so cell colours that share a nearest palette entry share a font. A
  // font already in the book with another character set is not reused.
  for (int i = 0; i < book.FontCount(); ++i) {
    const xls::Font& f = book.GetFont(i);
    if (f.bold == wanted.bold && f.italic == wanted.italic && f.strikeOut == wanted.strikeOut &&
        f.underline == wanted.underline && text::AnsiSameText(f.name, wanted.name) &&
        f.charset == wanted.charset && f.color == wanted.color && f.size == wanted.size)
      return i;
  }
  return book.AddFont(wanted);
}

}  // namespace tw::output
