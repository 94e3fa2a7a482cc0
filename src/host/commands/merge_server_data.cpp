#include "host/commands/merge_server_data.h"

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/int_list.h"
#include "core/progress.h"
#include "core/ref.h"
#include "host/commander/agreed_figures.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/rights/typed_cells.h"
#include "model/task/task.h"
#include "output/tools/combine_data_form.h"
#include "output/tools/three_way_merge.h"
#include "platform/text/gbk.h"
#include "server/packages/plugin_package_loader.h"
#include "ui/dialogs/message_boxes.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// Every data report shows a record set of the copy for the scope; its own data come back when
// the scope ends, also after an error. The own record sets are added to own when given.
class TCopyInPlace {
 public:
  TCopyInPlace(model::ITask& task, model::TTaskDataSet& copy, model::TTaskDataSet* own) {
    for (int i = 0; i < copy.Count(); ++i) {
      core::Ref<model::IReport> report = task.getReportByName(copy.GetName(i));
      if (!report) continue;
      core::Ref<model::IDataset> data = report->SwapData(copy.GetDataset(i));
      if (!data) continue;
      if (own) own->Add(copy.GetName(i), data);
      own_.push_back(data);
      swapped_.push_back(report);
    }
  }
  ~TCopyInPlace() {
    for (size_t i = 0; i < swapped_.size(); ++i) swapped_[i]->SwapData(own_[i]);
  }
  TCopyInPlace(const TCopyInPlace&) = delete;
  TCopyInPlace& operator=(const TCopyInPlace&) = delete;

 private:
  std::vector<core::Ref<model::IDataset>> own_;
  std::vector<core::Ref<model::IReport>> swapped_;
};

// Reads a package of the current unit into a copy of the task data; the task's own record sets
// are added to own, and the digests of the copy's figures given in figures, when asked for. The
// server's package (own given) must be of the task's shape: its figures are what she takes cell
// by cell.
void ReadApart(view::TRpWorkSpace& ws, const std::string& packageFile, model::TTaskDataSet& copy,
               model::TTaskDataSet* own = nullptr, std::map<std::string, std::string>* figures = nullptr) {
  model::TTask& task = *ws.Task();
  core::Ref<model::ITask> itask = task.GetITask(false);
  const std::string bbq = task.CurrentBbq, id = task.CurrentBbh.id, type = task.CurrentBbh.type_;
  TCopyInPlace inPlace(*itask, copy, own);
  server::TRpPlugInDataPackageLoader loader(itask, ws.Handle());
  if (own)
    loader.Reader().OnStructureQuestion = [](const std::string&, const std::string&, int*) {
      throw TServerPackageOfAnotherShape();
    };
  loader.LoadFromFile(packageFile, nullptr);
  if (figures) *figures = UnitFigureDigests(task, bbq, id, type);
}

// The merged month calculated as the person's own calculation does (fixed reports, the lists'
// columns and total rows, formulas across reports): what formulas give follows from the merged
// figures, not from either side's last calculation.
void RecalculateMerged(view::TRpWorkSpace& ws) {
  std::vector<int> current;
  ws.GetCurrentUnitBookmarks(current);
  core::TIntList bookmarks;
  for (int bookmark : current) bookmarks.Add(bookmark);
  ws.Task()->CalcUnits(bookmarks, nullptr, true);
}

}  // namespace

bool MergeServerData(view::TRpWorkSpace& ws, const std::string& packageFile, const TMergeBase& seen,
                     std::map<std::string, std::string>* serverFigures) {
  model::TTask& task = *ws.Task();
  model::TTaskDataSet server(task, true), local(task);
  auto base = std::make_unique<model::TTaskDataSet>(task, true);
  const std::string& baseFile = seen.file;
  const std::string bbq = task.CurrentBbq, id = task.CurrentBbh.id, type = task.CurrentBbh.type_;
  std::map<std::string, std::string> figures;
  ReadApart(ws, packageFile, server, &local, &figures);
  // Without the package seen (its copy gone or torn, or none ever seen) nobody can tell who
  // changed what: the person is told which, and every difference is listed as changed by both.
  bool baseKnown = !baseFile.empty(), neverKept = seen.neverKept && baseFile.empty();
  if (baseKnown) {
    try {
      ReadApart(ws, baseFile, *base);
    } catch (const std::exception&) {
      base = std::make_unique<model::TTaskDataSet>(task, true);
      baseKnown = false;
    }
  }
  std::optional<output::TUnknownBase> unknown;
  if (!baseKnown) {
    unknown.emplace();
    ui::ShowInformation(neverKept ? kNoMergeBase : kUnknownMergeBase, ws.Handle());
  }
  // The local record sets go back to the current unit's row.
  task.SelectBbh(bbq, id, type);
  if (!output::ShowCombineDataDialog(task, server, local, base.get(), seen.herReports)) return false;
  for (int i = 0; i < local.Count(); ++i)
    if (local.GetDataset(i)->RecordCount() > 0) local.GetDataset(i)->Post(false);
  RecalculateMerged(ws);
  // The reports show what their record sets now hold; only those that differ from the server's
  // go as this user's change.
  task.SelectBbh(bbq, id, type);
  const bool formulasOff = model::FormulasSwitchedOff(task);
  const std::map<std::string, std::string> merged = JudgedFigures(UnitFigureDigests(task, bbq, id, type), formulasOff);
  const std::map<std::string, std::string> theirFigures = JudgedFigures(figures, formulasOff);
  for (int i = 0; i < server.Count(); ++i) {
    const std::string& name = server.GetName(i);
    const std::string upper = text::AnsiUpperCase(name);
    const auto mine = merged.find(upper);
    const auto theirs = theirFigures.find(upper);
    const bool same = mine == merged.end() ? theirs == theirFigures.end()
                                           : theirs != theirFigures.end() && mine->second == theirs->second;
    if (!same) ws.NoteReportChanged(name, view::TRpWorkSpace::kChangedList | view::TRpWorkSpace::kChangedData);
  }
  ws.RefreshViews();
  if (serverFigures) *serverFigures = std::move(figures);
  return true;
}

}  // namespace tw::host
