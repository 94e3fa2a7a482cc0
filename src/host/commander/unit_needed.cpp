// The commands that work on the open unit's figures. With no unit open there is nothing for
// them to work on: their menu items and buttons are grey, and given by the page they refuse in
// words that say how to open one.
#include <algorithm>
#include <array>
#include <string_view>

#include "core/exception.h"
#include "core/key_value.h"
#include "host/commander/base_commander.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

constexpr std::array<std::string_view, 26> kOnTheUnitsFigures = {
    "calculateall", "calculatecurrentreport", "calculatereport", "calculate", "auditallreport",
    "auditcurrentreport", "auditcurrentreportdetail", "auditinplacereport", "audit", "reaudit",
    "setcellvalue", "batchsetcellvalue", "setreportcellvalues", "adjustcelldata", "loaddatapackage",
    "makedatapackage", "submitauditresult", "submitdata", "sumchild", "importexcel", "export",
    "print", "silentprint", "printpreview", "paste", "selectpaste"};

bool OnTheUnitsFigures(const std::string& name) {
  const std::string lower = text::AnsiLowerCase(name);
  return std::find(kOnTheUnitsFigures.begin(), kOnTheUnitsFigures.end(), lower) != kOnTheUnitsFigures.end();
}

// loadData without a unit or a period downloads the open unit's figures again (下载本单位数据).
bool DownloadsTheOpenUnit(const std::string& name, const std::string& params) {
  std::string value;
  return text::AnsiSameText(name, "loadData") && !core::LoadParam(params, "userid", &value) &&
         !core::LoadParam(params, "bbq", &value);
}

}  // namespace

const char* const kNoUnitOpen =
    "现在没有打开的单位。请先打开一个单位（文件 → 打开单位，或 文件 → 报表期），再做这一步。";

bool TRpBaseCommander::NeedsOpenUnit(const std::string& name, const std::string& params) {
  return OnTheUnitsFigures(name) || DownloadsTheOpenUnit(name, params);
}

bool TRpBaseCommander::NoUnitOpen() {
  return workspace_ && workspace_->HasTask() && workspace_->Task()->IsBbhEmpty();
}

void TRpBaseCommander::RefuseWithoutUnit(const std::string& name) {
  // A page's plain loadData opens the unit bound to the reports again: it refuses nothing.
  if (OnTheUnitsFigures(name) && NoUnitOpen()) throw core::Exception(kNoUnitOpen);
}

}  // namespace tw::host
