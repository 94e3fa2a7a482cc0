/*
 * Lets the balance run on a real TTask without the production adapters. ModelTask wraps each data
 * report proxy in a ProxyReport and hands these out by index or name; they read the proxy on each
 * call, and a swap made through them is seen by the TTask too. Both classes keep plain references,
 * so the TTask must outlive them.
 */
#pragma once
// ITask and IReport over a loaded TTask and its report entries, answering what the balance
// reads: the data reports in task order, their kinds, visibility and unit adjustment, their
// report objects and the swap of their record sets.
#include <memory>
#include <string>
#include <vector>

#include "engine/balance/model_doubles.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::engine::testing {

class ProxyReport : public ReportDouble {
 public:
  ProxyReport(ITask& task, TReportProxy& proxy) : task_(task), proxy_(proxy) {}
  std::string getName() override { return proxy_.RptName; }
  std::string getType() override { return proxy_.RptType; }
  bool isXxb() override { return proxy_.RptType == "xxb"; }
  bool isReport2() override { return proxy_.RptType == "planar"; }
  bool isDataReport() override { return proxy_.IsDataReport(); }
  bool IsVisible() override { return proxy_.IsVisible(); }
  bool NeedAdjust() override { return proxy_.NeedsAdjust(); }
  // The task is not reference counted, so this Ref does not keep it alive.
  core::Ref<ITask> getTask() override { return core::Ref<ITask>(&task_); }
  core::Ref<IDataset> SwapData(const core::Ref<IDataset>& dataset) override {
    // Swapping in the set already in place does nothing and returns an empty Ref, so the caller
    // does not take the current data for a previous set.
    if (dataset == proxy_.Dataset()) return {};
    // Held before SetDataset replaces it, so the old set survives to be returned.
    core::Ref<IDataset> old = proxy_.Dataset();
    proxy_.SetDataset(dataset);
    return old;
  }

 private:
  ITask& task_;
  TReportProxy& proxy_;
};

class ModelTask : public TaskDouble {
 public:
  explicit ModelTask(TTask& task) : task_(task) {
    // Taken once: reports added to the task later do not appear here.
    for (int i = 0; i < task_.GetDataReportCount(); ++i)
      reports_.emplace_back(new ProxyReport(*this, *task_.GetDataReportProxy(i)));
  }
  int getReportCount() override { return static_cast<int>(reports_.size()); }
  core::Ref<IReport> getReportbyIndex(int i) override {
    // An index out of range gives null.
    return i >= 0 && i < getReportCount() ? core::Ref<IReport>(reports_[i]) : nullptr;
  }
  core::Ref<IReport> getReportByName(const std::string& nm) override {
    for (auto& r : reports_)
      if (text::AnsiSameText(r->getName(), nm)) return core::Ref<IReport>(r);
    return nullptr;
  }
  TReport* FindReportObject(const std::string& nm) override { return task_.FindReport(nm); }
  TTask* GetTaskObject() override { return &task_; }
  // useridLen is the one property answered from the task; other names give 0.
  int getPropertyint(const std::string& nm) override {
    return text::AnsiSameText(nm, "useridLen") ? task_.GetUseridLen() : 0;
  }

 private:
  TTask& task_;
  std::vector<core::Ref<ProxyReport>> reports_;
};

}  // namespace tw::engine::testing
