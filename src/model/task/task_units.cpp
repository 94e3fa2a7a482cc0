// The current period and reporting unit of a task: finding, selecting, adding and removing
// units in the information table.
#include "core/exception.h"
#include "model/defs/dataset.h"
#include "model/report/report_managers.h"
#include "model/task/bbh_browser.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/data/xxb.h"
#include "model/task/calc/task_engine.h"
#include "model/task/task_scripts_seam.h"
#include "model/defs/report_period.h"

namespace tw::model {

std::string TTask::MakeBbhKey(const std::string& bbq, const std::string& id,
                              const std::string& type_) {
  return MakeBbhKeyText(bbq, id, type_, 8, GetUseridLen(), 1);
}

// Moves the cursor of the information table: on true it stands on the unit's row, which SelectBbh
// and SetBbhOptionFlag go on to read or write. The tag is set each time because Seek searches the
// index in force.
bool TTask::LocateBbh(const std::string& bbq, const std::string& id, const std::string& type_) {
  if (!XxbProxy_ || !XxbProxy_->Dataset()) return false;
  IDataset& dataset = *XxbProxy_->Dataset();
  dataset.setTag("MAININDEX");
  return dataset.Seek(MakeBbhKey(bbq, id, type_));
}

void TTask::SelectBbh(const std::string& bbq, const std::string& id, const std::string& type_) {
  if (bbq.empty() || id.empty()) return;
  // Thrown before any member changes, so a unit that is not found leaves the former selection as
  // it was.
  if (!LocateBbh(bbq, id, type_)) throw core::Exception("报表户不存在!" + id);
  IDataset& dataset = *XxbProxy_->Dataset();
  CurrentBbq = bbq;
  CurrentBbh.id = id;
  CurrentBbh.type_ = type_;
  CurrentBbh.name = FieldIfAny(dataset, "USERNAME");
  CurrentBbh.upid = FieldIfAny(dataset, "UPID");
  ITaskScripts* scripts = Scripts();
  // The script gets the new unit's values and runs before BindCurrentUnit; asking HasEvent first
  // spares building the arguments for nothing.
  if (scripts && scripts->HasEvent("onInitPCellsPool", "OnInitTC")) {
    TScriptEventArgs args;
    args.Text("bbq") = CurrentBbq;
    args.Text("userid") = CurrentBbh.id;
    args.Text("btype") = CurrentBbh.type_;
    args.Text("username") = CurrentBbh.name;
    args.Text("upid") = CurrentBbh.upid;
    scripts->Run("onInitPCellsPool", "OnInitTC", args);
  }
  BindCurrentUnit();
}

void TTask::ClearCurrentBbh() {
  CurrentBbh.id.clear();
  CurrentBbh.name.clear();
  CurrentBbh.type_.clear();
  CurrentBbh.upid.clear();
  BindCurrentUnit();
}

void TTask::RestoreUnit(const std::string& bbq, const TBbh& bbh) {
  CurrentBbq = bbq;
  CurrentBbh = bbh;
  UseDefaultDataFactory();
}

// With select, the new unit is current only while its row is filled from the previous period and
// calculated; on both ways out the former period and unit come back. bbh.bm receives the new
// record number whether or not select is set.
void TTask::AddBbh(TBbh& bbh, const std::string& bbq, bool select) {
  TXXb* xxb = Xxb();
  if (!xxb) throw core::Exception("can not get the xxb's IDataset");
  core::Ref<IDataset> dataset = xxb->RequireDataset();
  if (LocateBbh(bbq, bbh.id, bbh.type_)) throw core::Exception("报表户已存在!");
  dataset->Append();
  dataset->SetStringByName("BBQ", bbq);
  dataset->SetStringByName("USERID", bbh.id);
  dataset->SetStringByName("BTYPE", bbh.type_);
  SetFieldIfAny(*dataset, "USERNAME", bbh.name);
  SetFieldIfAny(*dataset, "UPID", bbh.upid);
  dataset->SetStringByName("OPTION", "");
  dataset->Post(true);
  bbh.bm = dataset->GetRecNo();
  if (!select) return;
  const std::string oldBbq = CurrentBbq;
  const TBbh oldBbh = CurrentBbh;
  try {
    CurrentBbq = bbq;
    CurrentBbh = bbh;
    UseDbDataFactory();
    BindCurrentUnit();
    Engine().CopyXxbFromPrevPeriod(false);
    if (IReportExpMgr* mgr = xxb->GetExpMgr()) mgr->CalcAll(nullptr);
    // The copy and the calculation may have moved the cursor, so the row is sought again before it
    // is posted.
    if (LocateBbh(bbq, bbh.id, bbh.type_)) dataset->Post(true);
  } catch (...) {
    RestoreUnit(oldBbq, oldBbh);
    throw;
  }
  RestoreUnit(oldBbq, oldBbh);
}

void TTask::AddBbhFields(const std::string& bbq, const std::string& id, const std::string& type_,
                         const std::string& name, const std::string& upid) {
  // TBbh takes the name before the type, the parameters the other way round. The record number
  // AddBbh fills in is lost with this local.
  TBbh bbh{id, name, type_, upid, 0};
  AddBbh(bbh, bbq, false);
}

void TTask::DeleteBbhData(const std::string& bbq, const std::string& id,
                          const std::string& type_) {
  for (int i = 0; i < GetDataReportCount(); ++i)
    GetDataReportProxy(i)->DeleteBbhRows(bbq, id, type_);
  CurrentBbh.id.clear();
  CurrentBbh.name.clear();
  CurrentBbh.type_.clear();
  CurrentBbh.upid.clear();
}

int TTask::GetBbhCountEstimate(const std::string& bbq) {
  if (!XxbProxy_ || !XxbProxy_->Dataset()) return 0;
  IDataset& dataset = *XxbProxy_->Dataset();
  dataset.setTag("MAININDEX");
  const std::string key = MakeBbqKey(bbq);
  if (!dataset.Seek(key)) return 0;
  int count = 0;
  int remembered = dataset.GetRecNo();
  // Steps by 500 rows while the landing row still belongs to the period, then returns to the last
  // good row and counts singly. With 1200 rows ending the table: 500, 1000, back to the 1001st
  // row, 200 more, 1200. That last walk runs to the end of the table without looking at the
  // period, hence an estimate, and leaves the cursor there.
  while (!dataset.Eof()) {
    remembered = dataset.GetRecNo();
    if (dataset.MoveBy(500) == 500 && !dataset.Eof() &&
        MakeBbqKey(dataset.GetStringByName("BBQ")) == key) {
      count += 500;
      continue;
    }
    break;
  }
  dataset.SetRecNo(remembered);
  for (; !dataset.Eof(); dataset.Next()) ++count;
  return count;
}

std::string TTask::GetCurrentBbqText(bool) {
  return GetRpBbq().GetDisplayBbq(CurrentBbq, BbqType);
}

void TTask::AppendBbhRow(IDataset& dataset, const std::string& bbq, const std::string& id,
                         const std::string& type_, bool isTotalRow, bool post) {
  // Qualified, because the bare name would find this member and call itself for ever.
  model::AppendBbhRow(dataset, bbq, id, type_, isTotalRow, post);
}

bool TTask::SetBbhOptionFlag(const std::string& bbq, const std::string& id, bool passed,
                             const std::string& type_) {
  if (!XxbProxy_ || !XxbProxy_->Dataset()) return false;
  IDataset& dataset = *XxbProxy_->Dataset();
  const int recNo = dataset.GetRecNo();
  bool changed = false;
  if (LocateBbh(bbq, id, type_)) {
    const std::string old = dataset.GetStringByName("OPTION");
    // Only the first character is set, so the flag SetBbhOptionFlag2 keeps in the second survives:
    // "01" passed becomes "11". An empty text starts as one blank to have a character to
    // overwrite.
    std::string option = old.empty() ? std::string(1, ' ') : old;
    option[0] = passed ? '1' : '0';
    if (option != old) {
      dataset.SetStringByName("OPTION", option);
      dataset.Post(true);
      changed = true;
    }
  }
  if (recNo > 0) dataset.SetRecNo(recNo);
  return changed;
}

core::Ref<core::IIterator> TTask::GetCurrentBbhIterator() {
  return core::Ref<core::IIterator>(new TCurrentBbhIterator(CurrentBbh));
}

}  // namespace tw::model
