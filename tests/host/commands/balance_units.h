#pragma once
// Measurement units for the balance tests: 元 (1, 2 decimals, the base), 十元 (10, 1 decimal)
// and 万元 (10000, 4 decimals); JB takes part in the balance and the unit may use all three.
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/report/report.h"
#include "model/task/task.h"
#include "view/workspace/workspace.h"

namespace tw::host::testing {

inline void UseBalanceUnits(model::TTask& task, view::TRpWorkSpace& ws) {
  core::ForceDir(task.TaskDir + "\\_Resource");
  core::SaveTextFile("1\r\n1\t元\t2\t\r\n10\t十元\t1\tSY\r\n10000\t万元\t4\tWY\r\n",
                     task.TaskDir + "\\_Resource\\UNIT.COD");
  task.GetCodeMgr();
  task.ReloadCodeDictionary();
  task.Options().setValue("unitcodename", "UNIT");
  task.Options().setValue("unitcodevalue", "1");
  task.UnitCodeInUse = "1";
  task.FindReport("JB")->Properties().setValue("NeedAdjust", "true");
  ws.SetUnitCode("unitcodevalue=1;bbhunit=1,10,10000");
}

}  // namespace tw::host::testing
