/*
 * Puts the values of a task file into a live TTask as the base loader's hooks deliver them. The
 * hooks use Task_ without testing it, which works because the base reader calls MakeTask before
 * OnHead and reads the blocks only after the head. The task is filled in place, so a load that
 * fails halfway leaves it with what was delivered up to then.
 */
#include "model/task/file/task_file_reader.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/defs/rpt_params.h"
#include "model/task/calc/calc_items.h"
#include "model/task/task.h"
#include "model/task/file/task_file_content.h"

namespace tw::model {

TTaskLoader::TTaskLoader(TTask* task) : Task_(task) {
  // OnExtraBlock appends, so blocks kept from an earlier load would otherwise be saved twice.
  if (Task_) Task_->ExtraSections.clear();
}

TTaskLoader::~TTaskLoader() = default;

// Task_ keeps pointing at the task after the hand-over, so Task() is usable only while the new
// owner keeps it alive.
std::unique_ptr<TTask> TTaskLoader::TakeTask() { return std::move(Owned_); }

vcl::TObject* TTaskLoader::MakeTask() {
  if (!Task_) {
    Owned_ = std::make_unique<TTask>();
    Task_ = Owned_.get();
  }
  return Task_;
}

void TTaskLoader::OnCalcItem(const std::string& nm, const std::string& zz, const std::string& hz,
                             const std::string& md, const std::string& grp) {
  Task_->CalcItems().Add(nm, zz, hz, md, grp);
}

void TTaskLoader::OnHead(const std::string& guid, const std::string& majorVersion,
                         const std::string& minorVersion, const std::string& name,
                         const std::string& caption, const std::string& headText) {
  // Stands before the assignments so that a refused head leaves the task's identity as it was.
  CheckTaskHeadValid(headText);
  Task_->Guid = guid;
  Task_->MajorVersion = majorVersion;
  Task_->MinorVersion = minorVersion;
  Task_->Name = name;
  Task_->Caption = caption;
  Task_->BbqType = static_cast<uint8_t>(ReadTaskHeadBbqType(headText));
}

void TTaskLoader::OnRelationTask(const std::string& guid, const std::string& majorVersion,
                                 const std::string& alias, const std::string& caption,
                                 const std::string& bbqtype) {
  // The braces follow the field order of TRelTaskInfo, caption before alias, while the hook has
  // alias first. All are strings, so a swap would compile unnoticed.
  Task_->AddRelationTask({guid, majorVersion, caption, alias, bbqtype});
}

void TTaskLoader::OnReport(const std::string& name, const std::string& type,
                           const std::string& caption, const std::string& alias,
                           const std::string& grp, const std::string& fn) {
  Task_->AddReportEntry(name, type, caption, alias, grp, fn);
}

void TTaskLoader::OnOption(const std::string& optionText) { Task_->ApplyOptionText(optionText); }

void TTaskLoader::OnExtraBlock(const std::string& startLine, const std::string& body) {
  using core::TTextLoader;
  // Options and report parameters are saved from their own objects; keeping these two blocks in
  // ExtraSections as well would write them twice.
  if (TTextLoader::IsTag(startLine, "<TaskOption>")) {
    Task_->Options().mergeStr(body);
  } else if (TTextLoader::IsTag(startLine, "<rptparams>")) {
    Task_->GetRptParams().LoadFromText(body);
  } else {
    Task_->ExtraSections += KeptBlockText(startLine, body);
  }
}

}  // namespace tw::model
