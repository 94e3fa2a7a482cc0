/*
 * Copies a live TTask into plain values and has the content saver write those, so a task and a
 * bare TTaskFileContent share one way of writing. BindTask takes the copy when a save begins, and
 * the base is bound to that copy instead of the task.
 */
#include "model/task/file/task_file_saver.h"

#include "core/exception.h"
#include "core/string_map.h"
#include "model/defs/rpt_params.h"
#include "model/task/calc/calc_items.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/file/task_loader.h"

namespace tw::model {

TTaskFileContent TaskFileContentOf(TTask& task) {
  TTaskFileContent content;
  content.Head = {task.Guid, task.MajorVersion, task.MinorVersion, task.Name, task.Caption};
  content.BbqType = task.BbqType;
  TCalcItemMgr& items = task.CalcItems();
  for (int i = 0; i < items.Count(); ++i) {
    const TCalcItem& item = *items.GetItem(i);
    content.CalcItems.push_back({item.nm, item.zz, item.hz, std::to_string(item.md), item.grp});
  }
  for (int i = 0; i < task.GetRelationTaskCount(); ++i) {
    const TRelTaskInfo& r = *task.GetRelationTask(i);
    // Here alias comes before caption, the reverse of the order in which the loader fills
    // TRelTaskInfo; the order is that of TTaskFileRelation.
    content.Relations.push_back({r.guid, r.majorVersion, r.alias, r.caption, r.bbqtype});
  }
  content.OptionText = task.Options().tostring();
  for (int i = 0; i < task.GetEntryCount(); ++i) {
    TReportProxy& entry = *task.GetEntry(i);
    content.Reports.push_back({entry.GetRptName(), entry.GetRptType(), entry.GetCaption(),
                               entry.GetAlias(), entry.GetGroup(), entry.FileName});
  }
  content.ExtraSections = task.ExtraSections;
  if (task.HasRptParams()) content.RptParamsText = task.GetRptParams().ToText();
  return content;
}

void TTaskSaver::BindTask(vcl::TObject* task) {
  auto* bound = dynamic_cast<TTask*>(task);
  // A null task ends here too, since dynamic_cast of null gives null.
  if (!bound) throw core::Exception("no task to save");
  // The copy is a member because the base's hooks read it after this function has returned, when a
  // local would be gone.
  Values_ = TaskFileContentOf(*bound);
  TTaskContentSaver::BindTask(&Values_);
}

void SaveTaskFile(TTask& task) {
  TTaskSaver().SaveToFile(task.TaskDir + "\\" + kTaskFileName, &task);
}

}  // namespace tw::model
