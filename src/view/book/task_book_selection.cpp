// What the task book tells about the selected cells of its views: their names across in-place
// editors and the sum of the selected number cells.
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"

namespace tw::view {

namespace {

void Join(std::string& list, const std::string& item, const std::string& separator) {
  if (item.empty()) return;
  if (!list.empty()) list += separator;
  list += item;
}

}  // namespace

std::string TRpTaskBook::GetInplaceSelectedCells(bool dataOnly, const std::string& separator, bool fieldNames,
                                                 const std::string& kinds, bool withReport,
                                                 const std::string& joiner) const {
  std::string out;
  for (const TInplaceEntry& entry : inplace_)
    if (entry.Editor)
      Join(out, entry.Editor->GetSelectedCellNames(dataOnly, separator, fieldNames, kinds, withReport), joiner);
  return out;
}

std::string TRpTaskBook::GetSelectionSum() {
  std::string list;
  for (TEditorInfo& info : views_)
    if (!info.Planar) Join(list, info.View->GetSelectedCellNames(true, ",", false, "N,I", true), ",");
  model::TReportProxy* xxb = task_ ? task_->XxbProxy() : nullptr;
  if (list.empty() || !xxb) return {};
  return "合计值:" + xxb->EvaluateExp("SUM(" + list + ")");
}

std::string TRpTaskBook::GetSelectionSumText(TReportView& view) {
  (void)view;
  return GetSelectionSum();
}

}  // namespace tw::view
