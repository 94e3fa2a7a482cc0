/*
 * Shows one report's print settings as a four-page property sheet and writes the edited values
 * back to that report or to others of its task. A page is filled from the stored option when it is
 * first shown; after that the edits live in its controls. CollectOptions gathers them from the
 * opened pages and from the shared printer, and SaveOptions stores the result and calls the
 * owner's callback. Paper and orientation are collected from the printer, not from the controls,
 * so ApplyPaperToPrinter has to run before a pending choice is collected.
 */
#include "output/print/dialogs/print_set.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/report/data_report.h"
#include "model/task/task_scripts_seam.h"
#include "output/print/dialogs/print_set_templates.h"
#include "output/print/dialogs/select_reports.h"
#include "output/print/printer_access.h"
#include "output/print/report_print.h"
#include "platform/print/paper.h"
#include "platform/print/printer.h"
#include "platform/text/gbk.h"
#include "platform/win/dialogs/property_sheet.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

// Length limit handed to the dialog text reads that go through Text.
constexpr int kMaxText = 999;
// The position in this list is the stored printMode, so reordering the entries would change the
// meaning of options already saved. Only position 0 uses the rate field.
const char* const kModes[] = {"按比例打印", "撑满版心", "自适应纸张大小"};
constexpr const char* kCmdAll = "cmd_all";
constexpr const char* kCmdPage = "cmd_page";
constexpr const char* kCmdZeroValue = "cmd_zerovalue";
constexpr const char* kScriptEvent = "onOtherPrintSetup";

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void SetChecked(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
void SetText(HWND page, int id, const std::string& text) { SetDlgItemText(page, id, text.c_str()); }
std::string Text(HWND page, int id) { return ui::GetDlgItemTextString(page, id, kMaxText); }
// The field's whole number; def when it holds none.
int Number(HWND page, int id, int def = 0) {
  int value = def;
  return core::TryParseInt(Text(page, id), &value) ? value : def;
}
// The range limits the arrows of the up-down control, not what is typed into its edit field; typed
// values are corrected in Message or when they are collected.
void SetRange(HWND page, int upDown, int low, int high) { SendDlgItemMessage(page, upDown, UDM_SETRANGE32, low, high); }
void Enable(HWND page, std::initializer_list<int> ids, bool on) {
  for (int id : ids) EnableWindow(GetDlgItem(page, id), on);
}
// Rounds instead of cutting off: a rate of 0.29 times 100 is 28.999999999999996 as a double, which
// has to show as 29 and not as 28.
int Percent(long double rate) { return core::RoundEven(static_cast<double>(rate) * 100); }
// The checked one of the radio buttons, as its index; -1 for none.
int CheckedIndex(HWND page, std::initializer_list<int> ids) {
  // The order of ids decides the answer, so callers list the buttons in the order of the stored
  // values: centre, left, right gives 0, 1, 2 for the page number alignment.
  int i = 0;
  for (int id : ids) {
    if (Checked(page, id)) return i;
    ++i;
  }
  return -1;
}
// The footer alignment button that shows an alignment value: centre 0, left 1, right 2; none
// (-1) for any other value, which the sheet then keeps.
int AlignButtonOf(int align) {
  switch (align) {
    case 0: return kPsAlignCentre;
    case 1: return kPsAlignLeft;
    case 2: return kPsAlignRight;
    default: return -1;
  }
}
// The first full-width comma becomes ","; later ones stay.
std::string FirstWideCommaToComma(const std::string& text) {
  const std::string wide = "，";
  const size_t at = text.find(wide);
  // Skips wide.size() bytes and not one, because the full-width comma takes several bytes. "3，5，7"
  // becomes "3,5，7".
  return at == std::string::npos ? text : text.substr(0, at) + "," + text.substr(at + wide.size());
}

// Stores a report's print option and marks its definition changed, so that saving the task writes
// the report's file.
void StorePrintOption(model::IReport& report, const model::TrpfPrintOption& option) {
  report.setPrintOption(option);
  // A report object that is not a TDataReport still gets the option, but has no changed mark to
  // set.
  if (auto* data = dynamic_cast<model::TDataReport*>(ReportObjectOf(report))) data->SetDefinitionChanged(true);
}

}  // namespace

// Does nothing without a report. A null task is allowed: the sheet then edits just this report,
// and ApplyToReports returns at once. onApplied runs after a save, and also on Cancel when the
// printer setup was confirmed but not saved since.
void ShowPrintSetup(const core::Ref<model::IReport>& report, const core::Ref<model::ITask>& task,
                    TPrintSetApplied onApplied) {
  if (!report) return;
  try {
    CheckPrinterInstalled(true);
  } catch (const core::Exception& e) {
    if (e.message().empty()) return;  // told already
    throw;
  }
  RegisterPrintSetTemplates();
  TRpPrintSet sheet(report, task, std::move(onApplied));
  sheet.SetCaption("打印设置");
  // These page names are the keys that SetActive, FillPage, OnPageCommand and ApplyToReports
  // compare with; renaming one here alone would leave its page unfilled and its clicks treated as
  // plain changes.
  sheet.AddPage("page", kPrintSetPageTemplate);
  sheet.AddPage("margin", kPrintSetMarginTemplate);
  sheet.AddPage("pagination", kPrintSetPaginationTemplate);
  sheet.AddPage("other", kPrintSetOtherTemplate);
  sheet.ExecuteSheet();
}

TRpPrintSet::TRpPrintSet(core::Ref<model::IReport> report, core::Ref<model::ITask> task, TPrintSetApplied onApplied)
    : Report_(std::move(report)), Task_(std::move(task)), OnApplied_(std::move(onApplied)) {}

TRpPrintSet::~TRpPrintSet() {
  // The thunk captures this object, so it is freed only here and the frame must no longer be
  // calling it by then.
  if (FrameThunk_) FreeBoundProc(FrameThunk_);
}

// Puts a window procedure in front of the sheet frame's own. A button reports its clicks to its
// parent, so once the apply-to button sits on the frame its WM_COMMAND arrives there and has to be
// passed to the page, where Message handles it. Must run once per frame: a second run would save
// the thunk itself as the previous procedure, and passing a message on would then never end.
void TRpPrintSet::ForwardFrameClicks() {
  HWND frame = SheetWindow;
  FrameThunk_ = MakeBoundProc([this, frame](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    const auto previous = reinterpret_cast<WNDPROC>(FrameProc_);
    if (msg == WM_COMMAND && LOWORD(wParam) == kPsApplyTo && PageWnd_) return SendMessage(PageWnd_, msg, wParam, lParam);
    if (msg == WM_DESTROY) {
      // The button goes home to its page, and the frame gets its own procedure back.
      if (ApplyToButton_ && PageWnd_ && IsWindow(PageWnd_)) SetParent(ApplyToButton_, PageWnd_);
      SetWindowLongPtr(frame, GWL_WNDPROC, FrameProc_);
    }
    return CallWindowProc(previous, frame, msg, wParam, lParam);
  });
  // The old procedure is kept because the thunk hands it the messages it does not redirect.
  FrameProc_ = SetWindowLongPtr(frame, GWL_WNDPROC, reinterpret_cast<LPARAM>(FrameThunk_));
}

// Answers null for an unknown name and also for a page that has not been shown yet, since the
// handles are set on first activation.
HWND TRpPrintSet::PageWindow(const std::string& name) const {
  if (name == "page") return PageWnd_;
  if (name == "margin") return MarginWnd_;
  if (name == "pagination") return PaginationWnd_;
  if (name == "other") return OtherWnd_;
  return nullptr;
}

// ---- activation and filling

void TRpPrintSet::PreparePage(TWzdPage& page) {
  // Records the page's window and sets up what depends on the window or the task. For "page" it
  // runs twice, before and after the filling, so its steps there have to bear repeating.
  const model::TrpfPrintOption stored = Report_->getPrintOption();
  if (page.Name == "page") {
    PageWnd_ = page.Window;
    ApplyToButton_ = GetDlgItem(PageWnd_, kPsApplyTo);
    PrinterButton_ = GetDlgItem(PageWnd_, kPsPrinterSetup);
    // The apply-to button lives on the sheet's frame, bottom left.
    if (ApplyToButton_ && SheetWindow && GetParent(ApplyToButton_) != SheetWindow) {
      const RECT b = ui::GetWindowBoundsRect(ApplyToButton_);
      SetParent(ApplyToButton_, SheetWindow);
      ForwardFrameClicks();
      ui::SetWindowBounds(ApplyToButton_, 7, ui::GetWindowClientHeight(SheetWindow) - 28, b.right - b.left,
                          b.bottom - b.top);
    }
    if (PrinterButton_) {
      // Places the button 8 pixels from the right edge, with its top 30 above the bottom. The
      // place comes from the page's size, not from the button's old position, so a second run does
      // not shift it: on a page 400 wide, a button 90 wide starts at 302 both times.
      const RECT b = ui::GetWindowBoundsRect(PrinterButton_);
      ui::SetWindowBounds(PrinterButton_, ui::GetWindowClientWidth(PageWnd_) - (b.right - b.left) - 8,
                          ui::GetWindowClientHeight(PageWnd_) - 30, b.right - b.left, b.bottom - b.top);
    }
    FillPaperList();
    // The orientation that later clicks are compared with, so that clicking the one already chosen
    // does not count as a change.
    Landscape_ = stored.orient == 1;
    if (!Task_ && ApplyToButton_) ShowWindow(ApplyToButton_, SW_HIDE);
  } else if (page.Name == "margin") {
    MarginWnd_ = page.Window;
  } else if (page.Name == "pagination") {
    PaginationWnd_ = page.Window;
    // Remembered so that OnPageCommand can tell a real change of paging kind from a click on the
    // current one.
    PaginationKind_ = stored.multiPage;
  } else if (page.Name == "other") {
    OtherWnd_ = page.Window;
    if (Task_) {
      model::ITaskScripts* scripts = TaskScriptsOf(*Report_);
      // The button shows only if the report's task has a script for this event; OnPageCommand asks
      // again before running it.
      const bool has = scripts && scripts->HasEvent("onPaintReport", kScriptEvent);
      ShowWindow(GetDlgItem(OtherWnd_, kPsScriptButton), has ? SW_SHOW : SW_HIDE);
    }
  }
}

int TRpPrintSet::SetActive(TWzdPage& page) {
  // Only the first visit to a page fills it. Filling again on a later visit would overwrite edits
  // that are not saved yet.
  if (!Prepared_.insert(page.Name).second) return 0;
  PreparePage(page);
  {
    // While this is set, EnableApply ignores the change messages that filling the controls sets
    // off; otherwise just opening a page would turn Apply on. The guard object clears it even if
    // the filling throws.
    Filling_ = true;
    struct TDone {
      bool& flag;
      ~TDone() { flag = false; }
    } done{Filling_};
    FillPage(Report_->getPrintOption(), page.Name);
  }
  // The paper list shows the paper the filling gave the printer.
  if (page.Name == "page") PreparePage(page);
  return 0;
}

// Fills the named page's controls if its window is known. Whatever the page, it also gives the
// shared printer the stored paper and printer name, since CollectOptions reads both back from
// there.
void TRpPrintSet::FillPage(const model::TrpfPrintOption& o, const std::string& page) {
  if (page == "margin" && MarginWnd_) FillMarginControls(o);
  if (page == "page" && PageWnd_) FillPageControls(o);
  printing::TPrinter& printer = printing::Printer();
  SetPaperSizeCode(printer, o.pageType);
  SetPrinterByName(o.printerName);
  // A standard paper is fully given by its code; only a custom one needs its stored width and
  // height as well.
  if (!IsStandardPaper(o.pageType)) SetCustomPaperSize(printer, o.pageWidth, o.pageHeight);
  if (page == "pagination" && PaginationWnd_) FillPaginationControls(o);
  if (page == "other" && OtherWnd_) FillOtherControls(o);
}

void TRpPrintSet::FillMarginControls(const model::TrpfPrintOption& o) {
  HWND p = MarginWnd_;
  SetText(p, kPsTop, std::to_string(o.marginTop));
  SetText(p, kPsBottom, std::to_string(o.marginBottom));
  SetText(p, kPsLeft, std::to_string(o.marginLeft));
  SetText(p, kPsRight, std::to_string(o.marginRight));
  SetChecked(p, kPsHCenter, o.hCenter);
  SetChecked(p, kPsVCenter, o.vCenter);
}

void TRpPrintSet::EnableRateControls(bool on) { Enable(PageWnd_, {kPsRateLabel, kPsRate, kPsRatePercent, kPsRateUpDown}, on); }

void TRpPrintSet::FillPageControls(const model::TrpfPrintOption& o) {
  HWND p = PageWnd_;
  SetRange(p, kPsRateUpDown, 1, 10000);
  SetText(p, kPsRate, std::to_string(Percent(o.printRate)));
  // The rate fields start disabled and are enabled below only for mode 0, the one that prints by a
  // rate.
  EnableRateControls(false);
  HWND mode = GetDlgItem(p, kPsMode);
  // Adds the modes only to an empty list, so a repeated filling does not double them.
  if (SendMessage(mode, CB_GETCOUNT, 0, 0) == 0)
    for (const char* m : kModes) SendMessage(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m));
  SendMessage(mode, CB_SETCURSEL, o.printMode, 0);
  if (o.printMode == 0) EnableRateControls(true);
  SetChecked(p, kPsColor, o.colorPrint);
  // While a paper or orientation choice is pending, neither the printer nor the radio buttons go
  // back to the stored orientation.
  if (!PaperChanged_) {
    try {
      printing::Printer().SetOrientation(o.orient == 1 ? printing::TPrinterOrientation::poLandscape
                                                       : printing::TPrinterOrientation::poPortrait);
    } catch (const std::exception&) {
      // An orientation the printer refuses is left as it is.
    }
    CheckRadioButton(p, kPsPortrait, kPsLandscape, o.orient == 1 ? kPsLandscape : kPsPortrait);
  }
}

void TRpPrintSet::FillPaginationControls(const model::TrpfPrintOption& o) {
  HWND p = PaginationWnd_;
  SetRange(p, kPsFixRowsUpDown, 0, 10000);
  SetRange(p, kPsFixColsUpDown, 0, 10000);
  SetRange(p, kPsInplaceRowsUpDown, 0, 10000);
  SetText(p, kPsFixRows, std::to_string(o.fixRowCount));
  SetText(p, kPsFixCols, std::to_string(o.fixColCount));
  SetText(p, kPsFloatRows, std::to_string(o.floatRowCount));
  SetText(p, kPsFloatCols, std::to_string(o.floatColCount));
  SetText(p, kPsInplaceRows, std::to_string(o.inplacePlanarRowCount));
  SetText(p, kPsRowsPerPage, std::to_string(o.rowsPerPage));
  const int totals[] = {kPsTotalLast, kPsTotalSubtotals, kPsTotalEvery};
  // A stored value outside 0 to 2 checks no button, and CollectOptions then keeps that value.
  // CheckRadioButton clears the ids between its two bounds, so the three ids must lie in one run
  // from kPsTotalLast to kPsTotalEvery.
  if (o.sumOnPerPage >= 0 && o.sumOnPerPage <= 2) CheckRadioButton(p, kPsTotalLast, kPsTotalEvery, totals[o.sumOnPerPage]);
  EnablePaginationGroups(o.multiPage);
  const int heads[] = {kPsHeadFirstTailLast, kPsHeadTailEvery, kPsHeadEveryTailLast};
  for (int i = 0; i < 3; ++i) SetChecked(p, heads[i], o.alwaysHead == i);
  // Values other than 1 and 2 show as single page, matching CollectOptions, which stores 0 when
  // neither of the other two is checked.
  const int kind = o.multiPage == 1 ? kPsFixedPaging : o.multiPage == 2 ? kPsVariablePaging : kPsSinglePage;
  for (int id : {kPsSinglePage, kPsFixedPaging, kPsVariablePaging}) SetChecked(p, id, id == kind);
  // Variable paging is offered only to reports that answer true to isReport2.
  Enable(p, {kPsVariablePaging}, Report_->isReport2());
}

void TRpPrintSet::EnablePageNumberControls(bool on) {
  Enable(OtherWnd_, {kPsPageFormatLabel, kPsPageFormat, kPsAlignLabel, kPsAlignLeft, kPsAlignCentre, kPsAlignRight}, on);
}

void TRpPrintSet::FillOtherControls(const model::TrpfPrintOption& o) {
  HWND p = OtherWnd_;
  SetRange(p, kPsHeaderRateUpDown, 1, 200);
  SetRange(p, kPsCellRateUpDown, 1, 200);
  // This box and the two font boxes below show the opposite of the stored flag: checked means
  // zeros are not printed, or the font does not zoom. CollectOptions negates them again.
  SetChecked(p, kPsNoZero, !o.printZero);
  SetChecked(p, kPsPageNumber, o.needPageNum);
  SetChecked(p, kPsHeaderFontFixed, !o.zoomHeaderFontSizeByViewRate);
  SetChecked(p, kPsCellFontFixed, !o.zoomCellFontSizeByViewRate);
  SetText(p, kPsHeaderRate, std::to_string(Percent(o.headerFontSizeRate)));
  SetText(p, kPsCellRate, std::to_string(Percent(o.cellFontSizeRate)));
  SetText(p, kPsNoPrintRows, o.noPrintRow);
  SetText(p, kPsNoPrintCols, o.noPrintCol);
  SetText(p, kPsPageFormat, o.pageTail);
  EnablePageNumberControls(o.needPageNum);
  const int align = AlignButtonOf(o.pageAlignOption);
  for (int id : {kPsAlignLeft, kPsAlignCentre, kPsAlignRight}) SetChecked(p, id, id == align);
}

// Enables just the controls that the paging kind uses: 0 the in-place rows, 1 the fixed and
// floating counts, 2 rows per page and totals. The head and tail boxes serve both 1 and 2.
void TRpPrintSet::EnablePaginationGroups(int kind) {
  HWND p = PaginationWnd_;
  if (!p) return;
  bool inplace = false;
  // The in-place row count needs single-page output and at least one fixed cell with
  // keepSelfRowHeight. The scan stops at the first such cell and is skipped for the other kinds.
  if (kind == 0)
    for (int i = 0; i < Report_->getCellCount() && !inplace; ++i) {
      core::Ref<model::IContextCell> cell = Report_->getICellByIndex(i);
      inplace = cell && cell->isFixCell() && cell->getPropertyBool("keepSelfRowHeight");
    }
  Enable(p, {kPsInplaceRows, kPsInplaceRowsUpDown}, inplace);
  Enable(p,
         {kPsFixRows, kPsFixCols, kPsFloatRows, kPsFloatCols, kPsFixRowsUpDown, kPsFixColsUpDown, kPsFloatRowsUpDown,
          kPsFloatColsUpDown, kPsFixRowsLabel, kPsFixColsLabel, kPsFloatRowsLabel, kPsFloatColsLabel},
         kind == 1);
  Enable(p, {kPsRowsPerPageLabel, kPsRowsPerPage, kPsRowsPerPageUpDown, kPsTotalLast, kPsTotalSubtotals, kPsTotalEvery},
         kind == 2);
  Enable(p, {kPsHeadFirstTailLast, kPsHeadTailEvery, kPsHeadEveryTailLast, kPsHeadTailLabel}, kind == 1 || kind == 2);
}

// Rebuilds the list and selects the printer's current paper. PaperNumbers_ holds the code for each
// list position, so the two must be filled in the same order. Selecting by CB_SETCURSEL sends no
// CBN_SELCHANGE, so a refill does not count as a paper change.
void TRpPrintSet::FillPaperList() {
  if (!PageWnd_) return;
  HWND list = GetDlgItem(PageWnd_, kPsPaper);
  SendMessage(list, CB_RESETCONTENT, 0, 0);
  PaperNumbers_.clear();
  for (const printing::PaperKind& paper : printing::StandardPapers()) {
    SendMessage(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(paper.name));
    PaperNumbers_.push_back(paper.code);
  }
  if (PaperNumbers_.empty()) return;
  const int current = GetPaperSizeCode(printing::Printer());
  auto at = std::find(PaperNumbers_.begin(), PaperNumbers_.end(), current);
  int index = at != PaperNumbers_.end() ? static_cast<int>(at - PaperNumbers_.begin()) : -1;
  // When the printer's paper is not in the list, the first name starting with "A4" is chosen, then
  // the first starting with "Letter", and failing both the first entry. Positions in
  // StandardPapers serve as list positions because the list was filled from it in order.
  for (const char* prefix : {"A4", "Letter"}) {
    if (index >= 0) break;
    for (size_t i = 0; i < printing::StandardPapers().size() && index < 0; ++i)
      if (std::string(printing::StandardPapers()[i].name).rfind(prefix, 0) == 0) index = static_cast<int>(i);
  }
  SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(std::max(index, 0)), 0);
}

// ---- collecting and saving

model::TrpfPrintOption TRpPrintSet::CollectOptions() {
  // Starts from the stored option, so pages that were never opened, and fields skipped below, keep
  // their stored values.
  model::TrpfPrintOption o = Report_->getPrintOption();
  if (HWND p = MarginWnd_) {
    o.marginLeft = Number(p, kPsLeft);
    o.marginTop = Number(p, kPsTop);
    o.marginRight = Number(p, kPsRight);
    o.marginBottom = Number(p, kPsBottom);
    o.vCenter = Checked(p, kPsVCenter);
    o.hCenter = Checked(p, kPsHCenter);
  }
  if (HWND p = PageWnd_) {
    o.colorPrint = Checked(p, kPsColor);
    const LRESULT mode = SendDlgItemMessage(p, kPsMode, CB_GETCURSEL, 0, 0);
    // With nothing selected the list answers -1, which is stored as mode 0.
    o.printMode = static_cast<uint8_t>(mode < 0 ? 0 : mode);
    // A rate that is empty, no number or not above 0 keeps the stored one (0 would print nothing).
    const int rate = Number(p, kPsRate);
    if (rate > 0) o.printRate = rate / 100.0L;
  }
  if (HWND p = OtherWnd_) {
    o.printZero = !Checked(p, kPsNoZero);
    o.needPageNum = Checked(p, kPsPageNumber);
    // An empty or unreadable field counts as 100, so the rate becomes 1.0 and the font size is
    // left unscaled.
    o.headerFontSizeRate = Number(p, kPsHeaderRate, 100) / 100.0L;
    o.zoomHeaderFontSizeByViewRate = !Checked(p, kPsHeaderFontFixed);
    o.cellFontSizeRate = Number(p, kPsCellRate, 100) / 100.0L;
    o.zoomCellFontSizeByViewRate = !Checked(p, kPsCellFontFixed);
    o.noPrintRow = FirstWideCommaToComma(Text(p, kPsNoPrintRows));
    o.noPrintCol = FirstWideCommaToComma(Text(p, kPsNoPrintCols));
    o.pageTail = Text(p, kPsPageFormat);
    // The checked button's value; a stored value no button shows stays while none is checked.
    const int align = CheckedIndex(p, {kPsAlignCentre, kPsAlignLeft, kPsAlignRight});
    if (align >= 0) o.pageAlignOption = align;
  }
  // The printer's own settings, whatever page was shown.
  printing::TPrinter& printer = printing::Printer();
  o.orient = printer.Orientation() == printing::TPrinterOrientation::poLandscape ? 1 : 0;
  o.pageType = GetPaperSizeCode(printer);
  const int screen = 96;
  // Turns printer dots into units of 96 to the inch: 4960 dots at 600 dpi make 793.6, stored as
  // 794.
  o.pageWidth = core::RoundEven(static_cast<double>(printer.PageWidth()) * screen / printer.DpiX());
  o.pageHeight = core::RoundEven(static_cast<double>(printer.PageHeight()) * screen / printer.DpiY());
  if (!IsStandardPaper(o.pageType)) GetPaperSize(printer, o.pageWidth, o.pageHeight);
  o.printerName = GetCurrentPrinterName();
  if (HWND p = PaginationWnd_) {
    o.multiPage = Checked(p, kPsFixedPaging) ? 1 : Checked(p, kPsVariablePaging) ? 2 : 0;
    // The last choice is also the fallback: with none of the three boxes checked, 2 is stored.
    o.alwaysHead = Checked(p, kPsHeadFirstTailLast) ? 0 : Checked(p, kPsHeadTailEvery) ? 1 : 2;
    // Only the fields of the chosen kind are read. The disabled groups keep their stored values,
    // so switching the kind back later finds the old counts again.
    if (o.multiPage == 0) o.inplacePlanarRowCount = Number(p, kPsInplaceRows);
    if (o.multiPage == 1) {
      o.fixRowCount = Number(p, kPsFixRows);
      o.fixColCount = Number(p, kPsFixCols);
      o.floatRowCount = Number(p, kPsFloatRows);
      o.floatColCount = Number(p, kPsFloatCols);
    }
    if (o.multiPage == 2) {
      o.rowsPerPage = Number(p, kPsRowsPerPage);
      const int total = CheckedIndex(p, {kPsTotalLast, kPsTotalSubtotals, kPsTotalEvery});
      if (total >= 0) o.sumOnPerPage = total;
    }
  }
  return o;
}

// True when fixed paging is chosen without at least one floating row and one floating column per
// page. An empty field counts as 0 and so is invalid; if the pagination page was never opened
// there is nothing to check.
bool TRpPrintSet::FixedPagingInvalid() const {
  HWND p = PaginationWnd_;
  return p && Checked(p, kPsFixedPaging) && !(Number(p, kPsFloatRows) >= 1 && Number(p, kPsFloatCols) > 0);
}

// With an option given, stores exactly that. With null, collects the sheet's own state, and
// answers false without storing anything if the fixed paging is invalid.
bool TRpPrintSet::SaveOptions(const model::TrpfPrintOption* option) {
  if (option) {
    StorePrintOption(*Report_, *option);
  } else {
    if (FixedPagingInvalid()) return false;
    // Has to come before CollectOptions, which takes paper and orientation from the printer; in
    // the other order the previous paper would be stored.
    if (PaperChanged_) ApplyPaperToPrinter();
    StorePrintOption(*Report_, CollectOptions());
  }
  if (OnApplied_) OnApplied_(*this);
  // The callback has just run, so a later Cancel need not call it for the printer setup again.
  PrinterSetUp_ = false;
  return true;
}

int TRpPrintSet::Apply(TWzdPage& page, bool& allow) {
  // A disabled Apply button means there are no changes to save.
  if (!SheetWindow || !IsWindowEnabled(GetDlgItem(SheetWindow, IDC_PS_APPLY))) return 0;
  // The message belongs to the pagination page. If the sheet applies another page while the counts
  // are invalid, SaveOptions turns it down without a message and stores nothing.
  if (page.Name == "pagination" && FixedPagingInvalid()) {
    ui::ShowInformation("分页打印时每页至少要有一行一列！", SheetWindow);
    allow = false;
    return 0;
  }
  SaveOptions(nullptr);
  return 0;
}

// ---- printer

void TRpPrintSet::ApplyPaperToPrinter() {
  // Moves the paper and orientation chosen on the page to the shared printer, after noting the old
  // ones in SavedOrientation_ and SavedPaperPosition_ for RestorePrinter.
  printing::TPrinter& printer = printing::Printer();
  SavedOrientation_ = printer.Orientation() == printing::TPrinterOrientation::poLandscape ? 1 : 0;
  try {
    printer.SetOrientation(PageWnd_ && Checked(PageWnd_, kPsPortrait) ? printing::TPrinterOrientation::poPortrait
                                                                       : printing::TPrinterOrientation::poLandscape);
  } catch (const std::exception&) {
    // The printer keeps its orientation.
  }
  const int current = GetPaperSizeCode(printer);
  auto at = std::find(PaperNumbers_.begin(), PaperNumbers_.end(), current);
  // Kept as a list position, not as a paper code; -1 means the printer's paper is not in the list.
  SavedPaperPosition_ = at != PaperNumbers_.end() ? static_cast<int>(at - PaperNumbers_.begin()) : -1;
  if (PaperNumbers_.empty()) return;
  const LRESULT selected = PageWnd_ ? SendDlgItemMessage(PageWnd_, kPsPaper, CB_GETCURSEL, 0, 0) : 0;
  SetPaperSizeCode(printer, PaperNumbers_[static_cast<size_t>(selected < 0 ? 0 : selected)]);
}

void TRpPrintSet::RestorePrinter() {
  // Undoes ApplyPaperToPrinter from the saved values, so it makes sense only after that call.
  printing::TPrinter& printer = printing::Printer();
  try {
    printer.SetOrientation(SavedOrientation_ == 1 ? printing::TPrinterOrientation::poLandscape
                                                  : printing::TPrinterOrientation::poPortrait);
  } catch (const std::exception&) {
    // As above.
  }
  if (!PaperNumbers_.empty())
    SetPaperSizeCode(printer, PaperNumbers_[static_cast<size_t>(std::max(SavedPaperPosition_, 0))]);
}

void TRpPrintSet::PrinterSetup() {
  // The printer gets the sheet's current choice before the system dialog opens; cancelling the
  // dialog takes it back.
  ApplyPaperToPrinter();
  PRINTDLG pd;
  pd.hwndOwner = SheetWindow;
  pd.Flags = PD_PRINTSETUP;
  const std::string current = GetCurrentPrinterName();
  std::snprintf(pd.szPrinterName, sizeof pd.szPrinterName, "%s", current.c_str());
  if (!PrintDlg(&pd)) {
    RestorePrinter();
    return;
  }
  printing::TPrinter& printer = printing::Printer();
  // Copied before the printer is switched, because afterwards DeviceMode would describe the new
  // printer.
  const printing::TDeviceMode mode = printer.DeviceMode();
  if (GetCurrentPrinterName() != pd.szPrinterName) {
    // Another printer takes the settings the sheet gave the last one.
    SetPrinterByName(pd.szPrinterName);
    printer.SetPaperSizeCode(mode.paperSize);
    if (mode.paperSize == printing::kPaperCustom) printer.SetCustomPaperSize(mode.paperWidth, mode.paperLength);
    printer.SetOrientation(mode.orientation);
  }
  // From here on the printer differs from what the owner last heard, so Message calls the callback
  // even if the sheet is cancelled.
  PrinterSetUp_ = true;
  Landscape_ = printer.Orientation() == printing::TPrinterOrientation::poLandscape;
  if (PageWnd_) CheckRadioButton(PageWnd_, kPsPortrait, kPsLandscape, Landscape_ ? kPsLandscape : kPsPortrait);
  FillPaperList();
  EnableApply(true);
  // The printer and the controls now agree, so no choice is waiting to be moved to the printer by
  // the next save.
  PaperChanged_ = false;
}

// ---- messages

void TRpPrintSet::EnableApply(bool on) {
  if (Filling_ || !SheetWindow) return;
  SendMessage(SheetWindow, on ? PSM_CHANGED : PSM_UNCHANGED, 0, 0);
  if (on && ApplyToButton_) EnableWindow(ApplyToButton_, true);
}

void TRpPrintSet::ShowApplyToMenu() {
  HMENU menu = CreatePopupMenu();
  // The tag is the command id the menu returns. The separator has 0, which is also the answer when
  // the menu is dismissed, so neither starts a command.
  const struct {
    const char* caption;
    int tag;
  } items[] = {{"将所有设置应用到...", 1}, {"将本页设置应用到...", 2}, {"-", 0}, {"将0值是否打印应用到...", 3}};
  // The last two entries, the separator and the zero-value command, appear only once the "other"
  // page has been opened.
  const int shown = OtherWnd_ ? 4 : 2;
  for (int i = 0; i < shown; ++i)
    AppendMenu(menu, items[i].tag ? MF_STRING : MF_SEPARATOR, static_cast<UINT_PTR>(items[i].tag), items[i].caption);
  RECT b{};
  GetWindowRect(ApplyToButton_, &b);
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD, b.left, b.bottom, 0, SheetWindow, nullptr);
  DestroyMenu(menu);
  if (chosen == 1) ApplyToReports(kCmdAll);
  if (chosen == 2) ApplyToReports(kCmdPage);
  if (chosen == 3) ApplyToReports(kCmdZeroValue);
}

void TRpPrintSet::OnPageCommand(TWzdPage& page, int id, int code) {
  HWND p = page.Window;
  if (page.Name == "pagination") {
    if (id == kPsHeadFirstTailLast || id == kPsHeadTailEvery || id == kPsHeadEveryTailLast) {
      // The boxes are made exclusive by hand: the clicked one is checked and the other two are
      // cleared.
      for (int other : {kPsHeadFirstTailLast, kPsHeadTailEvery, kPsHeadEveryTailLast}) SetChecked(p, other, other == id);
      EnableApply(true);
    } else if (id == kPsSinglePage || id == kPsFixedPaging || id == kPsVariablePaging) {
      for (int other : {kPsSinglePage, kPsFixedPaging, kPsVariablePaging}) SetChecked(p, other, other == id);
      // Relies on the ids for single, fixed and variable paging being consecutive in that order,
      // which yields the stored kinds 0, 1 and 2.
      const int kind = id - kPsSinglePage;
      if (kind != PaginationKind_) {
        PaginationKind_ = kind;
        EnableApply(true);
      }
      EnablePaginationGroups(kind);
    } else {
      EnableApply(true);
    }
    return;
  }
  if (page.Name == "page") {
    if (id == kPsPrinterSetup) {
      PrinterSetup();
    } else if (id == kPsPortrait || id == kPsLandscape) {
      const bool landscape = id == kPsLandscape;
      if (landscape != Landscape_) {
        Landscape_ = landscape;
        // Only marks the choice as pending; the printer itself changes when ApplyPaperToPrinter
        // runs.
        PaperChanged_ = true;
        EnableApply(true);
      }
    } else {
      EnableApply(true);
    }
    return;
  }
  if (page.Name == "other") {
    if (id == kPsScriptButton && Task_) {
      model::ITaskScripts* scripts = TaskScriptsOf(*Report_);
      if (scripts && scripts->HasEvent("onPaintReport", kScriptEvent)) {
        model::TScriptEventArgs args;
        args.Report = ReportObjectOf(*Report_);
        scripts->Run("onPaintReport", kScriptEvent, args);
      }
    } else if (id == kPsPageNumber) {
      EnablePageNumberControls(Checked(p, kPsPageNumber));
    } else if (id == kPsAlignLeft || id == kPsAlignCentre || id == kPsAlignRight) {
      for (int other : {kPsAlignLeft, kPsAlignCentre, kPsAlignRight}) SetChecked(p, other, other == id);
    }
    // Reached for each click on this page, so running the script turns Apply on as well.
    EnableApply(true);
    return;
  }
  (void)code;
  EnableApply(true);
}

int TRpPrintSet::Message(TWzdPage& page, UINT msg, LPARAM lParam, WPARAM wParam) {
  if (msg == WM_COMMAND) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    HWND p = page.Window;
    if (code == CBN_SELCHANGE && page.Name == "page") {
      // Position 0 is the mode that prints by a rate; the other modes disable the rate fields.
      if (id == kPsMode) EnableRateControls(SendDlgItemMessage(p, kPsMode, CB_GETCURSEL, 0, 0) == 0);
      if (id == kPsPaper) PaperChanged_ = true;
      EnableApply(true);
    } else if (code == EN_CHANGE) {
      // Corrections hold while filling too.
      if ((id == kPsFloatRows || id == kPsFloatCols) && Number(p, id) < 1) SetText(p, id, "1");
      // 250 becomes 200 at once. Setting the text raises EN_CHANGE again, but the second pass
      // finds a value within the limit, so the correction ends there. The same holds for the
      // floating counts, where an emptied field reads as 0 and turns into 1.
      if ((id == kPsHeaderRate || id == kPsCellRate) && Number(p, id) > 200) SetText(p, id, "200");
      EnableApply(true);
    } else if (code == BN_CLICKED && id == kPsApplyTo) {
      ShowApplyToMenu();
    } else if (code == BN_CLICKED) {
      OnPageCommand(page, id, code);
    }
    return 0;
  }
  if (msg == WM_NOTIFY) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // Several pages can report the same Cancel; CancelHeard_ lets only the first one through, so
    // the callback runs at most once for it.
    if (hdr && hdr->code == PSN_RESET && !CancelHeard_) {
      CancelHeard_ = true;
      if (PrinterSetUp_ && OnApplied_) OnApplied_(*this);
    }
  }
  return 0;
}

// ---- applying to other reports

void TRpPrintSet::ApplyToReports(const std::string& tag) {
  // Copies the sheet's settings to the reports the user picks. The tag decides how much: the whole
  // option, the zero-value flag alone, or the fields of the page now shown.
  if (!Task_) return;
  std::vector<std::string> names;
  if (!SelectReports(Task_, names, {}, "应用打印设置", "请选择将打印设置应用到哪些报表：")) return;
  const std::string active = CurrentPage.Name;
  // CollectOptions takes the paper from the printer, so the choice pending on this page has to be
  // there first.
  if (active == "page" && PaperChanged_) ApplyPaperToPrinter();
  const model::TrpfPrintOption collected = CollectOptions();
  const bool applyOn = SheetWindow && IsWindowEnabled(GetDlgItem(SheetWindow, IDC_PS_APPLY));
  for (const std::string& name : names) {
    core::Ref<model::IReport> report = Task_->getReportByName(name);
    if (!report) continue;
    // Begins with the target's own option, so fields outside the chosen group stay as they are:
    // applying the margin page leaves that report's paper and paging alone.
    model::TrpfPrintOption o = report->getPrintOption();
    if (tag == kCmdAll) {
      o = collected;
    } else if (tag == kCmdZeroValue) {
      o.printZero = collected.printZero;
    } else if (active == "page") {
      o.orient = collected.orient;
      o.printMode = collected.printMode;
      o.printRate = collected.printRate;
      o.colorPrint = collected.colorPrint;
      o.pageType = collected.pageType;
      o.pageWidth = collected.pageWidth;
      o.pageHeight = collected.pageHeight;
      o.printerName = collected.printerName;
    } else if (active == "margin") {
      o.marginLeft = collected.marginLeft;
      o.marginTop = collected.marginTop;
      o.marginRight = collected.marginRight;
      o.marginBottom = collected.marginBottom;
      o.vCenter = collected.vCenter;
      o.hCenter = collected.hCenter;
    } else if (active == "pagination") {
      o.multiPage = collected.multiPage;
      o.fixRowCount = collected.fixRowCount;
      o.fixColCount = collected.fixColCount;
      o.floatRowCount = collected.floatRowCount;
      o.floatColCount = collected.floatColCount;
      o.alwaysHead = collected.alwaysHead;
      o.inplacePlanarRowCount = collected.inplacePlanarRowCount;
      o.rowsPerPage = collected.rowsPerPage;
      o.sumOnPerPage = collected.sumOnPerPage;
    } else if (active == "other") {
      o.printZero = collected.printZero;
      o.headerFontSizeRate = collected.headerFontSizeRate;
      o.zoomHeaderFontSizeByViewRate = collected.zoomHeaderFontSizeByViewRate;
      o.cellFontSizeRate = collected.cellFontSizeRate;
      o.zoomCellFontSizeByViewRate = collected.zoomCellFontSizeByViewRate;
      o.noPrintRow = collected.noPrintRow;
      o.noPrintCol = collected.noPrintCol;
      o.pageTail = collected.pageTail;
      o.needPageNum = collected.needPageNum;
      o.pageAlignOption = collected.pageAlignOption;
    }
    // The sheet's own report goes through SaveOptions, so the callback runs, and only if Apply was
    // enabled when the command started. For the full command it passes null, which collects again
    // and includes the fixed paging check.
    if (text::AnsiSameText(name, Report_->getName())) {
      if (applyOn) {
        if (tag == kCmdAll) SaveOptions(nullptr);
        else SaveOptions(&o);
      }
    } else {
      StorePrintOption(*report, o);
    }
  }
}

}  // namespace tw::output
