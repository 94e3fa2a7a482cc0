// Whether a unit's figures are unsubmitted, against the loopback report server: judged from the
// unit's figures against what the server last gave or took, so that opening another unit the
// server has nothing of (which starts that unit afresh) leaves the typed figure of the first one
// to be asked about by every road that asks. Every unit held counts, shown or not, whatever road
// brought its figures: a unit the server never gave or took figures of has unsubmitted ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/api/task_interfaces.h"
#include "host/commands/derived_report.h"
#include "host/commands/server_fixture.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/report/report_draw.h"
#include "model/task/file/task_option_reader.h"
#include "output/excel/excel_script_files.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xlsx_writer.h"
#include "ui/clipboard.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host::testing {
namespace {

const std::string kAskBeforeDownload = "数据已改变尚未上报，下载后这些改变将丢失，是否继续下载?";
const std::string kAskBeforeClosing = "数据已改变是否需要上报?";
const std::string kAskBeforeDropping = "数据已改变尚未上报，继续后这些改变将丢失，是否继续?";
const std::string kNothingChanged = "您没有修改任何数据，确实需要【上报】吗？";
// The road task's figures do not pass its audit: the submission asks on.
const std::string kNotAudited = "数据没有通过审核,确实需要上报吗？";

class UnsubmittedFiguresTest : public TaskOnServerTest {
 protected:
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  // U1 holds 87 on the server and in the control, as the server took them.
  void SubmitU1() {
    Run("SetCellValue rpt=JB;cell=A1;value=87");
    ASSERT_EQ(Run("SubmitData silent=true"), "OK");
    boxes.clear();
  }
  // The requests the server logged whose path holds the text.
  int Requests(const std::string& path) {
    const std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find(path); p != std::string::npos; p = log.find(path, p + 1)) ++n;
    return n;
  }
  int Downloads() { return Requests("downloaddata"); }
  // U1 holds 87 as the server took them and U3 33 as well; then 99 (or the figures given, one
  // after the other) is typed for U1, not submitted, and U3 is picked in the unit tree again.
  void TypeForU1WithU3Shown(const std::vector<std::string>& typed = {"99"}) {
    ASSERT_NO_FATAL_FAILURE(SubmitU1());
    Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
    Run("SetCellValue rpt=JB;cell=A1;value=33");
    ASSERT_EQ(Run("SubmitData silent=true"), "OK");
    ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
    for (const std::string& figure : typed) Run("SetCellValue rpt=JB;cell=A1;value=" + figure);
    ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
    boxes.clear();
  }
  // A1 of report JB of every unit held ("period/unit"), as its row keeps it (pending edits
  // posted first).
  std::map<std::string, std::string> Figures() {
    c->Workspace()->PostChanges(false, false);
    model::TReportProxy* jb = c->Task()->FindReportProxy("JB");
    model::IDataset& rows = *jb->Dataset();
    const std::string field = jb->GetReport()->FindDataCell("A1")->GetDbFieldName();
    const int at = rows.GetRecNo();
    std::map<std::string, std::string> figures;
    for (rows.First(); !rows.Eof(); rows.Next())
      figures[rows.GetStringByName("BBQ") + "/" + rows.GetStringByName("USERID")] = rows.GetStringByName(field);
    rows.SetRecNo(at);
    return figures;
  }
  std::string Figure(const std::string& unit) { return Figures()["202405--/" + unit]; }
  // A package of U2 holding 55, made by another control on the same account: this control never
  // had U2 from the server.
  std::string PackageOfU2() {
    const std::string file = "C:\\pkgs\\u2.NDT";
    EXPECT_TRUE(core::ForceDir("C:\\pkgs"));
    std::unique_ptr<TVostrelPlugin> other = NewControl();
    EXPECT_EQ(LogInAndOpen(*other), "");
    other->doCommand2("AddBbh bbq=202405--;userid=U2;btype=0;username=U2;upid=");
    other->doCommand2("SetCellValue rpt=JB;cell=A1;value=55");
    EXPECT_EQ(other->doCommand2("makeDataPackage fn=" + file + ";submitAllReport=true"), "");
    static_cast<TStepCommander*>(other->Commander())->Workspace()->CloseTask();
    boxes.clear();
    return file;
  }
  // The cache file the background job leaves, here holding the unit shown as it is.
  void LeaveCacheFile() {
    ASSERT_EQ(Run("makeDataPackage fn=" + c->GetCacheDataFile() + ";submitAllReport=true"), "");
    ASSERT_TRUE(vcl::FileExists(c->GetCacheDataFile()));
  }
};

// Closing with another unit shown: U1's typed 99 is asked about, and "取消" keeps the page open.
TEST_F(UnsubmittedFiguresTest, ClosingAsksAboutAUnitNotShown) {
  ASSERT_NO_FATAL_FAILURE(TypeForU1WithU3Shown());
  answers = {win::IDCANCEL};
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
  EXPECT_EQ(Figure("U1"), "99");

  // "是": the unit shown has nothing to send (no question of nothing changed); U1's 99 is still
  // unsubmitted, so the page stays open with it.
  boxes.clear();
  answers = {win::IDYES};
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
  EXPECT_EQ(Figure("U1"), "99");
}

// The page's needSubmit sees U1's typed 99 with U3 shown, and nothing once U1 has the server's
// figures again.
TEST_F(UnsubmittedFiguresTest, ThePageHearsOfAUnitNotShownToSubmit) {
  ASSERT_NO_FATAL_FAILURE(TypeForU1WithU3Shown());
  EXPECT_TRUE(control->needSubmit());
  // "是": the server's 87 come back for U1, and nothing is left to submit.
  answers = {win::IDYES};
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
  boxes.clear();
  EXPECT_FALSE(control->needSubmit());
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The roads that record figures of a unit as the server's, with U1's typed 99 unsubmitted and U3
// shown: a formula of U3 that fetches U1's list report (this period or another), and U3's own
// submission refused. The server never had the 99, so closing, needSubmit and a download of U1
// still ask about it, and "否" or "取消" keeps it.
TEST_F(UnsubmittedFiguresTest, NoRoadThatRecordsTheServersFiguresTakesAFigureTheServerNeverHad) {
  struct Road {
    const char* name;
    std::function<void()> run;  // with U3 shown
    std::string request;        // what it asks of the server
  };
  // A formula the page has calculated for the report shown.
  const auto formula = [this](const std::string& zz) { return [this, zz] { Run("calc " + zz); }; };
  const Road roads[] = {
      {"a formula fetching the other unit's list", formula("GETHJH(\"202405--:U1:SHMX->A2\")"), "downloaddata"},
      {"a formula fetching the other unit's list of another period", formula("GETHJH(\"202404--:U1:SHMX->A2\")"),
       "downloaddata"},
      {"the shown unit's submission refused",
       [this] {
         server->SetSwitch("client/uploaddata.jsp", "status=500");
         Run("SubmitData silent=true;url=client/uploaddata.jsp");
         server->SetSwitch("client/uploaddata.jsp", "clear=1");
       },
       "uploaddata.jsp"},
  };
  ASSERT_NO_FATAL_FAILURE(TypeForU1WithU3Shown());
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const int before = Requests(road.request);
    answers = {win::IDOK};
    road.run();
    ASSERT_EQ(c->Task()->CurrentBbh.id, "U3");
    EXPECT_GT(Requests(road.request), before);
    ASSERT_EQ(Figure("U1"), "99");
    boxes.clear();
    EXPECT_TRUE(control->needSubmit());
    answers = {win::IDCANCEL};
    EXPECT_FALSE(control->canClose());
    EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
    boxes.clear();
    answers = {win::IDNO};
    EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
    EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
    ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
    EXPECT_EQ(Figure("U1"), "99");
  }
}

// The batch download of the cache list (U3 only, more units held than the cache keeps) clears
// every unit: it asks about U1's 99 first, and "否" keeps it without a download.
TEST_F(UnsubmittedFiguresTest, TheBatchAsksAboutEveryUnitItClears) {
  ASSERT_NO_FATAL_FAILURE(TypeForU1WithU3Shown());
  const int before = Downloads();
  Run("cacheBbhs set U3,0");
  Run("cacheBbhs max 1");
  answers = {win::IDNO};
  EXPECT_EQ(Run("loadCacheBBhData"), "");
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
  EXPECT_EQ(Figure("U1"), "99");
  EXPECT_EQ(Figure("U3"), "33");
  EXPECT_EQ(Downloads(), before);
}

// The first load of the cache file the background job left clears every unit before the unit
// shown is downloaded: it asks about U1's 99 first, and "否" keeps it and the file.
TEST_F(UnsubmittedFiguresTest, TheFirstCacheLoadAsksAboutEveryUnitItClears) {
  ASSERT_NO_FATAL_FAILURE(TypeForU1WithU3Shown());
  const int before = Downloads();
  ASSERT_NO_FATAL_FAILURE(LeaveCacheFile());
  answers = {win::IDNO};
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U3;btype=0"), "");
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
  EXPECT_EQ(Figure("U1"), "99");
  EXPECT_EQ(Figure("U3"), "33");
  EXPECT_TRUE(vcl::FileExists(c->GetCacheDataFile()));
  EXPECT_EQ(Downloads(), before);
}

// A package of U2 loaded beside U1 as the page loads several units: U2's figures never came
// from the server, so closing and needSubmit see them, with U1 shown and with U2 picked.
TEST_F(UnsubmittedFiguresTest, AUnitLoadedFromAPackageBesideTheShownOneIsUnsubmitted) {
  const std::string file = PackageOfU2();
  ASSERT_NO_FATAL_FAILURE(SubmitU1());
  EXPECT_EQ(Run("LoadDataPackage fn=" + file + ";needcheckiscurrent=false"), "");
  ASSERT_EQ(Figure("U2"), "55");
  EXPECT_TRUE(control->needSubmit());
  ASSERT_NO_FATAL_FAILURE(PickInTree("U2"));
  EXPECT_TRUE(control->needSubmit());
  boxes.clear();
  answers = {win::IDCANCEL};
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
  EXPECT_EQ(Figure("U2"), "55");
}

// A new unit's 77 under the id SetUserid gives it: the server has nothing of that id.
TEST_F(UnsubmittedFiguresTest, ANewUnitRenamedBySetUseridKeepsItsFiguresUnsubmitted) {
  Run("AddBbh bbq=202405--;userid=U9;btype=0;username=U9;upid=");
  Run("SetCellValue rpt=JB;cell=A1;value=77");
  ASSERT_EQ(Run("SetUserid U7"), "true");
  EXPECT_TRUE(control->needSubmit());
  boxes.clear();
  answers = {win::IDCANCEL};
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
  EXPECT_EQ(Figure("U7"), "77");
}

// 99 typed over 87 and not submitted; U2 added as the page adds a unit the server has nothing
// of, then U1 picked again in the unit tree: 99 shows, and the download asks before 87 comes
// back; "否" keeps 99 and asks the server nothing.
TEST_F(UnsubmittedFiguresTest, AFigureTypedBeforeOpeningAnotherUnitIsAskedAboutBeforeADownload) {
  ASSERT_NO_FATAL_FAILURE(SubmitU1());
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  Run("AddBbh bbq=202405--;userid=U2;btype=0;username=U2;upid=");
  ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
  ASSERT_EQ(Value("A1"), "99");

  const int before = Downloads();
  answers = {win::IDNO};
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
  EXPECT_EQ(Value("A1"), "99");
  EXPECT_EQ(Downloads(), before);

  // "是": the server's 87, which count as the unit's figures from then on.
  boxes.clear();
  answers = {win::IDYES};
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_EQ(Value("A1"), "87");
  boxes.clear();
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Every road that asks whether the figures are unsubmitted, after U2 was added by the page's own
// command in between: they all see the typed 99 (the submission by not asking whether nothing
// changed: it goes on to the audit's question); once the submission sent 99, none of them sees a
// change.
TEST_F(UnsubmittedFiguresTest, EveryRoadThatAsksSeesTheFigureTypedBeforeAnotherUnitWasAdded) {
  ASSERT_NO_FATAL_FAILURE(SubmitU1());
  const std::string kPageAsked = "needSubmit";
  struct Road {
    const char* name;
    std::function<void()> ask;
    std::vector<std::string> changed, unchanged;  // what it asks with the figure changed, and without
    int answer;                                    // the answer with the figure changed
  };
  const Road roads[] = {
      {"下载", [&] { Run("loadData bbq=202405--;userid=U1;btype=0"); }, {kAskBeforeDownload}, {}, win::IDNO},
      {"the batch",
       [&] {
         Run("cacheBbhs set U1,0");
         Run("loadCacheBBhData");
         Run("cacheBbhs clear");
       },
       {kAskBeforeDownload}, {}, win::IDNO},
      {"closing", [&] { control->canClose(); }, {kAskBeforeClosing}, {}, win::IDCANCEL},
      {"the page's question", [&] { if (control->needSubmit()) boxes.push_back(kPageAsked); }, {kPageAsked}, {}, 0},
      {"上报", [&] { Run("SubmitData"); }, {kNotAudited, "成功上报数据!"}, {kNothingChanged}, win::IDYES},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    Run("SetCellValue rpt=JB;cell=A1;value=99");
    Run("AddBbh bbq=202405--;userid=U2;btype=0;username=U2;upid=");
    ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
    ASSERT_EQ(Value("A1"), "99");
    boxes.clear();
    answers = {road.answer};
    road.ask();
    EXPECT_EQ(boxes, road.changed);
    EXPECT_EQ(Value("A1"), "99");
  }
  for (const Road& road : roads) {
    SCOPED_TRACE(std::string("after the submission: ") + road.name);
    boxes.clear();
    answers = {win::IDNO};
    road.ask();
    EXPECT_EQ(boxes, road.unchanged);
    EXPECT_EQ(Value("A1"), "99");
  }
}

// The rule over every road: U1 and U3 held as the server has them, plus whatever unit a road
// that changes figures touches; with U3 shown, every road that clears, replaces or drops that
// unit's figures asks first, and "否" ("取消" when closing) keeps every figure of every unit.
TEST_F(UnsubmittedFiguresTest, EveryRoadThatDropsFiguresAsksAboutEveryRoadThatChangedThem) {
  const std::string package = PackageOfU2();
  // The server's figures: U1 87, U3 33; a fetch of the server's computed data for U1 gives 10.
  ASSERT_NO_FATAL_FAILURE(SubmitU1());
  Run("SetCellValue rpt=JB;cell=A1;value=10");
  ASSERT_TRUE(core::ForceDir("C:\\qs"));
  ASSERT_EQ(Run("makeDataPackage fn=C:\\qs\\fetched.NDT;submitAllReport=true"), "");
  const std::string qs = serverRoot + "/qsdata/" + kRoadId + "/";
  std::filesystem::create_directories(qs);
  core::str2file(core::file2str("C:\\qs\\fetched.NDT"), text::Utf8ToGbk(qs + "fetch.extra.NDT"));
  Run("SetCellValue rpt=JB;cell=A1;value=87");
  Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
  Run("SetCellValue rpt=JB;cell=A1;value=33");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  // A workbook and the import script that bring 12 into A1.
  const std::string book = "c:\\out\\u1.xlsx";
  std::filesystem::create_directories(text::LocalPath("c:\\out"));
  xls::Workbook workbook;
  workbook.AddSheet("data").SetText(0, 0, "12");
  xls::WriteXlsx(workbook, book);
  const std::string scripts = text::LocalPath(output::GetExcelScriptDir(*c->Task()->GetITask(true)));
  std::filesystem::create_directories(scripts);
  std::ofstream(scripts + "/imp.spt") << "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[JB=data]\nA1=A1\n";

  struct Change {
    const char* name;
    std::string unit;  // the unit whose figures change
    std::string figure;
    std::function<void()> make;  // with U3 shown; ends with U3 shown
  };
  const auto onU1 = [this](const std::function<void()>& change) {
    return [this, change] {
      PickInTree("U1");
      change();
      PickInTree("U3");
    };
  };
  // The road task's JB keeps no sizes, so every cell of it is hidden and a paste skips them:
  // laid out as the screen shows it.
  model::TReportDraw& jb = c->Task()->FindReportProxy("JB")->GetReport()->GetDraw();
  jb.SetStoredRowHeight(0, 24);
  for (int col = 0; col < 4; ++col) jb.SetStoredColWidth(col, 80);
  // Cells selected in the report shown, as a drag across them selects them.
  const auto pick = [this](const std::vector<std::string>& cells) {
    view::TAbstractReportEditor& shown = *c->Workspace()->GetCurrentView();
    shown.UnselectAll();
    shown.SetFocusCell(cells.front());
    for (const std::string& cell : cells) shown.AddToSelection(cell);
  };
  const Change changes[] = {
      {"typed", "U1", "99", onU1([this] { Run("SetCellValue rpt=JB;cell=A1;value=99"); })},
      // U3's A1:B1 copied and pasted over U1's.
      {"pasted", "U1", "33",
       [this, pick] {
         Run("GotoReport JB");
         pick({"A1", "B1"});
         Run("Copy");
         PickInTree("U1");
         pick({"A1", "B1"});
         Run("Paste");
         PickInTree("U3");
       }},
      {"imported", "U1", "12", onU1([this, book] {
         const win::AnswerProvider answering = win::SetAnswerProvider(nullptr);
         win::SetAnswerProvider([&](win::Question& q) {
           if (q.kind != "OpenFile") return answering(q);
           q.input = book;
           return win::IDOK;
         });
         Run("ImportExcel");
         win::SetAnswerProvider(answering);
       })},
      {"fetched", "U1", "10", onU1([this] { Run("QSData qsname=fetch;dataset=extra;ReadTagField=nosuchfield"); })},
      {"loaded from a package", "U2", "55",
       [this, package] { Run("LoadDataPackage fn=" + package + ";needcheckiscurrent=false;needlocate=false"); }},
      {"renamed", "U7", "77",
       [this] {
         Run("AddBbh bbq=202405--;userid=U9;btype=0;username=U9;upid=");
         Run("SetCellValue rpt=JB;cell=A1;value=77");
         Run("SetUserid U7");
         PickInTree("U3");
       }},
  };
  struct Drop {
    const char* name;
    std::function<void(const std::string& unit)> run;
    std::string question;
    int keep;  // the answer that keeps the figures
  };
  const std::string startUp = "InitUser serverurl=" + server->url() + ";taskid=" + kRoadId +
                              ";taskpublishdate=2026-12-13;btype=0;username=U1;upid=;loginInfo=\"id=u1;pw=s3cret\"";
  const Drop drops[] = {
      {"download", [this](const std::string& unit) { Run("loadData bbq=202405--;btype=0;userid=" + unit); },
       kAskBeforeDownload, win::IDNO},
      {"batch download",
       [this](const std::string&) {
         Run("cacheBbhs set U3,0");
         Run("cacheBbhs max 1");
         Run("loadCacheBBhData");
         Run("cacheBbhs clear");
         Run("cacheBbhs max 100000");
       },
       kAskBeforeDownload, win::IDNO},
      {"cache load",
       [this](const std::string&) {
         LeaveCacheFile();
         Run("loadData bbq=202405--;userid=U3;btype=0");
         std::filesystem::remove(text::LocalPath(c->GetCacheDataFile()));
       },
       kAskBeforeDownload, win::IDNO},
      {"close", [this](const std::string&) { EXPECT_FALSE(control->canClose()); }, kAskBeforeClosing, win::IDCANCEL},
      {"period change", [this](const std::string&) { Run("ClearData bbq=202406--"); }, kAskBeforeDropping, win::IDNO},
      {"unit removal",
       [this](const std::string& unit) { Run("AddBbh bbq=202405--;btype=0;username=X;upid=;userid=" + unit); },
       kAskBeforeDropping, win::IDNO},
      {"another period's start-up",
       [this, startUp](const std::string&) { Run(startUp + ";bbq=202406--;userid=U1;loaddata=true"); },
       kAskBeforeDropping, win::IDNO},
  };
  for (const Change& change : changes) {
    for (const Drop& drop : drops) {
      SCOPED_TRACE(std::string(change.name) + " × " + drop.name);
      // Afresh: the server's U1 and U3, U3 shown.
      answers = {win::IDYES};
      Run("ClearData bbq=202405--");
      Run("loadData bbq=202405--;userid=U1;btype=0");
      Run("loadData bbq=202405--;userid=U3;btype=0");
      ASSERT_EQ(Figure("U1"), "87");
      ASSERT_EQ(Figure("U3"), "33");
      change.make();
      ASSERT_EQ(c->Task()->CurrentBbh.id, "U3");
      const std::map<std::string, std::string> held = Figures();
      ASSERT_EQ(held.at("202405--/" + change.unit), change.figure);
      boxes.clear();
      answers = {drop.keep};
      drop.run(change.unit);
      EXPECT_EQ(boxes, std::vector<std::string>{drop.question});
      EXPECT_EQ(Figures(), held);
    }
  }
}

// U1's package on the server holds XXB alone; 99 is then typed into U1's JB, U3 added. A batch
// download of U1 from the server (the person lets it replace the changes) brings XXB only: JB's 99
// stays and is no figure of the server's, so needSubmit and closing still see it.
TEST_F(UnsubmittedFiguresTest, ABatchDownloadMakesTheServersOnlyTheReportsItBrought) {
  ASSERT_EQ(Run("SubmitData silent=true;submitReports=XXB"), "OK");
  Run("SetCellValue rpt=JB;cell=A1;value=99");
  Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
  boxes.clear();
  const int before = Requests("downloaddata");
  Run("cacheBbhs set U1,0");
  answers = {win::IDYES};
  EXPECT_EQ(Run("loadCacheBBhData"), "");
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeDownload});
  EXPECT_GT(Requests("downloaddata"), before);
  ASSERT_EQ(c->Task()->CurrentBbh.id, "U3");
  ASSERT_EQ(Figure("U1"), "99");
  EXPECT_TRUE(control->needSubmit());
  boxes.clear();
  answers = {win::IDCANCEL};
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
  EXPECT_EQ(Figure("U1"), "99");
}

// U1's package on the server holds XXB only; 5 typed into JB and let go by a download of U1,
// which leaves JB's row place free; U3 opened and judged. Then U1 picked, 99 typed into JB, U3
// opened again (picked in the tree, or added again by the page though it is held): JB's new row
// of U1 took the place left, and needSubmit and closing see its 99.
TEST_F(UnsubmittedFiguresTest, AFigureInARowThatTookAPlaceADownloadLeftIsUnsubmitted) {
  const struct {
    const char* name;
    std::function<void()> openU3;
  } roads[] = {
      {"U3 picked in the tree", [this] { PickInTree("U3"); }},
      {"U3 added again",
       [this] {
         Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
         ASSERT_EQ(c->Task()->CurrentBbh.id, "U3");
       }},
  };
  ASSERT_EQ(Run("SubmitData silent=true;submitReports=XXB"), "OK");
  Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
  Run("SetCellValue rpt=JB;cell=A1;value=33");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
    Run("SetCellValue rpt=JB;cell=A1;value=5");
    answers = {win::IDYES};
    EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
    ASSERT_EQ(Figure("U1"), "");
    ASSERT_NO_FATAL_FAILURE(road.openU3());
    boxes.clear();
    EXPECT_FALSE(control->needSubmit());
    ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
    Run("SetCellValue rpt=JB;cell=A1;value=99");
    ASSERT_NO_FATAL_FAILURE(road.openU3());
    ASSERT_EQ(Figure("U1"), "99");
    EXPECT_TRUE(control->needSubmit());
    boxes.clear();
    answers = {win::IDCANCEL};
    EXPECT_FALSE(control->canClose());
    EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
    EXPECT_EQ(Figure("U1"), "99");
  }
}

// A summary unit keeps its summed cells to itself: C1's formula does not fill it there, so a
// figure written into it is the unit's own. U7 (a summary unit) and U3 submitted and judged (the
// digests kept), 9 written into U7's C1 as a script writes it, U3 shown: needSubmit and closing
// see it.
TEST_F(UnsubmittedFiguresTest, AFigureInASummaryUnitsSummedCellIsUnsubmitted) {
  Run("AddBbh bbq=202405--;userid=U7;btype=9;username=U7;upid=");
  ASSERT_EQ(c->Task()->CurrentBbh.type_, "9");
  Run("SetCellValue rpt=JB;cell=A1;value=87");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK") << (boxes.empty() ? "" : text::GbkToUtf8(boxes.front()));
  Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
  Run("SetCellValue rpt=JB;cell=A1;value=33");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  boxes.clear();
  EXPECT_FALSE(control->needSubmit());
  const auto pick = [this](const std::string& id, const std::string& type) {
    model::TTask& task = *c->Task();
    bool accepted = false;
    c->Workspace()->OnBrowserUnitChange(task.CurrentBbh.id, task.CurrentBbh.type_, id, type, accepted);
    ASSERT_EQ(task.CurrentBbh.id, id);
  };
  ASSERT_NO_FATAL_FAILURE(pick("U7", "9"));
  Run("SetCellValue rpt=JB;cell=C1;value=9;force=true");
  EXPECT_EQ(Run("GetCellValue rpt=JB;cell=C1"), "9");
  ASSERT_NO_FATAL_FAILURE(pick("U3", "0"));
  EXPECT_TRUE(control->needSubmit());
  boxes.clear();
  answers = {win::IDCANCEL};
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
}

// The page's formulas switched off (closeexpswitch): a figure written into JB's C1, which A1+B1
// fills while formulas are calculated, is U1's own. Switching alone is no figure; the figure is
// judged with U3 shown and asked about on closing, and, submitted, is what the server holds (a
// third program reads it back).
TEST_F(UnsubmittedFiguresTest, WithFormulasSwitchedOffAFigureInAFormulasCellIsUnsubmitted) {
  ASSERT_NO_FATAL_FAILURE(SubmitU1());
  Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
  Run("SetCellValue rpt=JB;cell=A1;value=33");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  Run("closeexpswitch true");
  ASSERT_TRUE(c->Task()->OptionReader().IsExpClosed());
  boxes.clear();
  EXPECT_FALSE(control->needSubmit());
  ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
  Run("SetCellValue rpt=JB;cell=C1;value=9");
  ASSERT_EQ(Value("C1"), "9");
  ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
  EXPECT_TRUE(control->needSubmit());
  boxes.clear();
  answers = {win::IDCANCEL};
  EXPECT_FALSE(control->canClose());
  EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
  ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
  boxes.clear();
  ASSERT_EQ(Run("SubmitData silent=true"), "OK") << (boxes.empty() ? "" : text::GbkToUtf8(boxes.front()));
  EXPECT_FALSE(control->needSubmit());
  std::unique_ptr<TVostrelPlugin> reader = NewControl();
  ASSERT_EQ(LogInAndOpen(*reader, ";loaddata=true"), "");
  auto* read = static_cast<TStepCommander*>(reader->Commander());
  EXPECT_EQ(Value("A1", read), "87");
  EXPECT_EQ(Value("C1", read), "9");
  read->Workspace()->CloseTask();
}

// A judgement while formulas are calculated reads only the figures judged then; switching them
// off after it is still no figure. U1's 87 typed over and back (its rows changed, its figures,
// C1's A1+B1 too, as the server took them), judged with U3 shown, then the switch: needSubmit and
// closing see nothing of U1, and a figure written into its C1 after is seen.
TEST_F(UnsubmittedFiguresTest, SwitchingFormulasOffAfterAJudgementIsNoFigure) {
  ASSERT_NO_FATAL_FAILURE(TypeForU1WithU3Shown({"99", "87"}));
  EXPECT_FALSE(control->needSubmit());
  Run("closeexpswitch true");
  ASSERT_TRUE(c->Task()->OptionReader().IsExpClosed());
  EXPECT_FALSE(control->needSubmit());
  answers = {win::IDCANCEL};
  EXPECT_TRUE(control->canClose());
  EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
  ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
  Run("SetCellValue rpt=JB;cell=C1;value=9");
  ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
  EXPECT_TRUE(control->needSubmit());
}

// The road whose JB has cells that take what is typed though they have an expression: B1 a
// default value, C1 its sum under a condition that does not hold (A1 > 1000).
class OpenCellsTest : public UnsubmittedFiguresTest {
 protected:
  std::string PublishedTask() override {
    const std::string dir = root() + "/open-cells-road";
    std::filesystem::copy(std::string(TW_FIXTURES_DIR) + "/road", dir, std::filesystem::copy_options::recursive);
    const std::string file = dir + "/_Reports/JB.rpf";
    std::string text = core::file2str(file);
    ReplaceEach(text, {{"cl=C1;tp=;zz=A1+B1;hz=N\\u01A1\\u01B1\\u01+",
                        "cl=C1;tp=;zz=A1+B1;hz=N\\u01A1\\u01B1\\u01+;cc_zz=A1>1000;cc_hz=L\\u01A1\\u011000\\u01>\r\n"
                        "cl=B1;tp=;zz=;hz=;dv_zz=0;dv_hz=N\\u010"}});
    core::str2file(text, file);
    return dir;
  }
  std::string JbFigure(const std::string& unit, const std::string& cell) {
    c->Workspace()->PostChanges(false, false);
    model::TReportProxy* jb = c->Task()->FindReportProxy("JB");
    model::IDataset& rows = *jb->Dataset();
    const int at = rows.GetRecNo();
    const std::string value = rows.Seek(c->Task()->MakeBbhKey("202405--", unit, "0"))
                                  ? rows.GetStringByName(jb->GetReport()->FindDataCell(cell)->GetDbFieldName())
                                  : "";
    rows.SetRecNo(at);
    return value;
  }
};

// Every writer of such a cell of U1, with U3 shown and U1 judged before (its digests kept):
// needSubmit and closing see the figure; written back, nothing is unsubmitted.
TEST_F(OpenCellsTest, AFigureWrittenIntoACellWithAnExpressionIsUnsubmitted) {
  Run("SetCellValue rpt=JB;cell=A1;value=87");
  Run("SetCellValue rpt=JB;cell=C1;value=87");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK") << (boxes.empty() ? "" : text::GbkToUtf8(boxes.front()));
  Run("AddBbh bbq=202405--;userid=U3;btype=0;username=U3;upid=");
  Run("SetCellValue rpt=JB;cell=A1;value=33");
  ASSERT_EQ(Run("SubmitData silent=true"), "OK");
  // A workbook and the import script that bring 12 into B1.
  const std::string book = "c:\\out\\b1.xlsx";
  std::filesystem::create_directories(text::LocalPath("c:\\out"));
  xls::Workbook workbook;
  workbook.AddSheet("data").SetText(0, 0, "12");
  xls::WriteXlsx(workbook, book);
  const std::string scripts = text::LocalPath(output::GetExcelScriptDir(*c->Task()->GetITask(true)));
  std::filesystem::create_directories(scripts);
  std::ofstream(scripts + "/imp.spt") << "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[JB=data]\nB1=A1\n";
  // Laid out as the screen shows it, so that a paste reaches the cells.
  model::TReportDraw& jb = c->Task()->FindReportProxy("JB")->GetReport()->GetDraw();
  jb.SetStoredRowHeight(0, 24);
  for (int col = 0; col < 4; ++col) jb.SetStoredColWidth(col, 80);
  const struct {
    const char* name;
    std::string cell, figure;
    std::function<void()> write;  // with U1 shown
  } writers[] = {
      {"typed into the default value's cell", "B1", "9", [this] { Run("SetCellValue rpt=JB;cell=B1;value=9"); }},
      {"typed into the formula's cell", "C1", "9", [this] { Run("SetCellValue rpt=JB;cell=C1;value=9"); }},
      {"pasted", "B1", "55",
       [this] {
         Run("GotoReport JB");
         view::TAbstractReportEditor& shown = *c->Workspace()->GetCurrentView();
         shown.UnselectAll();
         shown.SetFocusCell("B1");
         shown.AddToSelection("B1");
         ui::GetClipboard().SetAsText("55");
         Run("Paste");
       }},
      {"imported", "B1", "12",
       [this, book] {
         const win::AnswerProvider answering = win::SetAnswerProvider(nullptr);
         win::SetAnswerProvider([&](win::Question& q) {
           if (q.kind != "OpenFile") return answering(q);
           q.input = book;
           return win::IDOK;
         });
         Run("ImportExcel");
         win::SetAnswerProvider(answering);
       }},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.name);
    boxes.clear();
    ASSERT_EQ(c->Task()->CurrentBbh.id, "U3");
    EXPECT_FALSE(control->needSubmit());
    const std::string before = JbFigure("U1", writer.cell);
    ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
    writer.write();
    ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
    ASSERT_EQ(JbFigure("U1", writer.cell), writer.figure);
    EXPECT_TRUE(control->needSubmit());
    boxes.clear();
    answers = {win::IDCANCEL};
    EXPECT_FALSE(control->canClose());
    EXPECT_EQ(boxes, std::vector<std::string>{kAskBeforeClosing});
    // Written back as the server has it.
    ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
    Run("SetCellValue rpt=JB;cell=" + writer.cell + ";value=" + before);
    ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
    boxes.clear();
    EXPECT_FALSE(control->needSubmit());
  }
  // A download that replaces U1's rows, after a judgement that saw its 9: the server's figures
  // again, nothing unsubmitted.
  const std::string server = JbFigure("U1", "B1");
  ASSERT_NO_FATAL_FAILURE(PickInTree("U1"));
  Run("SetCellValue rpt=JB;cell=B1;value=9");
  ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
  EXPECT_TRUE(control->needSubmit());
  answers = {win::IDYES};
  EXPECT_EQ(Run("loadData bbq=202405--;userid=U1;btype=0"), "");
  ASSERT_NO_FATAL_FAILURE(PickInTree("U3"));
  ASSERT_EQ(JbFigure("U1", "B1"), server);
  boxes.clear();
  EXPECT_FALSE(control->needSubmit());
}

}  // namespace
}  // namespace tw::host::testing
