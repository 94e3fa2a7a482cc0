/*
 * Drives a TRpLoadDataPackage through hooks that are set once in the constructor. LoadFromFile
 * only hands over the progress display and starts the reader; the decisions fall in the hooks,
 * which compare the package's head, units and report structures with the open task and ask the
 * user where they differ. A hook answers through its out parameters, or ends the load by raising
 * an exception with an empty message.
 */
#include "server/packages/plugin_package_loader.h"

#include <algorithm>

#include "core/exception.h"
#include "core/progress.h"
#include "model/api/task_interfaces.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "server/packages/data_package_format.h"
#include "server/payload_lines.h"

namespace tw::server {

TRpPlugInDataPackageLoader::TRpPlugInDataPackageLoader(core::Ref<model::ITask> task,
                                                       win::HWND owner)
    : task_(std::move(task)), owner_(owner), reader_(std::make_unique<TRpLoadDataPackage>()) {
  // Taken once at construction: a unit chosen in the task later is not seen by this loader,
  // whereas the period is read anew in each check.
  unit_ = task_->getBbh();
  reader_->Task = task_;
  // The hooks capture this, so the loader must stay at its address while the reader can call them.
  reader_->OnHeadCheck = [this](TRpLoadDataPackage&, bool* cancel) { CheckHead(cancel); };
  reader_->OnUnit = [this](std::string* id, const std::string&, const std::string&,
                           std::string* type, std::string* bbq, bool* skip) {
    CheckUnit(id, type, bbq, skip);
  };
  // Used only to record names, each once and in order of arrival; the bool is left untouched, so
  // no report is filtered out here.
  reader_->OnReportFilter = [this](model::IReport& report, bool*) {
    std::string name = report.getName();
    if (std::find(loadedReports_.begin(), loadedReports_.end(), name) == loadedReports_.end())
      loadedReports_.push_back(name);
  };
  reader_->OnStructureQuestion = [this](const std::string& report, const std::string& taskReport, int* answer) {
    AskStructure(report, taskReport, answer);
  };
  // Answered with yes without asking the user.
  reader_->OnInfoRowQuestion = [](const std::string&, const std::string&, bool* answer, bool*) {
    *answer = true;
  };
}

TRpPlugInDataPackageLoader::~TRpPlugInDataPackageLoader() = default;

void TRpPlugInDataPackageLoader::ReadHead(const std::string& fileName, core::TStringMap* map) {
  TRpLoadDataPackage::ReadHeadToMap(fileName, map);
}

void TRpPlugInDataPackageLoader::LoadFromFile(const std::string& fileName,
                                              const core::Ref<core::IProgress>& progress) {
  reader_->Progress = progress;
  reader_->LoadFromFile(fileName);
}

void TRpPlugInDataPackageLoader::SetOnSkipCell(TRpLoadDataPackage::ValueHook handler) {
  reader_->OnValue = std::move(handler);
}

// The cancel flag is not used; a refusal leaves by the exception. Guid and major version are
// tested first, then the period, so a package that differs in both brings up two questions.
void TRpPlugInDataPackageLoader::CheckHead(bool*) {
  const TDataPackageHead& head = reader_->Head();
  if ((head.guid != task_->getGuid() || head.majorVersion != task_->getMajorVersion()) &&
      win::MessageBox(owner_, "读入的数据包与当前的报表任务不匹配！您需要强行导入吗？", "请确定",
                      win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
    throw core::Exception("");
  std::string current = task_->getCurrentBbq();
  if (CheckCurrentUnit && head.bbq != current) {
    std::string shown = task_->getBbqDisplayText(current);
    std::string text = "数据包中的数据是" + task_->getBbqDisplayText(head.bbq) + "的，不是当前期" +
                       shown + "的数据，您确定要将数据装入到" + shown + "吗?";
    if (win::MessageBox(owner_, text.c_str(), "请确定", win::MB_YESNO | win::MB_ICONQUESTION) !=
        win::IDYES)
      throw core::Exception("");
  }
}

void TRpPlugInDataPackageLoader::AskStructure(const std::string& report, const std::string& taskReport,
                                              int* answer) {
  // A report the task lacks is left out whatever the answer: nothing to ask.
  if (taskReport.empty()) return;
  // The report as its tab names it.
  const core::Ref<model::IReport> shown = task_->getReportByName(taskReport);
  const std::string name = shown ? shown->getCaption() : std::string();
  const std::string text = "数据包中“" + (name.empty() ? report : name) + "”的结构与当前任务中的报表不同。\r\n"
                           "是:装入该表的数据(每个值装入填报它的表元，表元改名或移动了也随之装入；表元已删除或类型已改变的值不装入，装入后列出并记入日志)\r\n"
                           "否:不装入该表的数据\r\n取消:停止装入";
  // The answer codes are 1 to load the report, 0 to leave it out and 2 to stop; anything but Yes
  // or No counts as stop.
  switch (win::MessageBox(owner_, text.c_str(), "请确定", win::MB_YESNOCANCEL | win::MB_ICONQUESTION)) {
    case win::IDYES: *answer = 1; break;
    case win::IDNO: *answer = 0; break;
    default: *answer = 2; break;
  }
}

// The unit's period is replaced by the task's current one, so data confirmed in CheckHead as
// another period's goes into the current period.
void TRpPlugInDataPackageLoader::CheckUnit(std::string* id, std::string* type, std::string* bbq,
                                           bool* skip) {
  if (!CheckCurrentUnit) return;
  *bbq = task_->getCurrentBbq();
  bool same = TrimBlanks(*id) == TrimBlanks(unit_.id);
  // With MatchByIdOnly the type is overwritten by the current unit's, so a package unit with the
  // same id but another type still loads.
  if (MatchByIdOnly) *type = unit_.type_;
  else same = same && *type == unit_.type_;
  if (same) return;
  *skip = true;
  // A package may hold many foreign units; the message appears once in the loader's life, and the
  // later ones are skipped silently.
  if (toldNotCurrent_) return;
  toldNotCurrent_ = true;
  win::MessageBox(owner_, "数据无法读入:数据包不是当前报表户！", "提示",
                  win::MB_OK | win::MB_ICONINFORMATION);
}

}  // namespace tw::server
