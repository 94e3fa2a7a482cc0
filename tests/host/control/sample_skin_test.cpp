// The sample task's skin walked through the control: its menu bar, tool bar (with the menus its
// buttons drop) and popup menus over the sample task with a unit open. Every entry names a
// command the control knows; every entry that is greyed says why in its hint (the status line and
// the tool tip show it); and every enabled entry, chosen as a person chooses it over the loopback
// report server, does its job.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/commands/startup_fixture.h"
#include "output/print/dialogs/print_templates.h"
#include "output/print/printer_access.h"
#include "output/tools/find_form.h"
#include "platform/print/back_end.h"
#include "platform/win/input.h"
#include "platform/win/win.h"
#include "server/rp_server.h"
#include "support/dialog_keys.h"
#include "support/sample_task_server.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/bars/rp_menu_bar.h"
#include "ui/bars/rp_tool_bar.h"
#include "ui/clipboard.h"
#include "ui/trees/list_view.h"
#include "ui/window_utils.h"
#include "view/audit/audit_info_form.h"
#include "view/audit/audit_list_view.h"
#include "view/book/status_bar.h"
#include "view/browser/browser_mgr.h"
#include "view/book/tab_set.h"
#include "view/report/report_view.h"
#include "view/workspace/workspace.h"

namespace tw::host::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSampleNrp = "C:\\tasks\\qyyb.NRP";
constexpr const char* kPrinters = "C:\\printers";

struct Entry {
  std::string where, command, hint;
  bool enabled = false;
  ui::TMenuItem* item = nullptr;  // a menu's entry
  int button = -1;                // a tool bar button, or the one its menu drops from
};

class SampleSkinTest : public StartUpTest {
 protected:
  void SetUp() override {
    printing::SetBackEnd(printing::MakeFolderBackEnd(kPrinters, {{"Office", 300, 300, true}}));
    output::ResetPrinterAccess();
    StartUpTest::SetUp();
    const std::string sample = std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task";
    ASSERT_TRUE(core::ShellCopyOrMove(sample, kSampleNrp, false));
    // The account registers as the group; its company U1 is open (the demo's start).
    control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kSampleNrp) +
                        "\\;bbq=202412--;userid=U1;btype=0;username=东方机械有限公司;upid=G01;"
                        "reginfo=\"userid=G01;btype=9;username=东方机械集团\";" + Connection());
    ASSERT_NE(c->Task(), nullptr);
    ws = c->Workspace();
    const std::string folder = GetSkinFolder("qyyb");
    fs::create_directories(text::LocalPath(folder));
    fs::copy(sample + "/_Resource/skins", text::LocalPath(folder),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    control->SetShowCoolbar(true);
    control->BuildCoolBar(folder + "main.cfg");
    ASSERT_NE(control->CoolBar(), nullptr);
    menu = dynamic_cast<ui::TrpMenuBar*>(control->CoolBar()->FindBand("menubar"))->Menu();
    tools = dynamic_cast<ui::TRpToolBar*>(control->CoolBar()->FindBand("toolbar"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(tools, nullptr);
    ws->GetTabset().SelectReport("ZCFZ");
  }
  void TearDown() override {
    if (ws) ws->CloseTask();
    StartUpTest::TearDown();
    printing::SetBackEnd(nullptr);
    output::ResetPrinterAccess();
  }
  // The server part of the start-up command: none here.
  virtual std::string Connection() { return ""; }

  // Every entry with a command below item, with its path of captions and its state now.
  void Collect(ui::TMenuItem* item, core::ICommander& commander, const std::string& path, std::vector<Entry>& out) {
    for (int i = 0; i < item->Count(); ++i) {
      ui::TMenuItem* child = item->GetItem(i);
      const std::string where = path + ">" + child->GetCaption();
      if (!child->Command.empty())
        out.push_back({where, child->Command, child->Hint, commander.GetCommandState(child, child->Command), child});
      Collect(child, commander, where, out);
    }
  }
  std::vector<Entry> Walk() {
    std::vector<Entry> all;
    Collect(menu, *c, "菜单", all);
    if (ui::TRpPopupMenu* tabs = ws->GetTabset().PopupMenu()) Collect(tabs, *c, "表标签", all);
    if (ui::TRpPopupMenu* book = ws->PopupMenu()) Collect(book, *c, "表格", all);
    for (int i = 0; i < tools->ButtonCount(); ++i) {
      const std::string command = tools->GetButtonName(i);
      const std::string where = "工具栏#" + std::to_string(i);
      if (!command.empty())
        all.push_back({where, command, tools->GetButtonHint(i), c->GetCommandState(tools, command), nullptr, i});
      for (const auto& drop : tools->Menus()) {  // the menu that drops from the button
        if (tools->GetButtonMenu(i) != drop->GetHandle()) continue;
        const size_t first = all.size();
        Collect(drop.get(), *c, where, all);
        for (size_t k = first; k < all.size(); ++k) all[k].button = i;
      }
    }
    return all;
  }
  // A caption as it reads without its access key: "视图(&V)" is "视图".
  static std::string WithoutAccessKey(std::string caption) {
    const size_t mark = caption.find("(&");
    if (mark != std::string::npos && mark + 3 < caption.size() && caption[mark + 3] == ')') caption.erase(mark, 4);
    return caption;
  }
  // The submenu of the item reached by the captions (without their access keys), opened as a
  // person opens it.
  ui::TMenuItem* Open(const std::vector<std::string>& captions) {
    ui::TMenuItem* item = menu;
    for (const std::string& caption : captions) {
      ui::TMenuItem* next = nullptr;
      for (int i = 0; i < item->Count() && !next; ++i)
        if (WithoutAccessKey(item->GetItem(i)->GetCaption()) == caption) next = item->GetItem(i);
      if (!next) return nullptr;
      item = next;
      if (!item->HasHandle()) return nullptr;  // no submenu: nothing opens
      ui::TMessage opening{win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(item->GetHandle()), 0, 0};
      menu->HandleMenuMessage(opening);
    }
    return item;
  }
  // The menu an entry is in: the menu bar's, a button's or a popup menu.
  static ui::TMenu* RootOf(ui::TMenuItem* item) {
    while (item->Parent()) item = item->Parent();
    return dynamic_cast<ui::TMenu*>(item);
  }
  // Runs the entry as a person does: a menu's entry chosen with its menus opened, a tool bar
  // button clicked, an entry of a button's menu chosen from the menu the button drops.
  void Choose(const Entry& e) {
    if (e.button >= 0) {
      tools->UpdateEnabledStates();  // as the bar's timer does while the person moves there
      win::RECT r{};
      win::SendMessage(tools->Handle(), win::TB_GETITEMRECT, static_cast<win::WPARAM>(e.button),
                       reinterpret_cast<win::LPARAM>(&r));
      pick = e.item ? e.item->CommandId() : 0;
      // A drop-down button drops its menu from the arrow; a button with only a menu from its face.
      const bool arrow = e.item && !tools->GetButtonName(e.button).empty();
      win::InjectClickAt(tools->Handle(), arrow ? r.right - 4 : (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      win::PumpMessages();
      return;
    }
    std::vector<ui::TMenuItem*> chain;
    for (ui::TMenuItem* up = e.item->Parent(); up; up = up->Parent()) chain.insert(chain.begin(), up);
    ui::TMenu* root = RootOf(e.item);
    for (ui::TMenuItem* up : chain) {
      if (up != root && !up->HasHandle()) continue;
      ui::TMessage opening{win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(up->GetHandle()), 0, 0};
      root->HandleMenuMessage(opening);
    }
    ui::TMessage chosen{win::WM_COMMAND, static_cast<win::WPARAM>(e.item->CommandId()), 0, 0};
    root->HandleMenuMessage(chosen);
    win::PumpMessages();
  }
  // Every box and dialog is answered: a menu with the entry to choose, a question with 否 or
  // 取消 and a dialog with 取消 (是 and 确定 when yes is set), a save dialog with saveAs when set,
  // a preview by closing it.
  void AnswerAsAPerson() {
    win::SetAnswerProvider([this](win::Question& q) {
      std::string shown = q.text;
      if (q.dialog)
        for (win::HWND w = win::GetWindow(q.dialog, win::GW_CHILD); w; w = win::GetWindow(w, win::GW_HWNDNEXT))
          shown += " " + ui::GetWindowTextString(w);
      asked.push_back(q.kind + "|" + q.caption + "|" + shown);
      // Every dialog that shows is looked at as a person at the keyboard finds it.
      if (q.dialog && win::GetClassNameString(q.dialog) == win::WC_DIALOG) {
        const std::vector<std::string> found = q.kind == "PropertySheet"
                                                   ? tw::testing::SheetKeyFaults(q.dialog, "PMBT")  // 打印设置's tabs
                                                   : tw::testing::DialogKeyFaults(q.dialog);
        keyFaults.insert(keyFaults.end(), found.begin(), found.end());
      }
      if (q.kind == "PopupMenu") {
        // The person moves to the entry below the button to choose it.
        win::InjectMouseMove(q.at.x + 8, q.at.y + 8);
        return std::exchange(pick, 0);
      }
      if (q.kind == "SaveFile" && !saveAs.empty()) {
        q.input = saveAs;
        return static_cast<int>(win::IDOK);
      }
      if (q.text == "TPreviewForm") return 0;  // looked at and closed
      if (q.kind != "MessageBox") return static_cast<int>(yes && q.dialog ? win::IDOK : win::IDCANCEL);
      int buttons[3];
      win::MessageBoxButtons(q.flags, buttons);
      int answer = 0;
      for (int b : buttons)
        if (b == (yes ? win::IDYES : win::IDNO) || (!answer && b == win::IDCANCEL)) answer = b;
      return answer;
    });
  }
  bool Enabled(const std::string& command) { return c->GetCommandState(nullptr, command); }
  std::string Run(const std::string& command) { return control->doCommand2(command); }

  view::TRpWorkSpace* ws = nullptr;
  ui::TRpPopupMenu* menu = nullptr;
  ui::TRpToolBar* tools = nullptr;
  std::vector<std::string> asked;  // kind|caption|text of every question, in order
  std::vector<std::string> keyFaults;  // what the keyboard cannot do in the dialogs shown
  int pick = 0;                    // the entry to choose from the next popup menu
  bool yes = false;
  std::string saveAs;
};

// The same over the loopback report server that publishes the sample task: the account logs in
// before the task opens, and what downloads or submits reaches the server.
class SampleSkinOnServerTest : public SampleSkinTest {
 protected:
  std::string Connection() override {
    const std::string serverRoot = root() + "/server";
    tw::testing::PublishSample(serverRoot);
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    // Logged in first, as the host's start does.
    Run("SetServerUrl serverurl=" + server->url());
    Run("LoginTask taskid=" + tw::testing::kSampleTaskId + ";userid=u1;password=s3cret;btype=0");
    return "serverurl=" + server->url() + ";taskid=" + tw::testing::kSampleTaskId;
  }
  // How often the server was asked for the path.
  int Requests(const std::string& path) {
    const std::string log = server->Log();
    int n = 0;
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++n;
    return n;
  }
  std::string Cell(const std::string& name) { return Run("GetCellValue rpt=ZCFZ;cell=" + name); }
  void Type(const std::string& name, const std::string& value) {
    Run("SetCellValue rpt=ZCFZ;cell=" + name + ";value=" + value);
    ws->PostChanges(false, false);
  }

  std::unique_ptr<tw::testing::ReportServerProcess> server;
};

TEST_F(SampleSkinTest, EveryEntryNamesAKnownCommandAndAGreyedOneSaysWhy) {
  const std::vector<Entry> entries = Walk();
  ASSERT_GT(entries.size(), 50u);
  for (const Entry& e : entries) {
    const std::string name = e.command.substr(0, e.command.find(' '));
    EXPECT_TRUE(c->HasCommandMethod(name)) << e.where << ": " << e.command;
    EXPECT_TRUE(e.enabled || !e.hint.empty()) << e.where << " is greyed without a reason: " << e.command;
  }
  // A greyed entry under the mouse says in the status bar what it does and when it can be used,
  // in whichever of the skin's menus it is.
  int greyed = 0;
  for (const Entry& e : entries) {
    if (e.enabled || !e.item) continue;
    ++greyed;
    ui::TMessage hover{win::WM_MENUSELECT, static_cast<win::WPARAM>(e.item->CommandId()), 0, 0};
    RootOf(e.item)->HandleMenuMessage(hover);
    EXPECT_EQ(ws->StatusBar().PanelText(0), e.hint) << e.where;
  }
  EXPECT_GT(greyed, 10);
  // The audit list's menu: its details need a selected line, and say so.
  Run("AuditAllReport");
  auto& list = dynamic_cast<view::TAuditInfoForm&>(ws->GetAuditForm()).List();
  ASSERT_GT(list.GetItemCount(), 0);
  list.LoadPopupMenu();  // the skin came after the list was made
  std::vector<Entry> audit;
  ASSERT_NE(list.PopupMenu(), nullptr);
  Collect(list.PopupMenu(), list, "审核结果", audit);
  bool details = false;
  for (const Entry& e : audit) {
    EXPECT_TRUE(e.enabled || !e.hint.empty()) << e.where << " is greyed without a reason";
    if (e.command != "details") continue;
    details = true;
    EXPECT_FALSE(e.enabled) << "no line is selected yet";
  }
  ASSERT_TRUE(details) << "the audit list's menu shows a line's details";
  ui::SelectListItem(list.Handle(), 0, true);
  EXPECT_TRUE(list.GetCommandState(nullptr, "details"));
}

TEST_F(SampleSkinTest, TheReportAndZoomMenusFillWhenOpened) {
  ui::TMenuItem* reports = Open({"视图", "报表"});
  ASSERT_NE(reports, nullptr) << "视图>报表 opens a submenu";
  ASSERT_EQ(reports->Count(), 5);
  EXPECT_EQ(reports->GetItem(2)->Command, "gotoReport LR");
  menu->ExecuteItem(reports->GetItem(2));
  EXPECT_EQ(ws->GetTabset().GetCurrentReportName(), "LR");

  ui::TMenuItem* zoom = Open({"视图", "显示比例"});
  ASSERT_NE(zoom, nullptr) << "视图>显示比例 opens a submenu";
  ASSERT_EQ(zoom->Count(), 22);
  ui::TMenuItem* eighty = zoom->GetItem(11);
  ASSERT_EQ(eighty->GetCaption(), "80%");
  menu->ExecuteItem(eighty);
  EXPECT_EQ(ws->GetCurrentView()->ZoomText(), "80%");
}

TEST_F(SampleSkinTest, TheUnitTreeKeepsTheOpenUnitAndHidesAgain) {
  // Another company of the group comes first in the tree; U1 stays the open one.
  Run("AddBbh bbq=202412--;userid=U0;btype=0;username=东方铸造有限公司;upid=G01");
  ws->ChangeBbh("U1", "0");
  Run("ViewBbh tree");
  EXPECT_TRUE(ws->IsBrowserVisible());
  EXPECT_EQ(c->Task()->CurrentBbh.id, "U1") << "the open unit stays open";
  EXPECT_TRUE(Enabled("CalculateAll"));
  EXPECT_TRUE(Enabled("AuditAllReport"));
  Run("ViewBbh none");
  EXPECT_FALSE(ws->IsBrowserVisible());
}

// The window made narrow: the tool bar's buttons go on further rows, each one the window under
// its own face, and the report starts below the last row.
TEST_F(SampleSkinTest, InANarrowWindowTheToolBarWrapsAndTheReportStartsBelowIt) {
  const win::HWND frame = win::GetParent(control->Panel()->Handle());  // the control's own frame
  const struct {
    int width;
    int minRows, maxRows;
  } cases[] = {{1024, 1, 1}, {640, 2, 2}, {400, 3, 4}, {1024, 1, 1}};
  for (const auto& c : cases) {
    win::SetWindowPos(frame, nullptr, 0, 0, c.width, 480, win::SWP_NOMOVE | win::SWP_NOZORDER);
    win::PumpMessages();
    const std::string what = std::to_string(c.width);
    const int rows = static_cast<int>(win::SendMessage(tools->Handle(), win::TB_GETROWS, 0, 0));
    EXPECT_GE(rows, c.minRows) << what;
    EXPECT_LE(rows, c.maxRows) << what;
    for (int i = 0; i < tools->ButtonCount(); ++i) {
      win::RECT r{};
      win::SendMessage(tools->Handle(), win::TB_GETITEMRECT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(&r));
      if (tools->GetButtonName(i).empty() || !tools->IsButtonVisible(i)) continue;
      win::POINT face{r.left + 4, (r.top + r.bottom) / 2};
      EXPECT_EQ(tools->ButtonAtPoint(face.x, face.y), i) << what << " button " << i;
      win::ClientToScreen(tools->Handle(), &face);
      EXPECT_EQ(win::WindowFromPoint(face), tools->Handle()) << what << " button " << i;
    }
    win::RECT bar, report;
    win::GetWindowRect(tools->Handle(), &bar);
    win::GetWindowRect(ws->Handle(), &report);
    EXPECT_LE(bar.bottom, report.top) << what;
    EXPECT_EQ(ws->Top(), control->CoolBar()->Height()) << what;
  }
}

TEST_F(SampleSkinTest, TheBalanceMenuRestatesTheAmountsAndGoesBack) {
  Run("SetCellValue rpt=ZCFZ;cell=D4;value=150000");
  Run("SetCellValue rpt=ZCFZ;cell=D5;value=80499");
  ws->PostChanges(false, false);
  EXPECT_FALSE(Enabled("RoundBalance close")) << "nothing to go back from";
  answers = {win::IDNO};  // the figures need no saving first
  Run("RoundBalance adjusttounit=1000;plugin");
  EXPECT_EQ(Run("GetCellValue rpt=ZCFZ;cell=D4"), "150.00");
  EXPECT_EQ(Run("GetCellValue rpt=ZCFZ;cell=D5"), "80.50");
  EXPECT_TRUE(Enabled("RoundBalance close"));
  Run("RoundBalance close");
  EXPECT_EQ(Run("GetCellValue rpt=ZCFZ;cell=D4"), "150000.00");
}

TEST_F(SampleSkinTest, FindAlsoReplaces) {
  Run("FindReplace");
  ASSERT_TRUE(c->FindForm());
  win::HWND form = c->FindForm()->Handle();
  EXPECT_TRUE(win::IsWindowVisible(form));
  EXPECT_TRUE(win::IsWindowVisible(win::GetDlgItem(form, output::kReplaceButton)));
  EXPECT_TRUE(win::IsWindowVisible(win::GetDlgItem(form, output::kReplaceTextEdit)));
}

// Every enabled entry of the skin chosen as a person chooses it, in the order of the table, its
// questions answered as a person answers them: each asks what it should and nothing more (a
// failure or an unknown command would show as a box), and leaves its work behind. An entry
// greyed at the start runs too when the table sets the scene its hint asks for.
TEST_F(SampleSkinOnServerTest, EveryEnabledEntryDoesItsJob) {
  const std::vector<Entry> entries = Walk();
  control->Callbacks.scriptCall = [this](const std::string& object, const std::string& cmd, const std::string&) {
    if (cmd != "exe") events.push_back(object + "." + cmd);
    return std::string();
  };
  Run("initJsParam page");  // as the desktop host does: the page hears the control
  auto current = [this] { return ws->GetCurrentView(); };
  auto percent = [&] { return std::atoi(current()->ZoomText().c_str()); };
  auto jobs = [] { return static_cast<int>(printing::FolderJobs(kPrinters, "Office").size()); };
  auto& audit = dynamic_cast<view::TAuditInfoForm&>(ws->GetAuditForm()).List();
  const std::string book = root() + "/out/sample.xls";
  fs::create_directories(root() + "/out");
  int run = 0;             // entries run so far
  int seen = 0;            // a count before the entry runs
  bool shown = false;      // a switch before the entry runs
  std::string submitted;  // the figure the last submission sent

  struct Job {
    std::vector<std::string> asks;  // the starts of "kind|caption|text" of its questions, in order
    std::function<void()> before{};  // sets the scene where its work shows
    std::function<void(const Entry&)> check{};
    bool yes = false;  // its work needs 是 or 确定
  };
  const auto flips = [&](std::function<bool()> state) {
    return Job{{}, [&, state] { shown = state(); }, [&, state](const Entry&) { EXPECT_NE(state(), shown); }};
  };
  const auto fills = [](int count) {
    return Job{{}, nullptr, [count](const Entry& e) { EXPECT_EQ(e.item->Count(), count) << "its submenu fills"; }};
  };
  const auto browser = [&](int mode) {
    return Job{{}, [&] { Run("ViewBbh none"); }, [&, mode](const Entry&) {
                 EXPECT_TRUE(ws->IsBrowserVisible());
                 EXPECT_EQ(ws->BrowserMgr().Mode(), mode);
               }};
  };
  const Job calculates{{}, [&] {
                         ws->GetTabset().SelectReport("ZCFZ");
                         for (const char* cell : {"D4=100", "D5=200", "D6=300", "D7=400", "D8=1"})
                           Type(std::string(cell, 2), cell + 3);
                       },
                       [&](const Entry&) { EXPECT_EQ(Cell("D8"), "1000.00") << "资产总计 adds up again"; }};
  const Job audits{{}, [&] {
                     ws->GetTabset().SelectReport("ZCFZ");
                     audit.Clear();
                     Type("D4", "-5");  // 货币资金 below nought
                   },
                   [&](const Entry&) { EXPECT_GT(audit.GetItemCount(), 0) << "the audit lists what it found"; }};
  const auto balances = [&](const std::string& figure) {
    return Job{{"MessageBox|请确定|数据已经修改，需要保存吗？"}, [&] { Type("D4", "150000"); },
               [&, figure](const Entry&) {
                 EXPECT_EQ(Cell("D4"), figure);
                 Run("RoundBalance close");
                 EXPECT_EQ(Cell("D4"), "150000.00");
               }};
  };
  const Job exports{{"SaveFile|另存为", "MessageBox|请确定|已经成功的导出 \"" + book + "\""},
                    [&] { fs::remove(book); }, [&](const Entry&) { EXPECT_GT(fs::file_size(book), 0u); }};
  // The server holds nothing for the unit and period: the person hears so, and the open unit, its
  // period and its figures stay as they were.
  // A figure typed and not submitted is asked about before a download (是 lets it go).
  const std::string asksFirst = "MessageBox|请确定|数据已改变尚未上报";
  const Job findsNothing{{asksFirst, "Dialog|信息|TInfoForm 确定(&O) 没有数据!"}, [&] { Type("D4", "8"); }, [&](const Entry&) {
                           EXPECT_EQ(c->Task()->CurrentBbh.id, "U1");
                           EXPECT_EQ(c->Task()->CurrentBbq, "202412--");
                           EXPECT_EQ(Cell("D4"), "8.00");
                           EXPECT_TRUE(Enabled("SubmitData"));
                         }, true};
  // Another period picked that the server holds nothing of: the person hears so, and it opens for
  // the unit as on its first day.
  const Job opensEmpty{{asksFirst, "Dialog|信息|TInfoForm 确定(&O) 没有数据!"}, [&] { Type("D4", "8"); }, [&](const Entry&) {
                         EXPECT_EQ(c->Task()->CurrentBbh.id, "U1");
                         EXPECT_EQ(c->Task()->CurrentBbq, "202411--");
                         EXPECT_TRUE(Enabled("SubmitData"));
                       }, true};
  // The cell of the balance sheet alone selected, as a click selects it.
  const auto focus = [&](const std::string& cell) {
    ws->GetTabset().SelectReport("ZCFZ");
    current()->UnselectAll();
    current()->SetFocusCell(cell);
    current()->AddToSelection(cell);
  };
  const auto clipboard = [] {
    ui::TClipboard& board = ui::GetClipboard();
    board.Open();
    const std::string text = board.GetText();
    board.Close();
    return text;
  };
  const std::vector<std::pair<std::string, Job>> table = {
      {"SelectAll", {{}, [&] { current()->ClearSelection(); },
                     [&](const Entry&) { EXPECT_GT(current()->GetSelectedCount(), 1); }}},
      {"FindReplace", {{}, nullptr, [&](const Entry&) {
                         ASSERT_TRUE(c->FindForm());
                         EXPECT_TRUE(win::IsWindowVisible(c->FindForm()->Handle()));
                         const std::vector<std::string> found = tw::testing::DialogKeyFaults(c->FindForm()->Handle());
                         keyFaults.insert(keyFaults.end(), found.begin(), found.end());
                         win::ShowWindow(c->FindForm()->Handle(), win::SW_HIDE);
                       }}},
      {"Zoom in", {{}, [&] { current()->ApplyZoomText("100%"); }, [&](const Entry&) { EXPECT_GT(percent(), 100); }}},
      {"Zoom out", {{}, [&] { current()->ApplyZoomText("100%"); }, [&](const Entry&) { EXPECT_LT(percent(), 100); }}},
      {"listZoomRate", fills(22)},
      {"listReport", fills(5)},
      // Greyed at the start, each ready once a cell is selected, a change made or undone.
      {"Copy", {{}, [&] {
                  Type("D4", "123");
                  focus("D4");
                },
                [&](const Entry&) { EXPECT_EQ(clipboard(), "123.00"); }}},
      {"Cut", {{}, [&] {
                 Type("D5", "77");
                 focus("D5");
               },
               [&](const Entry&) {
                 EXPECT_EQ(clipboard(), "77.00");
                 EXPECT_EQ(Cell("D5"), "");
               }}},
      {"Paste", {{}, [&] {
                   ui::GetClipboard().SetAsText("55");
                   focus("D6");
                 },
                 [&](const Entry&) { EXPECT_EQ(Cell("D6"), "55.00"); }}},
      {"Undo", {{}, [&] {
                  Type("D7", "1");
                  focus("D7");
                  Run("Paste 66");
                },
                [&](const Entry&) { EXPECT_EQ(Cell("D7"), "1.00"); }}},
      {"Redo", {{}, [&] {
                  Type("D7", "1");
                  focus("D7");
                  Run("Paste 66");
                  Run("Undo");
                },
                [&](const Entry&) { EXPECT_EQ(Cell("D7"), "66.00"); }}},
      {"GoNextReport", {{}, [&] {
                          ws->GetTabset().SelectReport("ZCFZ");
                          ws->GetTabset().SelectReport("LR");
                          Run("GoBackReport");
                        },
                        [&](const Entry&) { EXPECT_EQ(ws->GetTabset().GetCurrentReportName(), "LR"); }}},
      {"RoundBalance close", {{}, [&] {
                                Type("D4", "150000");
                                Run("RoundBalance adjusttounit=1000;plugin");
                              },
                              [&](const Entry&) { EXPECT_EQ(Cell("D4"), "150000.00"); }}},
      {"GoBackReport", {{}, [&] {
                          ws->GetTabset().SelectReport("ZCFZ");
                          ws->GetTabset().SelectReport("LR");
                        },
                        [&](const Entry&) { EXPECT_EQ(ws->GetTabset().GetCurrentReportName(), "ZCFZ"); }}},
      {"ViewBbh tree", browser(view::TRpBrowserMgr::kTreeMode)},
      {"ViewBbh list", browser(view::TRpBrowserMgr::kListMode)},
      {"ViewBbh none", {{}, [&] { Run("ViewBbh tree"); }, [&](const Entry&) { EXPECT_FALSE(ws->IsBrowserVisible()); }}},
      {"RowColHeaderSwitch", flips([&] { return ws->IsRowColHeaderShown(); })},
      {"StatusBarSwitch", flips([&] { return ws->IsStatusBarVisible(); })},
      {"CalculateAll", calculates},
      {"CalculateCurrentReport", calculates},
      {"AuditAllReport", audits},
      {"AuditCurrentReport", audits},
      {"ShowAuditForm", flips([&] { return ws->IsAuditFormShown(); })},
      {"InforPanelSwitch", flips([&] { return ws->IsInfoPanelVisible(); })},
      {"RoundBalance adjusttounit=1000;plugin", balances("150.00")},
      {"RoundBalance adjusttounit=10000;plugin", balances("15.00")},
      {"Print", {{"Dialog|打印|" + std::string(output::kPrintSelectPageTemplate)}, [&] { seen = jobs(); },
                 [&](const Entry&) { EXPECT_EQ(jobs(), seen + 1) << "the report went to the printer"; }, true}},
      {"Printpreview", {{"Dialog||TPreviewForm"}}},
      {"PrintSetup", {{"PropertySheet|打印设置"}}},
      {"Export way=excel;reports=*B", exports},
      {"Export way=excel", exports},
      {"ImportExcel", {{"OpenFile|打开"}}},
      {"loadData", findsNothing},  // before anything was submitted
      {"SubmitData", {{"MessageBox|请确定|数据没有通过审核", "MessageBox|信息|成功上报数据!"}, [&] {
                        submitted = std::to_string(150000 + run);
                        Type("D4", submitted);
                        seen = Requests("uploaddata");
                      },
                      [&](const Entry&) { EXPECT_EQ(Requests("uploaddata"), seen + 1); }, true}},
      // The session ended meanwhile (as after a timeout): the download logs in again first.
      {"loadData bbq=202412--", {{asksFirst, "MessageBox|信息|东方机械有限公司 2024年12月的数据已从服务器下载。"},
                                 [&] {
                                   Type("D4", "7");
                                   c->Server().LoginOut();
                                 },
                                 [&](const Entry&) {
                                   EXPECT_EQ(Cell("D4"), submitted + ".00") << "the figure submitted comes back";
                                   EXPECT_EQ(c->Task()->CurrentBbh.id, "U1");
                                 },
                                 true}},
      {"loadData bbq=202411--", opensEmpty},
      {"About", {{"MessageBox|信息|欢迎使用报表采集客户端!"}}},
      {"executeJS cmd=close", {{}, nullptr, [&](const Entry&) {
                                 EXPECT_EQ(events, std::vector<std::string>{"page.close"}) << "the page closes";
                               }}},
  };

  int enabled = 0;
  for (const Entry& e : entries) {
    if (!e.enabled) continue;
    ++enabled;
    bool listed = false;
    for (const auto& [command, job] : table) listed = listed || command == e.command;
    EXPECT_TRUE(listed) << e.where << " has no check in the table: " << e.command;
  }
  AnswerAsAPerson();
  saveAs = book;
  for (const auto& [command, job] : table) {
    EXPECT_TRUE(!job.asks.empty() || job.check) << command << " would pass doing nothing";
    for (const Entry& e : entries) {
      if (e.command != command) continue;
      SCOPED_TRACE(e.where + " " + e.command);
      run += e.enabled;
      if (job.before) job.before();
      // Greyed only while its reason holds.
      ASSERT_TRUE(c->GetCommandState(e.item ? static_cast<vcl::TObject*>(e.item) : tools, e.command));
      asked.clear();
      events.clear();
      yes = job.yes;
      Choose(e);
      std::vector<std::string> questions;
      bool dropped = false;
      for (const std::string& q : asked) {
        if (q.rfind("PopupMenu|", 0) == 0) dropped = true;
        else questions.push_back(q);
      }
      EXPECT_EQ(dropped, e.button >= 0 && e.item != nullptr) << "a button's menu drops for its entries";
      EXPECT_EQ(questions.size(), job.asks.size()) << ::testing::PrintToString(questions);
      for (size_t k = 0; k < std::min(questions.size(), job.asks.size()); ++k)
        EXPECT_EQ(questions[k].rfind(job.asks[k], 0), 0u) << questions[k] << " is not " << job.asks[k];
      if (job.check) job.check(e);
    }
    EXPECT_NE(std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.command == command; }),
              entries.end())
        << "no entry of the skin runs " << command;
  }
  EXPECT_EQ(run, enabled);
  EXPECT_EQ(keyFaults, std::vector<std::string>{}) << "the dialogs the menus open, by the keys alone";
}

}  // namespace
}  // namespace tw::host::testing
