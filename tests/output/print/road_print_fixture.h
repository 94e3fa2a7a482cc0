#pragma once
// The road fixture's task for the printing tests, with JB laid out for measuring: four columns
// of 80 and one row of 30 at (20, 50), a centred title above the grid and two footnotes below
// it (left and right aligned); a unit with values, and test printers in a folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "output/print/printer_access.h"
#include "platform/print/back_end.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "support/temp_root.h"

namespace tw::output::testing {

// Task scripts with handlers of "onPaintReport" set by the test; every run is recorded with its
// "ispreview" flag.
class ScriptDouble : public model::ITaskScripts {
 public:
  using Handler = std::function<void(model::TScriptEventArgs&)>;
  void On(const std::string& function, Handler handler) { handlers[function] = std::move(handler); }
  bool HasEvent(const std::string& object, const std::string& event) override {
    return object == "onPaintReport" && handlers.count(event);
  }
  void Run(const std::string& object, const std::string& event, model::TScriptEventArgs& args) override {
    runs.push_back(object + "." + event + (args.Flag("ispreview") ? " ispreview" : ""));
    handlers.at(event)(args);
  }
  std::map<std::string, Handler> handlers;
  std::vector<std::string> runs;
};

inline constexpr const char* kRoadDir = "C:\\tasks\\road";
inline constexpr const char* kPrinters = "C:\\printers";

class RoadPrintTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    printing::SetBackEnd(printing::MakeFolderBackEnd(kPrinters, {{"Office", 300, 300, true}, {"Fine", 600, 600, false}}));
    ResetPrinterAccess();
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(std::getenv("TW_FIXTURES")) + "/road", kRoadDir, false));
    task.LoadFromFolder(kRoadDir, nullptr, true, true);
    model::TReport& jb = *task.FindReportProxy("JB")->GetReport();
    model::TReportDraw& draw = jb.GetDraw();
    for (int col = 0; col < 4; ++col) draw.SetStoredColWidth(col, 80);
    draw.SetStoredRowHeight(0, 30);
    draw.SetOrigin(20, 50);
    jb.AddHeaderCell({120, 10, 220, 40}).SetPropText("Text=月度报表");
    jb.AddHeaderCell({20, 82, 120, 100}).SetPropText("Text=制表人");
    jb.AddHeaderCell({300, 120, 340, 140}).SetPropText("Text=审核");
    draw.SetHeaderAlign(0, 3);
    draw.SetHeaderAlign(1, 1);
    draw.SetHeaderAlign(2, 2);
    task.FindReportProxy("JB")->SaveReport(nullptr, nullptr);
    report = task.GetITask(false)->getReportByName("JB");
    ASSERT_TRUE(report);
  }
  void TearDown() override {
    win::SetAnswerProvider(nullptr);
    task.SetScripts(nullptr);
    printing::SetBackEnd(nullptr);
    ResetPrinterAccess();
    TempRootTest::TearDown();
  }
  // A unit of the current period with values in JB.
  void EnterValues(const std::string& a1, const std::string& d1) {
    task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
    task.SelectBbh("202405--", "U1", "0");
    model::TReportProxy& jb = *task.FindReportProxy("JB");
    jb.GetReport()->FindDataCell("A1")->SetValue(a1);
    jb.GetReport()->FindDataCell("B1")->SetValue("30");
    jb.GetReport()->FindDataCell("D1")->SetValue(d1);
    jb.SaveCurrentData();
  }
  // The report file as saved now.
  std::string SavedText(const std::string& name = "JB") {
    task.FindReportProxy(name)->SaveReport(nullptr, nullptr);
    std::ifstream in(text::LocalPath(std::string(kRoadDir) + "\\_Reports\\" + name + ".rpf"), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  model::TTask task;
  core::Ref<model::IReport> report;
};

}  // namespace tw::output::testing
