#include "platform/xls/xlsx_writer.h"

#include <xlsxwriter.h>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/disk_errors.h"
#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"
#include "platform/xls/cell_text_escapes.h"
#include "platform/xls/sheet_names.h"
#include "platform/xls/workbook.h"
#include "platform/zip/zip_archive.h"

namespace xls {
namespace {

// libxlsxwriter reads colour 0 as "not set"; black has its own value.
lxw_color_t ColorOf(uint32_t rgb) { return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb; }

[[noreturn]] void Fail(std::string_view path, const std::string& reason, int error = 0) {
  throw WorkbookError("无法写入工作簿 " + std::string(path) + ": " + reason, error);
}

// A failure whose cause is the system's error number.
[[noreturn]] void FailWith(std::string_view path, int error) {
  Fail(path, error != 0 ? text::DiskFailureReason(error) : "未知原因", error);
}

void CheckError(lxw_error error, std::string_view path) {
  if (error == LXW_NO_ERROR) return;
  // The library keeps no error number of its own; the one its failed file call left names the
  // cause when it is one of the disk's.
  const int cause = errno;
  if (text::IsDiskCause(cause)) FailWith(path, cause);
  Fail(path, lxw_strerror(error));
}

// The names the sheets are written under: a name the file can hold stays, any other is mended
// (xls::SheetNames) so that a workbook that was read can always be written again.
std::vector<std::string> SheetNamesToWrite(const Workbook& book) {
  SheetNames names;
  std::vector<std::string> result(book.SheetCount());
  std::vector<bool> kept(book.SheetCount(), false);
  for (int i = 0; i < book.SheetCount(); ++i) {
    const std::string& name = book.GetSheet(i).Name();
    bool unique = true;
    for (int j = 0; j < i && unique; ++j)
      unique = !(kept[j] && text::AnsiSameText(result[j], name));
    if (IsWritableSheetName(name) && unique) {
      names.Keep(name);
      result[i] = name;
      kept[i] = true;
    }
  }
  for (int i = 0; i < book.SheetCount(); ++i)
    if (!kept[i]) result[i] = names.Take(book.GetSheet(i).Name(), kMaxSheetNameChars);
  return result;
}

// The library writes numbers with 16 significant digits; these are the numbers of a sheet that
// need more to read back the same, by cell reference.
std::map<std::string, double> InexactNumbers(const Sheet& sheet) {
  std::map<std::string, double> found;
  for (int row = 0; row < sheet.RowCount(); ++row) {
    const std::vector<Cell>& cells = sheet.Row(row);
    for (int col = 0; col < static_cast<int>(cells.size()); ++col) {
      const double number = cells[col].number;
      // Whole numbers below 10^15, the bulk of every report, are always written exactly.
      if (cells[col].kind != Cell::Kind::kNumber) continue;
      if (number == std::trunc(number) && std::fabs(number) < 1e15) continue;
      // The library's 16 significant digits, rounded as printf rounds them, and read back.
      char written[40];
      const auto end = std::to_chars(written, written + sizeof written, number, std::chars_format::scientific, 15).ptr;
      double back = 0;
      std::from_chars(written, end, back);
      if (back == number) continue;
      std::string ref;
      for (int c = col + 1; c > 0; c = (c - 1) / 26) ref.insert(ref.begin(), static_cast<char>('A' + (c - 1) % 26));
      found[ref + std::to_string(row + 1)] = cells[col].number;
    }
  }
  return found;
}

// Writes the exact form of the numbers the library shortened into the written file.
void RestoreExactNumbers(const Workbook& book, const std::string& localFile, std::string_view path) {
  std::vector<std::map<std::string, double>> numbers;
  bool any = false;
  for (int i = 0; i < book.SheetCount(); ++i) {
    numbers.push_back(InexactNumbers(book.GetSheet(i)));
    any |= !numbers.back().empty();
  }
  if (!any) return;
  const std::string file = text::SystemPath(localFile);
  std::vector<std::pair<std::string, std::string>> entries;
  {
    zipfile::ZipReader zip(file);
    for (int i = 0; i < zip.Count(); ++i) entries.emplace_back(zip.Name(i), zip.Read(i));
  }
  for (auto& [name, bytes] : entries) {
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i].empty() || name != "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml") continue;
      pugi::xml_document doc;
      if (!doc.load_buffer(bytes.data(), bytes.size())) Fail(path, "无法读取写出的 " + name);
      for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row"))
        for (pugi::xml_node c : row.children("c")) {
          auto it = numbers[i].find(c.attribute("r").as_string());
          if (it == numbers[i].end() || c.attribute("t")) continue;
          char exact[40];
          const auto end = std::to_chars(exact, exact + sizeof exact, it->second).ptr;
          c.child("v").text().set(std::string(exact, end).c_str());
        }
      std::ostringstream out;
      doc.save(out, "", pugi::format_raw);
      bytes = out.str();
    }
  }
  zipfile::ZipWriter zip(file);
  for (auto& [name, bytes] : entries) zip.AddBytes(name, std::move(bytes));
  zip.Close();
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

void WriteSheet(lxw_workbook* out, const Sheet& sheet, const std::string& name,
                const std::vector<lxw_format*>& formats, std::string_view path) {
  lxw_worksheet* ws = workbook_add_worksheet(out, text::GbkToUtf8(name).c_str());
  if (ws == nullptr) Fail(path, "工作表名不合法: " + name);
  auto formatOf = [&formats](int index) {
    return index > 0 && index < static_cast<int>(formats.size()) ? formats[index] : nullptr;
  };
  SetColumns(ws, sheet, formatOf(sheet.DefaultFormat()), path);
  // Heights go down in row order, each just before its row's cells when no merged area comes
  // first: the library's rows and cells then lie in memory in the order it writes them.
  int nextHeight = 0;
  auto heightsTo = [&](int lastRow) {
    for (const int end = std::min(lastRow + 1, sheet.RowHeightsEnd()); nextHeight < end; ++nextHeight)
      if (sheet.HasRowHeight(nextHeight))
        CheckError(worksheet_set_row(ws, nextHeight, sheet.RowHeight(nextHeight) / 20.0, nullptr), path);
  };
  if (!sheet.Merges().empty()) heightsTo(kXlsxMaxRows);
  // The merged areas first: libxlsxwriter fills them with blanks, the cells below replace them.
  for (const MergedArea& m : sheet.Merges()) {
    const Cell* first = sheet.At(m.firstRow, m.firstCol);
    CheckError(worksheet_merge_range(ws, m.firstRow, m.firstCol, m.lastRow, m.lastCol, "",
                                     formatOf(first ? first->format : 0)),
               path);
  }
  std::string utf8;
  for (int row = 0; row < sheet.RowCount(); ++row) {
    heightsTo(row);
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
          const bool plain = ascii && cell.text.find("_x") == std::string::npos;
          if (!plain) utf8 = EscapeLiteralEscapes(ascii ? cell.text : text::GbkToUtf8(cell.text));
          error = worksheet_write_string(ws, row, col, plain ? cell.text.c_str() : utf8.c_str(), format);
          break;
        }
        case Cell::Kind::kEmpty:
          if (format != nullptr) error = worksheet_write_blank(ws, row, col, format);
          break;
      }
      CheckError(error, path);
    }
  }
  heightsTo(kXlsxMaxRows);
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
  const std::vector<std::string> names = SheetNamesToWrite(book);
  // A folder standing at the name is never replaced: said before anything is written.
  if (vcl::DirectoryExistsPath(path)) FailWith(path, EISDIR);
  std::string tempName;
  try {
    vcl::CreateFileBeside(path, &tempName).reset();
  } catch (const vcl::EStreamError& e) {
    FailWith(path, e.Error());
  }
  const std::string temp = text::LocalPath(tempName);
  try {
    OutWorkbook out;
    errno = 0;
    out.book = workbook_new(temp.c_str());
    if (out.book == nullptr) Fail(path, "无法创建文件");
    const std::vector<lxw_format*> formats = MakeFormats(out.book, book);
    if (book.SheetCount() == 0) {
      if (workbook_add_worksheet(out.book, nullptr) == nullptr) Fail(path, "无法创建工作表");
    }
    for (int i = 0; i < book.SheetCount(); ++i) WriteSheet(out.book, book.GetSheet(i), names[i], formats, path);
    CheckError(out.Close(), path);
    RestoreExactNumbers(book, temp, path);
  } catch (const zipfile::ZipError& e) {
    vcl::DiscardFileBeside(tempName);
    Fail(path, e.Reason());
  } catch (...) {
    vcl::DiscardFileBeside(tempName);
    throw;
  }
  try {
    vcl::CommitFileBeside(tempName, path);
  } catch (const vcl::EStreamError& e) {
    FailWith(path, e.Error());
  }
}

}  // namespace xls
