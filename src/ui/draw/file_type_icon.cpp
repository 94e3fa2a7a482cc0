// A page with a folded corner, a band in the colour of the file type's family and the
// extension written on the band.
#include "ui/draw/file_type_icon.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "platform/vcl/file_utils.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

namespace tw::view {

namespace {

// A family with fewer than eight extensions leaves the rest of its slots as empty views, which an
// empty extension would match; FileTypeColor therefore has to rule that out.
struct TTypeFamily {
  uint32_t color;
  std::array<std::string_view, 8> extensions;
};

constexpr uint32_t kOtherColor = 0x707070;
// Entries must be in upper case, because they are compared exactly with the result of
// UpperExtension.
constexpr TTypeFamily kFamilies[] = {
    {0x9A572B, {"DOC", "DOCX", "WPS", "RTF", "TXT", "ODT", "WRI"}},
    {0x467321, {"XLS", "XLSX", "ET", "CSV", "ODS", "XLSM"}},
    {0x2647D2, {"PPT", "PPTX", "DPS", "ODP", "PPS"}},
    {0x1E1EC0, {"PDF", "OFD"}},
    {0xA03F7B, {"PNG", "JPG", "JPEG", "BMP", "GIF", "TIF", "TIFF", "ICO"}},
    {0x1E6B8B, {"ZIP", "RAR", "7Z", "GZ", "TAR", "CAB"}},
};

// Empty for a name without an extension and for one with a byte of 0x80 or above in it; such files
// get the grey colour and a band without text.
std::string UpperExtension(const std::string& fileName) {
  std::string ext = vcl::ExtractFileExt(fileName);
  if (!ext.empty()) ext.erase(0, 1);
  // Letters and digits only: a GBK byte never becomes part of the label.
  if (std::any_of(ext.begin(), ext.end(), [](unsigned char c) { return c >= 0x80; })) return {};
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  return ext;
}

}  // namespace

uint32_t FileTypeColor(const std::string& fileName) {
  const std::string ext = UpperExtension(fileName);
  for (const TTypeFamily& family : kFamilies)
    if (!ext.empty() && std::find(family.extensions.begin(), family.extensions.end(), ext) != family.extensions.end())
      return family.color;
  return kOtherColor;
}

// The cut affects the label alone, since the colour is looked up by the full extension: "JSONL"
// shows as "JSON". Cutting by bytes cannot split a character, as double-byte text was already
// dropped.
std::string FileTypeLabel(const std::string& fileName) { return UpperExtension(fileName).substr(0, 4); }

void DrawFileTypeIcon(ui::TCanvas& canvas, TPoint at, const std::string& fileName) {
  const int x = at.X, y = at.Y;
  // The caller's pen, brush and font are put back at the end, so a return added in between would
  // have to restore them too.
  const ui::TPenState pen = canvas.Pen;
  const ui::TBrushState brush = canvas.Brush;
  const ui::TFontState font = canvas.Font;
  canvas.Pen = ui::TPenState{0x606060, 1, ui::TPenStyle::psSolid, ui::TPenMode::pmCopy};
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.Brush.Color = 0xFFFFFF;
  const win::POINT page[] = {{x + 5, y + 1}, {x + 20, y + 1}, {x + 27, y + 8}, {x + 27, y + 30}, {x + 5, y + 30}};
  canvas.Polygon(page, 5);
  canvas.Brush.Color = 0xD8D8D8;
  const win::POINT fold[] = {{x + 20, y + 1}, {x + 20, y + 8}, {x + 27, y + 8}};
  canvas.Polygon(fold, 3);
  const uint32_t color = FileTypeColor(fileName);
  canvas.Brush.Color = color;
  // The band reaches 3 pixels past the page on both sides, and is filled after the page so that it
  // covers the outline.
  const win::RECT band{x + 2, y + 15, x + 30, y + 26};
  canvas.FillRect(band);
  const std::string label = FileTypeLabel(fileName);
  if (!label.empty()) {
    canvas.Font.Name = "宋体";
    canvas.Font.Height = -9;
    canvas.Font.Color = 0xFFFFFF;
    canvas.Font.Style = ui::fsBold;
    canvas.Brush.Style = ui::TBrushStyle::bsClear;
    const win::SIZE size = canvas.TextExtent(label);
    // Centred on the band, whose middle is x + 16: a label 20 wide and 9 high starts at (x + 6, y
    // + 16). A wider one is clipped at both ends.
    canvas.TextRect(band, x + 16 - size.cx / 2, band.top + (band.bottom - band.top - size.cy) / 2, label);
  }
  canvas.Pen = pen;
  canvas.Brush = brush;
  canvas.Font = font;
}

}  // namespace tw::view
