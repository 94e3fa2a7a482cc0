// Command texts of the control, and the start form's lists from the report server. Command
// lines with parameters, as a page sends them, run against the road task open with JB shown.
// Only commands that act on the open task are fuzzed (no file writers, scripts, printers or
// server requests): the run must not reach outside its own root folder.
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "fuzz_runner.h"
#include "host/control/library_start.h"
#include "host/control/unit_period_form.h"
#include "host/control/vostrel_plugin.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/win/answers.h"
#include "reply_server.h"
#include "server/http/http_session.h"
#include "server/rp_server.h"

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

namespace tw::fuzz {
namespace {

// ---- the start form: the server's task list and the account's unit list, as the form takes
// them (the periods of each listed task's kind, the units as a tree in the form's tree view) --

// The two replies travel in one input: the task list's payload, this line, the unit list's.
constexpr const char* kUnitsLine = "\r\n--units--\r\n";

Register startForm(
    {"startform",
     [] {
       return std::vector<std::string>{
           std::string("<task>\r\nid=T1\r\ncaption=\xd4\xc2\xb1\xa8\r\nBbqType=2\r\npublishDate=2024-01-02\r\n"
                       "</task>\r\n<task>\r\nid=T2\r\nBbqType=0\r\n</task>\r\n") +
               kUnitsLine +
               "01\t\xd7\xdc\t9\t\r\n0101\t\xd2\xbb\t0\t01\treadonly\r\n0102\ttwo\t9\t01\r\n"
               "010201\tthree\t0\t0102\r\n02\tloop\t0\t03\r\n03\tback\t0\t02\r\n",
           std::string("<task>\r\nid=T3\r\nBbqType=4\r\n</task>\r\n") + kUnitsLine + "9\tself\t9\t9\r\n",
           // A long name with line breaks inside, in one line of the list.
           std::string("<task>\r\nid=T4\r\nBbqType=1\r\n</task>\r\n") + kUnitsLine + "0" +
               std::string(600, '\xe4') + "\r\r\r1\ttwo\t9\t01\r\n"};
     },
     [](const std::string& s) {
       win::SetAnswerProvider([](win::Question&) { return 0; });  // OK first, then the close box
       const size_t split = s.find(kUnitsLine);
       const std::string tasksPayload = s.substr(0, split);
       const std::string unitsPayload =
           split == std::string::npos ? std::string() : s.substr(split + std::string_view(kUnitsLine).size());
       server::TRpServer rp;
       rp.SetServerUrl(ReplyServer::Get().Url());
       rp.Session().SetTimeout(3000);
       try {
         ReplyServer::Get().SetReply(HttpReply(ServerReply("OK", tasksPayload)));
         rp.ListTask("u1", "pw", "", "", false, "", nullptr);
         ReplyServer::Get().SetReply(HttpReply(ServerReply("OK", unitsPayload)));
         server::TAccessBbhInfos listed;
         rp.ListBbhOfUser("", "T1", &listed);
         std::vector<host::StartUnit> units;
         for (const server::TAccessBbhInfo& u : listed)
           units.push_back({u.user.texts[0], u.user.texts[1], u.user.texts[2] == "9" ? "9" : "0", u.user.texts[3]});
         const std::vector<host::StartUnit> tree = host::UnitTree(units);
         if (getenv("TW_FUZZ_SHOW")) fprintf(stderr, "%zu tasks, %zu units\n", rp.Tasks().size(), tree.size());
         int shown = 0;
         for (const server::TServerTaskInfo& t : rp.Tasks()) {
           if (++shown > 3) break;
           host::StartUnit unit{units.empty() ? std::string() : units.back().id, "", "0", ""};
           std::string period;
           host::ShowUnitPeriodForm(t.caption, tree, host::OfferedPeriods(t.BbqType, period), t.BbqType, unit,
                                    period);
         }
       } catch (const core::Exception&) {
       }
     },
     [](const std::string& s, uint64_t& random) {
       // One of the two payloads mutated, the line between them kept.
       const size_t split = s.find(kUnitsLine);
       if (split == std::string::npos) return MutateBytes(s, {s}, random);
       const size_t after = split + std::string_view(kUnitsLine).size();
       std::string tasks = s.substr(0, split), units = s.substr(after);
       if (NextRandom(random) % 2) tasks = MutateBytes(tasks, {tasks}, random);
       else units = MutateBytes(units, {units}, random);
       return tasks + kUnitsLine + units;
     }});

}  // namespace
}  // namespace tw::fuzz
