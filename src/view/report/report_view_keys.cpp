// Keyboard of the report view: moving the focus between cells and header cells.
#include <algorithm>
#include <vector>

#include "core/exception.h"
#include "core/number_text.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/draw_helpers.h"
#include "view/report/report_view.h"
#include "view/report/report_view_owner.h"

namespace tw::view {

using namespace win;

namespace {

// Converts the drawing's header rectangle to a RECT, the type that the overlap test, SameRect and
// ScrollRectIntoView work on here.
RECT HeaderRect(model::TReportDraw& draw, int index) {
  const TRect r = draw.GetHeaderScreenRect(index);
  return RECT{r.Left, r.Top, r.Right, r.Bottom};
}

// RECT is a plain C struct without an equality operator; MoveToHeaderByKey needs the test to keep
// the starting header out of its own candidates.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void TReportView::HandleKey(int key) {
  // Keys are dropped while the left button is held, so the keyboard cannot move the focus or
  // change downName_ in the middle of a drag.
  if (!report_ || !draw_ || mouseDown_) return;
  // A modifier alone would otherwise re-select the focus cell and lose a selection that
  // Ctrl+C is about to copy.
  if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) return;
  model::TContextCell* focus = draw_->getContextCellByName(focusName_);
  const bool focusIsHeader = focus && focus->IsHeader();
  const bool oneSelected = selection_.size() == 1;
  // A case that breaks without choosing another cell leaves the target at the focus cell.
  // ApplyKeyTarget then reduces the selection to that cell, unless the task's script names
  // another.
  std::string target = focusName_;
  switch (key) {
    case VK_TAB:
    case VK_RETURN:
      if (focusIsHeader) {
        if (oneSelected) {
          TabToNextHeader(*focus);
          return;
        }
        break;
      }
      // While input is allowed, Enter goes to the OnKeyCommand handler instead of moving the
      // focus; without a handler it moves like Tab.
      if (key == VK_RETURN && IsInputAllowed() && OnKeyCommand) {
        OnKeyCommand(this, "keydown", "vk_return");
        return;
      }
      // Shift+Tab goes back along the line.
      target = NextCell(focusName_, EnterDown ? "v" : "h", key == VK_TAB && ShiftDown());
      break;
    case VK_PRIOR:
    case VK_NEXT:
      SendMessage(Handle(), WM_VSCROLL, key == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0);
      break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (focusIsHeader) {
        if (!oneSelected) break;
        const bool fixed = text::AnsiLowerCase(report_->Host().GetOption("fixheadcell")) == "true";
        if (ControlDown()) {
          if (fixed) break;
          // ResizeHeaderBy, reached through MoveHeaderBy, refuses a header whose name is not in
          // downName_. The keyboard therefore sets it as a mouse press would; each key moves the
          // header by one pixel.
          downName_ = focusName_;
          const int dx = key == VK_LEFT ? -1 : key == VK_RIGHT ? 1 : 0;
          const int dy = key == VK_UP ? -1 : key == VK_DOWN ? 1 : 0;
          MoveHeaderBy(*focus, dx, dy, true);
          return;
        }
        MoveToHeaderByKey(key, *focus);
        return;
      }
      // The step starts from extendEnd_ once a block exists, so repeated Shift+arrow keys keep
      // moving the far corner while the focus cell stays as the fixed corner.
      if (ShiftDown()) {
        // Shift moves the far corner of a block that starts at the focus cell.
        ExtendSelectionTo(NextCell(extendEnd_.empty() ? focusName_ : extendEnd_,
                                   key == VK_LEFT || key == VK_RIGHT ? "h" : "v", key == VK_LEFT || key == VK_UP));
        return;
      }
      target = NextCell(focusName_, key == VK_LEFT || key == VK_RIGHT ? "h" : "v",
                        key == VK_LEFT || key == VK_UP);
      break;
    default:
      break;
  }
  ApplyKeyTarget(target);
}

// The task's "onKeyCellMove" may change the target; then the target becomes the focus cell.
void TReportView::ApplyKeyTarget(std::string target) {
  model::TTask* task = owner_ ? owner_->Task() : nullptr;
  model::ITaskScripts* scripts = task ? task->Scripts() : nullptr;
  // The script gets the report, the current cell and the proposed cell; whatever it leaves in
  // "newcl" is used. An empty or unknown name ends the move below with focus and selection
  // unchanged.
  if (scripts && scripts->HasEvent("onEditReport", "onKeyCellMove")) {
    model::TScriptEventArgs args;
    args.Text("rpt") = report_->Name;
    args.Text("curcl") = focusName_;
    args.Text("newcl") = target;
    scripts->Run("onEditReport", "onKeyCellMove", args);
    target = args.Text("newcl");
  }
  model::TContextCell* cell = target.empty() ? nullptr : draw_->getContextCellByName(target);
  if (!cell) return;
  // Read before SetFocusCell, because a cell with a live box takes the keyboard focus there and
  // the last line must not take it back.
  model::TDataCell* data = cell->ShownData();
  const bool liveBox = data && data->GetFormatedBox();
  UnselectAll();
  AddToSelection(target);
  SetFocusCell(target);
  ScrollToCell(target);
  // A live input box took the focus when it became current; otherwise the view takes it.
  if (!liveBox) ::win::SetFocus(Handle());
}

// Lets an input box hand its move to the view. An empty direction moves on as Enter does,
// following EnterDown; any other unknown word is ignored.
void TReportView::MoveFromBox(const std::string& direction) {
  std::string target;
  if (direction == "up") target = NextCell(focusName_, "v", true);
  else if (direction == "down") target = NextCell(focusName_, "v", false);
  else if (direction == "left") target = NextCell(focusName_, "h", true);
  else if (direction == "right") target = NextCell(focusName_, "h", false);
  else if (direction.empty()) target = NextCell(focusName_, EnterDown ? "v" : "h", false);
  else return;
  ApplyKeyTarget(target);
}

// Picks the header nearest in the key's direction from screen rectangles. Left and Right first
// look along the same line and go to another line only when nothing is left there; Up and Down go
// straight to other lines.
void TReportView::MoveToHeaderByKey(int key, model::TContextCell& cell) {
  const RECT c = HeaderRect(*draw_, cell.HeaderIndex());
  struct Found {
    int index;
    RECT r;
  };
  std::vector<Found> inLine, fallback;
  for (int i = 0; i < report_->GetHeaderCount(); ++i) {
    if (draw_->IsHeaderVirtual(i)) continue;
    const RECT r = HeaderRect(*draw_, i);
    const bool overlap = ui::RectsOverlapVertically(r, c);
    switch (key) {
      case VK_LEFT:
        if (overlap) {
          // Among headers sharing the line, the nearest left edge wins. From a header at left 100
          // with others at 20 and 60, Left chooses 60.
          if (r.left <= c.left && !SameRect(r, c)) inLine.push_back({i, r});
        } else if (r.top <= c.top) {
          fallback.push_back({i, r});
        }
        break;
      case VK_RIGHT:
        if (overlap) {
          if (r.left >= c.left && !SameRect(r, c)) inLine.push_back({i, r});
        } else if (r.top >= c.top) {
          fallback.push_back({i, r});
        }
        break;
      case VK_UP:
        if (r.bottom < c.top) fallback.push_back({i, r});
        break;
      default:
        if (r.top > c.bottom) fallback.push_back({i, r});
        break;
    }
  }
  const bool towardStart = key == VK_LEFT || key == VK_UP;
  const Found* best = nullptr;
  for (const Found& f : inLine)
    if (!best || (towardStart ? f.r.left > best->r.left : f.r.left < best->r.left)) best = &f;
  if (!best && !fallback.empty()) {
    // Sorted before any pointer into the list is taken, since best and line point at its elements.
    // Toward the start the last entry is the closest line above, otherwise the first is the
    // closest below.
    std::stable_sort(fallback.begin(), fallback.end(), [](const Found& a, const Found& b) { return a.r.top < b.r.top; });
    const Found& line = towardStart ? fallback.back() : fallback.front();
    best = &line;
    for (const Found& f : fallback) {
      // Headers of one line may differ slightly in top, so overlap decides who belongs to it.
      // Going back picks the rightmost of that line, going forward the leftmost, as in reading
      // order.
      if (!ui::RectsOverlapVertically(f.r, line.r)) continue;
      if (towardStart ? f.r.left > best->r.left : f.r.left < best->r.left) best = &f;
    }
  }
  if (!best) return;
  const std::string name = report_->GetHeaderName(best->index);
  ScrollRectIntoView(best->r);
  UnselectAll();
  SetFocusCell(name);
}

// Moves to the header with the smallest "taborder" above the current one. From order 2 with others
// at 5, 3 and 1, it goes to 3. A current order that is not an integer raises an exception.
void TReportView::TabToNextHeader(model::TContextCell& cell) {
  const std::string order = cell.GetProperty("taborder");
  int t = 0;
  if (!core::TryParseInt(order, &t)) throw core::Exception("'" + order + "' is not a valid integer value");
  int best = -1, bestOrder = 0;
  for (int i = 0; i < report_->GetHeaderCount(); ++i) {
    model::TContextCell* header = draw_->getContextHeader(i);
    if (!header) continue;
    int o = 0;
    // Headers without an integer order are passed over. Of two with equal order the lower index
    // wins, because the comparison below is strict.
    if (!core::TryParseInt(header->GetProperty("taborder"), &o) || o <= t) continue;
    if (best < 0 || o < bestOrder) {
      best = i;
      bestOrder = o;
    }
  }
  // There is no wrap-around: on the highest order the focus stays where it is.
  if (best < 0) return;
  ScrollRectIntoView(HeaderRect(*draw_, best));
  UnselectAll();
  SetFocusCell(report_->GetHeaderName(best));
}

}  // namespace tw::view
