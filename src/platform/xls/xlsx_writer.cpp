#include "platform/xls/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/xls/workbook.h"

namespace xls {
namespace {

// libxlsxwriter reads colour 0 as "not set"; black has its own value.
lxw_color_t ColorOf(uint32_t rgb) { return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb; }

[[noreturn]] void Fail(std::string_view path, const std::string& reason) {
  throw WorkbookError("无法写入工作簿 " + std::string(path) + ": " + reason);
}

void CheckError(lxw_error error, std::string_view path) {
  if (error != LXW_NO_ERROR) Fail(path, lxw_strerror(error));
}

void CheckSheetNames(const Workbook& book, std::string_view path) {
  for (int i = 0; i < book.SheetCount(); ++i) {
    const std::string& name = book.GetSheet(i).Name();
    const size_t chars = text::CharCount(name);
    if (chars == 0 || chars > static_cast<size_t>(kMaxSheetNameChars) ||
        name.find_first_of("\\/?*[]:") != std::string::npos)
      Fail(path, "工作表名不合法: " + name);
    for (int j = 0; j < i; ++j)
      if (text::AnsiSameText(book.GetSheet(j).Name(), name)) Fail(path, "工作表名重复: " + name);
  }
}

void SetBorder(lxw_format* f, const Border& b, void (*style)(lxw_format*, uint8_t),
               void (*color)(lxw_format*, lxw_color_t)) {
  if (b.style == 0) return;
  style(f, b.style);
  color(f, ColorOf(b.color));
}

// One libxlsxwriter format per workbook format (nullptr for the default format 0).
std::vector<lxw_format*> MakeFormats(lxw_workbook* out, const Workbook& book) {
  std::vector<lxw_format*> formats(book.FormatCount(), nullptr);
  for (int i = 1; i < book.FormatCount(); ++i) {
    const CellFormat& cf = book.GetFormat(i);
    lxw_format* f = workbook_add_format(out);
    const Font& font = book.GetFont(cf.font >= 0 && cf.font < book.FontCount() ? cf.font : 0);
    format_set_font_name(f, text::GbkToUtf8(font.name).c_str());
    format_set_font_size(f, font.size);
    if (font.bold) format_set_bold(f);
    if (font.italic) format_set_italic(f);
    if (font.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    if (font.strikeOut) format_set_font_strikeout(f);
    if (font.color != 0) format_set_font_color(f, ColorOf(font.color));
    SetBorder(f, cf.left, format_set_left, format_set_left_color);
    SetBorder(f, cf.top, format_set_top, format_set_top_color);
    SetBorder(f, cf.right, format_set_right, format_set_right_color);
    SetBorder(f, cf.bottom, format_set_bottom, format_set_bottom_color);
    if (cf.solidFill) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, ColorOf(cf.fillColor));
    }
    switch (cf.hAlign) {
      case HAlign::kLeft: format_set_align(f, LXW_ALIGN_LEFT); break;
      case HAlign::kCenter: format_set_align(f, LXW_ALIGN_CENTER); break;
      case HAlign::kRight: format_set_align(f, LXW_ALIGN_RIGHT); break;
      case HAlign::kGeneral: break;
    }
    switch (cf.vAlign) {
      case VAlign::kTop: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
      case VAlign::kCenter: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
      case VAlign::kBottom: break;  // the file's default
    }
    if (cf.wrap) format_set_text_wrap(f);
    if (cf.shrink) format_set_shrink(f);
    if (!cf.numberFormat.empty()) format_set_num_format(f, text::GbkToUtf8(cf.numberFormat).c_str());
    formats[i] = f;
  }
  return formats;
}

// Column widths, and the sheet's default format over every column when it has one.
void SetColumns(lxw_worksheet* ws, const Sheet& sheet, lxw_format* format, std::string_view path) {
  std::vector<std::pair<int, int>> widths(sheet.ColWidths().begin(), sheet.ColWidths().end());
  std::sort(widths.begin(), widths.end());
  int next = 0;
  for (const auto& [col, units] : widths) {
    if (format != nullptr && next < col)
      CheckError(worksheet_set_column(ws, next, col - 1, LXW_DEF_COL_WIDTH, format), path);
    CheckError(worksheet_set_column(ws, col, col, units / 256.0, format), path);
    next = col + 1;
  }
  if (format != nullptr && next < kXlsxMaxCols)
    CheckError(worksheet_set_column(ws, next, kXlsxMaxCols - 1, LXW_DEF_COL_WIDTH, format), path);
}

void WriteSheet(lxw_workbook* out, const Sheet& sheet, const std::vector<lxw_format*>& formats,
                std::string_view path) {
  lxw_worksheet* ws = workbook_add_worksheet(out, text::GbkToUtf8(sheet.Name()).c_str());
  if (ws == nullptr) Fail(path, "工作表名不合法: " + sheet.Name());
  auto formatOf = [&formats](int index) {
    return index > 0 && index < static_cast<int>(formats.size()) ? formats[index] : nullptr;
  };
  SetColumns(ws, sheet, formatOf(sheet.DefaultFormat()), path);
  for (const auto& [row, twips] : sheet.RowHeights())
    CheckError(worksheet_set_row(ws, row, twips / 20.0, nullptr), path);
  // The merged areas first: libxlsxwriter fills them with blanks, the cells below replace them.
  for (const MergedArea& m : sheet.Merges()) {
    const Cell* first = sheet.At(m.firstRow, m.firstCol);
    CheckError(worksheet_merge_range(ws, m.firstRow, m.firstCol, m.lastRow, m.lastCol, "",
                                     formatOf(first ? first->format : 0)),
               path);
  }
  std::string utf8;
  for (int row = 0; row < sheet.RowCount(); ++row) {
    const std::vector<Cell>& cells = sheet.Row(row);
    for (int col = 0; col < static_cast<int>(cells.size()); ++col) {
      const Cell& cell = cells[col];
      lxw_format* format = formatOf(cell.format);
      lxw_error error = LXW_NO_ERROR;
      switch (cell.kind) {
        case Cell::Kind::kNumber:
          if (!std::isfinite(cell.number)) Fail(path, "数值超出范围");
          error = worksheet_write_number(ws, row, col, cell.number, format);
          break;
        case Cell::Kind::kText: {
          const bool ascii = std::all_of(cell.text.begin(), cell.text.end(),
                                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
          if (!ascii) utf8 = text::GbkToUtf8(cell.text);
          error = worksheet_write_string(ws, row, col, ascii ? cell.text.c_str() : utf8.c_str(), format);
          break;
        }
        case Cell::Kind::kEmpty:
          if (format != nullptr) error = worksheet_write_blank(ws, row, col, format);
          break;
      }
      CheckError(error, path);
    }
  }
}

// Closes the libxlsxwriter workbook on every path; its error is the file's error.
struct OutWorkbook {
  lxw_workbook* book = nullptr;
  ~OutWorkbook() {
    if (book != nullptr) workbook_close(book);
  }
  lxw_error Close() {
    lxw_error error = workbook_close(book);
    book = nullptr;
    return error;
  }
};

}  // namespace

void WriteXlsx(const Workbook& book, std::string_view path) {
  CheckSheetNames(book, path);
  const std::string local = text::LocalPath(path);
  const std::string temp = local + ".~" + std::to_string(::getpid()) + ".tmp";
  std::error_code ignored;
  try {
    OutWorkbook out;
    out.book = workbook_new(temp.c_str());
    if (out.book == nullptr) Fail(path, "无法创建文件");
    const std::vector<lxw_format*> formats = MakeFormats(out.book, book);
    if (book.SheetCount() == 0) {
      if (workbook_add_worksheet(out.book, nullptr) == nullptr) Fail(path, "无法创建工作表");
    }
    for (int i = 0; i < book.SheetCount(); ++i) WriteSheet(out.book, book.GetSheet(i), formats, path);
    CheckError(out.Close(), path);
    std::filesystem::rename(temp, local);
  } catch (const std::filesystem::filesystem_error& e) {
    std::filesystem::remove(temp, ignored);
    Fail(path, e.code().message());
  } catch (...) {
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace xls
