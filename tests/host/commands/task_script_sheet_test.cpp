// A task's open script keeps the sheets of every report across start-ups of the account: once
// the start-up made the views anew, each kept sheet answers "Sheet不存在！", never for another
// report (whatever view now lies where its own was), and changes nothing; a sheet asked for anew
// answers its own report.
#include <gtest/gtest.h>

#include <string>

#include "core/file_funcs.h"
#include "host/commands/server_fixture.h"
#include "platform/vcl/file_utils.h"
#include "script/task_script_trust.h"

namespace tw::host::testing {
namespace {

constexpr const char* kReports[] = {"XXB", "JB", "BB", "SHMX"};

class TaskScriptSheetTest : public ServerStartUpTest {
 protected:
  // The first opening keeps a sheet of each report; every later one asks for a sheet of each
  // report anew (which makes its view), then writes to its temporary folder what each new sheet
  // and each kept sheet answers, and which kept sheets took a value.
  std::string PublishedTask() override {
    std::string keep, fresh, kept, taken;
    for (const std::string report : kReports) {
      keep += "    kept" + report + " := getWorkSpace().getSheet('" + report + "');\r\n";
      fresh += "  said := said + Answer(getWorkSpace().getSheet('" + report + "'), 'new " + report + "') + ',';\r\n";
      kept += "  said := said + Answer(kept" + report + ", '" + report + "') + ',';\r\n";
      taken += "  try\r\n    kept" + report + ".setCellValue('A1', '4242');\r\n    said := said + '" + report +
               " took it,';\r\n  except\r\n  end;\r\n";
    }
    return RoadCopyWithOpenScript(
        root() + "/published",
        "var keptXXB, keptJB, keptBB, keptSHMX: TReportSheet;\r\n    rounds: integer;\r\n\r\n"
        "function Answer(sheet: TReportSheet; const name: string): string;\r\nbegin\r\n"
        "  try\r\n    Result := name + ':' + sheet.getReport.getName;\r\n"
        "  except on E: Exception do\r\n    Result := name + ':' + E.Message;\r\n  end;\r\nend;\r\n\r\n"
        "procedure onAfterOpen;\r\nvar said: string;\r\nbegin\r\n  rounds := rounds + 1;\r\n"
        "  if rounds = 1 then begin\r\n" + keep + "    exit;\r\n  end;\r\n  said := '';\r\n" + fresh + kept +
            taken + "  str2file(said, getTempPath() + 'sheets.txt');\r\nend;\r\n\r\nbegin\r\nend.\r\n");
  }
  // A start-up of the account for the unit; what the open script wrote ("" for nothing).
  std::string StartUp(const std::string& unit) {
    const std::string said = script::InstalledTaskTempFolder(server->url(), kRoadId) + "sheets.txt";
    vcl::DeleteFile(said);
    control->doCommand2("InitUser serverurl=" + server->url() + ";taskid=" + kRoadId +
                        ";taskpublishdate=2026-12-13;bbq=202405--;userid=" + unit +
                        ";btype=0;username=;upid=;loginInfo=\"id=u1;pw=s3cret\"");
    return vcl::FileExists(said) ? core::file2str(said) : std::string();
  }
  std::string Value(const std::string& report) {
    return control->doCommand2("GetCellValue rpt=" + report + ";cell=A1");
  }
};

TEST_F(TaskScriptSheetTest, KeptSheetsAnswerGoneOnceTheViewsAreMadeAnew) {
  control->doCommand2("SetServerUrl serverurl=" + server->url());
  control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
  ASSERT_EQ(StartUp("U1"), "");
  std::string expected;
  for (const std::string report : kReports) expected += "new " + report + ":" + report + ",";
  for (const std::string report : kReports) expected += report + ":Sheet不存在！,";
  // The same account again and again (a view made anew may take a freed one's place), another
  // unit, and a request that fails in between.
  const char* units[] = {"U1", "U1", "U2", "U1", "U1", "U2"};
  for (const char* unit : units) {
    SCOPED_TRACE(unit);
    control->doCommand2("SetCellValue rpt=NOSUCH;cell=A1;value=1");
    EXPECT_EQ(StartUp(unit), expected);
    for (const char* report : kReports) EXPECT_NE(Value(report), "4242") << report;
  }
}

}  // namespace
}  // namespace tw::host::testing
