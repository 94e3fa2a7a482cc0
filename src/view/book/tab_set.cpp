/*
 * Maintains the row of report tabs and tracks which report is current. A rebuild walks the task's
 * reports, filters them and fills the sheets together with names_, whose positions are the tab
 * indexes, so both must change together. Selecting a report goes through CanChange, which asks the
 * select handler and records an accepted name in the history. A changed filter or caption mode
 * rebuilds the row, with notices muted and the handler taken off until the current tab is settled.
 * Mouse messages are passed on as notices and can open the popup menu.
 */
#include "view/book/tab_set.h"

#include <algorithm>
#include <cstdio>

#include "core/exception.h"
#include "core/iterator.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/skin_menus.h"

namespace tw::view {

using namespace win;

namespace {

// Puts a value back when the scope ends, however it ends.
template <class T>
class TRestore {
 public:
  // The old value is moved out before the new one goes in. Only a reference to the field is kept,
  // so the field must outlive this object.
  TRestore(T& field, T value) : field_(field), saved_(std::move(field)) { field_ = std::move(value); }
  ~TRestore() { field_ = std::move(saved_); }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

 private:
  T& field_;
  T saved_;
};

// Takes the select handler off and gives it back once (at the latest when the scope ends).
class TQuietSelect {
 public:
  explicit TQuietSelect(TSelectReportEvent& handler) : handler_(handler), saved_(std::move(handler)) {
    handler_ = nullptr;
  }
  ~TQuietSelect() { Restore(); }
  TQuietSelect(const TQuietSelect&) = delete;
  TQuietSelect& operator=(const TQuietSelect&) = delete;
  // Whatever was assigned to the handler in the meantime is overwritten. The flag keeps the
  // destructor from moving the emptied saved_ over the handler after an early call.
  void Restore() {
    if (restored_) return;
    handler_ = std::move(saved_);
    restored_ = true;
  }

 private:
  TSelectReportEvent& handler_;
  TSelectReportEvent saved_;
  bool restored_ = false;
};

}  // namespace

TRpTabset::TRpTabset(HWND parent) : ui::TSheetCtrl(parent) {
  OnGetTabColor = [this](ui::TSheetCtrl*, int index, ui::TColor& line, ui::TColor& fill) {
    TabColorsOf(index, line, fill);
  };
  OnGetActiveTabColor = [this](ui::TSheetCtrl*, ui::TColor& line, ui::TColor& fill) { ActiveTabColors(line, fill); };
}

// Defined here because the header only forward-declares the popup menu class, and unique_ptr needs
// the complete type to delete it.
TRpTabset::~TRpTabset() = default;

// ---- tabs

void TRpTabset::SetTask(model::TTask* task) {
  task_ = task;
  ResetTabs();
}

void TRpTabset::ResetTabs() {
  RebuildTabs();
  SetActiveIndex(0);
  // The rebuild may itself have recorded a report, so the history is emptied after it; the
  // CanChange below then makes the opening report the first entry.
  history_.clear();
  historyPos_ = -1;
  if (!task_ || Count() == 0) return;
  const int index = FirstUnfilledTab();
  CanChange(index);
  SetActiveIndex(index);
}

// The first tab whose report has not every data cell of its row filled; tab 0 when all are.
int TRpTabset::FirstUnfilledTab() {
  for (int i = 0; i < Count(); ++i)
    if (model::TReportProxy* proxy = task_->FindReportProxy(names_[i]); proxy && !proxy->IsRowComplete()) return i;
  return 0;
}

bool TRpTabset::ShouldShowReport(model::TReportProxy& proxy) {
  if (!proxy.IsVisible()) return false;
  const std::string& type = proxy.RptType;
  // An empty type filter lets every kind through. Otherwise the kind must occur in the filter,
  // ignoring case, or be a view report whose ViewAsBasic is set, which passes even when its kind
  // is not listed.
  if (!typeFilter_.empty()) {
    const bool listed = !type.empty() &&
                        text::AnsiUpperCase(typeFilter_).find(text::AnsiUpperCase(type)) != std::string::npos;
    const bool viewAsBasic = type == model::kViewType && proxy.GetReport() && proxy.GetReport()->ViewAsBasic;
    if (!listed && !viewAsBasic) return false;
  }
  // Commas around both sides make only whole names match: the filter "A1,B2" becomes ",A1,B2,",
  // which contains ",A1," but not ",A,".
  if (!nameFilter_.empty() && text::AnsiUpperCase("," + nameFilter_ + ",")
                                      .find(text::AnsiUpperCase("," + proxy.RptName + ",")) == std::string::npos)
    return false;
  if (model::QueryInputMode && text::AnsiLowerCase(type) == model::kPlanarType) return false;
  return true;
}

// A report without an alias or caption falls back to its name, so the tab is not left blank.
std::string TRpTabset::GetTabCaption(model::TReportProxy& proxy) const {
  std::string caption = captionMode_ == 1 ? proxy.GetAlias() : captionMode_ == 2 ? proxy.GetCaption() : proxy.RptName;
  return caption.empty() ? proxy.RptName : caption;
}

void TRpTabset::RebuildTabs() {
  // The select handler runs near the end of a rebuild and may ask for another one; that nested
  // call is dropped here.
  if (rebuilding_) return;
  TRestore<bool> rebuilding(rebuilding_, true);
  TQuietSelect quiet(OnSelectReport);
  // Both must be read before Clear, because the current name is looked up in names_.
  const int oldIndex = ActiveIndex();
  const std::string oldName = GetCurrentReportName();
  Clear();
  names_.clear();
  if (!task_) return;
  auto addTab = [this](model::TReportProxy* proxy) {
    if (!proxy || !ShouldShowReport(*proxy)) return;
    AddSheet(GetTabCaption(*proxy));
    names_.push_back(proxy->RptName);
  };
  core::Ref<core::IIterator> reports = task_->GetAllReportsIterator(true);
  while (reports->HasNext()) addTab(static_cast<model::TReportProxy*>(reports->Next()));
  // Reports a script or command built at run time follow the task's own. The fixed copies made
  // of planar reports get no tab, nor does a built report named like one of the task's (the
  // name finds the task's own).
  for (int i = 0; i < task_->GetAddedReportCount(); ++i) {
    model::TReportProxy* added = task_->GetAddedReport(i);
    if (added && added->ConvertedFrom.empty() && task_->FindReportProxy(added->RptName) == added) addTab(added);
  }
  int index = 0;
  // The old position is preferred if it still carries the same name, then the name anywhere, then
  // tab 0. If "C" was at 2 and the row is now "A", "C", position 2 no longer exists and the lookup
  // gives 1.
  if (oldIndex >= 0 && oldIndex < Count() && names_[oldIndex] == oldName)
    index = oldIndex;
  else if (const int found = IndexOf(oldName); found >= 0)
    index = found;
  // The row is already empty at this point; the two guards still give back the handler and the
  // flag as the exception leaves.
  if (names_.empty()) throw core::Exception("没有可见的报表!");
  SelectReport(names_[index]);
  quiet.Restore();
  // A new current report is shown through the handler given back.
  if (GetCurrentReportName() != oldName) CanChange(ActiveIndex());
}

int TRpTabset::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < names_.size(); ++i)
    if (text::AnsiSameText(names_[i], name)) return static_cast<int>(i);
  return -1;
}

std::string TRpTabset::GetCurrentReportName() const {
  const int index = ActiveIndex();
  return index >= 0 && index < static_cast<int>(names_.size()) ? names_[index] : std::string();
}

bool TRpTabset::HasReport(const std::string& reportName) const {
  return std::find(names_.begin(), names_.end(), reportName) != names_.end();
}

// ---- changing the current tab

void TRpTabset::SelectReport(const std::string& reportName) {
  const int index = IndexOf(reportName);
  if (index < 0) throw core::Exception("no report :" + reportName);
  if (index == ActiveIndex()) return;
  // The handler is asked and the history written before the tab is marked active.
  CanChange(index);
  SetActiveIndex(index);
}

// An index outside the row is allowed without asking, and so is any tab while no handler is set. A
// refused change leaves no history entry.
bool TRpTabset::CanChange(int index) {
  bool allow = true;
  if (index < 0 || index >= Count()) return allow;
  if (OnSelectReport) OnSelectReport(this, names_[index], allow);
  if (allow) AddHistory(names_[index]);
  return allow;
}

void TRpTabset::DoBeforeChange(int index) {
  if (Count() > 0 && index >= 0 && index < Count()) Notify("beforechange", names_[index]);
}

void TRpTabset::DoChange(int index) {
  if (Count() > 0 && index >= 0 && index < Count()) Notify("afterchange", names_[index]);
}

void TRpTabset::Notify(const std::string& name, const std::string& param) {
  // Tab changes made by a rebuild are not the user's, so they send no notices.
  if (!OnNotify || rebuilding_) return;
  std::string result;
  OnNotify(this, name, result, param);
}

// ---- filters, captions and colours

void TRpTabset::SetTypeFilter(const std::string& filter) {
  if (filter == typeFilter_) return;
  typeFilter_ = filter;
  RebuildTabs();
}

void TRpTabset::ShowKind(const std::string& type) {
  if (type.empty() ||
      text::AnsiUpperCase("," + typeFilter_ + ",").find(text::AnsiUpperCase("," + type + ",")) != std::string::npos)
    return;
  // With the default filter, adding the kind "view" gives "xxb,planar,basic,view".
  SetTypeFilter(typeFilter_ + "," + type);
}

void TRpTabset::SetNameFilter(const std::string& filter) {
  if (filter == nameFilter_) return;
  nameFilter_ = filter;
  RebuildTabs();
}

void TRpTabset::SetCaptionMode(int mode) {
  if (mode == captionMode_) return;
  captionMode_ = mode;
  RebuildTabs();
}

void TRpTabset::SetTabColor(int color) {
  if (color == tabColor_) return;
  tabColor_ = color;
  Invalidate();
}

void TRpTabset::SetActiveTabColor(int color) {
  if (color == activeTabColor_) return;
  activeTabColor_ = color;
  Invalidate();
}

void TRpTabset::TabColorsOf(int index, ui::TColor& text, ui::TColor& fill) {
  model::TReportProxy* proxy =
      task_ && index >= 0 && index < Count() ? task_->FindReportProxy(names_[index]) : nullptr;
  const bool data = proxy && proxy->IsDataReport();
  text = data ? kDataTabText : kOtherTabText;
  // A set colour replaces the fill only; the text colour still follows the report kind. The value
  // is read as 0x00BBGGRR, so 255 gives red.
  fill = tabColor_ != -1 ? static_cast<ui::TColor>(tabColor_) : data ? kDataTabFill : kOtherTabFill;
}

void TRpTabset::ActiveTabColors(ui::TColor& text, ui::TColor& fill) const {
  text = kActiveTabText;
  fill = activeTabColor_ != -1 ? static_cast<ui::TColor>(activeTabColor_) : kActiveTabFill;
}

// ---- history

void TRpTabset::AddHistory(const std::string& name) {
  if (!recording_) return;
  history_.push_back(name);
  if (static_cast<int>(history_.size()) > kHistoryLimit) history_.erase(history_.begin());
  historyPos_ = static_cast<int>(history_.size()) - 1;
}

bool TRpTabset::CanGoBack() const { return historyPos_ > 0 && historyPos_ < static_cast<int>(history_.size()); }

// Position -1 goes with an empty history, where the second test is -1 < -1 and so fails.
bool TRpTabset::CanGoForward() const {
  return historyPos_ >= -1 && historyPos_ < static_cast<int>(history_.size()) - 1;
}

// Recording is off, so the selection does not append the name it came from. The caller must have
// checked the step, as the index is used unchecked. If the report has no tab now, the position
// moves but the current tab stays.
void TRpTabset::MoveInHistory(int step) {
  TRestore<bool> quiet(recording_, false);
  historyPos_ += step;
  const std::string& name = history_[historyPos_];
  if (IndexOf(name) >= 0) SelectReport(name);
}

void TRpTabset::GoBack() {
  if (CanGoBack()) MoveInHistory(-1);
}

void TRpTabset::GoForward() {
  if (CanGoForward()) MoveInHistory(1);
}

// ---- mouse and menu

void TRpTabset::SendMouseDown(const char* button) {
  POINT screen{0, 0};
  ::win::GetCursorPos(&screen);
  // The longest text takes 53 characters, with two 11-character numbers and "right", so it fits.
  char param[80];
  std::snprintf(param, sizeof param, "reporttabset x=%d;y=%d;button=%s", static_cast<int>(screen.x),
                static_cast<int>(screen.y), button);
  Notify("mousedown", param);
}

void TRpTabset::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    // The base class handles the release first, so the notice goes out after its own work on the
    // click. The notice is named "mousedown" although it is sent when the button comes up.
    case WM_LBUTTONUP:
      ui::TSheetCtrl::Dispatch(m);
      SendMouseDown("left");
      return;
    case WM_RBUTTONUP:
      ui::TSheetCtrl::Dispatch(m);
      SendMouseDown("right");
      ShowMenuAt(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      return;
    default:
      ui::TSheetCtrl::Dispatch(m);
  }
}

// The menu acts on the current report: a right click on a tab makes its report current first.
void TRpTabset::ShowMenuAt(int x, int y) {
  if (!menu_) return;
  const int index = TabAt(x, y);
  if (index >= 0 && index < Count()) {
    try {
      SelectReport(names_[index]);
    } catch (const std::exception&) {
      // A report that cannot be shown leaves the current one; the menu still opens.
    }
  }
  try {
    menu_->PopupAtCursor();
  } catch (const std::exception&) {
    // No menu could be shown: nothing to choose from.
  }
}

bool TRpTabset::DoContextMenu(HWND, int, int) {
  if (!menu_) return false;
  menu_->PopupAtCursor();
  return true;
}

void TRpTabset::WndProc(ui::TMessage& m) {
  ui::TSheetCtrl::WndProc(m);
  // The menu's own messages reach its commands through the popup list's window.
  if (ui::IsMenuMessage(m.Msg)) ui::ForwardToPopupList(m);
}

void TRpTabset::LoadPopupMenu(const std::string& skinFolder, const std::string& fileName,
                              core::ICommander* commander) {
  // Resetting first destroys the old menu before the new one is built; a plain assignment would do
  // so only afterwards.
  menu_.reset();
  menu_ = ui::LoadSkinPopupMenu(Handle(), skinFolder, fileName, commander);
}

}  // namespace tw::view
