/*
 * Base behaviour shared by the plan kinds: turning settings into option text and back, deciding
 * which units are served, and giving access to the attached report. GetText and SetText handle the
 * common keys and leave the rest to WriteOwnKeys and ReadOwnKeys, so a kind has to keep those two
 * in step. NotifyRowAdded and EvaluateParams work on the report set by AttachReport or AssignTo
 * and change nothing without one.
 */
#include "server/plans/init_data_plan.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "core/strfunc.h"
#include "core/string_map.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/prop_text.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::server {

TinitplaDataPlan::TinitplaDataPlan() : Options_(std::make_unique<core::TStringMap>(";", "=")) {}

TinitplaDataPlan::~TinitplaDataPlan() = default;

std::string TinitplaDataPlan::GetText() const {
  std::string text;
  core::setValue(&text, "type", TypeWord());
  core::setValue(&text, "when", WhenSetToText(When));
  core::setValue(&text, "whenbbh", WhenBbhToText(WhenBbh));
  core::SetBoolValue(&text, "rptchangedataexists", RptChangeDataExists);
  WriteOwnKeys(text);
  return text;
}

void TinitplaDataPlan::SetText(const std::string& text) {
  std::string value;
  core::loadValue(text, "type", &value);
  // The kind was found by this word without regard to case, so it is read the same way.
  if (!text::AnsiSameText(value, TypeWord()))
    throw core::Exception(ClassName() + "can not load type!");
  value.clear();
  core::loadValue(text, "when", &value);
  // Checked before any member is assigned, so a text without an occasion raises while the plan
  // still has its earlier settings.
  const TPlanWhenSet when = WhenSetFromText(value);
  if (when == 0) throw core::Exception(ClassName() + " has no whentype!");
  value.clear();
  core::loadValue(text, "whenbbh", &value);
  When = when;
  WhenBbh = WhenBbhFromText(value);
  core::LoadBoolValue(text, "rptchangedataexists", &RptChangeDataExists);
  ReadOwnKeys(text);
}

// Copies by way of the option text, so only what GetText writes is carried over, along with the
// report. Messages, the RowAdded and ConvertValue hooks and the options map of the other plan stay
// as they were.
void TinitplaDataPlan::AssignTo(TinitplaDataPlan& other) const {
  if (other.TypeWord() != TypeWord())
    throw core::Exception("can not assign to " + other.ClassName());
  other.Report_ = Report_;
  other.SetText(GetText());
}

// Under kWhenBbhBasic only unit type "0" is served and under kWhenBbhHuizong only "9"; kWhenBbhAll
// serves any type.
bool TinitplaDataPlan::ServesUnitType(const std::string& unitType) const {
  return WhenBbh == kWhenBbhAll || (WhenBbh == kWhenBbhBasic && unitType == "0") ||
         (WhenBbh == kWhenBbhHuizong && unitType == "9");
}

void TinitplaDataPlan::AttachReport(const core::Ref<model::IReport>& report) {
  Report_ = report;
  if (!report) return;
  const core::Ref<model::ITask> task = report->getTask();
  model::TTask* taskObject = task ? task->GetTaskObject() : nullptr;
  model::ITaskCommandHost* host = taskObject ? taskObject->CommandHost() : nullptr;
  // A reply that cannot be read as a boolean counts as false, so the option is then not set.
  if (host && core::ParseBoolDef(host->Execute("getobjinfo objtype=server;ppt=isnewserver"), false))
    Options_->setValue("isnewserver", "true");
}

bool TinitplaDataPlan::IsNewServer() const { return Options_->getBool("isnewserver", false); }

void TinitplaDataPlan::NotifyRowAdded() {
  if (!RowAdded || !Report_) return;
  const core::Ref<model::IReportData> data = Report_->getData();
  const int bookmark = data ? data->GetBookMark() : 0;
  // Restores the row position in its destructor, so the position comes back even when the RowAdded
  // handler throws. Callers can therefore keep walking the data after the call.
  struct BackToBookmark {
    const core::Ref<model::IReportData>& data;
    int bookmark;
    ~BackToBookmark() {
      if (data) data->gotoBookmark(bookmark);
    }
  } back{data, bookmark};
  RowAdded(*this, Report_->GetImplementingObject());
}

// Replaces values in place and keeps the names. Blank values are passed over, and without a report
// the loop does not run at all, so the pairs come back unevaluated.
std::string TinitplaDataPlan::EvaluateParams(const std::string& params) const {
  core::TStringMap map(";", "=");
  map.mergeStr(params);
  for (int i = 0; Report_ && i < map.count(); ++i) {
    const std::string value = map.getValue(i);
    if (model::TrimText(value).empty()) continue;
    std::string compiled;
    try {
      compiled = Report_->ZzToHz(value);
    } catch (const std::exception&) {
      continue;  // a value that is no formula stays as it is
    }
    // Only compiled text starting with 'C' is calculated. For other values the original text is
    // kept, not its compiled form.
    if (!compiled.empty() && compiled != " " && compiled[0] == 'C')
      map.setValue(map.getValueName(i), Report_->calcHzExp(compiled));
  }
  return map.tostring();
}

}  // namespace tw::server
