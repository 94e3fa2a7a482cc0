// The lock-information commands over the road task against the loopback report server: the
// unit's lock information read and edited from the focused view's selection, the lock status
// that locks cells, and the switch of lock marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/file_funcs.h"
#include "core/plugin_folder.h"
#include "host/commands/server_fixture.h"
#include "model/defs/lock_info.h"
#include "model/report/report_draw.h"
#include "model/task/rights/lock_processor.h"
#include "model/cells/context_cell.h"
#include "platform/win/win.h"
#include "ui/ui_fixture.h"
#include "view/report/report_view.h"

namespace tw::host::testing {
namespace {

constexpr uint32_t kLockedState = 0x20000;  // the drawing state of a cell locked against change

class LockCommandsTest : public TaskOnServerTest {
 protected:
  // An answer of the server's lock requests for unit U1 of the period.
  void ServerAnswer(const std::string& kind, const std::string& text) {
    std::filesystem::create_directories(serverRoot + "/" + kind);
    std::ofstream(serverRoot + "/" + kind + "/" + kRoadId + ".txt") << "202405--;U1;0\t" << text << "\n";
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  void Select(const std::string& cells) {
    view::TReportView* view = c->FocusedView();
    ASSERT_NE(view, nullptr);
    view->UnselectAll();
    for (size_t at = 0; at <= cells.size();) {
      const size_t comma = std::min(cells.find(',', at), cells.size());
      view->AddToSelection(cells.substr(at, comma - at));
      at = comma + 1;
    }
  }
};

TEST_F(LockCommandsTest, TheUnitsLockInformationComesFromTheServerAndIsEditedFromTheSelection) {
  Run("QueryLockInfo");  // nothing kept for the unit yet: only logged
  EXPECT_EQ(Run("GetLockInfo"), "lockbbh=");
  ServerAnswer("lockinfo", "lockbbh=1;jb.allcell=false;jb.cells=C1");
  Run("QueryLockInfo");
  EXPECT_EQ(Run("GetLockInfo"), "lockbbh=1;jb.allcell=false;jb.cells=C1");
  EXPECT_EQ(Run("GetLockInfo ISINFOCHANGE"), "false");

  Select("A1,B1");
  Run("EditLockInfo lockcells");  // not editing: nothing changes
  EXPECT_EQ(Run("GetLockInfo isinfochange"), "false");
  Run("StartEditLockInfo");
  struct Step {
    std::string word, info;
  } steps[] = {
      {"LockCells", "lockbbh=1;jb.allcell=false;jb.cells=C1,A1,B1"},
      {"unlockcells", "lockbbh=1;jb.allcell=false;jb.cells=C1"},
      {"lockreport", "lockbbh=1;jb.allcell=true;jb.cells="},
      {"unlockcells", ""},  // the whole report becomes its cells without A1 and B1
      {"unlockreport", "lockbbh=1;jb.allcell=false;jb.cells="},
      {"unlocktask", "lockbbh=1"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.word);
    Run("EditLockInfo " + s.word);
    const std::string info = Run("GetLockInfo");
    if (s.info.empty()) {
      EXPECT_EQ(info.find("jb.allcell=true"), std::string::npos) << info;
      EXPECT_NE(info.find("C1"), std::string::npos) << info;
      EXPECT_EQ(info.find("A1"), std::string::npos) << info;
    } else {
      EXPECT_EQ(info, s.info);
    }
  }
  EXPECT_EQ(Run("GetLockInfo isinfochange"), "true");
  Run("EditLockInfo locktask");
  EXPECT_TRUE(c->Task()->LockInfo().IsCellLocked("xxb", "any"));
  EXPECT_TRUE(c->Task()->LockInfo().IsCellLocked("jb", "A1"));
  Run("EndEditLockInfo");
  Run("EditLockInfo unlocktask");  // editing is over
  EXPECT_TRUE(c->Task()->LockInfo().IsCellLocked("jb", "A1"));
}

// A unit without lock information is the usual case: asking for it logs nothing, for any unit,
// while a request that fails in between is logged.
TEST_F(LockCommandsTest, AUnitWithoutLockInformationLogsNothingAndAFailureIsLogged) {
  const std::string log = core::GetPluginFolder() + "log.txt";
  const std::string before = core::file2str(log);
  ServerAnswer("lockinfo", "lockbbh=1");  // U1's only
  for (const char* unit : {"U2", "U3"}) {
    c->Task()->CurrentBbh.id = unit;
    Run("QueryLockInfo");
    Run("EditLockInfo reloadlock");
  }
  EXPECT_EQ(core::file2str(log), before);
  server.reset();
  Run("QueryLockInfo");
  const std::string after = core::file2str(log);
  ASSERT_GT(after.size(), before.size());
  EXPECT_NE(after.find("lockbbh.do?cmd=loadlockinfo: FAIL", before.size()), std::string::npos) << after;
}

TEST_F(LockCommandsTest, WithTheUnitUnlockedTheEntriesListWhatIsOpen) {
  Run("SetLockInfo lockbbh=0");
  Run("StartEditLockInfo");
  Select("A1");
  Run("EditLockInfo unlockcells");
  EXPECT_EQ(Run("GetLockInfo"), "lockbbh=0;jb.allcell=false;jb.cells=A1");
  Run("EditLockInfo lockcells");
  EXPECT_EQ(Run("GetLockInfo"), "lockbbh=0;jb.allcell=false;jb.cells=");
  Run("EditLockInfo unlockreport");
  EXPECT_EQ(Run("GetLockInfo"), "lockbbh=0;jb.allcell=true;jb.cells=");
  Run("EditLockInfo lockreport");
  EXPECT_EQ(Run("GetLockInfo"), "lockbbh=0;jb.allcell=false;jb.cells=");
  Run("EditLockInfo unlocktask");
  EXPECT_TRUE(c->Task()->LockInfo().FindReport("jb")->AllCells());
  Run("EditLockInfo locktask");
  EXPECT_EQ(Run("GetLockInfo"), "lockbbh=0");
}

TEST_F(LockCommandsTest, TheLockStatusSetsTheModeAndKeepsTheCaseOfItsText) {
  model::TRpLockProcessor& processor = c->Task()->LockProcessor();
  Run("EditLockInfo load 1;OpA;Operator A");  // a text without a document
  EXPECT_EQ(processor.Mode(), "1");
  EXPECT_EQ(processor.ModeOperatorId(), "OpA");
  EXPECT_EQ(processor.ModeOperatorName(), "Operator A");
  EXPECT_TRUE(processor.IsCellLocked("JB", "anything"));

  ServerAnswer("lockstatus", "0;OpB;Operator B;");
  Run("EditLockInfo LOAD");
  EXPECT_EQ(processor.Mode(), "0");
  EXPECT_EQ(processor.ModeOperatorId(), "OpB");
  EXPECT_FALSE(processor.IsCellLocked("JB", "anything"));
  ServerAnswer("lockstatus", "1;OpC;Operator C;");
  Run("EditLockInfo reloadlock");
  EXPECT_EQ(processor.ModeOperatorId(), "OpC");
}

TEST_F(LockCommandsTest, LockedCellsFromTheServerRefuseEditsAndShowTheirMark) {
  ServerAnswer("lockinfo", "lockbbh=1;jb.allcell=false;jb.cells=A1");
  Run("QueryLockInfo");
  Run("SetCellValue rpt=JB;cell=A1;value=5");
  Run("SetCellValue rpt=JB;cell=B1;value=6");
  EXPECT_EQ(Value("A1"), "");
  EXPECT_EQ(Value("B1"), "6");
  view::TReportView* view = c->FocusedView();
  ASSERT_NE(view, nullptr);
  view->SetFocusCell("A1");
  EXPECT_NE(view->GetCellDrawState(*view->GetFocusCell()) & kLockedState, 0u);
  view->SetFocusCell("B1");
  EXPECT_EQ(view->GetCellDrawState(*view->GetFocusCell()) & kLockedState, 0u);
  // The view's picture shows the lock hatch's grey in A1 and not in B1; the fixture's report
  // keeps no sizes.
  model::TReportDraw& draw = c->Task()->FindReportProxy("JB")->GetReport()->GetDraw();
  for (int col = 0; col < 4; ++col) draw.SetColWidth(col, 96);
  draw.SetRowHeight(0, 26);
  view->Invalidate();
  win::PumpMessages();
  const auto hatch = [&](const char* cell) {
    const view::TRect r = draw.getContextCellByName(cell)->GetRect();
    const win::RECT device = view->RectLogicalToDevice(win::RECT{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
    return ui::PixelsInClient(view->Handle(), device, [](uint32_t v) { return v == 0xC0C0C0; });
  };
  EXPECT_GT(hatch("A1"), 100);
  EXPECT_LT(hatch("B1"), 10);
  // A forced write passes the lock.
  Run("SetCellValue rpt=JB;cell=A1;value=5;force=true");
  EXPECT_EQ(Value("A1"), "5");
}

TEST_F(LockCommandsTest, ShowLockInfoSwitchSetsOrFlipsTheMarks) {
  struct Step {
    std::string param;
    bool shown;
  } steps[] = {{"false", false}, {"", true}, {"", false}, {"TRUE", true}, {"yes", false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.param);
    Run("ShowLockInfoSwitch " + s.param);
    EXPECT_EQ(c->Task()->ShowLockState(), s.shown);
  }
}

}  // namespace
}  // namespace tw::host::testing
