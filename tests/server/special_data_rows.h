#pragma once
// The list report BB keyed by its code A2 (amount B2), as the special-data tests fill it: the
// server's rows find the unit's rows by that code.
#include <string>
#include <vector>

#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"

namespace tw::server::testing {

// BB's rows keyed by A2 in a fresh record set; answers that record set.
inline model::IDataset* KeyListByCode(model::TTask& task) {
  model::TReportProxy& proxy = *task.FindReportProxy("BB");
  auto& list = static_cast<model::TReport2&>(*proxy.GetReport());
  list.KeyCells = {"A2"};
  list.Properties().setValue("D2KeyCells", "A2");
  proxy.SetDataset(proxy.DefineFreshDataset(model::TDefineRpDataset(task.GetUseridLen())));
  return proxy.Dataset().get();
}

inline void AddCodeRow(model::TTask& task, model::IDataset& rows, const std::string& bbq, const std::string& unit,
                       const std::string& code, const std::string& amount) {
  task.AppendBbhRow(rows, bbq, unit, "0", false, false);
  rows.SetStringByName("A2", code);
  rows.SetStringByName("B2", amount);
  rows.Post(true);
}

inline std::string TrimmedField(model::IDataset& rows, const char* name) {
  std::string v = rows.GetStringByName(name);
  return v.erase(v.find_last_not_of(' ') + 1);
}

// Every row as "code|amount" (with the unit first: "unit|code|amount"), in index order.
inline std::vector<std::string> CodeRows(model::IDataset& rows, bool withUnit) {
  std::vector<std::string> out;
  rows.setTag("MAININDEX");
  for (rows.First(); !rows.Eof(); rows.Next())
    out.push_back((withUnit ? TrimmedField(rows, "USERID") + "|" : std::string()) + TrimmedField(rows, "A2") + "|" +
                  rows.GetStringByName("B2"));
  return out;
}

}  // namespace tw::server::testing
