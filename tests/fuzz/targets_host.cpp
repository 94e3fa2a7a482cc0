// Command texts of the control: command lines with parameters, as a page sends them, run
// against the road task open with JB shown. Only commands that act on the open task are fuzzed
// (no file writers, scripts, printers or server requests): the run must not reach outside its
// own root folder.
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "fuzz_runner.h"
#include "host/control/library_start.h"
#include "host/control/vostrel_plugin.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"

namespace tw::fuzz {
namespace {

const char* const kCommands[] = {
    "SetCellValue", "GetCellValue", "setReportCellValues", "BatchsetCellValue", "GetCodeText",
    "GotoReport", "settabsetreport", "setTabsetColor", "Zoom", "GoToPage", "GetStates", "getCells",
    "GetObjInfo", "setproperty", "getproperty", "LockRowcol", "appendrow", "Paste", "SelectPaste",
    "Copy", "Cut", "Undo", "Redo", "calc", "Calculate", "CalculateAll",
    "FindPlanarRowByCellValues", "deletePlanarRowByKey", "UpdatePlanarRow",
    "SetPlanarDisPlayCondition", "setPlanarSortFields", "GetSelectCells",
    "GetSelectPlanarRowKeyValue", "SetParamsValue", "SetLockInfo", "GetLockInfo", "CellPerM",
    "AdjustCellData", "PlanarPageUp", "PlanarPageNext", "PlanarPageFirst", "PlanarPageEnd",
    "ShowBandSwitch", "RowColHeaderSwitch", "Draw3dSwitch", "GetCellName", "GetCurRpt",
    "getCurReportName", "getChangeReports", "getUpdateReports", "resetCellName", "SetCusShtag",
    "SetReadOnly", "GetReadOnly", "echo", "setcmd", "ClearPlanarUpdateData", "DeletePlanarRow",
    "SelectAll", "SelectNone", "GoNextReport", "GoBackReport", "GetDataPackageHead",
    "ShowPlanarData", "GetBalanceData", "InitRoundBalance", "RoundBalance", "SetroundBalance",
    "setjsresult"};

bool Allowed(const std::string& line) {
  size_t end = line.find(' ');
  std::string name = line.substr(0, end);
  for (const char* c : kCommands)
    if (strcasecmp(name.c_str(), c) == 0) return true;
  return false;
}

constexpr const char* kRoad = "C:\\tasks\\road.NRP";

class OpenRoad {
 public:
  OpenRoad() {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/tw_fuzz_XXXXXX";
    static const std::string* root = new std::string(mkdtemp(tmpl.data()));
    std::atexit([] { std::filesystem::remove_all(*root); });
    text::SetRootFolder(*root);
    host::StartLibrary();
    model::TTask::SetAllRights(true);
    core::ShellCopyOrMove(FixturePath("road"), kRoad, false);
    win::SetAnswerProvider([](win::Question&) { return 0; });
    Open();
  }
  void Open() {
    control_ = std::make_unique<host::TVostrelPlugin>();
    control_->doCommand2("setprogress null");
    control_->doCommand2(std::string("InitPluginTaskDir taskdir=") + kRoad +
                         "\\;bbq=202405--;userid=U1;btype=0;username=U1;upid=");
    control_->doCommand2("GotoReport JB");
  }
  host::TVostrelPlugin& Control() { return *control_; }

 private:
  std::unique_ptr<host::TVostrelPlugin> control_;
};

// Made once and never destroyed: the control outlives every run.
OpenRoad& Road() {
  static OpenRoad* road = new OpenRoad;
  return *road;
}

Register commands({"commands",
                   [] {
                     std::vector<std::string> out;
                     std::string all = ReadFile(TW_FUZZ_SEEDS "/commands.txt");
                     size_t at = 0;
                     while (at < all.size()) {
                       size_t end = all.find('\n', at);
                       if (end == std::string::npos) end = all.size();
                       if (end > at) out.push_back(all.substr(at, end - at));
                       at = end + 1;
                     }
                     return out;
                   },
                   [](const std::string& s) {
                     if (!Allowed(s)) return;
                     static int runs = 0;
                     // A fresh control now and then: the task's state must not drift far.
                     if (++runs % 500 == 0) Road().Open();
                     std::string answer = Road().Control().doCommand2(s);
                     // TW_FUZZ_SHOW=1 with --replay: what each command answered.
                     if (getenv("TW_FUZZ_SHOW")) fprintf(stderr, "%s -> %s\n", s.c_str(), answer.c_str());
                   }});

}  // namespace
}  // namespace tw::fuzz
