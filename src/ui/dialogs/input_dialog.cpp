/*
 * Shows a modal dialog with up to four labelled edit fields and hands the entered texts back to
 * the caller. ShowInputDialog gathers its arguments in an InputRecord on its own stack and passes
 * the address as the start parameter; InputProc keeps it in DWLP_USER, and the helpers work on
 * that record. The caller's values are replaced only after IDOK. While an on-OK procedure runs,
 * confirming names its dialog, which is how FocusInputField finds the fields without a handle.
 */
#include "ui/dialogs/input_dialog.h"

#include <algorithm>
#include <utility>

#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {
namespace {

// A control's place in the dialog's client area.
RECT ItemBounds(HWND dialog, int id) { return GetWindowBoundsRect(GetDlgItem(dialog, id)); }

constexpr int kTemplate = 8810;
// Field i has label 1000 + i and edit 100 + i, so the loops reach the template's controls by
// arithmetic; field 2 is 1002 and 102.
constexpr int kFirstLabel = 1000;
constexpr int kFirstEdit = 100;
constexpr int kMaxFields = 4;
constexpr int kMaxValueLength = 10000;

// onOk and onChange point at the caller's functions, which outlive the modal call. From the end of
// InitInput on, values has exactly fieldCount entries, and ReadValues and FieldChanged index it
// without a check.
struct InputRecord {
  HWND owner = nullptr;
  std::string caption;
  std::string prompts;
  const TInputOkProc* onOk = nullptr;
  const TInputChangeProc* onChange = nullptr;
  std::vector<std::string> values;
  int result = 0;
  intptr_t userData = 0;
  int fieldCount = 0;
  int focusField = 0;
  // Setting the starting texts can itself raise EN_CHANGE; until this is true InputProc ignores
  // it, so onChange hears only later changes.
  bool initialized = false;
};

HWND confirming = nullptr;  // the dialog whose on-OK procedure runs

void FocusField(HWND dialog, int index) {
  HWND edit = GetDlgItem(dialog, kFirstEdit + index);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, -1);
}

void ReadValues(HWND dialog, InputRecord* rec) {
  for (int i = 0; i < rec->fieldCount; ++i)
    rec->values[i] = GetDlgItemTextString(dialog, kFirstEdit + i, kMaxValueLength);
}

// Hides every field first, then shows as many as the prompts ask for, so the template can carry
// all four.
void InitInput(HWND dialog, InputRecord* rec) {
  for (int i = 0; i < kMaxFields; ++i) {
    ShowWindow(GetDlgItem(dialog, kFirstLabel + i), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kFirstEdit + i), SW_HIDE);
  }
  SetWindowTextString(dialog, rec->caption);
  std::vector<InputField> fields = CutInputPrompts(rec->prompts);
  rec->fieldCount = static_cast<int>(fields.size());
  for (int i = 0; i < rec->fieldCount; ++i) {
    HWND edit = GetDlgItem(dialog, kFirstEdit + i);
    SetDlgItemText(dialog, kFirstLabel + i, fields[i].label.c_str());
    ShowWindow(GetDlgItem(dialog, kFirstLabel + i), SW_SHOW);
    ShowWindow(edit, SW_SHOW);
    if (fields[i].password) {
      AddWindowStyle(edit, ES_PASSWORD);
      SendMessage(edit, EM_SETPASSWORDCHAR, '*', 0);
    }
    // Surplus starting values are dropped, and a field without one keeps the template's text.
    if (i < static_cast<int>(rec->values.size())) SetWindowTextString(edit, rec->values[i]);
  }
  rec->values.resize(rec->fieldCount);

  // With one to three fields the buttons move up to 8 pixels below the last edit, and the dialog
  // loses the same height. If that edit ends at 60 and OK starts at 150, up is 82 and OK lands at
  // 68. Four fields, or none, keep the template's layout.
  if (rec->fieldCount >= 1 && rec->fieldCount <= 3) {
    RECT last = ItemBounds(dialog, kFirstEdit + rec->fieldCount - 1);
    RECT ok = ItemBounds(dialog, IDOK);
    const int up = ok.top - (last.bottom + 8);
    for (int id : {IDOK, IDCANCEL}) {
      RECT r = ItemBounds(dialog, id);
      SetWindowPos(GetDlgItem(dialog, id), nullptr, r.left, r.top - up, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    SetWindowBounds(dialog, -1, -1, -1, GetWindowBoundsRect(dialog).bottom - GetWindowBoundsRect(dialog).top - up);
  }
  // Clamping turns focusField 9 of two fields into 1. The count test comes first because clamp
  // needs a lower bound no greater than the upper, and no fields would give 0 and -1.
  if (rec->fieldCount > 0) FocusField(dialog, std::clamp(rec->focusField, 0, rec->fieldCount - 1));
  // Centring comes after the height change, so it works with the final size.
  CenterWindowOn(dialog, rec->owner, 0);
  rec->initialized = true;
}

void FieldChanged(HWND dialog, InputRecord* rec, int index) {
  // The old text must be copied before ReadValues overwrites it. Changes the handler makes to
  // values do not reach the edits, and the next ReadValues replaces them.
  std::string old = rec->values[index];
  ReadValues(dialog, rec);
  if (rec->onChange && *rec->onChange)
    (*rec->onChange)(rec->values, index, old, rec->userData, rec->values[index]);
}

// The on-OK procedure may alter values; nothing is read again before closing, so the caller
// receives the altered texts. If it clears mayClose, the dialog stays and the next OK reads the
// fields afresh.
void Confirm(HWND dialog, InputRecord* rec) {
  ReadValues(dialog, rec);
  bool mayClose = true;
  if (rec->onOk && *rec->onOk) {
    // An on-OK procedure may open another input dialog, so the previous one is kept and put back
    // instead of being reset to null.
    HWND outer = std::exchange(confirming, dialog);
    (*rec->onOk)(rec->values, rec->userData, mayClose);
    confirming = outer;
  }
  if (!mayClose) return;
  rec->result = IDOK;
  EndDialog(dialog, IDOK);
}

INT_PTR InputProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG stores the record, hence the tests for messages that come earlier.
  auto* rec = reinterpret_cast<InputRecord*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      InitInput(dialog, reinterpret_cast<InputRecord*>(lParam));
      return FALSE;  // the focus is set already
    case WM_COMMAND: {
      if (!rec) return FALSE;
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        Confirm(dialog, rec);
        return TRUE;
      }
      if (id == IDCANCEL) {
        rec->result = IDCANCEL;
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      if (HIWORD(wParam) == EN_CHANGE && rec->initialized && id >= kFirstEdit && id < kFirstEdit + rec->fieldCount) {
        FieldChanged(dialog, rec, id - kFirstEdit);
        return TRUE;
      }
      return FALSE;
    }
    case WM_CLOSE:
      if (rec) {
        // With result still 0 this ends the dialog with 16, which is not IDOK, so the caller gets
        // false.
        rec->result |= 16;
        EndDialog(dialog, rec->result);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::vector<InputField> CutInputPrompts(const std::string& prompts) {
  std::vector<InputField> fields;
  std::string rest = prompts;
  bool ended = false;
  for (int i = 0; i < 3 && !rest.empty(); ++i) {
    size_t at = rest.find("\r\n");
    std::string line = rest.substr(0, at);
    rest = at == std::string::npos ? std::string() : rest.substr(at + 2);
    if (line.empty()) {
      ended = true;
      break;
    }
    fields.push_back({line});
  }
  // The remainder is taken whole, line breaks included: five lines A to E give a fourth label of D
  // and E together.
  if (!ended && fields.size() == 3 && !rest.empty()) fields.push_back({rest});
  for (InputField& f : fields)
    if (f.label.size() >= 2 && f.label.compare(f.label.size() - 2, 2, "\\p") == 0) {
      // "Code\p" becomes the label "Code" with password set; a prompt of only "\p" leaves an empty
      // label.
      f.label.resize(f.label.size() - 2);
      f.password = true;
    }
  return fields;
}

bool ShowInputDialog(HWND owner, const std::string& caption, const std::string& prompts, const TInputOkProc& onOk,
                     const TInputChangeProc& onChange, std::vector<std::string>& values, intptr_t userData,
                     int focusField) {
  InputRecord rec;
  rec.owner = DialogOwner(owner);
  rec.caption = caption;
  rec.prompts = prompts;
  rec.onOk = &onOk;
  rec.onChange = &onChange;
  rec.values = values;
  rec.userData = userData;
  rec.focusField = focusField;
  INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate), rec.owner, InputProc,
                                  reinterpret_cast<LPARAM>(&rec));
  // Cancel, closing by the frame and a dialog that could not be created all end here, with values
  // untouched.
  if (result != IDOK) return false;
  values = rec.values;
  return true;
}

void FocusInputField(int index) {
  auto* rec = confirming ? reinterpret_cast<InputRecord*>(GetWindowLongPtr(confirming, DWLP_USER)) : nullptr;
  if (rec && index >= 0 && index < rec->fieldCount) FocusField(confirming, index);
}

}  // namespace tw::ui
