/*
 * Orders a flat list of units into a tree, works out the periods to offer, and lets the person
 * pick one of each in a modal dialog. The tree travels as a vector in display order with a depth
 * on each unit, and the dialog's items lead back to the vectors by index. Only an accepted OK
 * copies the choice into the caller's unit and period; a cancel leaves both as they were.
 */
#include "host/control/unit_period_form.h"

#include <map>
#include <set>

#include "model/defs/report_period.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/controls/view_controls.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::host {

// Answers every unit once, parents before their children, siblings in list order. A, then B and D
// under A, and C under B come out as A(0), B(1), C(2), D(1), with the depth in brackets. When ids
// repeat, the first such unit reached takes the children.
std::vector<StartUnit> UnitTree(const std::vector<StartUnit>& units) {
  std::set<std::string> listed;
  std::map<std::string, std::vector<size_t>> children;
  for (const StartUnit& u : units) listed.insert(u.id);
  // A unit that names itself as parent is not its own child; it becomes a root below.
  for (size_t i = 0; i < units.size(); ++i)
    if (listed.count(units[i].upid) && units[i].upid != units[i].id) children[units[i].upid].push_back(i);
  std::vector<StartUnit> tree;
  std::vector<bool> placed(units.size(), false);
  // Walked with a list of its own: a server's list may chain its units arbitrarily deep.
  std::vector<std::pair<size_t, int>> pending;  // unit, depth
  auto place = [&](size_t root) {
    pending.assign(1, {root, 0});
    while (!pending.empty()) {
      const auto [i, depth] = pending.back();
      pending.pop_back();
      // This check ends loops of parents and makes a second call for a unit already in the tree
      // harmless.
      if (placed[i]) continue;
      placed[i] = true;
      tree.push_back(units[i]);
      tree.back().depth = depth;
      const std::vector<size_t>& kids = children[units[i].id];
      // Pushed last to first, because the list is taken from its end: the first child is then
      // walked first.
      for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) pending.emplace_back(*kid, depth + 1);
    }
  };
  // Real roots go before the sweep below. Otherwise a child listed ahead of its parent would start
  // a tree of its own at depth 0.
  for (size_t i = 0; i < units.size(); ++i)
    if (!listed.count(units[i].upid) || units[i].upid == units[i].id) place(i);
  // What is left hangs in a loop of parents: its first unit starts a tree.
  for (size_t i = 0; i < units.size(); ++i) place(i);
  return tree;
}

// Counts back from the latest period, newest first: a count of 3 gives latest, one before, two
// before. A latest text not valid for the kind is replaced by the period the model proposes for
// now. The list ends early when the shift answers an empty text.
std::vector<std::string> OfferedPeriods(int kind, const std::string& latest, int count) {
  std::string period = model::IsValidBbqText(latest, kind) ? latest : model::IdealBbqOfNow(kind);
  std::vector<std::string> periods;
  for (int i = 0; i < count && !period.empty(); ++i) {
    periods.push_back(period);
    period = model::ShiftBbqText(period, kind, -1);
  }
  return periods;
}

namespace {

constexpr const char* kTemplate = "TFORMUNITPERIOD";
constexpr int kUnitLabel = 1101, kUnits = 1102, kPeriodLabel = 1103, kPeriods = 1104;

// The static makes the registration happen once. The form calls this while initialising its base
// class, so the template is known before the dialog is made from it.
const char* RegisteredTemplate() {
  static const bool registered = [] {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.cx = 220;
    t.cy = 200;
    t.items = {
        DialogItem{"STATIC", "报表单位(&U):", kUnitLabel, WS_VISIBLE, 0, 5, 5, 100, 9},
        DialogItem{WC_TREEVIEW, "", kUnits,
                   WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                       TVS_SHOWSELALWAYS,
                   0, 5, 17, 210, 120},
        DialogItem{"STATIC", "报表期(&R):", kPeriodLabel, WS_VISIBLE, 0, 5, 145, 40, 9},
        DialogItem{WC_COMBOBOX, "", kPeriods, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 45, 143,
                   170, 120},
        DialogItem{"BUTTON", "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 110, 180, 50, 14},
        DialogItem{"BUTTON", "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 165, 180, 50, 14},
    };
    RegisterDialogTemplate(kTemplate, std::move(t));
    return true;
  }();
  (void)registered;
  return kTemplate;
}

class TUnitPeriodForm : public ui::TModalDlg {
 public:
  TUnitPeriodForm(const std::string& caption, const std::vector<StartUnit>& tree,
                  const std::vector<std::string>& periods, int kind, StartUnit& unit, std::string& period)
      : TModalDlg(nullptr, RegisteredTemplate()),
        caption_(caption),
        tree_(tree),
        periods_(periods),
        kind_(kind),
        unit_(unit),
        period_(period) {}

  void WndProc(TMessage& m) override {
    TModalDlg::WndProc(m);
    // A double click on a unit chooses it, as OK does.
    if (m.Msg == WM_NOTIFY) {
      const auto* h = reinterpret_cast<const NMHDR*>(m.LParam);
      if (h && h->idFrom == static_cast<UINT_PTR>(kUnits) && h->code == NM_DBLCLK && SelectedUnit() >= 0) {
        CloseDialog(IDOK);
        // A nonzero result stops the tree's own answer to a double click, which would expand or
        // collapse the branch.
        m.Result = 1;
      }
    }
  }

 protected:
  void DoInitDialog() override {
    ui::SetWindowTextString(Handle(), caption_);
    LayOut();
    HWND units = GetDlgItem(Handle(), kUnits);
    // Every unit goes in expanded, in one pass down the list: no walk per level.
    std::vector<HTREEITEM> parents;  // the last item of every depth
    texts_.reserve(tree_.size());
    HTREEITEM chosen = nullptr;
    for (size_t i = 0; i < tree_.size(); ++i) {
      const StartUnit& u = tree_[i];
      texts_.push_back(u.id + " " + u.name + (u.type == "9" ? "（汇总）" : ""));
      TVINSERTSTRUCT insert;
      // The depth is cut to the parents known so far, so the index below stays in range. After
      // A(0), B(1), C(2) the list holds A, B, C; D(1) goes under parents[0], which is A, and the
      // list becomes A, D.
      const size_t depth = std::min(static_cast<size_t>(u.depth), parents.size());
      insert.hParent = depth == 0 ? TVI_ROOT : parents[depth - 1];
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
      insert.item.state = insert.item.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
      insert.item.pszText = texts_.back().data();
      // The index into tree_, which SelectedUnit reads back.
      insert.item.lParam = static_cast<LPARAM>(i);
      auto item = reinterpret_cast<HTREEITEM>(SendMessage(units, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
      parents.resize(depth);
      parents.push_back(item);
      // The first item is the fallback; a unit with the id passed in replaces it, the last one if
      // several match.
      if (!chosen || u.id == unit_.id) chosen = item;
    }
    if (chosen) SendMessage(units, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chosen));
    HWND periods = GetDlgItem(Handle(), kPeriods);
    int selected = 0;
    for (size_t i = 0; i < periods_.size(); ++i) {
      const std::string shown = model::BbqDisplayText(periods_[i], kind_);
      // A period without a display text is shown as its raw text. The box is not sorted, so an
      // entry's position equals its index in periods_; CanClose relies on that.
      SendMessage(periods, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((shown.empty() ? periods_[i] : shown).c_str()));
      if (periods_[i] == period_) selected = static_cast<int>(i);
    }
    SendMessage(periods, CB_SETCURSEL, selected, 0);
    SetFocus(units);
  }

  // The one place that writes the caller's unit and period, and only once both selections are
  // valid. A box without a selection answers a negative index, which keeps the form open with a
  // warning.
  bool CanClose(int result) override {
    if (result != IDOK) return true;
    const int unit = SelectedUnit();
    const LRESULT period = SendMessage(GetDlgItem(Handle(), kPeriods), CB_GETCURSEL, 0, 0);
    if (unit < 0 || period < 0 || period >= static_cast<LRESULT>(periods_.size())) {
      ui::ShowWarning("请选择报表单位和报表期。");
      return false;
    }
    unit_ = tree_[static_cast<size_t>(unit)];
    period_ = periods_[static_cast<size_t>(period)];
    return true;
  }

 private:
  // The tree on top, the period under it, the buttons at the bottom right (pixels).
  void LayOut() {
    constexpr int kWidth = 380, kHeight = 330;
    const RECT frame = ui::GetWindowBoundsRect(Handle());
    // What borders and caption add to the client area. Adding it to the window's size leaves a
    // client area of exactly 380 by 330, on which the positions below are based.
    const int extraW = (frame.right - frame.left) - ui::GetWindowClientWidth(Handle());
    const int extraH = (frame.bottom - frame.top) - ui::GetWindowClientHeight(Handle());
    ui::SetWindowBounds(Handle(), -1, -1, kWidth + extraW, kHeight + extraH);
    ui::SetWindowBounds(GetDlgItem(Handle(), kUnitLabel), 10, 10, 200, 16);
    ui::SetWindowBounds(GetDlgItem(Handle(), kUnits), 10, 30, kWidth - 20, 210);
    ui::SetWindowBounds(GetDlgItem(Handle(), kPeriodLabel), 10, 255, 60, 16);
    // The height of 200 includes the dropped list, not just the closed box.
    ui::SetWindowBounds(GetDlgItem(Handle(), kPeriods), 70, 251, kWidth - 80, 200);
    ui::SetWindowBounds(GetDlgItem(Handle(), IDOK), kWidth - 170, kHeight - 40, 75, 25);
    ui::SetWindowBounds(GetDlgItem(Handle(), IDCANCEL), kWidth - 85, kHeight - 40, 75, 25);
    ui::CenterWindowOn(Handle(), nullptr, 0);
  }

  // The index into the tree of the selected item; -1 without one.
  int SelectedUnit() const {
    HWND units = GetDlgItem(Handle(), kUnits);
    TVITEM item;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessage(units, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item.hItem) return -1;
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    if (!SendMessage(units, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item))) return -1;
    // The stored index is checked against the tree before anyone uses it as a subscript.
    return item.lParam >= 0 && item.lParam < static_cast<LPARAM>(tree_.size()) ? static_cast<int>(item.lParam) : -1;
  }

  std::string caption_;
  // References to the caller's vectors: they must outlive the form and stay unchanged while it is
  // open, as the items hold indexes into them.
  const std::vector<StartUnit>& tree_;
  const std::vector<std::string>& periods_;
  int kind_;
  StartUnit& unit_;
  std::string& period_;
  std::vector<std::string> texts_;
};

}  // namespace

bool ShowUnitPeriodForm(const std::string& caption, const std::vector<StartUnit>& tree,
                        const std::vector<std::string>& periods, int kind, StartUnit& unit, std::string& period) {
  TUnitPeriodForm form(caption, tree, periods, kind, unit, period);
  return form.ShowModal() == IDOK;
}

}  // namespace tw::host
