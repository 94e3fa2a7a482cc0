/*
 * Serves the task interface by passing calls on to a borrowed TTask, which Task() hands out only
 * after the liveness check. Registration setters change the task's own record in memory, and
 * nothing reaches disk until SaveChanges or the destructor finds a difference from RegCopy_. Unit
 * browsing is stateful: firstBbh makes or rewinds the walk and nextBbh advances it while the
 * current period stays the same. Report lookups go through the task's report entries and give an
 * empty reference when nothing matches.
 */
#include "model/wrappers/task_wraper.h"

#include "core/exception.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "model/defs/report_period.h"
#include "model/defs/rpt_params.h"
#include "model/defs/task_reg_info.h"
#include "model/task/bbh_browser.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "model/task/data/xxb.h"
#include "model/wrappers/userid_format.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// These fields decide whether SaveChanges writes the registration files; a change to a field not
// compared here does not trigger that write.
bool SameRegistration(const TRpTaskRegInfo& a, const TRpTaskRegInfo& b) {
  return a.upId == b.upId && a.userId == b.userId && a.userName == b.userName &&
         a.registerType == b.registerType && a.regUser == b.regUser;
}

// Kept apart from SameRegistration because these two fields are stored in the task file, so
// changing one set does not rewrite the other's file.
bool SameProtection(const TRpTaskRegInfo& a, const TRpTaskRegInfo& b) {
  return a.PasswordProtected == b.PasswordProtected && a.AdminPassword == b.AdminPassword;
}

}  // namespace

TRpTaskWraper::TRpTaskWraper(TTask& task)
    : core::TMyInterfacedObject(true),
      Task_(&task),
      Life_(task.LifeWatch()),
      RegCopy_(std::make_unique<TRpTaskRegInfo>()) {
  // The baseline for later comparisons: edits made to the record before this point do not count as
  // changes.
  RegCopy_->Assign(task.RegInfo());
}

TRpTaskWraper::~TRpTaskWraper() {
  Walk_ = nullptr;
  // With the task gone there is no record left to compare, and Task() would raise.
  if (!Life_.Alive()) return;
  try {
    SaveChanges();
  } catch (const std::exception& e) {
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    core::GetLogger()->WriteEntryOf(e);
  }
}

void TRpTaskWraper::SaveChanges() {
  TTask& task = Task();
  const TRpTaskRegInfo& reg = task.RegInfo();
  if (!SameRegistration(reg, *RegCopy_)) task.SaveRegFiles();
  if (!SameProtection(reg, *RegCopy_)) task.SaveTaskFile();
  // Renewed only after both writes succeed. If SaveRegFiles succeeds and SaveTaskFile raises, the
  // next call writes both again.
  RegCopy_->Assign(reg);
}

bool TRpTaskWraper::RegistrationChanged() {
  const TRpTaskRegInfo& reg = Task().RegInfo();
  return !SameRegistration(reg, *RegCopy_) || !SameProtection(reg, *RegCopy_);
}

TTask& TRpTaskWraper::Task() {
  // Must come before the dereference, since Task_ is not cleared when the task goes. Methods
  // should fetch the task here and not use Task_ directly.
  Life_.Check(kLifeTask);
  return *Task_;
}

TRpTaskRegInfo& TRpTaskWraper::Reg() { return Task().RegInfo(); }

// ---- identity

std::string TRpTaskWraper::getGuid() { return Task().Guid; }
std::string TRpTaskWraper::getMajorVersion() { return Task().MajorVersion; }
std::string TRpTaskWraper::getMinorVersion() { return Task().MinorVersion; }
std::string TRpTaskWraper::getCaption() { return Task().Caption; }
std::string TRpTaskWraper::getName() { return Task().Name; }
std::string TRpTaskWraper::getTaskdir() { return Task().TaskDir; }
TBbqType TRpTaskWraper::getBbqtype() { return Task().BbqType; }

// ---- registration

std::string TRpTaskWraper::getRegUpid() { return Task().CurrentBbh.upid; }
std::string TRpTaskWraper::getRegId() { return Task().CurrentBbh.id; }
std::string TRpTaskWraper::getRegName() { return Task().CurrentBbh.name; }

TTaskRegType TRpTaskWraper::getRegType() {
  // Only "0" reads as rtBase; "9", which setRegType writes, and other codes read as stHz.
  return Reg().GetRegTypeCode() == "0" ? TTaskRegType::rtBase : TTaskRegType::stHz;
}

bool TRpTaskWraper::isPasswordProtected() { return Reg().PasswordProtected; }
// The administrator's name is the record's userName, the field setRegName also writes, so
// setTaskAdmin and setRegName overwrite each other's value.
std::string TRpTaskWraper::getTaskAdmin() { return Reg().userName; }
void TRpTaskWraper::setRegUpid(const std::string& value) { Reg().upId = value; }
void TRpTaskWraper::setRegId(const std::string& value) { Reg().userId = value; }
void TRpTaskWraper::setRegName(const std::string& value) { Reg().userName = value; }

void TRpTaskWraper::setRegType(TTaskRegType value) {
  Reg().SetRegTypeCode(value == TTaskRegType::rtBase ? "0" : "9");
}

void TRpTaskWraper::setPasswordProtected(bool isprotected) {
  Reg().PasswordProtected = isprotected;
}

void TRpTaskWraper::setTaskAdmin(const std::string& value) { Reg().userName = value; }

// id is matched against userName, not userId, and both comparisons are case-sensitive.
bool TRpTaskWraper::isTaskAdmin(const std::string& id, const std::string& pw) {
  const TRpTaskRegInfo& reg = Reg();
  // Without an administrator password nobody is the administrator.
  return !reg.AdminPassword.empty() && id == reg.userName && pw == reg.AdminPassword;
}

// ---- units and periods

TBbh TRpTaskWraper::getBbh() { return Task().CurrentBbh; }

void TRpTaskWraper::addBbh(const std::string& abbq, const std::string& id,
                           const std::string& type_, const std::string& name,
                           const std::string& aupid) {
  TTask& task = Task();
  // The checks run before AddBbhFields, so a refused call has added nothing.
  if (abbq.empty()) throw core::Exception("不能增加报表户:报表期为空");
  if (id.empty()) throw core::Exception("不能增加报表户:单位代码为空");
  if (!task.XxbProxy()) throw core::Exception("不能增加报表户:任务没有报表户信息表");
  task.AddBbhFields(abbq, id, type_, name, aupid);
}

bool TRpTaskWraper::seekBbh(const std::string& abbq, const std::string& id,
                            const std::string& type_) {
  return Task().LocateBbh(abbq, id, type_);
}

bool TRpTaskWraper::firstBbh() {
  TTask& task = Task();
  // A walk made for another period would list that period's units.
  if (!Walk_ || WalkBbq_ != task.CurrentBbq) {
    // Dropped before the table is looked up: if there is none, nextBbh finds no walk and returns
    // false instead of going on with the old period.
    Walk_ = nullptr;
    TXXb* xxb = task.Xxb();
    if (!xxb) return false;
    Walk_ = xxb->GetBbhBrowser(task.CurrentBbq);
    WalkBbq_ = task.CurrentBbq;
  }
  // A walk for the same period is reused and only rewound. Bof still true after First is taken to
  // mean that there are no units.
  Walk_->First();
  return !Walk_->Bof();
}

bool TRpTaskWraper::nextBbh() {
  TTask& task = Task();
  // Without a successful firstBbh before it there is nothing to advance, so the caller's loop
  // simply ends.
  if (!Walk_) return false;
  if (WalkBbq_ != task.CurrentBbq) {
    Walk_ = nullptr;  // the period changed: the old walk is over
    return false;
  }
  Walk_->Next();
  return !Walk_->Eof();
}

std::string TRpTaskWraper::MakeBbhKey(const std::string& bbq, const std::string& id,
                                      const std::string& type_) {
  return Task().MakeBbhKey(bbq, id, type_);
}

std::string TRpTaskWraper::getCurrentBbq() { return Task().CurrentBbq; }

int TRpTaskWraper::getBbqCount() {
  TXXb* xxb = Task().Xxb();
  // A task without the unit table counts as having no periods; getBbq likewise answers with an
  // empty text.
  return xxb ? xxb->GetBbqCount() : 0;
}

std::string TRpTaskWraper::getBbq(int index) {
  TXXb* xxb = Task().Xxb();
  return xxb ? xxb->GetBbq(index) : std::string();
}

void TRpTaskWraper::setCurrentBbq(const std::string& bbq) { Task().SetCurrentBbq(bbq); }

std::string TRpTaskWraper::getBbqDisplayText(const std::string& bbq) {
  TTask& task = Task();
  return task.GetRpBbq().GetDisplayBbq(bbq, task.BbqType);
}

// ---- reports

int TRpTaskWraper::getReportCount() { return Task().GetDataReportCount(); }

int TRpTaskWraper::getAnalysisReportCount() {
  TTask& task = Task();
  return task.GetEntryCount() - task.GetDataReportCount();
}

// Positions below the data report count go straight to the data reports; higher ones count the
// remaining entries in task order, skipping data reports and null entries.
TReportProxy* TRpTaskWraper::EntryAt(int i) {
  TTask& task = Task();
  const int data = task.GetDataReportCount();
  if (i < 0) return nullptr;
  if (i < data) return task.GetDataReportProxy(i);
  // With 3 data reports, i = 4 gives other = 1: the first non-data entry lowers it to 0 and the
  // second is returned. The decrement stands last in the condition so that skipped entries do not
  // use up a position.
  int other = i - data;
  for (int e = 0; e < task.GetEntryCount(); ++e) {
    TReportProxy* entry = task.GetEntry(e);
    if (entry && !entry->IsDataReport() && other-- == 0) return entry;
  }
  return nullptr;
}

core::Ref<IReport> TRpTaskWraper::getReportbyIndex(int i) {
  TReportProxy* entry = EntryAt(i);
  return entry ? entry->GetIReport() : core::Ref<IReport>();
}

core::Ref<IReport> TRpTaskWraper::getAnalysisReportbyIndex(int i) {
  // Analysis reports follow the data reports in the shared numbering: with 3 data reports,
  // analysis index 0 is position 3.
  return getReportbyIndex(Task().GetDataReportCount() + i);
}

std::string TRpTaskWraper::GetAnalysisReportName(int i) {
  core::Ref<IReport> report = getAnalysisReportbyIndex(i);
  return report ? report->getName() : std::string();
}

core::Ref<IReport> TRpTaskWraper::getXxb() {
  TReportProxy* entry = Task().XxbProxy();
  return entry ? entry->GetIReport() : core::Ref<IReport>();
}

core::Ref<IReport> TRpTaskWraper::getReportByName(const std::string& nm) {
  TReportProxy* entry = Task().FindReportProxy(nm);
  return entry ? entry->GetIReport() : core::Ref<IReport>();
}

core::Ref<IUseridFormat> TRpTaskWraper::getUseridFormat() {
  TTask& task = Task();
  // The format borrows the options and the table from the task, so it gets the same watch and
  // raises after the task closes, even if it outlives this wrapper.
  return core::Ref<IUseridFormat>(new TRpUseridFormat(task.TaskOptions, task.Xxb(), Life_));
}

TReport* TRpTaskWraper::FindReportObject(const std::string& nm) {
  TTask& task = Task();
  TReportProxy* entry = task.FindReportProxy(nm);
  TReport* report = entry ? entry->Report() : nullptr;
  // The hook sees only reports that were found, and its result replaces the report, so callers may
  // receive another object than the one looked up.
  if (report && task.ReportFilterHook) return task.ReportFilterHook(report);
  return report;
}

// ---- task objects

TCodeDictionary* TRpTaskWraper::getCodeMgr() { return &Task().GetCodeMgr(); }
TRpTaskRegInfo* TRpTaskWraper::GetRegInfo() { return &Reg(); }
TTask* TRpTaskWraper::GetTaskObject() { return &Task(); }

vcl::TObject* TRpTaskWraper::GetScriptMgr() {
  // Gives null both when there is no script object and when it is not a vcl::TObject.
  return dynamic_cast<vcl::TObject*>(Task().Scripts());
}

TRpBbq* TRpTaskWraper::GetBbqObject() { return &Task().GetRpBbq(); }
bool TRpTaskWraper::getReport2UseView() { return Task().Report2UseView(); }
void TRpTaskWraper::setReport2UseView(bool value) { Task().GetITask(value); }

// ---- properties

std::string TRpTaskWraper::getProperty(const std::string& nm) {
  TTask& task = Task();
  if (text::AnsiSameText(nm, "UserIdTitle")) return task.Options().getValueDef("UserIdTitle", "");
  // The prefix is matched in exact case and cut at the first dot: "addprops.a.b" reads "a.b" from
  // the additional properties.
  if (nm.rfind("addprops.", 0) == 0)
    return task.AddProps().getValueDef(nm.substr(nm.find('.') + 1), "");
  return task.Options().getValueDef(nm, "");
}

int TRpTaskWraper::getPropertyint(const std::string& nm) {
  TTask& task = Task();
  // The length comes from the task itself, not from an option of that name.
  if (text::AnsiSameText(nm, "useridLen")) return task.GetUseridLen();
  return task.Options().getInt(nm, 0);
}

bool TRpTaskWraper::getPropertyBool(const std::string& nm) {
  return Task().Options().getBool(nm, false);
}

namespace {

// "key.name" reads and writes the value kept for key; a plain name the main value.
std::string ParamKey(const std::string& nm) {
  // "k.n" gives "k", "k.n.m" also gives "k", and "n" gives an empty key, which stands for the main
  // value.
  const size_t dot = nm.find('.');
  return dot == std::string::npos ? std::string() : nm.substr(0, dot);
}

}  // namespace

std::string TRpTaskWraper::getRptParamValue(const std::string& nm) {
  TTask& task = Task();
  if (!task.HasRptParams()) return {};
  // Find receives the whole name, key included; the key is split off only to choose the value.
  TRptParam* param = task.GetRptParams().Find(nm);
  if (!param) return {};
  const std::string key = ParamKey(nm);
  return key.empty() ? param->GetValue() : param->GetValueFor(key);
}

void TRpTaskWraper::setRptParamValue(const std::string& nm, const std::string& value) {
  TRptParam* param = Task().GetRptParams().Find(nm);
  // An unknown parameter is ignored without an error. A plain name passes an empty key.
  if (param) param->SetValueFor(ParamKey(nm), value);
}

// ---- related tasks and unit flags

bool TRpTaskWraper::HasRelationTask() { return Task().GetRelationTaskCount() > 0; }

bool TRpTaskWraper::GetRelationTaskBbqType(const std::string& alias, TBbqType* kind) {
  TTask& task = Task();
  for (int i = 0; i < task.GetRelationTaskCount(); ++i) {
    const TRelTaskInfo* info = task.GetRelationTask(i);
    if (!info || !text::AnsiSameText(info->alias, alias)) continue;
    int value = 0;
    // The first entry with a matching alias decides. Text that is no number, or a number above 12,
    // ends the search with false and leaves kind as it was: "12" passes, "13" does not.
    if (!core::TryParseInt(info->bbqtype, &value) || value > 12) return false;
    if (kind) *kind = static_cast<TBbqType>(value);
    return true;
  }
  return false;
}

bool TRpTaskWraper::SetBbhOptionFlag(const std::string& bbq, const std::string& id,
                                     const std::string& type_, bool flag) {
  // The task takes flag before type_, the reverse of the interface's order.
  return Task().SetBbhOptionFlag(bbq, id, flag, type_);
}

std::string TRpTaskWraper::GetUserNameCell() { return Task().UserNameCell(); }

}  // namespace tw::model
