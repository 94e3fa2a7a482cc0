/*
 * Edits one cell through a single control, which the constructor picks from the cell's data type
 * and input kind. The caller places it with SetBounds, fills it with SetValue, brings it up with
 * Show or SendFirstChar and reads it with GetValue, which throws when a code is refused. Edit,
 * list and picker belong to the editor; the code box is borrowed from the creator and can be taken
 * back at any time through LoseCodeBox. Control_ points to whichever is in use and is null after
 * that, so the methods test it. Keys that leave the control are posted to the parent.
 */
#include "view/report/def_rp_editor.h"

#include <algorithm>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "model/cells/context_cell.h"
#include "model/defs/codes/code.h"
#include "model/query_form.h"
#include "model/report/data_report.h"
#include "model/task/cell_code_mru.h"
#include "model/task/task_code_group.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/controls/my_combobox.h"
#include "ui/controls/my_edit.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/trees/tree_combobox.h"
#include "view/dialogs/code_tree.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/date_pick.h"
#include "view/report/def_editor_creator.h"

using namespace win;

namespace tw::view {

namespace {

constexpr int kListDropHeight = 300;
constexpr int kInputModeMultiChoice = 3;
// Latin letters with a descender and a Chinese character, so the measured height fits both
// scripts.
constexpr const char* kTextHeightSample = "ag啊";
constexpr const char* kBackHint = "\r\n请点击确定按钮后按Esc键返回";

// Items read as code, blank, name: "01 North" gives "01". Without a blank find answers npos and
// the whole text stays.
std::string CutAtBlank(const std::string& text) { return text.substr(0, text.find(' ')); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool ControlKeyDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

}  // namespace

// Reads all settings from the cell before making the control, because the Make methods work from
// these members. Query-by-example input is noted here once and holds for this editor's lifetime,
// even if the global mode changes later.
TDefRpEditor::TDefRpEditor(TCellEditorFactoryImpl& factory, HWND parent,
                           model::TContextCell& cell, model::TCellCodeMRUMgr* mru)
    : TMyInterfacedObject(true),
      Factory_(&factory),
      FactoryImpl_(&factory),
      Report_(cell.DrawReport()),
      Mru_(mru),
      QueryInput_(model::QueryInputMode),
      Parent_(parent),
      CellName_(cell.GetName()) {
  model::TDataCell* data = cell.ShownData();
  DataType_ = data->GetDataType();
  data->GetInput(Input_);
  MultiChoice_ = data->GetInputMode() == kInputModeMultiChoice;
  ReportName_ = Report_ ? Report_->Name : std::string();
  // "saveindex" keeps the tree's position and forbids typing into the code box.
  SaveIndex_ = text::AnsiLowerCase(data->AddProps().getValueDef("saveindex", "")) == "true";
  HandInput_ = !SaveIndex_;
  // The data type goes before the input kind: a date cell gets its picker even when it has an
  // enum. In query input there is no picker, since it can hold nothing but a complete date or
  // time, and the cell falls through to the kinds below.
  if (DataType_ == 'D' && !QueryInput_) MakePicker(false);
  else if (DataType_ == 'T' && !QueryInput_) MakePicker(true);
  else if (Input_.InputType == "enum") MakeList(cell);
  else if (Input_.InputType != "code") MakeEdit(cell);
  else MakeCodeBox(cell);
  // The control is missing when MakeCodeBox found no code group. The handler refers to this
  // editor, which is why LoseCodeBox takes it off the shared box.
  if (Control_) Control_->SetOnKeyDown([this](WPARAM key, bool& allow) { FilterKey(key, allow); });
}

TDefRpEditor::~TDefRpEditor() {
  // The factory decides whether the box is still ours: another editor may have it by now, or
  // it may have been freed.
  if (CodeBox_) FactoryImpl_->ReleaseCodeBox(*this);
  // The editor's own controls go before the font that their windows use.
  Edit_.reset();
  List_.reset();
  Date_.reset();
  if (Font_) DeleteObject(Font_);
}

void TDefRpEditor::LoseCodeBox() {
  // Reached from ReleaseCodeBox as well as when another editor takes the box; a second call does
  // nothing.
  if (!CodeBox_) return;
  // The shared box outlives our use of it: it must not call back into us.
  CodeBox_->SetOnKeyDown(nullptr);
  CodeBox_->OnSelectCode = nullptr;
  CodeBox_->OnChooseText = nullptr;
  CodeBox_->OnFilter = nullptr;
  CodeBox_->SetVisible(false);
  CodeBox_ = nullptr;
  // From here on the editor has no control: GetHandle gives null, GetValue an empty text, and Show
  // and SetBounds do nothing.
  Control_ = nullptr;
  Kind_ = TEditorControl::None;
}

// ---- making the controls

void TDefRpEditor::MakePicker(bool timeMode) {
  // Date_ serves both modes, so a test of Date_ covers time cells too; Kind_ tells them apart.
  Date_ = ui::TWindow::Make<TDatePick>(Parent_, timeMode);
  Control_ = Date_.get();
  Kind_ = timeMode ? TEditorControl::Time : TEditorControl::Date;
}

void TDefRpEditor::MakeEdit(model::TContextCell& cell) {
  Edit_ = ui::TWindow::Make<ui::TMyEdit>(Parent_);
  const bool wraps = cell.GetTextFormat().wrap != 0;
  if (DataType_ == 'M') {
    Edit_->SetMultiLine(true);
    if (wraps) Edit_->SetWordWrap(true);
  } else if (DataType_ == 'C' && wraps) {
    // A wrapping text cell needs a multi-line control to break its lines on screen, but Tab and
    // Enter are turned off so that none get into the text.
    Edit_->SetMultiLine(true);
    Edit_->SetWordWrap(true);
    Edit_->AllowTab = false;
    Edit_->AllowEnter = false;
  } else {
    Edit_->SetMultiLine(false);
  }
  // Looks up OnValidate_ at each call, so a handler set after construction is used; without one
  // the control's own answer stands.
  Edit_->OnValidate = [this](ui::TWindow*, const std::string& text, bool& accept) {
    if (OnValidate_) OnValidate_(text, accept);
  };
  Control_ = Edit_.get();
  Kind_ = TEditorControl::Edit;
}

void TDefRpEditor::MakeList(model::TContextCell& cell) {
  List_ = ui::TWindow::Make<ui::TMyCombobox>(Parent_, !Input_.AllowKey);
  std::vector<std::string> items;
  core::SplitToArray(&items, Input_.Enums, "\r\n");
  // A list text that ends in a line break splits into one empty item too many.
  if (!items.empty() && items.back().empty()) items.pop_back();
  std::vector<std::string> recent;
  core::CutStrToList(RecentCodes(cell), ",", &recent);
  // From the last recent item to the first, so that the newest ends on top.
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    // With the items A, B, C, D and the recent codes "C,A", first A and then C is moved to the
    // front, giving C, A, B, D. Recent codes that are no longer in the list are passed over.
    auto found = std::find(items.begin(), items.end(), *it);
    if (found == items.end()) continue;
    std::string item = *found;
    items.erase(found);
    items.insert(items.begin(), item);
  }
  List_->SetItems(items);
  List_->SetAutoDropWidth(true);
  // The items are captured by copy because the filter runs long after this method. It matches the
  // typed text anywhere in an item, regardless of case.
  List_->OnFilter = [items](const std::string& typed, core::TStringMap& pairs,
                            const std::function<bool()>&) {
    const std::string wanted = text::AnsiUpperCase(typed);
    for (const std::string& item : items)
      if (core::HasSubStr(text::AnsiUpperCase(item), wanted)) pairs.setValue(item, "");
  };
  Control_ = List_.get();
  Kind_ = TEditorControl::List;
}

void TDefRpEditor::MakeCodeBox(model::TContextCell& cell) {
  // Without a usable group the user gets a message and Control_ stays null, upon which the creator
  // gives up this editor.
  if (auto* group = dynamic_cast<model::TTaskCodeGroup*>(cell.GetCodeGroup())) Code_ = &group->Code();
  if (!Code_) {
    ui::ShowErrorText("不能打开代码组!");
    return;
  }
  ui::TTreeCombobox& box = FactoryImpl_->CodeBox(*this, Parent_, *Code_, Input_.CodeIndex,
                                                 !Input_.AllowKey, CellName_, ReportName_);
  CodeBox_ = &box;
  // A reused box still carries the settings of the cell before, so leaf rule, typing, callbacks,
  // recent codes and check boxes are set for every editor.
  box.LeavesOnly = Input_.OnlyAcceptLeaf;
  box.AllowTyping = HandInput_;
  WireCodeBox();
  ui::TTreeview* tree = box.GetTree();
  AddFavouriteCodes(tree->Handle(), FactoryImpl_->Favourites(), *Code_, RecentCodes(cell),
                    ReportName_, Input_.CodeIndex);
  tree->SetCheckBoxes(MultiChoice_);
  // A width of 0 leaves the tree as wide as it is.
  if (Input_.CodeListBoxWidth > 0) tree->SetWidth(Input_.CodeListBoxWidth);
  Control_ = CodeBox_;
  Kind_ = TEditorControl::CodeTree;
}

void TDefRpEditor::WireCodeBox() {
  model::TCode* code = Code_;
  auto* planar = dynamic_cast<model::TReport2*>(Report_);
  const std::string reportName = ReportName_, cellName = CellName_;
  CodeBox_->OnSelectCode = [this, code, planar, reportName, cellName](ui::TWindow*, bool& allow) {
    // Runs inside the box's event handling: an exception refuses the choice instead of escaping
    // into it.
    try {
      auto* listGroup = planar ? dynamic_cast<model::TTaskCodeGroup*>(planar->GetCodeCellCodeGroup())
                               : nullptr;
      // The sum code test applies to the group of the report's own code cells; for other groups
      // allow stays as it came.
      if (!listGroup || &listGroup->Code() != code) return;
      ui::TTreeview* tree = CodeBox_->GetTree();
      const std::string picked = ui::TreeItemKey(tree->GetItemText(tree->Selected()));
      if (code->IsSumCode(picked, cellName, reportName)) allow = false;
    } catch (const std::exception&) {
      allow = false;
    }
  };
  CodeBox_->OnChooseText = [this](ui::TWindow*, std::string& text) {
    // In a query the text is a condition, so the name behind the code is cut off.
    if (QueryInput_) text = CutAtBlank(text);
  };
  // Works on copies of the names and on the group, without this editor. Codes not available for
  // this report and cell are left out of the matches.
  CodeBox_->OnFilter = [code, reportName, cellName](const std::string& typed, core::TStringMap& pairs,
                                                   const std::function<bool()>&) {
    code->SearchCodes(typed, pairs, [&](const model::TCode& group, const std::string& each) {
      return group.IsCodeAvailable(each, reportName, cellName, false);
    });
  };
}

std::string TDefRpEditor::RecentCodes(model::TContextCell& cell) const {
  // Without a manager the cell's own recent codes are used; with one, the cell must ask for them
  // by its "codeMRU.need" property.
  if (!Mru_) return model::GetCellCodeMRU(cell);
  if (!text::AnsiSameText(cell.GetProperty("codeMRU.need"), "TRUE")) return {};
  return Mru_->GetCodes(cell);
}

// ---- IInplaceEditor

IInplaceEditor* TDefRpEditor::SetOnValidate(TValidateEvent handler) {
  OnValidate_ = std::move(handler);
  return this;
}

IInplaceEditor* TDefRpEditor::SetOnCodeLookup(TCodeLookupEvent handler) {
  OnCodeLookup_ = std::move(handler);
  return this;
}

HWND TDefRpEditor::GetHandle() { return Control_ ? Control_->Handle() : nullptr; }

bool TDefRpEditor::TypingAllowed() const { return Kind_ == TEditorControl::Edit || Input_.AllowKey; }

bool TDefRpEditor::SetTextFormat(const model::TTextLayout& format) {
  // Alignment and wrapping concern the text edit alone. The answer tells whether it takes several
  // lines.
  if (!Edit_) return false;
  Edit_->SetAlignment(format.horzAlign == 1 ? 1 : format.horzAlign == 2 ? 2 : 0);
  return Edit_->IsMultiLine();
}

void TDefRpEditor::SetFont(const ui::TFontState& font) {
  // The editor owns Font_: a replaced font is deleted here, the last one in the destructor.
  if (Font_) DeleteObject(Font_);
  Font_ = ui::CreateFontOf(font);
  if (Control_) Control_->SetFont(Font_);
}

void TDefRpEditor::SetInputFlag(uint32_t color) {
  // List and code box keep their own colour.
  if (Edit_) Edit_->SetColor(color);
  if (Date_) Date_->SetColor(color);
}

int TDefRpEditor::TextHeight() const {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font_ ? Font_ : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32(dc, kTextHeightSample, static_cast<int>(std::char_traits<char>::length(kTextHeightSample)), &size);
  // The old font must be back in the DC before it is released, as GDI requires.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cy;
}

void TDefRpEditor::SetBounds(const TRect& rect) {
  if (!Control_) return;
  TRect r = rect;
  // A single-line edit shrinks to its text height and is centred, one pixel higher: in a cell from
  // 100 to 130 with text 16 high it runs from 106 to 122.
  if (Edit_ && !Edit_->IsMultiLine()) {
    const int height = TextHeight();
    r.Top = rect.Top + (rect.Height() - height) / 2 - 1;
    r.Bottom = r.Top + height;
  }
  Control_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  // Combo boxes settle their own height whatever is asked for, so the control is centred again by
  // the height it really has.
  if (!Date_ && Control_->Height() != r.Height())
    Control_->SetTop(r.Top + (r.Height() - Control_->Height()) / 2);
  // With text 16 high the 300 pixels hold 18 items. Both lower limits guard against a zero height
  // and an empty list.
  if (List_) List_->MaxVisibleItems = std::max(1, kListDropHeight / std::max(1, TextHeight()));
}

void TDefRpEditor::Show() {
  if (!Control_) return;
  Control_->SetVisible(true);
  Control_->SetFocus();
  switch (Kind_) {
    case TEditorControl::Edit: {
      // Home puts the caret at the start. When the mouse is over the edit, the click that opened
      // it is repeated, and being posted after Home it decides where the caret ends up. The
      // messages are handled once Show has returned.
      PostMessage(Edit_->Handle(), WM_KEYDOWN, VK_HOME, 0);
      POINT mouse{};
      GetCursorPos(&mouse);
      ScreenToClient(Edit_->Handle(), &mouse);
      RECT client = Edit_->ClientRect();
      if (mouse.x >= client.left && mouse.x < client.right && mouse.y >= client.top && mouse.y < client.bottom) {
        PostMessage(Edit_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mouse.x, mouse.y));
        PostMessage(Edit_->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(mouse.x, mouse.y));
      }
      break;
    }
    case TEditorControl::List: List_->ShowDropDown(true); break;
    case TEditorControl::CodeTree:
      CodeBox_->ShowTree(true);
      // Opens the tree at the cell's present code. With several checked codes there is no single
      // place to go to.
      if (!MultiChoice_) {
        const std::string code = CutAtBlank(CodeBox_->GetText());
        if (!code.empty()) ExpandToCode(CodeBox_->GetTree()->Handle(), code, Code_);
      }
      break;
    case TEditorControl::Date: Date_->DropDown(); break;
    default: break;
  }
}

void TDefRpEditor::SendFirstChar(char ch) {
  std::string text(1, ch);
  // Characters already handed to the view before the editor came up belong to it; what the
  // display still holds comes to the editor once it has the focus.
  MSG msg;
  // Gathers fast typing: with "1" passed in and 2 and 3 still queued, the text becomes "123".
  // TranslateMessage queues a WM_CHAR for each key taken, which a later round picks up; key
  // releases in the range are removed and dropped.
  while (PeekMessage(&msg, Parent_, WM_KEYDOWN, WM_CHAR, PM_REMOVE | PM_QS_POSTMESSAGE)) {
    if (msg.message == WM_KEYDOWN) TranslateMessage(&msg);
    else if (msg.message == WM_CHAR) text += static_cast<char>(msg.wParam);
  }
  // The gathered text is checked as a whole. When it is refused or typing is not allowed, the
  // editor still comes up with its former content.
  bool accept = true;
  if (OnValidate_) OnValidate_(text, accept);
  if (Control_ && accept && TypingAllowed()) {
    PutText(text, true);
    if (Edit_) {
      // The caret goes behind the text so that further typing continues it.
      Edit_->SetCaret(static_cast<int>(text.size()));
    } else if (List_ || CodeBox_) {
      auto* box = static_cast<ui::TMyCombobox*>(Control_);
      box->SetEditSel(static_cast<int>(box->GetText().size()));
      PostMessage(box->EditHandle() ? box->EditHandle() : box->Handle(), WM_KEYDOWN, VK_END, 0);
    }
  }
  if (!Control_) return;
  Control_->SetVisible(true);
  Control_->SetFocus();
}

void TDefRpEditor::Hide() {
  // The dropped tree has to be closed separately; HideWindow hides just the control.
  if (CodeBox_) CodeBox_->ShowTree(false);
  HideWindow();
}

void TDefRpEditor::HideWindow() {
  if (Control_) Control_->SetVisible(false);
}

void TDefRpEditor::SetValue(const std::string& value) { PutText(value, false); }

// raw marks typed text, which may narrow the drop-down through the filter. A value set by the
// program has the filter taken off meanwhile, so the full list stays, and put back afterwards.
void TDefRpEditor::PutText(const std::string& text, bool raw) {
  switch (Kind_) {
    case TEditorControl::Date: Date_->SetDateText(text); return;
    case TEditorControl::Time: Date_->SetTimeText(text); return;
    case TEditorControl::Edit:
      Edit_->SetCaret(static_cast<int>(text.size()));
      Edit_->SetText(text);
      return;
    case TEditorControl::CodeTree:
    case TEditorControl::List: {
      auto* box = static_cast<ui::TMyCombobox*>(Control_);
      auto filter = box->OnFilter;
      if (!raw) box->OnFilter = nullptr;
      if (CodeBox_) CodeBox_->SetCodes(text);
      box->SetText(text);
      // A list without typing shows its selected item, so the text has to be selected by index.
      if (List_ && !Input_.AllowKey) List_->SetItemIndex(List_->FindItemExact(-1, text));
      box->OnFilter = filter;
      return;
    }
    case TEditorControl::None: return;
  }
}

std::string TDefRpEditor::ControlText() const {
  // Pickers give their value in the fixed date or time format, the other controls their window
  // text.
  if (!Control_) return {};
  if (Kind_ == TEditorControl::Date) return Date_->GetDateText();
  if (Kind_ == TEditorControl::Time) return Date_->GetTimeText();
  return Control_->GetText();
}

std::string TDefRpEditor::GetValue() {
  std::string text = ControlText();
  if (Kind_ == TEditorControl::List && QueryInput_) text = CutAtBlank(text);
  // Code checks start here; other kinds return their text unchecked. A lost code box also ends
  // here, with an empty text.
  if (Input_.InputType != "code" || !Control_) return text;
  return MultiChoice_ ? CheckedCodeValue(text) : SingleCodeValue(text);
}

std::string TDefRpEditor::CheckedCodeValue(const std::string& text) const {
  std::vector<std::string> items;
  core::CutStrToList(text, ",", &items);
  std::string value;
  // "01 North,02 South" becomes "01,02". The list is checked for membership in the group, not for
  // leaves or availability as a single code is.
  for (size_t i = 0; i < items.size(); ++i) value += (i ? "," : "") + CutAtBlank(items[i]);
  if (!Input_.AllowOffCode && !CheckCodeList(value, Code_, model::IsQueryForm(Report_)))
    throw core::Exception(Quoted(value) + "对于代码组" + Quoted(Code_->name()) + "不合法!" +
                          kBackHint + "！");
  return value;
}

std::string TDefRpEditor::SingleCodeValue(const std::string& text) const {
  const std::string code = CutAtBlank(text);
  // An empty code clears the cell and passes without checks.
  if (code.empty()) return code;
  if (!Input_.AllowOffCode && !CheckCodeValue(code, Code_, model::IsQueryForm(Report_)))
    throw core::Exception(Quoted(code) + "在代码组" + Quoted(Code_->name()) + "中不存在!" +
                          kBackHint + "！");
  // AllowOffCode skips the membership test above, but the leaf rule still holds, and availability
  // is asked with that flag passed on.
  const bool leafOk = !Input_.OnlyAcceptLeaf || Code_->IsLeafNode(code);
  if (!leafOk || !Code_->IsCodeAvailable(code, ReportName_, CellName_, Input_.AllowOffCode))
    throw core::Exception(Quoted(code) + "对于代码组" + Quoted(Code_->name()) + "不合法!" +
                          kBackHint + "!");
  return code;
}

// ---- keys

bool TDefRpEditor::EditKeyGoesToView(WPARAM key) const {
  // While text is selected every key stays with the edit, Tab and Esc included. Otherwise a key
  // goes to the view when the caret could not move further that way.
  if (Edit_->GetSelLength() > 0) return false;
  const HWND h = Edit_->Handle();
  const int caret = Edit_->GetSelStart();
  const bool multiLine = Edit_->IsMultiLine();
  auto lineOf = [&](int at) { return static_cast<int>(SendMessage(h, EM_LINEFROMCHAR, static_cast<WPARAM>(at), 0)); };
  switch (static_cast<int>(key)) {
    case VK_TAB:
    case VK_ESCAPE: return true;
    // In a multi-line edit Enter belongs to the text.
    case VK_RETURN: return !multiLine;
    case VK_LEFT: return caret == 0;
    case VK_RIGHT: return caret == GetWindowTextLength(h);
    case VK_UP: return lineOf(caret) == 0;
    case VK_DOWN: return lineOf(caret) >= static_cast<int>(SendMessage(h, EM_GETLINECOUNT, 0, 0)) - 1;
    case VK_DELETE: return ControlKeyDown();
    default: return false;
  }
}

void TDefRpEditor::FilterKey(WPARAM key, bool& allow) {
  bool toView = false;
  switch (Kind_) {
    case TEditorControl::Edit: toView = EditKeyGoesToView(key); break;
    case TEditorControl::List:
    case TEditorControl::CodeTree: {
      const bool dropped = List_ ? List_->IsDroppedDown() : CodeBox_->TreeVisible();
      // With the list open, Enter picks the item and stays here; with it closed, Enter ends the
      // edit.
      toView = key == VK_TAB || key == VK_ESCAPE || (key == VK_RETURN && !dropped);
      // Down opens a closed list and is used up by that, so the selection does not move as well.
      if (key == VK_DOWN && List_ && !dropped) {
        List_->ShowDropDown(true);
        allow = false;
      }
      break;
    }
    case TEditorControl::Date:
    case TEditorControl::Time: toView = key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE; break;
    case TEditorControl::None: break;
  }
  if (!toView) return;
  // The control must not handle a key that is handed on. It is posted, not sent, because the view
  // may free this editor on it while the control is still in its key handler. Shift travels along
  // in lParam, since it may be released before the view gets the message.
  allow = false;
  PostMessage(Parent_, WM_KEYDOWN, key, GetKeyState(VK_SHIFT) < 0 ? kHandedKeyShift : 0);
}

}  // namespace tw::view
