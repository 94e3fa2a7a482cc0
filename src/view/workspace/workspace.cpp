/*
 * Builds the main workspace window and keeps its panes, status bar, splitters and background in
 * step. AfterCreate makes the children and wires their callbacks; from then on the Show methods
 * change a visibility flag, height or splitter position and DoLayout works out all the rectangles
 * from those. The splitters thus hold layout state, not just pictures of it: the browser's
 * visibility is its bar's position, the information panel's is its bar's flag. A list of live
 * workspaces lets code without a window at hand find the one that shows a task. The destructor
 * takes things down in a fixed order, task first and child windows after.
 */
#include "view/workspace/workspace.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

#include "core/commander.h"
#include "core/exception.h"
#include "core/logger.h"
#include "core/rp_property.h"
#include "model/defs/task_reg_info.h"
#include "model/api/task_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/task/task.h"
#include "server/plans/copy_cells.h"
#include "view/report/abstract_report_editor.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/win.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/menu_loader.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/splitter_bar.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/browser/browser_mgr.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/workspace_audit_target.h"
#include "view/workspace/workspace_panels.h"

using namespace win;

namespace tw::view {

namespace {

// One flag for the whole process beside each workspace's own silent_, so it can be read without a
// workspace; the last SetSilentMode call decides it.
std::atomic<bool> g_silent{false};

// The live workspaces (one in the program), for the plans' "calc" values: what the current view
// of a task shows.
std::vector<TRpWorkSpace*>& LiveWorkspaces() {
  // A function-local static is built on first use, so the list does not depend on the order in
  // which globals are initialized.
  static std::vector<TRpWorkSpace*> live;
  return live;
}

// Fills the state from the workspace whose open task is the given one. No match, no current view
// or a view without a report gives false; a view with no focused cell still gives true, with empty
// cell name and value.
bool CurrentViewOf(model::ITask& task, server::TCalcViewState& state) {
  for (TRpWorkSpace* ws : LiveWorkspaces()) {
    model::TTask* open = ws->Task();
    if (!open || open->GetITask(false).get() != &task) continue;
    TAbstractReportEditor* view = ws->GetCurrentView();
    if (!view || !view->Report()) return false;
    state.ReportName = view->Report()->Name;
    model::TContextCell* cell = view->GetFocusCell();
    state.CellName = cell ? cell->GetName() : std::string();
    // For a TReport2 report the cell's name is passed on but its value stays empty.
    const bool planar = dynamic_cast<model::TReport2*>(view->Report()) != nullptr;
    state.CellValue = cell && !planar ? view->GetCellValue(*cell) : std::string();
    return true;
  }
  return false;
}

constexpr int kSplitterThickness = 3;
constexpr int kBrowserLeft = 175;
constexpr int kStatusHeight = 18;

// A child that fails while it is freed is shown, never raised out of a destructor.
template <class T>
void FreeShowingError(std::unique_ptr<T>& window) {
  try {
    window.reset();
  } catch (const std::exception& e) {
    ui::ShowErrorText(e.what());
  }
}

}  // namespace

bool WorkSpaceSilent() { return g_silent.load(); }

TRpWorkSpace* TRpWorkSpace::ShowingTask(const model::TTask* task) {
  // Without this test a null task would match a workspace that has no task open.
  if (!task) return nullptr;
  for (TRpWorkSpace* ws : LiveWorkspaces())
    if (ws->Task() == task) return ws;
  return nullptr;
}

TRpWorkSpace::TRpWorkSpace(HWND parent, bool edgeStyle)
    : TWindow(parent, edgeStyle ? WS_EX_WINDOWEDGE : 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN),
      edgeStyle_(edgeStyle) {}

// The children are made here and not in the constructor because they need this window's handle as
// parent. The report workspace comes before anything that calls GetTaskBook, and both splitters
// and the panel come before the first ShowStatusBar, which moves the bar and lays out.
void TRpWorkSpace::AfterCreate() {
  LiveWorkspaces().push_back(this);
  server::SetCalcViewProvider(CurrentViewOf);
  background_ = Make<TRpWorkSpaceBackGround>(Handle());
  statusBar_ = Make<TRpStatusbar>(Handle());
  statusBar_->SetTextLayout();
  reportWorkSpace_ = Make<TRpReportWorkSpace>(Handle(), edgeStyle_, *this);
  browserMgr_ = Make<TRpBrowserMgr>(Handle());
  browserMgr_->OnUnitChange = [this](const std::string& oldId, const std::string& oldType,
                                     const std::string& newId, const std::string& newType,
                                     bool& accepted) {
    OnBrowserUnitChange(oldId, oldType, newId, newType, accepted);
  };
  browserMgr_->OnLeave = [this] { GetTaskBook().SetFocus(); };
  browserMgr_->OnStatusText = [this](TRpBrowserMgr*, const std::string& text) {
    // Panel 0 must exist before text is put in it, so a bar without panels gets its text layout
    // back first.
    if (statusBar_->PanelCount() == 0) statusBar_->SetTextLayout();
    statusBar_->SetPanelText(0, text);
  };
  InstallBookHandlers();

  browserSplitter_ = Make<ui::TSplitterBar>(Handle());
  browserSplitter_->Vertical = true;
  browserSplitter_->SetBounds(kBrowserLeft, 0, kSplitterThickness, 100);
  panelSplitter_ = Make<ui::TSplitterBar>(Handle());
  panelSplitter_->Vertical = false;
  panelSplitter_->SetBounds(0, 400, 100, kSplitterThickness);
  panelSplitter_->SetFarMargin(kStatusHeight);
  panelSplitter_->SetVisible(false);
  // The panel keeps the height the bar was dropped at, so the bar stays where it was put.
  panelSplitter_->OnMoved = [this](ui::TWindow*) {
    // With the status bar at 582 and the splitter, 3 high, dropped at 400, the panel height
    // becomes 582 - 400 - 3 = 179.
    panelHeight_ = statusBar_->Top() - panelSplitter_->Top() - panelSplitter_->Height();
  };
  infoPanel_ = Make<TRpWorkspaceInformationPanel>(Handle());
  infoPanel_->SetVisible(false);

  core::TRpProperty& props = core::GetRpProperty();
  // Set before the call below, because ShowStatusBar(false) hides the bar only when its height is
  // above zero.
  statusHeight_ = kStatusHeight;
  ShowStatusBar(props.getBool("showstatusbar", false));
  ShowRowColHeader(props.getBool("showrowcolheader", false));
  GetTaskBook().SetHideZero(props.getBool("notshowzero", GetTaskBook().HideZero()));
  statusBar_->ViewCellNote = props.getBool("viewcellnote", true);
  ShowBackground(true);
  DoLayout();
}

TRpWorkSpace::~TRpWorkSpace() {
  // Taken off the list first, so that lookups made while the task closes no longer find a
  // workspace that is going away.
  std::erase(LiveWorkspaces(), this);
  cachedBbhs_.clear();
  try {
    CloseTask();
  } catch (const std::exception& e) {
    core::GetLogger()->WriteEntry(std::string("close on destruction: ") + e.what());
  }
  // A task the close query kept is still let go: nothing outlives the workspace.
  if (task_) {
    try {
      DropTask();
    } catch (const std::exception& e) {
      core::GetLogger()->WriteEntry(std::string("free on destruction: ") + e.what());
    }
  }
  // Has to run while the task book and status bar still exist, as the values are read from them.
  StorePaneProperties();
  // The callbacks reach into the task book and status bar, which are freed before or right after
  // the browser, so they are cut before any window goes.
  if (browserMgr_) {
    browserMgr_->OnUnitChange = nullptr;
    browserMgr_->OnStatusText = nullptr;
    browserMgr_->OnLeave = nullptr;
  }
  FreeShowingError(reportWorkSpace_);
  FreeShowingError(browserMgr_);
  FreeShowingError(statusBar_);
  FreeShowingError(browserSplitter_);
  FreeShowingError(panelSplitter_);
  FreeShowingError(background_);
  auditForm_ = nullptr;
  FreeShowingError(infoPanel_);
  popupMenu_.reset();
  scriptWorkSpace_ = nullptr;
}

void TRpWorkSpace::StorePaneProperties() {
  core::TRpProperty& props = core::GetRpProperty();
  props.setbool("showstatusbar", IsStatusBarVisible());
  props.setbool("showrowcolheader", IsRowColHeaderShown());
  props.setbool("notshowzero", GetTaskBook().HideZero());
  props.setbool("viewcellnote", statusBar_->ViewCellNote);
}

// ---- layout

void TRpWorkSpace::DoResize() { DoLayout(); }

void TRpWorkSpace::DoLayout() {
  // A resize can arrive while the children are still being made. The panel is the last of them, so
  // once it exists the others do too.
  if (!statusBar_ || !infoPanel_) return;
  const RECT c = ClientRect();
  const int W = c.right - c.left, H = c.bottom - c.top;
  const int S = IsStatusBarVisible() ? statusHeight_ : 0;
  statusBar_->SetBoundsRect(RECT{0, H - S, W, H});
  const int splitterH = panelSplitter_->Height();
  // The panel keeps its height while there is room; in a window too low for it, it gives way
  // down to the report's tab strip, so that neither the tabs nor the panel's own top (its close
  // button) go under the bars above the workspace.
  const int room = std::max(0, H - S - splitterH - reportWorkSpace_->TabsetHeight());
  // In a client 600 high with an 18 status bar, a 3 splitter and an 18 tab strip, room is 561; a
  // panel of 179 fits and T is 600 - 179 - 3 - 18 = 400. At a height of 200, room is 161, the
  // panel shrinks to that and T is 18, just the tab strip. panelHeight_ itself is not changed, so
  // the panel grows back with the window.
  const int T = panelSplitter_->GetVisible() ? H - std::min(panelHeight_, room) - splitterH - S : H - S;
  panelSplitter_->SetBounds(panelSplitter_->Left(), T, W, splitterH);
  browserSplitter_->SetBounds(browserSplitter_->Left(), 0, browserSplitter_->Width(), T);
  infoPanel_->SetBoundsRect(RECT{0, T + splitterH, W, H - S});
  // The splitter's left edge divides browser and reports. Hidden, it stands at minus its own
  // width, so the report area starts at 0.
  const int browserRight = browserSplitter_->Left();
  reportWorkSpace_->SetBoundsRect(RECT{browserRight + browserSplitter_->Width(), 0, W, T});
  browserMgr_->SetBoundsRect(RECT{0, 0, browserRight, T});
  background_->SetBoundsRect(RECT{0, 0, W, H - S});
}

// ---- panes

bool TRpWorkSpace::IsBrowserVisible() const {
  // Shown, the bar ends at 175 + 3 = 178; hidden, it is parked at -3 and ends at 0, which counts
  // as not visible.
  return browserSplitter_->Left() + browserSplitter_->Width() > 0;
}
bool TRpWorkSpace::IsStatusBarVisible() const { return statusHeight_ > 0 && statusBar_->GetVisible(); }
bool TRpWorkSpace::IsRowColHeaderShown() const { return GetTaskBook().HeadersShown(); }
bool TRpWorkSpace::IsTabsetVisible() const { return reportWorkSpace_->TabsetHeight() > 0; }
bool TRpWorkSpace::IsInfoPanelVisible() const { return panelSplitter_->GetVisible(); }
bool TRpWorkSpace::IsBackgroundVisible() const { return background_->GetVisible(); }

void TRpWorkSpace::ShowBrowser(bool show) {
  if (show && !IsBrowserVisible()) {
    // For this registration type the browser stays hidden, whatever the caller asked for.
    if (task_ && task_->RegInfo().GetRegTypeCode() == "0") return;
    browserSplitter_->SetLeft(kBrowserLeft);
  } else if (!show && IsBrowserVisible()) {
    // The keys in the browser go back to the report, not nowhere.
    const win::HWND focus = win::GetFocus();
    if (focus && (focus == browserMgr_->Handle() || win::IsChild(browserMgr_->Handle(), focus))) GetTaskBook().SetFocus();
    browserSplitter_->SetLeft(-browserSplitter_->Width());
  }
  DoLayout();
}

// The height and the visible flag change together, and nothing moves when the bar is already in
// the wanted state. The panel splitter's far margin follows the height, so the room kept below it
// matches the bar; DoLayout then places everything from panelHeight_.
void TRpWorkSpace::ShowStatusBar(bool show) {
  const bool shown = statusBar_->GetVisible() && statusHeight_ > 0;
  if (show && !shown) {
    statusHeight_ = kStatusHeight;
    statusBar_->SetVisible(true);
    panelSplitter_->SetFarMargin(kStatusHeight);
    panelSplitter_->SetTop(panelSplitter_->Top() - kStatusHeight);
  } else if (!show && shown) {
    statusHeight_ = 0;
    statusBar_->SetVisible(false);
    panelSplitter_->SetFarMargin(0);
    panelSplitter_->SetTop(panelSplitter_->Top() + kStatusHeight);
  }
  DoLayout();
}

void TRpWorkSpace::ShowRowColHeader(bool show) { GetTaskBook().ShowHeaders(show); }

TRpTabset& TRpWorkSpace::GetTabset() const { return reportWorkSpace_->Tabset(); }
TRpTaskBook& TRpWorkSpace::GetTaskBook() const { return reportWorkSpace_->TaskBook(); }

void TRpWorkSpace::ShowTabset(bool show) { reportWorkSpace_->SetTabsetHeight(show ? 18 : 0); }

void TRpWorkSpace::ShowInfoPanel(bool show) {
  if (show) {
    // An information panel without a child window has nothing to show and stays closed.
    if (!infoPanel_->FirstChild()) return;
    const RECT c = ClientRect();
    panelSplitter_->SetTop((c.bottom - c.top) - 200);
    // Placed by program like a drag: the panel takes the height from the bar down.
    panelSplitter_->SetVisible(true);
    // Calling the handler by hand sets panelHeight_, from which DoLayout places the bar; without
    // it the old height would win over the position just set. A client 600 high puts the bar at
    // 400, giving 179 with the status bar shown and 197 without, since a hidden status bar is laid
    // out at the bottom edge.
    panelSplitter_->OnMoved(panelSplitter_.get());
    infoPanel_->SetVisible(true);
    infoPanel_->FitChild();
  } else {
    // Marking is switched off before the panel disappears, so the audit form does not stay in that
    // mode unseen.
    if (auditForm_) auditForm_->SetMarking(false);
    panelSplitter_->SetVisible(false);
    infoPanel_->SetVisible(false);
  }
  DoLayout();
}

void TRpWorkSpace::ShowBackground(bool show) {
  background_->SetVisible(show);
  reportWorkSpace_->SetVisible(!show);
  browserMgr_->SetVisible(!show);
  browserSplitter_->SetVisible(!show);
  // The panel splitter's flag is left alone here and remembers whether the panel was open, so the
  // panel comes back when the background goes.
  infoPanel_->SetVisible(!show && IsInfoPanelVisible());
  DoLayout();
}

// ---- menus, commander, flags

void TRpWorkSpace::LoadPopupMenu(const std::string& fileName) {
  // The old menu goes first: a missing file or a failed load leaves the workspace with no popup
  // menu, not with the previous one.
  popupMenu_.reset();
  try {
    if (!vcl::FileExists(fileName)) return;
    auto menu = std::make_unique<ui::TRpPopupMenu>();
    menu->Owner = Handle();
    ui::LoadPopupMenuFile(menu.get(), fileName);
    menu->SetCommander(commander_.get());
    // Stored only once it is fully loaded and has its commander, so a half-read menu is never
    // kept.
    popupMenu_ = std::move(menu);
  } catch (const std::exception&) {
    popupMenu_.reset();
  }
}

void TRpWorkSpace::SetCommander(core::ICommander* commander) {
  // Kept as well as passed on, because a popup menu loaded later takes its commander from here.
  commander_ = core::Ref<core::ICommander>(commander);
  if (popupMenu_) popupMenu_->SetCommander(commander);
  if (auditForm_) auditForm_->setCommander(commander);
  browserMgr_->SetCommandTarget(commander);
  GetTaskBook().SetCommander(commander);
}

std::string TRpWorkSpace::RunCommand(const std::string& command) {
  std::string result;
  if (commander_) commander_->Execute(this, command, result);
  return result;
}

void TRpWorkSpace::SetSilentMode(bool silent) {
  silent_ = silent;
  g_silent = silent;
}

// Replaces the list with the non-empty lines of the text, with LF or CRLF endings: "a\r\n\nb"
// gives "a" and "b".
void TRpWorkSpace::SetCachedBbhs(const std::string& lines) {
  cachedBbhs_.clear();
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    // A last line without a line feed runs to the end of the text; start then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) cachedBbhs_.push_back(line);
    start = end + 1;
  }
}

void TRpWorkSpace::AddCachedBbh(const std::string& entry) { cachedBbhs_.push_back(entry); }

// ---- window messages

void TRpWorkSpace::Dispatch(ui::TMessage& m) {
  // Windows uses the low four bits of a system command for itself, so they are masked off before
  // comparing. Closing ends the message loop and skips the default handling, which would destroy
  // the window at once.
  if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == SC_CLOSE) {
    PostQuitMessage(0);
    return;
  }
  if (m.Msg == WM_SHOWWINDOW && m.WParam) DoLayout();
  TWindow::Dispatch(m);
  // Popup menus are owned by this window, so their drawing and command messages arrive here and
  // are passed on after the window's own handling.
  if (m.Msg == WM_DRAWITEM || m.Msg == WM_COMMAND || m.Msg == WM_INITMENUPOPUP || m.Msg == WM_MENUSELECT)
    ui::ForwardToPopupList(m);
}

}  // namespace tw::view
