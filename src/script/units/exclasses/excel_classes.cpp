// TExcel and TSheet of the unit "ExClasses" over the workbook layer. A TExcel owns its
// workbook; TSheet objects follow the workbook they came from and raise once it was read
// again or freed. Rows and columns count from 0 (row 0, column 0 is A1).
#include <algorithm>
#include <optional>

#include "core/logger.h"
#include "platform/scriptengine/errors.h"
#include "platform/text/gbk.h"
#include "platform/vcl/errors.h"
#include "platform/xls/read_log.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "platform/xls/xlsx_writer.h"
#include "script/units/exclasses/exclasses_unit.h"
#include "script/units/native_access.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;

constexpr int kNewWorkbookMode = 65535;

struct TExcelObj {
  std::string FileName;
  xls::Workbook Book;
  // Followed by the TSheet objects of the workbook as it is now.
  std::shared_ptr<int> SheetsLife = std::make_shared<int>(0);

  void Read() {
    Book = xls::ReadWorkbook(FileName);
    SheetsLife = std::make_shared<int>(0);
    LogNotedCells();
  }

  // A cell the reader could not take as the book shows it (no stored result, a stale one worked
  // out again, characters replaced) reads here as it does in an import: the program's log gets
  // the import log's line for it, under the file's name, since the script may not say it.
  void LogNotedCells() const {
    bool named = false;
    for (int i = 0; i < Book.SheetCount(); ++i) {
      const xls::Sheet& sheet = Book.GetSheet(i);
      for (int row = 0; row < sheet.RowCount(); ++row)
        for (int col = 0; col < static_cast<int>(sheet.Row(row).size()); ++col) {
          if (sheet.Row(row)[col].note == xls::CellNote::kNone) continue;
          std::optional<xls::ReadLogEntry> noted = xls::NotedCellEntry(sheet, row, col, sheet.TextAt(row, col));
          if (!named) core::GetLogger()->WriteEntry("任务脚本读入的Excel文件" + FileName + "中有表元未按原样读入:");
          named = true;
          noted->sheet = sheet.Name();
          noted->cell = xls::CellName(row, col);
          noted->row = row + 1;
          noted->column = col + 1;
          core::GetLogger()->WriteEntry(xls::ReadLogLine(*noted));
        }
    }
  }
};

TExcelObj& Excel(const CallContext& c) { return SelfNative<TExcelObj>(c); }
xls::Sheet& Sheet(const CallContext& c) { return SelfNative<xls::Sheet>(c); }

se::Value SheetValue(const CallContext& c, TExcelObj& excel, xls::Sheet* sheet) {
  if (!sheet) return se::Value::Object(nullptr);
  se::ObjectData life;
  life.alive = excel.SheetsLife;
  life.watched = true;
  return NewExternalObjectValue(c, sheet, "TSheet", &life);
}

int Position(const CallContext& c, const char* name) { return static_cast<int>(c.ParamInt(name)); }

// The used range of a sheet: the first and last row and column holding a written cell (0 for a
// sheet without cells).
struct UsedRange {
  int firstRow = 0, lastRow = 0, firstCol = 0, lastCol = 0;
};

UsedRange RangeOf(const xls::Sheet& sheet) {
  UsedRange r;
  bool any = false;
  for (int row = 0; row < sheet.RowCount(); ++row) {
    const std::vector<xls::Cell>& cells = sheet.Row(row);
    for (int col = 0; col < static_cast<int>(cells.size()); ++col) {
      if (!sheet.At(row, col)) continue;
      if (!any) r = {row, row, col, col};
      any = true;
      r.lastRow = row;
      r.firstCol = std::min(r.firstCol, col);
      r.lastCol = std::max(r.lastCol, col);
    }
  }
  return r;
}

}  // namespace

void TScriptUnit_ADO::BuildWorkbook(se::Unit& unit) {
  se::HostClassDecl& sheet = unit.AddClass("TSheet");
  AddScriptProperty(sheet, "property Name :String read GetName write SetName;");
  AddScriptProperty(sheet, "property Cells[row, col :integer] :String read GetCells write SetCells;");
  // The true row and column numbers (an .xlsx sheet runs past 65,535 rows).
  AddScriptMethod(sheet, "function FirstCol :integer;", [](CallContext& c) { c.SetResult(RangeOf(Sheet(c)).firstCol); });
  AddScriptMethod(sheet, "function LastCol :integer;", [](CallContext& c) { c.SetResult(RangeOf(Sheet(c)).lastCol); });
  AddScriptMethod(sheet, "function FirstRow :integer;", [](CallContext& c) { c.SetResult(RangeOf(Sheet(c)).firstRow); });
  AddScriptMethod(sheet, "function LastRow :integer;", [](CallContext& c) { c.SetResult(RangeOf(Sheet(c)).lastRow); });
  AddScriptMethod(sheet, "function  GetName() :String;", [](CallContext& c) { c.SetResult(Sheet(c).Name()); });
  AddScriptMethod(sheet, "procedure SetName(value :String);", [](CallContext& c) { Sheet(c).SetName(c.ParamStr("value")); });
  AddScriptMethod(sheet, "function  GetCells(row, col :integer) :String;", [](CallContext& c) {
    c.SetResult(Sheet(c).TextAt(Position(c, "row"), Position(c, "col")));
  });
  AddScriptMethod(sheet, "procedure SetCells(row, col :integer; value :String);", [](CallContext& c) {
    xls::Sheet& s = Sheet(c);
    const int row = Position(c, "row"), col = Position(c, "col");
    const xls::Cell* old = s.At(row, col);
    s.SetText(row, col, c.ParamStr("value"), old ? old->format : 0);
  });

  se::HostClassDecl& excel = unit.AddClass("TExcel");
  AddScriptConstructor(unit, excel, "create(fn :String; mode :integer);", [](CallContext& c) {
    auto book = std::make_shared<TExcelObj>();
    book->FileName = c.ParamStr("fn");
    if (c.ParamInt("mode") != kNewWorkbookMode) book->Read();
    c.SetOwnedExternal(book);
  });
  AddScriptProperty(excel, "property FileName: String read GetFileName write SetFileName;");
  AddScriptProperty(excel, "property Items[index :integer]:TSheet read GetSheet;");
  AddScriptMethod(excel, "procedure Read();", [](CallContext& c) { Excel(c).Read(); });
  // Always the .xlsx format, written beside the file and renamed over it.
  AddScriptMethod(excel, "procedure save();", [](CallContext& c) {
    TExcelObj& book = Excel(c);
    xls::WriteXlsx(book.Book, book.FileName);
  });
  AddScriptMethod(excel, "function SheetsCount :integer;", [](CallContext& c) { c.SetResult(Excel(c).Book.SheetCount()); });
  // Both names lower-cased by the same rule (ASCII letters of single-byte characters).
  AddScriptMethod(excel, "function SheetByName(Name :String) :TSheet;", [](CallContext& c) {
    TExcelObj& book = Excel(c);
    const std::string wanted = text::AnsiLowerCase(c.ParamStr("Name"));
    for (int i = 0; i < book.Book.SheetCount(); ++i)
      if (text::AnsiLowerCase(book.Book.GetSheet(i).Name()) == wanted) {
        c.SetResult(SheetValue(c, book, &book.Book.GetSheet(i)));
        return;
      }
    c.SetResult(se::Value::Object(nullptr));
  });
  AddScriptMethod(excel, "function SheetAdd() :TSheet;", [](CallContext& c) {
    TExcelObj& book = Excel(c);
    std::string name;
    for (int n = book.Book.SheetCount() + 1;; ++n) {
      name = "Sheet" + std::to_string(n);
      bool taken = false;
      for (int i = 0; i < book.Book.SheetCount(); ++i) taken = taken || text::AnsiSameText(book.Book.GetSheet(i).Name(), name);
      if (!taken) break;
    }
    c.SetResult(SheetValue(c, book, &book.Book.AddSheet(name)));
  });
  AddScriptMethod(excel, "function  GetFileName() :String;", [](CallContext& c) { c.SetResult(Excel(c).FileName); });
  AddScriptMethod(excel, "procedure SetFileName(value :String);", [](CallContext& c) { Excel(c).FileName = c.ParamStr("value"); });
  AddScriptMethod(excel, "function  GetSheet(index :integer):TSheet;", [](CallContext& c) {
    TExcelObj& book = Excel(c);
    const int index = Position(c, "index");
    if (index < 0 || index >= book.Book.SheetCount())
      throw vcl::EListError("List index out of bounds (" + std::to_string(index) + ")");
    c.SetResult(SheetValue(c, book, &book.Book.GetSheet(index)));
  });
  AddScriptDestructor(excel);
}

}  // namespace tw::script
