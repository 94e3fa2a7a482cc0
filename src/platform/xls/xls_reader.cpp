// The .xls (BIFF8) reader over libfreexl: sheet names and cell values.
#include <freexl.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/xls/workbook_reader.h"

namespace xls {
namespace {

// Closes the freexl handle on every path.
struct XlsHandle {
  const void* handle = nullptr;
  ~XlsHandle() {
    if (handle != nullptr) freexl_close(handle);
  }
};

[[noreturn]] void Damaged(std::string_view path, const std::string& reason) {
  throw WorkbookError("无法读取工作簿 " + std::string(path) + ": " + reason);
}

void Check(int code, std::string_view path) {
  if (code != FREEXL_OK) Damaged(path, "文件已损坏 (" + std::to_string(code) + ")");
}

// Days since 1899-12-30 of a proleptic Gregorian date.
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468 + 25569;
}

// freexl gives dates and times as texts; they become serial numbers with a matching format.
bool DateTimeSerial(unsigned char type, const char* value, double* serial) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  switch (type) {
    case FREEXL_CELL_DATE:
      if (std::sscanf(value, "%d-%d-%d", &y, &mo, &d) != 3) return false;
      *serial = static_cast<double>(DaysFromCivil(y, mo, d));
      return true;
    case FREEXL_CELL_DATETIME:
      if (std::sscanf(value, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
      *serial = static_cast<double>(DaysFromCivil(y, mo, d)) + (h * 3600 + mi * 60 + s) / 86400.0;
      return true;
    case FREEXL_CELL_TIME:
      if (std::sscanf(value, "%d:%d:%d", &h, &mi, &s) != 3) return false;
      *serial = (h * 3600 + mi * 60 + s) / 86400.0;
      return true;
  }
  return false;
}

const char* DateFormatOf(unsigned char type) {
  return type == FREEXL_CELL_DATE ? "yyyy-mm-dd"
         : type == FREEXL_CELL_DATETIME ? "yyyy-mm-dd hh:mm:ss" : "hh:mm:ss";
}

}  // namespace

Workbook ReadXls(std::string_view path) {
  XlsHandle xls;
  Check(freexl_open(text::LocalPath(path).c_str(), &xls.handle), path);
  unsigned int sheetCount = 0;
  Check(freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount), path);
  if (sheetCount == 0) Damaged(path, "没有工作表");
  Workbook book;
  book.SetSourceFormat(FileFormat::kXls);
  int dateFormats[3] = {-1, -1, -1};
  for (unsigned int i = 0; i < sheetCount; ++i) {
    const char* name = nullptr;
    Check(freexl_get_worksheet_name(xls.handle, static_cast<unsigned short>(i), &name), path);
    Sheet& sheet = book.AddSheet(text::Utf8ToGbk(name != nullptr ? name : ""));
    Check(freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(i)), path);
    unsigned int rows = 0;
    unsigned short cols = 0;
    Check(freexl_worksheet_dimensions(xls.handle, &rows, &cols), path);
    if (rows > static_cast<unsigned int>(kXlsMaxRows) || cols > kXlsMaxCols) Damaged(path, "行列数错误");
    for (unsigned int row = 0; row < rows; ++row) {
      for (unsigned short col = 0; col < cols; ++col) {
        FreeXL_CellValue cell;
        Check(freexl_get_cell_value(xls.handle, row, col, &cell), path);
        const int r = static_cast<int>(row), c = col;
        switch (cell.type) {
          case FREEXL_CELL_INT: sheet.SetNumber(r, c, cell.value.int_value); break;
          case FREEXL_CELL_DOUBLE:
            if (!std::isfinite(cell.value.double_value)) Damaged(path, "数值错误");
            sheet.SetNumber(r, c, cell.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            sheet.SetText(r, c, text::Utf8ToGbk(cell.value.text_value ? cell.value.text_value : ""));
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME: {
            double serial = 0;
            const char* value = cell.value.text_value ? cell.value.text_value : "";
            if (!DateTimeSerial(cell.type, value, &serial)) Damaged(path, std::string("日期错误 ") + value);
            int& format = dateFormats[cell.type - FREEXL_CELL_DATE];
            if (format < 0) {
              CellFormat f;
              f.numberFormat = DateFormatOf(cell.type);
              format = book.AddFormat(f);
            }
            sheet.SetNumber(r, c, serial, format);
            break;
          }
          default: break;  // FREEXL_CELL_NULL
        }
      }
    }
  }
  return book;
}

}  // namespace xls
