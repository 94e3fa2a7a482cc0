#pragma once
// A small script unit for the script tests: CellName of a TContextCell (over the cell wrapper)
// and ReportName of a TReport (over the report wrapper), the routine Note that records texts
// for the test to read (InOrder checks them), and TaskCaption that reads the scripts' context
// (the task). Registered once per process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/rp_property.h"
#include "model/task/task.h"
#include "model/wrappers/cell_wraper.h"
#include "model/wrappers/report_wraper.h"
#include "platform/scriptengine/host_api.h"
#include "script/script_units.h"
#include "script/task_script_trust.h"

namespace tw::script::testing {

// While it lives, the host trusts the task scripts of the fixtures: they leave their notes in
// c:\tw, outside the task's folder.
struct TrustedTaskScripts {
  TrustedTaskScripts() { core::GetRpProperty().setbool(kTaskScriptsAllowedSetting, true); }
  ~TrustedTaskScripts() { core::GetRpProperty().remove(kTaskScriptsAllowedSetting); }
};

inline std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}

// True when every expected line comes among the notes, in this order (others may come between).
inline ::testing::AssertionResult InOrder(const std::vector<std::string>& notes,
                                          const std::vector<std::string>& expected) {
  size_t at = 0;
  for (const std::string& line : expected) {
    while (at < notes.size() && notes[at] != line) ++at;
    if (at == notes.size()) {
      std::string all;
      for (const std::string& n : notes) all += "\n  " + n;
      return ::testing::AssertionFailure() << "missing \"" << line << "\" in order among:" << all;
    }
    ++at;
  }
  return ::testing::AssertionSuccess();
}

class TestKitUnit : public TScriptUnit {
 public:
  TestKitUnit() : TScriptUnit("TestKit") {
    se::Unit& unit = Unit();
    unit.AddDependency("RpTask");
    se::ParamDecl cell;
    cell.name = "cl";
    cell.type = "TContextCell";
    unit.AddFunction("CellName", {cell}, "String", [](se::CallContext& c) {
      c.SetResult(static_cast<model::TRpCellWraper*>(c.ParamObject("cl"))->getname());
    });
    se::ParamDecl report;
    report.name = "rpt";
    report.type = "TReport";
    unit.AddFunction("ReportName", {report}, "String", [](se::CallContext& c) {
      c.SetResult(static_cast<model::TRpReportWraper*>(c.ParamObject("rpt"))->getName());
    });
    se::ParamDecl text;
    text.name = "s";
    text.type = "String";
    unit.AddFunction("Note", {text}, "", [](se::CallContext& c) {
      Notes().push_back(c.ParamStr("s"));
    });
    unit.AddFunction("TaskCaption", {}, "String", [](se::CallContext& c) {
      auto* task = static_cast<model::TTask*>(c.UserObject());
      c.SetResult(task ? task->Caption : std::string("none"));
    });
  }
};

inline void RegisterTestKit() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  GetScriptUnitMgr().RegisterFactory([] { return std::make_unique<TestKitUnit>(); });
}

}  // namespace tw::script::testing
