/*
 * Hands a task's contents to the file-writing side section by section, through callbacks for the
 * lists and appended text for the head and tail. BindTask must succeed first, because the other
 * methods dereference Task_ unchecked.
 */
#include "model/task/task_file_writer.h"

#include "core/exception.h"
#include "core/string_map.h"
#include "model/defs/rpt_params.h"
#include "model/task/calc_items.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_file_content.h"

namespace tw::model {

// A null pointer and an object of another type both give null from the cast, so both throw; Task_
// is null by then and any earlier binding is lost.
void TTaskSaver::BindTask(vcl::TObject* task) {
  Task_ = dynamic_cast<TTask*>(task);
  if (!Task_) throw core::Exception("不能创建任务对象！");
}

std::string TTaskSaver::GetOptionText() { return Task_->Options().tostring(); }

// Appends to headText but overwrites all of values.
void TTaskSaver::GetHeadValues(TTaskHeadValues* values, std::string* headText) {
  AppendTaskHeadPairs(headText, Task_->BbqType);
  *values = {Task_->Guid, Task_->MajorVersion, Task_->MinorVersion, Task_->Name, Task_->Caption};
}

void TTaskSaver::ForEachCalcItem(const CalcItemWriter& write) {
  Task_->CalcItems().ForEach([&write](TCalcItemMgr&, const TCalcItem& item) {
    write(item.nm, item.zz, item.hz, std::to_string(item.md), item.grp);
  });
}

void TTaskSaver::ForEachRelation(const RelationWriter& write) {
  for (int i = 0; i < Task_->GetRelationTaskCount(); ++i) {
    const TRelTaskInfo& task = *Task_->GetRelationTask(i);
    write(task.guid, task.majorVersion, task.alias, task.caption, task.bbqtype);
  }
}

void TTaskSaver::ForEachReport(const ReportWriter& write) {
  for (int i = 0; i < Task_->GetEntryCount(); ++i) {
    const TReportProxy& entry = *Task_->GetEntry(i);
    write(entry.RptName, entry.RptType, entry.Caption, entry.Alias, entry.Grp, entry.FileName);
  }
}

// Without report parameters the tail gets an empty string and GetRptParams is not called.
void TTaskSaver::WriteKeptSections(std::string* out) {
  AppendTaskTail(out, Task_->ExtraSections,
                 Task_->HasRptParams() ? Task_->GetRptParams().ToText() : std::string());
}

}  // namespace tw::model
