/*
 * Shows one audit failure with its text and lets the user fill in the notes that belong to it.
 * Execute turns the audit item into Fields_, DoInitDialog lays out the fixed controls, and
 * BuildNoteControls adds one editor per field: a code tree box when the field has a code group,
 * otherwise a memo with a length counter. On OK, CanClose collects the editor texts, checks them
 * and writes them to the caller's notes, and a message from either step keeps the dialog open.
 * Fields_ must stay unchanged while editors exist, because they point into it.
 */
#include "view/audit/audit_detail_dlg.h"

#include "engine/audit/audit_results.h"
#include "model/defs/codes/code.h"
#include "model/report/audit_item.h"
#include "model/report/report.h"
#include "model/task/task.h"
#include "platform/vcl/string_list.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/dialogs/dialog_templates.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/gdi.h"
#include "platform/win/messages.h"
#include "platform/win/scroll.h"
#include "platform/win/system.h"
#include "platform/win/window.h"
#include "ui/controls/my_edit.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/message.h"
#include "ui/static_text.h"
#include "ui/trees/tree_combobox.h"
#include "ui/scroll_window.h"
#include "ui/window_utils.h"
#include "view/dialogs/code_tree.h"

namespace tw::view {

using namespace win;

namespace {

constexpr const char* kTemplate = "TFRMAUDITDETAIL";
constexpr int kClientWidth = 447, kClientHeight = 357;
// Left edge plus width is 436, which leaves the same margin of 11 on the right of the 447 wide
// client area. The Cancel button ends at 436 too.
constexpr int kBoxLeft = 11, kBoxTop = 131, kBoxWidth = 425;
constexpr int kMemoHeight = 60, kButtonTop = 324, kButtonWidth = 75, kButtonHeight = 25;
constexpr int kCodeColumn = 0;

// The static local makes the registration run once, however many dialogs are constructed.
void RegisterAuditDetailTemplate() {
  static const bool registered = [] {
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.exStyle = WS_EX_TOPMOST;
    t.caption = "审核详细信息";
    t.cx = 298;
    t.cy = 238;
    RegisterDialogTemplate(kTemplate, t);
    return true;
  }();
  (void)registered;
}

HWND MakeChild(HWND parent, const char* cls, const std::string& text, DWORD style, int id,
               int x, int y, int w, int h) {
  // For a child window the menu parameter carries the control identifier, hence the cast.
  // GetDlgItem later finds the buttons by it.
  return CreateWindowEx(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// The tree item's key: its text up to the first blank (codes hold no blanks).
std::string ItemKey(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

// The counter of a free-text note: red while the text is too long (the dialog's editors, which
// its header declares, hold one: it is no file-local class).
class TCounterLabel : public ui::TStaticText {
 public:
  explicit TCounterLabel(HWND parent) : TStaticText(parent, Kind::Text) {}
  bool Red = false;

 protected:
  // A static control has its colours asked of its parent; here the question arrives back at the
  // label itself, so it can choose by its own Red flag.
  void Dispatch(ui::TMessage& m) override {
    if (m.Msg == ui::CN_CTLCOLORSTATIC) {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      // Colour values hold red in the lowest byte, so 0x0000FF is pure red.
      SetTextColor(dc, Red ? 0x0000FF : 0);
      // The system owns this brush, so nothing has to be deleted however often the label is
      // painted.
      m.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      return;
    }
    TStaticText::Dispatch(m);
  }
};

namespace {

// The box of the note editors: they scroll in it when they need more height than it has.
class TNoteBox : public ui::TScrollWindow {
 public:
  // WS_VISIBLE is left out: the box stays hidden until DoInitDialog has set its bounds.
  explicit TNoteBox(HWND parent) : ui::TScrollWindow(parent, 0, WS_CHILD | WS_CLIPCHILDREN) {}
};

}  // namespace

// Either codes is set, or memo and counter are. The event handlers keep a plain pointer to the
// editor, so it must stay at one address for as long as its controls live.
struct TfrmAuditDetail::TEditor {
  const TNoteField* field = nullptr;
  std::unique_ptr<ui::TMyEdit> memo;
  std::unique_ptr<ui::TTreeCombobox> codes;
  std::unique_ptr<TCounterLabel> counter;
  std::string code;  // the code chosen in a code box
};

TfrmAuditDetail::TfrmAuditDetail() : TModalDlg(nullptr, std::string(kTemplate)) {
  RegisterAuditDetailTemplate();
}

TfrmAuditDetail::~TfrmAuditDetail() = default;

// Task and notes are kept by address, so both must outlive the call. The answer is true only when
// the dialog ended with OK and Result_, which SaveNoteTexts is given to set, is true as well.
bool TfrmAuditDetail::Execute(model::TTask& task, const std::string& reportName,
                              const std::string& text, const vcl::TStringList& lengths,
                              vcl::TStringList& notes, const engine::TCheckResultItem& line) {
  Task_ = &task;
  ReportName_ = reportName;
  Text_ = text;
  Notes_ = &notes;
  // The item without its sub-item part: the tag before "." and the expression hash.
  std::string tag = line.tag;
  // With the hash "7f", the tag "A12.7f" becomes "A12". A tag that does not end in the suffix, or
  // consists of nothing else, is left whole.
  if (!line.expHash.empty()) {
    const std::string suffix = "." + line.expHash;
    if (tag.size() > suffix.size() && tag.compare(tag.size() - suffix.size(), suffix.size(), suffix) == 0)
      tag.resize(tag.size() - suffix.size());
  }
  model::TReport* report = task.FindReport(reportName);
  model::TAuditItem* item = report ? report->AuditItems().FindByTag(tag) : nullptr;
  model::TAuditItem plain;  // a failure of no known item gets free-text notes
  // The fields must be ready before ShowModal, as the note controls are built from them. The plain
  // item lives until Execute returns and so outlasts the dialog's run.
  Fields_ = MakeNoteFields(item ? *item : plain, notes, lengths, task, task.GetAuditDetail());
  // Reset on each run, so that Cancel does not report the result of an earlier one.
  Result_ = false;
  const bool ok = ShowModal() == IDOK;
  return ok && Result_;
}

void TfrmAuditDetail::DoInitDialog() {
  HWND dlg = Handle();
  RECT window{}, client{};
  GetWindowRect(dlg, &window);
  GetClientRect(dlg, &client);
  // The client rectangle starts at 0, so its right and bottom are its size. The difference is the
  // frame, added below because MoveWindow takes outer sizes: an outer width of 300 with a client
  // width of 294 gives 447 + 6 = 453.
  const int frameW = (window.right - window.left) - client.right;
  const int frameH = (window.bottom - window.top) - client.bottom;
  MoveWindow(dlg, window.left, window.top, kClientWidth + frameW, kClientHeight + frameH, FALSE);
  MakeChild(dlg, "STATIC", "审核信息：", 0, 100, kBoxLeft, 8, 200, 16);
  MakeChild(dlg, "EDIT", Text_, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER,
            kAuditDetailMemo, kBoxLeft, 26, kBoxWidth, 98);
  NoteBox_ = ui::TWindow::Make<TNoteBox>(dlg);
  // Both bars start hidden; BuildNoteControls shows the vertical one if the editors need more
  // height.
  ShowScrollBar(NoteBox_->Handle(), SB_BOTH, FALSE);
  SetWindowLong(NoteBox_->Handle(), GWL_ID, kAuditNoteBox);
  NoteBox_->SetBounds(kBoxLeft, kBoxTop, kBoxWidth, kAuditNoteBoxHeight);
  NoteBox_->SetVisible(true);
  MakeChild(dlg, "BUTTON", "确定(&O)", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 280, kButtonTop,
            kButtonWidth, kButtonHeight);
  MakeChild(dlg, "BUTTON", "取消(&C)", WS_TABSTOP, IDCANCEL, 361, kButtonTop, kButtonWidth,
            kButtonHeight);
  BuildNoteControls();
}

void TfrmAuditDetail::BuildNoteControls() {
  HWND box = NoteBox_->Handle();
  // Measured while the bars are hidden, so all editors get the same width whether or not the
  // vertical bar appears later.
  const int width = NoteBox_->ClientWidth() - 20;
  int y = 0;
  for (size_t i = 0; i < Fields_.size(); ++i) {
    const TNoteField& field = Fields_[i];
    auto editor = std::make_unique<TEditor>();
    // The address stays good because Fields_ is not resized while the editors exist.
    editor->field = &field;
    // The caption takes a row of its own: an editor of the box's full width at the caption's
    // y would cover it.
    MakeChild(box, "STATIC", field.caption, 0, 0, 0, y, 200, 16);
    y += 17;
    ui::TWindow* control = nullptr;
    if (field.group) {
      editor->codes = ui::TWindow::Make<ui::TTreeCombobox>(box, false);
      ui::TTreeCombobox& codes = *editor->codes;
      codes.CodeGroup = field.group;
      codes.CodeLoader = std::make_shared<TCodeTreeLoad>(*field.group, "", ReportName_,
                                                         kCodeTreeAllLevels, kCodeColumn);
      editor->code = field.stored;
      if (!field.stored.empty())
        codes.SetText(field.group->FormatCodeText(field.stored, kCodeColumn, 1));
      TEditor* e = editor.get();
      // The chosen line is cut to its code and then shown in the group's own format: from "A01
      // Fever" the code "A01" is kept, and the text is rebuilt from that.
      codes.OnChooseText = [e](ui::TWindow*, std::string& text) {
        e->code = ItemKey(text);
        text = e->field->group->FormatCodeText(e->code, kCodeColumn, 1);
      };
      // Emptying the box drops the code. Other edits of the text leave the last chosen code in
      // place.
      codes.OnTextChanged = [e](ui::TWindow*) {
        if (e->codes->GetText().empty()) e->code.clear();
      };
      control = &codes;
      codes.SetBounds(0, y, width, 22);
    } else {
      editor->memo = ui::TWindow::Make<ui::TMyEdit>(box);
      ui::TMyEdit& memo = *editor->memo;
      memo.SetStyle(static_cast<DWORD>(GetWindowLongPtr(memo.Handle(), GWL_STYLE)) | WS_VSCROLL |
                    ES_MULTILINE | ES_AUTOVSCROLL | WS_BORDER | WS_TABSTOP);
      memo.SetText(field.stored);
      // The limit holds for typing only. A stored text that is already longer stays whole, so the
      // length must still be checked on OK.
      SendMessage(memo.Handle(), EM_LIMITTEXT, field.maxLength, 0);
      editor->counter = ui::TWindow::Make<TCounterLabel>(box);
      SetWindowLong(editor->counter->Handle(), GWL_ID, kAuditNoteCounter + static_cast<int>(i));
      // The counter shares the caption's row, 17 above the memo. In a client width of 425 it spans
      // 275 to 415, clear of the caption, which ends at 200.
      editor->counter->SetBounds(NoteBox_->ClientWidth() - 150, y - 17, 140, 16);
      editor->counter->SetVisible(true);
      TEditor* e = editor.get();
      // Set after the stored text went in, so the first count comes from the direct UpdateCounter
      // call below.
      memo.OnChange = [this, e](ui::TWindow*) { UpdateCounter(*e); };
      control = &memo;
      memo.SetBounds(0, y, width, kMemoHeight);
      UpdateCounter(*editor);
    }
    SetWindowLong(control->Handle(), GWL_ID, kAuditNoteEditor + static_cast<int>(i));
    control->SetVisible(true);
    // The real height is read back because a control need not keep the height it was given. A memo
    // that keeps its 60 takes 17 + 60 + 1 = 78 in all.
    y += control->Height() + 1;
    // Only the owning pointer moves, so the pointers held by the handlers stay valid.
    Editors_.push_back(std::move(editor));
  }
  // More editors than room: they scroll in the box. Fewer: the box, the buttons and the form
  // shrink; they never grow.
  if (y + 5 > kAuditNoteBoxHeight) {
    ShowScrollBar(NoteBox_->Handle(), SB_VERT, TRUE);
    NoteBox_->SetVertRange(y + 5);
    NoteBox_->SetVertPage(NoteBox_->ClientHeight());
  }
  if (y + 5 < kAuditNoteBoxHeight) {
    // With a single memo y is 78: the box becomes 83 high and the buttons move to 131 + 78 + 5 + 8
    // = 222. Without fields the box keeps a height of 5.
    const int shrink = kAuditNoteBoxHeight - (y + 5);
    NoteBox_->SetHeight(y + 5);
    for (int id : {IDOK, IDCANCEL}) {
      HWND button = GetDlgItem(Handle(), id);
      RECT r{};
      GetWindowRect(button, &r);
      // GetWindowRect answers screen coordinates, but MoveWindow wants those of the dialog's
      // client area. Only the x of the result is used.
      POINT at{r.left, r.top};
      ScreenToClient(Handle(), &at);
      MoveWindow(button, at.x, kBoxTop + y + 5 + 8, r.right - r.left, r.bottom - r.top, TRUE);
    }
    RECT window{};
    GetWindowRect(Handle(), &window);
    MoveWindow(Handle(), window.left, window.top, window.right - window.left,
               window.bottom - window.top - shrink, TRUE);
  }
}

// Code boxes have no counter and are skipped. The colour is read when the label paints, so it is
// invalidated after Red is set, even if the text stayed the same.
void TfrmAuditDetail::UpdateCounter(TEditor& editor) {
  if (!editor.counter) return;
  bool tooLong = false;
  editor.counter->SetText(NoteCounterText(*editor.field, editor.memo->GetText(), &tooLong));
  editor.counter->Red = tooLong;
  editor.counter->Invalidate();
}

// One text per field, in the order of Fields_, which the checking and saving functions get
// alongside. An empty code box gives an empty text whatever code is remembered.
std::vector<std::string> TfrmAuditDetail::EditorTexts() const {
  std::vector<std::string> texts;
  for (const auto& e : Editors_) {
    if (e->codes) texts.push_back(e->codes->GetText().empty() ? std::string() : e->code);
    else texts.push_back(e->memo->GetText());
  }
  return texts;
}

// Any result but OK closes without touching the notes. Lengths are checked first, so nothing is
// saved while one of them is refused.
bool TfrmAuditDetail::CanClose(int result) {
  if (result != IDOK) return true;
  const std::vector<std::string> texts = EditorTexts();
  std::string message = CheckNoteLengths(Fields_, texts);
  if (message.empty()) message = SaveNoteTexts(Fields_, texts, *Notes_, &Result_);
  if (message.empty()) return true;
  ui::ShowInformation(message, Handle());
  return false;
}

void TfrmAuditDetail::WndProc(ui::TMessage& message) { TModalDlg::WndProc(message); }

// The editors go before the box, because their windows are its children. Editors_ must also be
// empty before a next run, since BuildNoteControls only appends.
void TfrmAuditDetail::DoDestroy() {
  Editors_.clear();
  NoteBox_.reset();
}

}  // namespace tw::view
