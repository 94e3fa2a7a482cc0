#pragma once
// TCopyCellsCalcFactory: the row copier of the plans that copy values. A plan fills a grid of
// source rows (values in the order of the copied cells); the copier appends one row of the
// plan's variable-length report per source row for the current unit, passing values through
// the plan's convert hook, evaluating "calc" values, honouring the report's unique keys and
// marking rows of codes that have children.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/ref.h"

namespace tw::core {
class TMemoGrid;
}
namespace tw::model {
class IReport;
class ITask;
}  // namespace tw::model

namespace tw::server {

class TinitplaDataPlan;

// One copied cell: "*" (key cell), source name, optionally ">" and target name.
struct TCopyCellinfo {
  std::string Source;
  std::string Target;
  bool Key = false;
};
using TCopyCellinfos = std::vector<TCopyCellinfo>;

TCopyCellinfo ReadCopyCellinfo(const std::string& spec);

// A failure tied to the report: ReportText is its name with "(" caption ")" when it has one.
class TCopyCellsCalcFactroy_Exception : public core::Exception {
 public:
  TCopyCellsCalcFactroy_Exception(const std::string& message, std::string reportText)
      : core::Exception(message), ReportText(std::move(reportText)) {}
  std::string ReportText;
};

// What a "calc" value may refer to: the workspace's current view of the task.
struct TCalcViewState {
  std::string ReportName;
  std::string CellName;
  std::string CellValue;  // '' when the view shows a variable-length report
};
// Answers the current view's state for the task; false when no view shows it. The view layer
// installs it at start-up.
using TCalcViewProvider = std::function<bool(model::ITask& task, TCalcViewState& state)>;
void SetCalcViewProvider(TCalcViewProvider provider);

class TCopyCellsCalcFactory {
 public:
  using TGridFiller = std::function<void(TCopyCellsCalcFactory& copier, core::TMemoGrid& grid)>;

  TCopyCellsCalcFactory(TinitplaDataPlan* plan, bool sortedGrids);
  ~TCopyCellsCalcFactory();
  TCopyCellsCalcFactory(const TCopyCellsCalcFactory&) = delete;
  TCopyCellsCalcFactory& operator=(const TCopyCellsCalcFactory&) = delete;

  // Empties the cells and both grids.
  void Reset();
  // Appends the rows; the number of rows appended. Errors end the run (rows appended before
  // stay); a rejected value never does.
  int Run();
  const std::vector<std::string>& GetMessages() const { return Messages_; }
  // Appends the text unless it is blank.
  void AddMessage(const std::string& text);

  core::Ref<model::IReport> Report;
  std::string Period, UnitId, UnitType, UnitName;
  TCopyCellinfos Cells;
  TGridFiller FillSource;
  TGridFiller FillExisting;
  core::TMemoGrid& SourceRows() { return *SourceRows_; }
  core::TMemoGrid& ExistingRows() { return *ExistingRows_; }

 private:
  void ReadExistingRows();
  std::string RowKey(const std::vector<std::string>& values);
  int Apply();
  // The key of the report's unique-key cells for a source row; raises for a bad key.
  std::string D2Key(const std::vector<std::string>& keyCells,
                    const std::vector<std::string>& values);
  // The hook's verdict on a value (it may rewrite it); storing: the value is about to be
  // written (else a key is built). A rejection is listed in the messages when asked.
  bool Accepts(std::string& value, const std::string& target, bool storing, bool listRejection);
  std::string CalcValue(const std::string& expression);
  std::string ReportText();

  TinitplaDataPlan* Plan_;
  std::vector<std::string> Messages_;
  std::unique_ptr<core::TMemoGrid> SourceRows_;
  std::unique_ptr<core::TMemoGrid> ExistingRows_;
};

// Runs a copier for the plan over its report: fill gives the source rows, cells are the
// copy-cell lists, the copier's rejections are added to the plan's messages. The
// number of rows added.
int CopyRowsForPlan(TinitplaDataPlan& plan, const std::vector<std::string>& cells,
                    TCopyCellsCalcFactory::TGridFiller fill, const std::string& period,
                    const std::string& unitId, const std::string& unitName,
                    const std::string& unitType);

}  // namespace tw::server
