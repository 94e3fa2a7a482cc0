#pragma once
// The workbook being built by one export: one sheet per added report (see export_excel.h).
#include <string>
#include <vector>

#include "core/ref.h"
#include "output/excel/sheet_names.h"
#include "platform/xls/workbook.h"

namespace tw::core {
class IProgress;
}
namespace tw::model {
class IReport;
class IReportDraw;
class IContextCell;
}  // namespace tw::model

namespace tw::output {

class TRpExportExcel {
 public:
  explicit TRpExportExcel(core::IProgress* progress) : progress_(progress) {}

  // Adds the report as the next sheet; raises for a view report and on cancel.
  void AddReport(const core::Ref<model::IReport>& report);
  // Writes the workbook (see ExportReportsToExcel).
  void Save(const std::string& fileName);
  const xls::Workbook& Workbook() const { return book_; }

 private:
  using CellRef = core::Ref<model::IContextCell>;

  // How one cell is written; the defaults are the cell's own.
  struct CellWrite {
    const std::string* numberFormat = nullptr;  // given number format
    int format = -1;                            // given format index
    int numberFlag = -1;                        // 0/1 given, -1 the cell decides
    bool fontCache = false;
    int rowSpan = 0, colSpan = 0;
    bool alignRight = false;  // the last box of a header line
    bool dataRow = false;     // a data-row cell of a variable-length report
  };

  struct HeaderBox {
    CellRef cell;
    int left, top, width, height;
  };
  using HeaderLine = std::vector<HeaderBox>;

  void WriteFixed(model::IReport& report, model::IReportDraw& draw);
  // Writes the variable-length layout from sheet row a; answers its number of sheet rows.
  int WritePlanar(model::IReport& report, int a);
  int WriteDataRows(model::IReport& report, model::IReportDraw& draw, int sheetRow);
  // Writes rowCount report rows from firstRow at sheetRow; answers the sheet row after the last
  // written one plus one.
  int WriteRows(model::IReport& report, model::IReportDraw& draw, int sheetRow, int rowCount,
                int startCol, int firstRow);
  // Answers the extra sheet rows a linked variable-length layout took.
  int WriteCell(model::IReport& report, model::IContextCell& cell, int sheetRow, int col,
                const CellWrite& how);
  int BuildCellFormat(model::IReport& report, model::IContextCell& cell,
                      const std::string& numberFormat, bool number, int font, const CellWrite& how);
  void WriteValue(int row, int col, const std::string& text, bool number, int format);
  // A merged area when a span is above 1; its cells get the format.
  void MergeArea(int row, int col, int rowSpan, int colSpan, int format);

  std::vector<HeaderLine> CollectHeaderLines(model::IReportDraw& draw, bool top);
  void WriteHeaderLine(model::IReport& report, model::IReportDraw& draw, const HeaderLine& line,
                       int sheetRow);

  void ShowState(const std::string& state);
  void CheckCancel();
  std::string SheetTitle(model::IReport& report);

  core::IProgress* progress_;
  xls::Workbook book_;
  xls::Sheet* sheet_ = nullptr;
  TSheetNames names_;
  bool hasTotalRow_ = false;
  int totalRow_ = -1;
  int recordCount_ = 0;
  std::vector<int> fontCache_;
  int linkDepth_ = 0;
};

}  // namespace tw::output
