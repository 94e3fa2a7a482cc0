/*
 * Runs the modal print preview: ShowPrintPreview checks for a printer, makes the form, gives it
 * the task and then the report at the saved rate, and loops until Closed_ is set. The task must
 * come first, because it fills the list in which SetReport looks the report up. Tool-bar buttons
 * and Alt keys both end in Execute, which finds a "cmd" method by name, and the page methods pass
 * the work on to the page area. Reports whose rows were hidden are remembered by name so that the
 * destructor can restore them.
 */
#include "output/print/preview/preview_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/number_text.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "model/api/task_interfaces.h"
#include "output/print/dialogs/print_set.h"
#include "output/print/preview/preview_loop.h"
#include "output/print/preview/preview_window.h"
#include "output/print/printer_access.h"
#include "output/print/report_print.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/modal_loop.h"
#include "platform/win/win.h"
#include "ui/bars/markup_lines.h"
#include "ui/controls/my_combobox.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {

namespace {

constexpr const char* kRateProperty = "preview.viewrate";
// The %s takes the tool-bar file's name without its folder. Build finds the two lists by the band
// names "rpts" and "viewrate", and SetTask hides "rpts" by name, so a band renamed here must be
// renamed there too.
constexpr const char* kBandsFormat =
    "<band name=rpts type=combobox caption=\"报表:\" width=180 readonly=true  fixed=true/>\r\n"
    "<band name=viewrate type=combobox caption=\"显示比例:\" width=60 fixed=true/>\r\n"
    "<band name=toolbar type=toolbar fn=%s width=1000 fixed=true/>";
// Each command needs an entry in kCommands under "cmd" plus its name. CommandOfLetter also reads
// this text and relies on one button to a line, with the caption before the command.
constexpr const char* kToolBar =
    "#<? image=tool.bmp>\r\n"
    "<button caption=\"打印(&P)\" image=0 command=\"print\"/>\r\n"
    "<button caption=\"设置(&S)\" image=1 command=\"printSet\"/>\r\n"
    "<button caption=\"|<\" image=3 command=\"firstPage\" hint=\"第一页\"/>\r\n"
    "<button caption=\"<\" image=3 command=\"priorPage\" hint=\"上一页\"/>\r\n"
    "<button caption=\">\" image=3 command=\"nextPage\" hint=\"下一页\"/>\r\n"
    "<button caption=\">|\" image=3 command=\"lastPage\" hint=\"最后一页\"/>\r\n"
    "<button caption=\"关闭(&C)\" image=4 command=\"PrintPreviewClose\"/>\r\n";

// The command of the tool bar's button whose caption has the access key; "" for none.
std::string CommandOfLetter(char key) {
  const std::string bar = kToolBar;
  const std::string captionMark = "caption=\"", commandMark = "command=\"";
  for (size_t at = bar.find(captionMark); at != std::string::npos; at = bar.find(captionMark, at + 1)) {
    const size_t start = at + captionMark.size();
    const std::string caption = bar.substr(start, bar.find('"', start) - start);
    const size_t command = bar.find(commandMark, start), lineEnd = bar.find('\n', start);
    // A command counts only on the caption's own line; otherwise a button without one would take
    // the command of the next. For 'S' the scan passes "打印(&P)", stops at "设置(&S)" and gives
    // "printSet".
    if (command == std::string::npos || command > lineEnd || AccessKey(caption) != key) continue;
    const size_t from = command + commandMark.size();
    return bar.substr(from, bar.find('"', from) - from);
  }
  return "";
}

using TCommandMethod = void (TPreviewForm::*)();
struct TPublished {
  const char* name;
  TCommandMethod method;
};
const TPublished kCommands[] = {
    {"cmdfirstPage", &TPreviewForm::cmdfirstPage},   {"cmdLastPage", &TPreviewForm::cmdLastPage},
    {"cmdNextPage", &TPreviewForm::cmdNextPage},     {"cmdPriorPage", &TPreviewForm::cmdPriorPage},
    {"cmdPrint", &TPreviewForm::cmdPrint},           {"cmdPrintSet", &TPreviewForm::cmdPrintSet},
    {"cmdPrintPreviewClose", &TPreviewForm::cmdPrintPreviewClose},
    {"cmdZoomIn", &TPreviewForm::cmdZoomIn},         {"cmdZoomOut", &TPreviewForm::cmdZoomOut},
};

// The prefix is added here, so the markup says "lastPage" where the table has "cmdLastPage"; case
// does not matter. An unknown command gives null, which Execute reports.
TCommandMethod FindCommand(const std::string& command) {
  for (const TPublished& p : kCommands)
    if (text::AnsiSameText(p.name, "cmd" + command)) return p.method;
  return nullptr;
}

// Removes the temporary files at the end of the lifetime, also on failure.
struct TTempFiles {
  std::vector<std::string> names;
  ~TTempFiles() {
    for (const std::string& name : names) vcl::DeleteFile(name);
  }
};

}  // namespace

// RateChosen strips the last character of an item, so each must end in the percent sign. Positions
// matter too: Build preselects index 6, and the inserted-printing preview pairs every index with
// kInsertPreviewRates. An item added here must be added there at the same place.
const std::vector<std::string>& PreviewRateItems() {
  static const std::vector<std::string> items = {"10%",  "30%",  "50%",  "70%",  "80%", "90%",
                                                 "100%", "110%", "130%", "150%", "200%"};
  return items;
}

// ---- the cool bar

TPreviewCoolBar::TPreviewCoolBar(HWND parent, TPreviewForm& form) : TRpCoolBar(parent), Form_(form) {}

void TPreviewCoolBar::Build() {
  // The band file names the tool-bar file beside it, as skins do.
  TTempFiles files;
  const std::string toolBar = core::getTempFileName(".tmp");
  // Each name is recorded before its file is written, so a failed write is cleaned up as well. The
  // files go when Build returns, so LoadFromFile must have finished with them by then.
  files.names.push_back(toolBar);
  core::str2file(kToolBar, toolBar);
  const std::string bands = core::getTempFileName(".tmp");
  files.names.push_back(bands);
  const std::string toolBarName = toolBar.substr(ui::FolderOfFile(toolBar).size());
  char text[600];
  std::snprintf(text, sizeof text, kBandsFormat, toolBarName.c_str());
  core::str2file(text, bands);
  LoadFromFile(bands);
  // The cast gives null when the band is missing or holds another kind of control, hence the
  // checks below; KeepChildWidth accepts null as well.
  Reports_ = dynamic_cast<ui::TMyCombobox*>(FindBand("rpts"));
  Rates_ = dynamic_cast<ui::TMyCombobox*>(FindBand("viewrate"));
  // A narrow window puts the tool bar on a row of its own; the lists keep their widths then
  // rather than stretching to the end of the first row.
  KeepChildWidth(Reports_);
  KeepChildWidth(Rates_);
  if (Reports_) {
    Reports_->AutoDropWidth = true;
    Reports_->OnChanging = [this](ui::TMyCombobox*, int index, bool&) { Form_.ReportChosen(index); };
  }
  if (Rates_) {
    Rates_->SetItems(PreviewRateItems());
    Rates_->OnChanging = [this](ui::TMyCombobox*, int index, bool&) { Form_.RateChosen(index); };
    Rate = 1;
    Rates_->SetItemIndex(6);  // "100%"
  }
}

void TPreviewCoolBar::KeepChildWidth(ui::TWindow* child) {
  const std::vector<ui::TWindow*>& children = BandChildren();
  const auto at = std::find(children.begin(), children.end(), child);
  // A null child, or one that is in no band, is left alone. Otherwise its position among the band
  // children serves as the rebar's band index, so the two orders must agree.
  if (!child || at == children.end()) return;
  const WPARAM index = static_cast<WPARAM>(at - children.begin());
  REBARBANDINFO info{};
  info.cbSize = sizeof info;
  // With only the style in the mask, reading and writing back touch nothing else of the band, and
  // the flag is added to the styles it already has.
  info.fMask = RBBIM_STYLE;
  if (!SendMessage(Handle(), RB_GETBANDINFO, index, reinterpret_cast<LPARAM>(&info))) return;
  info.fStyle |= RBBS_FIXEDSIZE;
  SendMessage(Handle(), RB_SETBANDINFO, index, reinterpret_cast<LPARAM>(&info));
}

// ---- the form

TPreviewForm::TPreviewForm(HWND owner)
    : TWindow(owner, WS_EX_DLGMODALFRAME, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX) {}

void TPreviewForm::AfterCreate() {
  SetText("打印预览");
  // The page area is made before the form becomes the bar's commander, because GetCommandState and
  // IsCommandVisible use it without a null check. Sizing comes last, when both children are there
  // to be laid out.
  PageArea_ = ui::TWindow::Make<TRpPreviewWindow>(Handle());
  CoolBar_ = ui::TWindow::Make<TPreviewCoolBar>(Handle(), *this);
  CoolBar_->Build();
  CoolBar_->SetVisible(true);
  CoolBar_->SetCommander(this);
  // The preview fills the desktop less 50 pixels on every side.
  RECT desk{};
  GetWindowRect(GetDesktopWindow(), &desk);
  // On a desktop of 1920 by 1080 this gives a window of 1820 by 980 at 50, 50.
  SetBounds(desk.left + 50, desk.top + 50, desk.right - desk.left - 100, desk.bottom - desk.top - 100);
}

TPreviewForm::~TPreviewForm() {
  try {
    // Saved as a whole percentage, which ShowPrintPreview divides by 100 again: 0.7 is stored as
    // "70".
    core::GetRpProperty().setValue(kRateProperty, std::to_string(core::RoundEven(Rate_ * 100)));
    // The bar holds a reference to this form, so it is destroyed while the form's members still
    // exist. Both children are gone before the rows come back.
    CoolBar_.reset();
    PageArea_.reset();
    if (Task_)
      for (const std::string& name : HiddenReports_)
        if (core::Ref<model::IReport> report = Task_->getReportByName(name)) report->RestoreHiddenRowsCols();
  } catch (const std::exception&) {
    // A destructor never raises; the rows of a report that failed stay as they are.
  }
}

std::string TPreviewForm::DisplayText(model::IReport& report) {
  // Name "R1" with alias "Sales" gives "R1   Sales". ReportChosen cuts the name off again at the
  // three blanks, so the separator must be the same in both places.
  std::string shown = report.getAlias();
  if (shown.empty()) shown = report.getCaption();
  return shown.empty() ? report.getName() : report.getName() + "   " + shown;
}

void TPreviewForm::SetTask(const core::Ref<model::ITask>& task) {
  Task_ = task;
  if (!CoolBar_ || !CoolBar_->ReportList()) return;
  // Without a task there is nothing to choose from, so the whole band is hidden. With one,
  // ordinary reports come first and analysis reports after them; the order is free to change,
  // since a choice is resolved by name and not by index.
  if (!task) {
    CoolBar_->ShowBandByName("rpts", false);
    return;
  }
  std::vector<std::string> items;
  auto add = [&](const core::Ref<model::IReport>& report) {
    try {
      if (report && report->IsVisible()) items.push_back(DisplayText(*report));
    } catch (const std::exception&) {
      // A report whose file cannot be read is not offered.
    }
  };
  for (int i = 0; i < task->getReportCount(); ++i) add(task->getReportbyIndex(i));
  for (int i = 0; i < task->getAnalysisReportCount(); ++i) add(task->getAnalysisReportbyIndex(i));
  CoolBar_->ReportList()->SetItems(items);
}

void TPreviewForm::HideRowsOf(model::IReport& report) {
  // Hides once per report name, so coming back to a report shown earlier does not hide its rows a
  // second time. The name is recorded before the hiding, so the destructor also restores a report
  // whose hiding failed midway.
  const std::string name = report.getName();
  for (const std::string& hidden : HiddenReports_)
    if (hidden == name) return;
  HiddenReports_.push_back(name);
  report.HidePrintRowsCols();
}

void TPreviewForm::SetReport(const core::Ref<model::IReport>& report, double rate) {
  if (!report) return;
  // Rows are hidden before the page area gets the report, so it works with the rows that will
  // print. The command states follow after it, because they are answered from the page area.
  HideRowsOf(*report);
  Rate_ = rate;
  Report_ = report;
  PageArea_->SetReport(report, rate);
  CoolBar_->UpdateCommandStates();
  if (ui::TMyCombobox* list = CoolBar_->ReportList()) {
    const std::string text = DisplayText(*report);
    // The list holds only texts, so the report is found by its display text. It stays at -1 for a
    // report that SetTask left out, for example one that is not visible.
    int found = -1;
    for (int i = 0; i < list->ItemCount() && found < 0; ++i)
      if (text::AnsiSameText(list->GetItemText(i), text)) found = i;
    list->SetItemIndex(found);
  }
  // Set as text and not by index, because a saved rate need not be one of the items: 0.75 shows as
  // "75%".
  if (ui::TMyCombobox* rates = CoolBar_->RateList()) rates->SetText(std::to_string(core::RoundEven(rate * 100)) + "%");
}

void TPreviewForm::SetRate(double rate) {
  Rate_ = rate;
  PageArea_->SetRate(rate);
}

void TPreviewForm::ReportChosen(int index) {
  ui::TMyCombobox* list = CoolBar_->ReportList();
  if (!list || index < 0 || !Task_) return;
  const std::string text = list->GetItemText(index);
  // For a report without alias or caption there is no separator: find gives npos and substr
  // returns the whole text, which is then the plain name.
  const std::string name = text.substr(0, text.find("   "));
  if (core::Ref<model::IReport> report = Task_->getReportByName(name)) SetReport(report, CoolBar_->Rate);
}

void TPreviewForm::RateChosen(int index) {
  ui::TMyCombobox* rates = CoolBar_->RateList();
  if (!rates || index < 0) return;
  std::string text = rates->GetItemText(index);
  // Drops the percent sign: "70%" becomes "70" and then 0.7. Text that is not a number counts as
  // 0, and the page area keeps the rate it has.
  if (!text.empty()) text.pop_back();
  int percent = 0;
  if (!core::TryParseInt(text, &percent)) percent = 0;
  CoolBar_->Rate = percent / 100.0;
  if (CoolBar_->Rate > 0) SetRate(CoolBar_->Rate);
}

// ---- commands

void TPreviewForm::Execute(vcl::TObject*, const std::string& command, std::string& result) {
  result.clear();
  const TCommandMethod method = FindCommand(command);
  if (!method) {
    ui::ShowErrorText("commander : \"" + command + "\" not found in uprintPreviewForm", Handle());
    return;
  }
  try {
    (this->*method)();
  } catch (const std::exception& e) {
    // An empty message or "cancel" stands for a deliberate stop: no box appears and the command
    // states are not refreshed. Other failures are shown, and the refresh below still runs.
    const std::string message = e.what();
    if (message.empty() || message == "cancel") return;
    ui::ShowErrorText("commander :a exception raised when invoke \"" + command + "\".\r\n" + message, Handle());
  }
  if (CoolBar_) CoolBar_->UpdateCommandStates();
}

namespace {

// Page commands, found without regard to case as the commands themselves are.
bool IsPageCommand(const std::string& command) {
  std::string lower = command;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.find("page") != std::string::npos;
}

}  // namespace

bool TPreviewForm::GetCommandState(vcl::TObject*, const std::string& command) {
  // Commands without "page" in their name do not depend on the page position and are always
  // enabled.
  if (!IsPageCommand(command)) return true;
  if (text::AnsiSameText(command, "firstPage")) return true;
  if (text::AnsiSameText(command, "nextPage")) return PageArea_->CanNext();
  if (text::AnsiSameText(command, "priorPage")) return PageArea_->CanPrior();
  if (text::AnsiSameText(command, "lastPage")) return PageArea_->CanLast();
  return true;
}

bool TPreviewForm::IsCommandVisible(vcl::TObject*, const std::string& command) {
  // With a single page the stepping buttons disappear, while print, settings and close stay.
  return !IsPageCommand(command) || PageArea_->SeveralPages();
}

bool TPreviewForm::IsCommandChecked(vcl::TObject*, const std::string&) { return false; }

void TPreviewForm::cmdfirstPage() { PageArea_->FirstPage(); }
void TPreviewForm::cmdLastPage() { PageArea_->LastPage(); }
void TPreviewForm::cmdNextPage() { PageArea_->NextPage(); }
void TPreviewForm::cmdPriorPage() { PageArea_->PriorPage(); }
// After the print form and the settings sheet the keys are the page's again.
void TPreviewForm::cmdPrint() {
  PageArea_->Print();
  PageArea_->SetFocus();
}
void TPreviewForm::cmdPrintPreviewClose() { Closed_ = true; }

void TPreviewForm::cmdPrintSet() {
  if (!Report_) return;
  // The settings sheet opens with the hidden rows and columns back in the report. The guard below
  // hides them again and repaints the page however this method ends.
  Report_->RestoreHiddenRowsCols();
  struct THideAgain {
    TPreviewForm& form;
    ~THideAgain() {
      try {
        form.Report_->HidePrintRowsCols();
        form.PageArea_->Paper().Invalidate();
      } catch (...) {
        // A destructor never raises.
      }
    }
  } again{*this};
  ShowPrintSetup(Report_, Task_, [this](TRpPrintSet&) {
    // Changed no-print lists take effect.
    Report_->RestoreHiddenRowsCols();
    // Hidden by hand because HideRowsOf skips a report it has already recorded, so SetReport alone
    // would not apply the changed lists. SetReport then hands the report to the page area anew at
    // the same rate.
    Report_->HidePrintRowsCols();
    SetReport(Report_, Rate_);
  });
  PageArea_->SetFocus();
}

// ---- window

void TPreviewForm::Dispatch(ui::TMessage& m) {
  if (m.Msg == WM_SETFOCUS && PageArea_) {
    // The keys go to the page, which shows that it has them.
    PageArea_->SetFocus();
    m.Result = 0;
    return;
  }
  if (m.Msg == WM_CLOSE) {
    Closed_ = true;  // the window stays; ShowPrintPreview frees it
    m.Result = 0;
    return;
  }
  TWindow::Dispatch(m);
}

void TPreviewForm::DoResize() {
  TWindow::DoResize();
  if (!CoolBar_ || !PageArea_) return;
  // The width is set first because the bar may take more rows in a narrow window. Its height is
  // read only then, and the page area gets what is left below a gap of 2 pixels, at least 0.
  CoolBar_->SetBounds(0, 0, ClientWidth(), -1);
  const int top = CoolBar_->Height() + 2;
  PageArea_->SetBounds(0, top, ClientWidth(), std::max(ClientHeight() - top, 0));
  PageArea_->LayOut();
}

void TPreviewForm::RunModal(HWND owner) {
  // The loop ends on this flag, which the close command, WM_CLOSE and Escape set. TakeKey is
  // offered the messages first and answers true for a key it has used up.
  Closed_ = false;
  DoResize();
  RunPreviewLoop(Handle(), owner, "TPreviewForm", Closed_, [this] { Closed_ = true; },
                 [this](const MSG& msg) { return TakeKey(msg); });
}

namespace {

// The window of a list that takes the keys: its edit field where it has one.
HWND KeysOf(ui::TMyCombobox* list) {
  // Null for a hidden or disabled list makes Tab pass over it, as with the report list when there
  // is no task.
  if (!list || !list->Handle() || !IsWindowVisible(list->Handle()) || !IsWindowEnabled(list->Handle())) return nullptr;
  return list->EditHandle() ? list->EditHandle() : list->Handle();
}

}  // namespace

bool TPreviewForm::TakeKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  if (!CoolBar_ || !PageArea_ || !IsWindowEnabled(Handle())) return false;
  HWND focus = GetFocus();
  if (focus != Handle() && !IsChild(Handle(), focus)) return false;  // a box or sheet above it
  ui::TMyCombobox* lists[] = {CoolBar_->ReportList(), CoolBar_->RateList()};
  ui::TMyCombobox* inList = nullptr;
  // The focus may sit in a list's edit field, which is a child window, so children count as the
  // list itself.
  for (ui::TMyCombobox* list : lists)
    if (list && list->Handle() && (focus == list->Handle() || IsChild(list->Handle(), focus))) inList = list;
  // A dropped list keeps its keys.
  if (inList && inList->IsDroppedDown()) return false;
  const auto key = static_cast<int>(msg.wParam);
  std::string ignored;
  if (msg.message == WM_SYSKEYDOWN) {
    // Alt and a button's letter: 打印, 设置, 关闭.
    const std::string command = key >= 'A' && key <= 'Z' ? CommandOfLetter(static_cast<char>(key)) : "";
    // Other Alt combinations, such as Alt+F4, go on to their usual handling.
    if (command.empty()) return false;
    Execute(nullptr, command, ignored);
    return true;
  }
  if (key == VK_ESCAPE) {
    Closed_ = true;
    return true;
  }
  if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
    // Tab goes round the report list, the rate and the page.
    std::vector<HWND> stops;
    for (ui::TMyCombobox* list : lists)
      if (HWND h = KeysOf(list)) stops.push_back(h);
    stops.push_back(PageArea_->Handle());
    const HWND at = inList ? KeysOf(inList) : PageArea_->Handle();
    const auto where = std::find(stops.begin(), stops.end(), at);
    // A list that is not among the stops counts as the page, the last stop. With three stops, Tab
    // from the page gives (2 + 1) % 3 = 0, the report list, and Shift+Tab gives (2 + 3 - 1) % 3 =
    // 1, the rate. Adding n first keeps the unsigned index from wrapping below zero.
    const size_t i = where == stops.end() ? stops.size() - 1 : static_cast<size_t>(where - stops.begin());
    const size_t n = stops.size();
    HWND to = stops[GetKeyState(VK_SHIFT) < 0 ? (i + n - 1) % n : (i + 1) % n];
    win::SetFocus(to);
    // Selects the whole text of the list's edit field, so that typing replaces it.
    if (to != PageArea_->Handle()) SendMessage(to, EM_SETSEL, 0, -1);
    return true;
  }
  // A closed list still needs the arrows, Home and End for itself; only Escape, Tab and the Alt
  // letters are taken from it above.
  if (inList) return false;
  // On the page: Page Down and Up scroll a page taller than the window, the arrows a line,
  // Home and End to its top and bottom.
  int vertical = -1, horizontal = -1;
  switch (key) {
    case VK_NEXT: vertical = SB_PAGEDOWN; break;
    case VK_PRIOR: vertical = SB_PAGEUP; break;
    case VK_DOWN: vertical = SB_LINEDOWN; break;
    case VK_UP: vertical = SB_LINEUP; break;
    case VK_HOME: vertical = SB_TOP; break;
    case VK_END: vertical = SB_BOTTOM; break;
    // The horizontal scroll codes share their numbers with the vertical ones: SB_LINERIGHT equals
    // SB_LINEDOWN and SB_LINELEFT equals SB_LINEUP.
    case VK_RIGHT: horizontal = SB_LINEDOWN; break;
    case VK_LEFT: horizontal = SB_LINEUP; break;
    default: return false;
  }
  // The unused direction is marked by -1 and not by 0, because 0 is a real code, SB_LINEUP.
  if (vertical >= 0) SendMessage(PageArea_->Handle(), WM_VSCROLL, static_cast<WPARAM>(vertical), 0);
  else SendMessage(PageArea_->Handle(), WM_HSCROLL, static_cast<WPARAM>(horizontal), 0);
  return true;
}

void ShowPrintPreview(HWND owner, const core::Ref<model::ITask>& task, const core::Ref<model::IReport>& report) {
  try {
    CheckPrinterInstalled(true);
  } catch (const core::Exception& e) {
    // An empty message means a quiet end. It comes before the form and the script guard exist, so
    // no after-print event fires in this case.
    if (e.message().empty()) return;
    throw;
  }
  auto form = ui::TWindow::Make<TPreviewForm>(owner);
  // The end of the preview is told to the task's script, also after an exception.
  struct TFire {
    // Declared after the form, the guard is destroyed before it: the script is called while the
    // form still exists and the rows are still hidden. It holds a reference to the caller's
    // report, which outlives this function.
    const core::Ref<model::IReport>& report;
    bool hasTask;
    ~TFire() {
      if (!hasTask || !report) return;
      try {
        FireAfterPrint(TaskScriptsOf(*report));
      } catch (const std::exception&) {
        // The script layer reported it.
      }
    }
  } fire{report, static_cast<bool>(task)};
  form->SetTask(task);
  // An integer percentage; anything else counts as absent.
  double rate = core::GetRpProperty().getInt(kRateProperty, 0) / 100.0;
  // A missing property reads as 0 and, like a negative one, is replaced by 100%.
  if (rate <= 0) rate = 1;
  form->SetReport(report, rate);
  form->RunModal(owner);
}

}  // namespace tw::output
