/*
 * Shows one report over its background picture in a window that runs its own message loop until a
 * flag ends it. Option_ is the state its parts share: Run reads it from the report, the rate list,
 * the settings dialog and the print command can change it and write it back, and painting and
 * scroll sizing read it. AfterCreate builds the controls, so it must come before Run, which hands
 * the report to the engine and then lays the window out.
 */
#include "output/print/preview/insert_preview_form.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "model/api/task_interfaces.h"
#include "output/print/dialogs/insert_print_set.h"
#include "output/print/dialogs/print_select_page.h"
#include "output/print/insert_print.h"
#include "output/print/page_select.h"
#include "output/print/preview/preview_form.h"
#include "output/print/preview/preview_loop.h"
#include "output/print/preview/preview_window.h"
#include "output/print/print_entry.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/controls/my_combobox.h"
#include "ui/draw_helpers.h"
#include "ui/scroll_window.h"

using namespace win;

namespace tw::output {

namespace {

constexpr int kPanelHeight = 30;
// The ids run in step with the caption array in AfterCreate, which numbers the buttons kBtnPrint +
// i: 101 for "打印", 102 for "设置", 103 for "关闭".
enum : int { kBtnPrint = 101, kBtnSet, kBtnClose };

}  // namespace

TfrmInsertPrintPreview::TfrmInsertPrintPreview(core::Ref<model::IReport> report, model::TRpBkPicInfo background,
                                               std::string folder)
    : TWindow(nullptr, 0, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX),
      Report_(std::move(report)),
      Background_(std::move(background)),
      Folder_(std::move(folder)),
      Engine_(std::make_unique<TReportInsertPrint>()) {}

// Defaulted here rather than in the header, where the engine and paper types are only declared:
// unique_ptr needs the complete types to delete them.
TfrmInsertPrintPreview::~TfrmInsertPrintPreview() = default;

void TfrmInsertPrintPreview::AfterCreate() {
  SetText("打印预览");
  CreateWindowEx(0, WC_STATIC, "显示比列：", WS_CHILD | WS_VISIBLE, 8, 8, 70, 16, Handle(), nullptr, nullptr, nullptr);
  Rates_ = ui::TWindow::Make<ui::TMyCombobox>(Handle(), true);
  Rates_->SetBounds(80, 4, 80, -1);
  // Item i must stand for kInsertPreviewRates[i], because ChooseRate gets only the index: item 3
  // is "70%" and the rate there is 0.7.
  for (const std::string& item : PreviewRateItems()) Rates_->AddItem(item);
  Rates_->OnChanging = [this](ui::TMyCombobox*, int index, bool&) { ChooseRate(index); };
  const char* captions[] = {"打印", "设置", "关闭"};
  for (int i = 0; i < 3; ++i)
    Buttons_[i] = CreateWindowEx(0, WC_BUTTON, captions[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP, 180 + 64 * i, 3, 58, 24,
                                 Handle(), reinterpret_cast<HMENU>(static_cast<intptr_t>(kBtnPrint + i)), nullptr,
                                 nullptr);
  Box_ = ui::TWindow::Make<ui::TScrollWindow>(Handle(), WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE);
  Paper_ = ui::TWindow::Make<TPrintPaper>(Box_->Handle());
  // The paper moves with the scroll box, so the engine paints without an offset of its own.
  Paper_->OnPaintPage = [this](ui::TWindow&, HDC dc) {
    ui::TCanvas canvas;
    canvas.SetHandle(dc);
    // The canvas only borrows the paint DC. Declared after the canvas, this guard is destroyed
    // first and detaches the DC even when Paint throws.
    struct TRelease {
      ui::TCanvas& c;
      ~TRelease() { c.SetHandle(nullptr); }
    } release{canvas};
    Engine_->Paint(canvas, false, view::TPoint{0, 0}, Option_, Background_);
  };
  RECT desk{};
  GetWindowRect(GetDesktopWindow(), &desk);
  SetBounds(desk.left, desk.top, desk.right - desk.left, desk.bottom - desk.top);
}

void TfrmInsertPrintPreview::DoResize() {
  TWindow::DoResize();
  if (!Box_) return;
  Box_->SetBounds(0, kPanelHeight, ClientWidth(), std::max(ClientHeight() - kPanelHeight, 0));
  UpdateScrollRange();
}

void TfrmInsertPrintPreview::UpdateScrollRange() {
  if (!Box_ || !Paper_) return;
  const win::Picture* picture = Background_.picture.get();
  const double rate = static_cast<double>(Option_.previewRate);
  // Margin and picture are added in pixels and scaled together: a 20 pixel margin, an 800 pixel
  // picture and rate 0.5 give w = 410. In a client area 400 wide the range then becomes at least
  // 460. Without a picture only the margin counts.
  const int w = core::RoundEven((ui::MillimetresToPixels(Option_.marginLeft, true) + (picture ? picture->width : 0)) * rate);
  const int h = core::RoundEven((ui::MillimetresToPixels(Option_.marginTop, false) + (picture ? picture->height : 0)) * rate);
  // The range only ever grows.
  if (Box_->ClientWidth() < w + 50) RangeWidth_ = std::max(RangeWidth_, w + 50);
  if (Box_->ClientHeight() < h + 50) RangeHeight_ = std::max(RangeHeight_, h + 50);
  // When the paper fits, the range ends at the client width less one while the scroll page is the
  // full client width, which leaves the bar nothing to scroll.
  Box_->SetHorzRange(std::max(RangeWidth_, Box_->ClientWidth() - 1));
  Box_->SetHorzPage(Box_->ClientWidth());
  Box_->SetVertRange(std::max(RangeHeight_, Box_->ClientHeight() - 1));
  Box_->SetVertPage(Box_->ClientHeight());
  Paper_->SetPageSize(std::max(RangeWidth_, Box_->ClientWidth()), std::max(RangeHeight_, Box_->ClientHeight()));
}

// Needs a report, which ShowInsertPrintPreview has checked for. The option is read before DoResize
// because the scroll range is computed from its rate and margins.
void TfrmInsertPrintPreview::Run() {
  Option_ = Report_->GetInsertPrintOption();
  int index = -1;
  for (int i = 0; i < static_cast<int>(std::size(kInsertPreviewRates)); ++i)
    if (kInsertPreviewRates[i] == static_cast<double>(Option_.previewRate)) index = i;
  Rates_->SetItemIndex(index);
  Engine_->SetReport(Report_);
  DoResize();
  Box_->SetFocus();
  RunPreviewLoop(Handle(), nullptr, "TfrmInsertPrintPreview", Closed_, [this] { Closed_ = true; });
}

void TfrmInsertPrintPreview::ChooseRate(int index) {
  // An index outside the table, such as -1 for no selection, leaves the rate as it is.
  if (index < 0 || index >= static_cast<int>(std::size(kInsertPreviewRates))) return;
  Option_.previewRate = kInsertPreviewRates[index];
  Report_->SetInsertPrintOption(Option_);
  UpdateScrollRange();
  Paper_->Invalidate();
  Box_->SetFocus();
}

void TfrmInsertPrintPreview::Settings() {
  // How the dialog ended is not looked at: Option_ is stored as it stands afterwards. The margins
  // may have changed, so the scroll range is computed again before the repaint.
  ShowInsertPrintSetDialog(Option_);
  Report_->SetInsertPrintOption(Option_);
  UpdateScrollRange();
  Paper_->Invalidate();
}

void TfrmInsertPrintPreview::Print() {
  TPrintSelectInfo selection;
  InitPrintSelectInfo(selection);
  // The one page is the current page.
  if (!ShowPrintSelectPage(Option_.printerName, 1, selection)) return;
  // Only a different printer is written back to the report; the rest of the selection serves this
  // one print.
  if (selection.PrinterName != Option_.printerName) {
    Option_.printerName = selection.PrinterName;
    Report_->SetInsertPrintOption(Option_);
  }
  InsertPrintReport(Report_, selection, Background_, Folder_);
}

void TfrmInsertPrintPreview::Dispatch(ui::TMessage& m) {
  if (m.Msg == WM_COMMAND && HIWORD(m.WParam) == BN_CLICKED) {
    switch (LOWORD(m.WParam)) {
      case kBtnPrint:
        Print();
        return;
      case kBtnSet:
        Settings();
        return;
      case kBtnClose:
        Close();
        return;
      default:
        break;
    }
  }
  // Close only sets the flag and the message stops here, so the window lives on until
  // ShowInsertPrintPreview drops its pointer.
  if (m.Msg == WM_CLOSE) {
    Close();
    m.Result = 0;
    return;
  }
  if (m.Msg == WM_MOUSEWHEEL && Box_) {
    // Only the sign of the wheel movement counts: one line per message, however far the wheel
    // turned.
    SendMessage(Box_->Handle(), WM_VSCROLL, GET_WHEEL_DELTA_WPARAM(m.WParam) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    return;
  }
  TWindow::Dispatch(m);
}

void ShowInsertPrintPreview(const core::Ref<model::IReport>& report, const model::TRpBkPicInfo& background,
                            const std::string& resourceFolder) {
  if (!report) return;
  auto form = ui::TWindow::Make<TfrmInsertPrintPreview>(report, background, resourceFolder);
  form->Run();
}

}  // namespace tw::output
