// The task's event scripts that the control's own commands fire: opening the task, submitting
// a unit, printing a report (its pages, its page count, each cell's painting and display text,
// the end of the job). Each handler is declared with exactly the parameters its event gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "host/commands/open_task_fixture.h"
#include "output/print/printer_access.h"
#include "platform/print/back_end.h"
#include "platform/win/answers.h"
#include "script/script_test_kit.h"

namespace tw::host::testing {
namespace {

using script::testing::InOrder;
using script::testing::Notes;

// The print back end is built on this folder in SetUp, and the test's last line counts the jobs in
// the same folder, so both must use one path.
constexpr const char* kPrinters = "C:\\printers";

// Put in front of every script file, so each handler can call B. It turns a boolean into one
// letter, which lets the expected notes be plain text: a canvas that is not nil is noted as T.
constexpr const char* kPrelude =
    "function B(v: boolean): string; begin if v then Result := 'T' else Result := 'F'; end;\n";

// Each pair is a file name without its extension and the script text; one file may hold several
// handlers, as onPaintReport does. A handler notes its var parameters as they arrive:
// onCanSubmitUser writes B(ignore) before setting ignore to true, so its note ends in F. The
// brackets around upid make an empty one visible as []. Copy(option, 1, 11) keeps just the eleven
// characters of "pageindex=0", so whatever follows in the option does not affect the comparison.
const std::vector<std::pair<std::string, std::string>> kScripts = {
    {"onOpenTask", "procedure onAfterOpen; begin Note('onAfterOpen'); end;\n"},
    {"onSubmitData",
     "procedure onCanSubmitUser(id, name, bbq, type_, upid: string; var ignore: boolean);\n"
     "begin\n"
     "  Note('onCanSubmitUser ' + id + ' ' + name + ' ' + bbq + ' ' + type_ + ' [' + upid + '] ' + B(ignore));\n"
     "  ignore := true;\n"
     "end;\n"},
    {"onPaintReport",
     "procedure onPaintReport(canvas: TCanvas; rpt: TReport; var defaultdraw: boolean; isprint: boolean;\n"
     "  option: string);\n"
     "begin\n"
     "  Note('onPaintReport ' + ReportName(rpt) + ' ' + B(canvas <> nil) + ' ' + B(defaultdraw) + ' ' + B(isprint)\n"
     "    + ' ' + Copy(option, 1, 11));\n"
     "end;\n"
     "procedure onCalcPrintPageCount(rpt: TReport; var pagecount: integer);\n"
     "begin Note('onCalcPrintPageCount ' + ReportName(rpt) + ' ' + IntToStr(pagecount)); end;\n"
     "procedure onAfterPrint(ispreview: boolean); begin Note('onAfterPrint ' + B(ispreview)); end;\n"
     "procedure onPaintCellBkGrd(canvas: TCanvas; cl: TContextCell; var defaultDraw: boolean; isprint: boolean);\n"
     "begin Note('onPaintCellBkGrd ' + CellName(cl) + ' ' + B(defaultDraw) + ' ' + B(isprint)); end;\n"
     "procedure onPaintCellBorder(canvas: TCanvas; cl: TContextCell; var defaultDraw: boolean; isprint: boolean);\n"
     "begin Note('onPaintCellBorder ' + CellName(cl) + ' ' + B(defaultDraw) + ' ' + B(isprint)); end;\n"
     "procedure onPaintCellContent(canvas: TCanvas; cl: TContextCell; var defaultDraw: boolean; isprint: boolean);\n"
     "begin Note('onPaintCellContent ' + CellName(cl) + ' ' + B(defaultDraw) + ' ' + B(isprint)); end;\n"
     "procedure onFormatDisplayText(cl: TContextCell; var diaplaytext: string);\n"
     "begin Note('onFormatDisplayText ' + CellName(cl) + ' ' + diaplaytext); end;\n"},
};

class TaskEventsCommandsTest : public OpenTaskTest {
 protected:
  // The handler files must be on disk before the first case calls OpenRoad, since onAfterOpen is
  // expected from that very opening. The printer's name, Office, is the one the test later asks
  // FolderJobs about.
  void SetUp() override {
    printing::SetBackEnd(printing::MakeFolderBackEnd(kPrinters, {{"Office", 300, 300, true}}));
    output::ResetPrinterAccess();
    script::testing::RegisterTestKit();
    OpenTaskTest::SetUp();
    const std::string folder = std::string(kRoadNrp) + "\\_script\\event\\";
    core::ForceDir(folder);
    for (const auto& [name, text] : kScripts) core::str2file(std::string(kPrelude) + text, folder + name + ".spt");
  }
  void TearDown() override {
    OpenTaskTest::TearDown();
    printing::SetBackEnd(nullptr);
    output::ResetPrinterAccess();
  }
};

// The cases build on one another and must keep their order: the first opens the task, the second
// puts 10 into A1, and the third prints that cell and expects "onFormatDisplayText A1 10".
TEST_F(TaskEventsCommandsTest, EveryHandlerRunsWithItsOwnParametersOnTheCommand) {
  struct Case {
    const char* operation;
    std::function<void()> run;
    std::vector<std::string> notes;     // in this order
    std::vector<std::string> anywhere;  // each cell's stages, in the painter's order
  };
  const std::vector<Case> cases = {
      {"opening the task", [&] { OpenRoad(); }, {"onAfterOpen"}, {}},
      {"submitting the unit (the script refuses)",
       [&] {
         Run("SetCellValue rpt=JB;cell=A1;value=10");
         Run("SubmitData");
       },
       {"onCanSubmitUser U1 一号单位 202405-- 0 [] F"},
       {}},
      {"printing the report",
       [&] { Run("SilentPrint JB"); },
       {"onCalcPrintPageCount JB 1", "onPaintReport JB T T T pageindex=0", "onAfterPrint T"},
       {"onFormatDisplayText A1 10", "onPaintCellBkGrd A1 T T", "onPaintCellBorder A1 T T",
        "onPaintCellContent A1 T T"}},
  };
  for (const Case& c : cases) {
    // The notes are shared by all cases; without clearing, a line left by an earlier case could
    // satisfy a later one.
    Notes().clear();
    c.run();
    EXPECT_TRUE(InOrder(Notes(), c.notes)) << c.operation;
    // Each line is looked for by itself, so a failure here means a missing note, not a wrong order
    // among the cell stages.
    for (const std::string& line : c.anywhere) EXPECT_TRUE(InOrder(Notes(), {line})) << c.operation;
  }
  // The single SilentPrint must leave exactly one job, with the handlers having run.
  EXPECT_EQ(printing::FolderJobs(kPrinters, "Office").size(), 1u);
}

}  // namespace
}  // namespace tw::host::testing
