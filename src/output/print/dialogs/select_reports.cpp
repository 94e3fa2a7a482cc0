/*
 * Lets the user tick reports of a task in a tree and hands back the names of the ticked ones. The
 * tree is filled once at the start, with a top node for each kind that has reports; the report
 * nodes and three lists of labels are kept in the same order and matched by index. The label menu
 * only swaps the shown texts. On OK the names are put back into the nodes and read from there into
 * the caller's list. The tick itself is held only by the node's state image.
 */
#include "output/print/dialogs/select_reports.h"

#include <iterator>

#include "core/strfunc.h"
#include "model/api/task_interfaces.h"
#include "model/defs/task_options.h"
#include "output/print/dialogs/print_templates.h"
#include "output/tools/tool_templates.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/dialogs/dlg_res.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/trees/tree_functions.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::output {
namespace {

constexpr int kButtonEdge = 10;
constexpr int kButtonGap = 15;
constexpr int kUnchecked = 1, kChecked = 2;  // state images of a check tree

const char* const kDefaultKinds[] = {"xxb",         "basic",          "planar",
                                     "RPType_FormatCal", "RPType_Cal", "RpType_QueryList",
                                     "RpType_HoriList",  "RpType_FloatFormatCal", "RpType_View"};

// The prompt stands directly before the tree because a label's Alt letter moves the focus to the
// next control that can take it. Positions of the tree and buttons are only a start, as LayOut
// moves them.
DialogTemplate SelectReportsTemplate() {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  t.cx = 180;
  t.cy = 220;
  t.caption = "报表列表";
  t.items = {
      DialogItem{WC_STATIC, "请选择报表(&R)：", kRptPrompt, WS_VISIBLE, 0, 7, 6, 166, 10},
      DialogItem{WC_TREEVIEW, "", kRptTree,
                 WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                     TVS_SHOWSELALWAYS,
                 0, 7, 19, 166, 172},
      DialogItem{WC_BUTTON, "确定(&O)", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 66, 199, 50, 14},
      DialogItem{WC_BUTTON, "取消(&C)", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 123, 199, 50, 14},
  };
  return t;
}

// The first of the texts that is not empty.
std::string FirstOf(std::initializer_list<std::string> texts) {
  for (const std::string& t : texts)
    if (!t.empty()) return t;
  return "";
}

class TSelectRptDlg : public ui::TModalDlg {
 public:
  // The result list is held by reference and filled while the dialog closes, so it must outlive
  // the dialog; the other texts are the dialog's own copies.
  TSelectRptDlg(core::Ref<model::ITask> task, std::vector<std::string>& result, std::vector<std::string> kinds,
                std::string caption, std::string prompt)
      : TModalDlg(GetActiveWindow(), RegisteredToolTemplate(kSelectReportsTemplate, SelectReportsTemplate)),
        Task_(std::move(task)),
        Result_(result),
        Kinds_(std::move(kinds)),
        Caption_(std::move(caption)),
        Prompt_(std::move(prompt)) {
    if (Kinds_.empty()) Kinds_.assign(std::begin(kDefaultKinds), std::end(kDefaultKinds));
  }

 protected:
  void DoInitDialog() override {
    if (!Caption_.empty()) ui::SetWindowTextString(Handle(), Caption_);
    if (!Prompt_.empty()) {
      std::string prompt = core::HasSubStr(Prompt_, "：") ? Prompt_ : Prompt_ + "：";
      // The prompt is the tree's label: Alt and its letter go to the tree.
      const std::string colon = "：";
      // Only a prompt that ends in the colon and has no "&" gets the letter: "选择报表" first becomes
      // "选择报表：" and then "选择报表(&R)：". A prompt with the colon in the middle stays as it is. The
      // colon takes several bytes, so its size is used instead of 1.
      if (prompt.find('&') == std::string::npos && prompt.size() >= colon.size() &&
          prompt.compare(prompt.size() - colon.size(), colon.size(), colon) == 0)
        prompt.insert(prompt.size() - colon.size(), "(&R)");
      SetDlgItemText(Handle(), kRptPrompt, prompt.c_str());
    }
    // The check box style has to be set after the tree is created and before it gets items, so
    // this must stay ahead of FillTree.
    ui::AddWindowStyle(Tree(), TVS_CHECKBOXES);
    FillTree();
    LayOut();
  }
  void WndProc(ui::TMessage& m) override {
    // The size message can arrive before the window handle is stored, when there is nothing to lay
    // out yet.
    if (m.Msg == WM_SIZE && Handle()) {
      LayOut();
      return;
    }
    if (m.Msg == WM_CONTEXTMENU) {
      ShowLabelMenu();
      return;
    }
    if (m.Msg == WM_NOTIFY) {
      const auto* hdr = reinterpret_cast<const NMHDR*>(m.LParam);
      // There is no return here: the click goes on to the default handling, and the tree toggles
      // the clicked node's own box.
      if (hdr && hdr->hwndFrom == Tree() && hdr->code == NM_CLICK) CheckChildrenOfClicked();
      if (hdr && hdr->hwndFrom == Tree() && hdr->code == NM_RCLICK) {
        ShowLabelMenu();
        // A nonzero answer tells the tree to skip its own right-click handling, which would
        // otherwise go on to ask for a context menu.
        m.Result = TRUE;
        return;
      }
    }
    TModalDlg::WndProc(m);
  }
  // Any result but OK closes at once and leaves the caller's list untouched.
  bool CanClose(int result) override {
    if (result != IDOK) return true;
    std::vector<size_t> checked;
    for (size_t i = 0; i < Items_.size(); ++i)
      if (ui::GetTreeItemStateImage(Tree(), Items_[i]) == kChecked) checked.push_back(i);
    if (checked.empty()) {
      ui::ShowInformation("请选择报表!", Handle());
      return false;
    }
    // The nodes may be showing short or detailed names. They must carry the plain names before
    // their texts are read back as the result.
    Relabel(Names_);
    for (size_t i : checked) Result_.push_back(ui::GetTreeItemText(Tree(), Items_[i]));
    return true;
  }

 private:
  HWND Tree() const { return GetDlgItem(Handle(), kRptTree); }

  // Appends to the node list and all three label lists together, since Relabel and CanClose rely
  // on equal indexes. The fallbacks keep a node readable: a data report without caption or alias
  // shows its name under every label choice.
  void AddReport(ui::HTreeItem parent, model::IReport& report, bool analysis) {
    const std::string name = report.getName(), alias = report.getAlias(), caption = report.getCaption();
    Items_.push_back(ui::InsertTreeItem(Tree(), parent, FirstOf({caption, alias, name})));
    ui::SetTreeItemStateImage(Tree(), Items_.back(), kUnchecked);
    Names_.push_back(name);
    ShortNames_.push_back(analysis ? alias : FirstOf({alias, name}));
    DetailNames_.push_back(analysis ? caption : FirstOf({caption, alias, name}));
  }

  // The i-th report when it is visible and of the kind (data reports compare the type word
  // without regard to case, analysis reports exactly). A report whose file cannot be read is
  // not offered; the others still are.
  core::Ref<model::IReport> ReportOfKind(int i, bool analysis, const std::string& kind) {
    try {
      core::Ref<model::IReport> report = analysis ? Task_->getAnalysisReportbyIndex(i) : Task_->getReportbyIndex(i);
      if (!report || !report->IsVisible()) return nullptr;
      const std::string type = report->getType();
      return (analysis ? type == kind : text::AnsiSameText(type, kind)) ? report : nullptr;
    } catch (const std::exception&) {
      return nullptr;
    }
  }

  void FillTree() {
    int kindNodes = 0;
    // The order of the kinds sets the order of the tree and so of the result. A kind given twice
    // would list its reports twice.
    for (const std::string& kind : Kinds_) {
      ui::HTreeItem node = ui::InsertTreeItem(Tree(), nullptr, model::ReportTypeDisplayName(kind));
      ui::SetTreeItemStateImage(Tree(), node, kUnchecked);
      const size_t before = Items_.size();
      for (int i = 0; i < Task_->getReportCount(); ++i)
        if (core::Ref<model::IReport> report = ReportOfKind(i, false, kind)) AddReport(node, *report, false);
      for (int i = 0; i < Task_->getAnalysisReportCount(); ++i)
        if (core::Ref<model::IReport> report = ReportOfKind(i, true, kind)) AddReport(node, *report, true);
      // No report was added for this kind, so its heading is taken out again and does not count
      // among the expanded ones below.
      if (Items_.size() == before) {
        SendMessage(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node));
        continue;
      }
      // Opens the first two kinds that have reports. It comes after the reports are added because
      // a node without children cannot expand.
      if (kindNodes++ < 2) SendMessage(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
    }
    EnableWindow(GetDlgItem(Handle(), IDOK), !Items_.empty());
  }

  // A click on a node's indent, button or check box sets its children to the opposite of the
  // node's check state as it was.
  void CheckChildrenOfClicked() {
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(Tree(), &at);
    TVHITTESTINFO hit{};
    hit.pt = at;
    SendMessage(Tree(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (!hit.hItem || !(hit.flags & (TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON | TVHT_ONITEMSTATEICON))) return;
    // NM_CLICK comes before the tree toggles the box, so a node found unchecked is about to become
    // checked and its children get kChecked. Only direct children change, which here are the
    // reports of a kind; a report node has none.
    const int state = ui::GetTreeItemStateImage(Tree(), hit.hItem) == kChecked ? kUnchecked : kChecked;
    for (ui::HTreeItem child = ui::GetNextTreeItem(Tree(), hit.hItem, TVGN_CHILD); child;
         child = ui::GetNextTreeItem(Tree(), child, TVGN_NEXT))
      ui::SetTreeItemStateImage(Tree(), child, state);
  }

  void ShowLabelMenu() {
    POINT at{};
    GetCursorPos(&at);
    HMENU menu = CreatePopupMenu();
    const char* captions[] = {"代号", "简称", "详细名称"};
    for (int i = 0; i < 3; ++i)
      AppendMenu(menu, MF_STRING | (Label_ == kRptLabelName + i ? MF_CHECKED : 0), static_cast<UINT_PTR>(kRptLabelName + i),
                 captions[i]);
    // With TPM_RETURNCMD the chosen identifier is returned, or 0 when the menu is dismissed. That
    // is why the label identifiers start at 1 and the range test below ends the call without a
    // change.
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Handle(), nullptr);
    DestroyMenu(menu);
    if (chosen < kRptLabelName || chosen > kRptLabelDetail) return;
    Label_ = chosen;
    Relabel(chosen == kRptLabelName ? Names_ : chosen == kRptLabelShort ? ShortNames_ : DetailNames_);
  }

  // Touches report nodes only; the headings of the kinds keep their text.
  void Relabel(const std::vector<std::string>& labels) {
    for (size_t i = 0; i < Items_.size(); ++i) ui::SetTreeItemText(Tree(), Items_[i], labels[i]);
  }

  // The tree keeps its left and top margins on the right and at the bottom; the buttons sit in
  // the bottom right corner.
  void LayOut() {
    // With a client area of 400 by 500, buttons of 75 by 23 and the tree at (10, 30), the buttons'
    // top is 500 - 10 - 23 = 467, Cancel starts at 400 - 10 - 75 = 315 and OK at 400 - 10 - 150 -
    // 15 = 225. The tree becomes 400 - 20 = 380 wide and 467 - 30 - 10 = 427 high.
    const int width = ui::GetWindowClientWidth(Handle());
    const int height = ui::GetWindowClientHeight(Handle());
    const RECT tree = ui::GetWindowBoundsRect(Tree());
    const RECT ok = ui::GetWindowBoundsRect(GetDlgItem(Handle(), IDOK));
    const int bw = ok.right - ok.left, bh = ok.bottom - ok.top;
    const int buttonTop = height - kButtonEdge - bh;
    ui::SetWindowBounds(Tree(), tree.left, tree.top, width - 2 * tree.left, buttonTop - tree.top - tree.left);
    ui::SetWindowBounds(GetDlgItem(Handle(), IDCANCEL), width - kButtonEdge - bw, buttonTop, bw, bh);
    ui::SetWindowBounds(GetDlgItem(Handle(), IDOK), width - kButtonEdge - 2 * bw - kButtonGap, buttonTop, bw, bh);
  }

  core::Ref<model::ITask> Task_;
  std::vector<std::string>& Result_;
  std::vector<std::string> Kinds_;
  std::string Caption_, Prompt_;
  std::vector<ui::HTreeItem> Items_;  // the report nodes in tree order
  std::vector<std::string> Names_, ShortNames_, DetailNames_;
  int Label_ = kRptLabelDetail;
};

}  // namespace

bool SelectReports(const core::Ref<model::ITask>& task, std::vector<std::string>& result,
                   const std::vector<std::string>& kinds, const std::string& caption, const std::string& prompt) {
  // Without a task no dialog appears, and the answer is the same as for a cancel.
  if (!task) return false;
  TSelectRptDlg dialog(task, result, kinds, caption, prompt);
  return dialog.ShowModal() == IDOK;
}

}  // namespace tw::output
