#pragma once
// TReportSaver hands the report file writer every value of a report: head, cells in list
// order with their places, styles and sides, headers, audit items, formulas, layout, the option
// map with the frozen pane, scroll point and picture keys refreshed, the retained blocks and
// the charts; a header's property text says the alignment and virtual flag its drawing holds.
// Writing changes nothing of the report but those option keys.
#include <map>
#include <string>

#include "model/file/report_saver.h"
#include "ui/draw/draw_types.h"

namespace tw::model {

class TReport;

class TReportSaver : public TAbstractReportSaver {
 public:
  explicit TReportSaver(TReport& report);
  ~TReportSaver() override;

 protected:
  TReport& Report() const { return *Report_; }

  void BeginSave() override;
  void GetSize(int* rowCount, int* colCount) override;
  void ForEachCell(const std::function<void(TCell&)>& callback) override;
  void ForEachHeader(const std::function<void(TCell&)>& callback) override;
  void ForEachAuditItem(const std::function<void(const TAuditItem&)>& callback) override;
  void ForEachCellExp(const std::function<void(const std::string& name, const std::string& type,
                                               const TCellExp& exp)>& callback) override;
  TCellPlacement GetCellInfo(TCell& cell) override;
  THeaderPlacement GetHeaderInfo(TCell& header) override;
  std::string GetStyleText(TCell& cell) override;
  std::string GetBorderText(TCell& cell, int side) override;
  void GetHeadInfo(std::string* headText, TReportHeadInfo* info) override;
  TReportLayout GetLayout() override;
  std::string GetOptionText() override;
  void WriteCellContent(TCell& cell) override;
  void WriteHeaderContent(TCell& header) override;
  void WriteExtraSections() override;
  void WriteCharts() override;

 private:
  struct TArea {
    int row = 0, col = 0, rowSpan = 1, colSpan = 1;
  };
  // The grid area of a cell (found once per save for every cell).
  const TArea& AreaOf(const TCell& cell) const;
  // The header's index in the report; -1 for a cell that is no header of it.
  int HeaderIndex(const TCell& header) const;

  TReport* Report_;
  std::map<const TCell*, TArea> Areas_;
  // The sides of the cell asked last: the writer asks its four sides in a row.
  const TCell* SidesOf_ = nullptr;
  view::TBorderBlock Sides_;
};

}  // namespace tw::model
