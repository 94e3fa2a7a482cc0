/*
 * Asks a modal question and returns the answer as one number. ShowChoiceBoxEx packs its arguments
 * into a ChoiceRecord on its own stack and hands the address to ChoiceProc, which keeps it in the
 * dialog's user slot. InitChoice then fills and shows the controls in use, and LayOut places them
 * by what is visible. From then on each click on a check box refreshes the record's flags, and a
 * button or the close box ends the dialog with its own bit combined with those flags.
 */
#include "ui/dialogs/choice_box.h"

#include <algorithm>
#include <vector>

#include "core/key_value.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/draw_helpers.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {
namespace {

// A control's place in the dialog's client area.
RECT ItemBounds(HWND dialog, int id) { return GetWindowBoundsRect(GetDlgItem(dialog, id)); }

constexpr int kTemplate = 8809;
constexpr int kText = 1008;
constexpr int kCheck1 = 1000;
constexpr int kCheck2 = 1001;
// These are control ids and result bits at once, so ChoiceProc can return the id of the pressed
// button unchanged.
constexpr int kButtons[4] = {1, 2, 4, 8};

// Carries the arguments into the dialog procedure and the check state back out. The dialog holds
// only its address, which stays valid because DialogBoxParam returns after the dialog has ended.
struct ChoiceRecord {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  std::string checkTexts;
  std::string buttonCaptions;
  // Set from the captions in use; ChoiceProc answers only to the ids of that many buttons.
  int buttonCount = 0;
  int flags = 0;
  int initialChecks = 0;
  bool exclusive = false;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  core::CutStrToList(text, "\r\n", &lines);
  return lines;
}

// The letters a person expects for the captions the program's boxes use.
struct CaptionLetter {
  const char* caption;
  char letter;
};
// Some letters occur twice. When 覆盖 and 打开 meet in one box, the first in order becomes 覆盖(&O) and
// the other falls back to a digit, 打开(&1).
constexpr CaptionLetter kCaptionLetters[] = {
    {"取消", 'C'}, {"中止", 'A'}, {"合并", 'M'}, {"上报", 'U'}, {"覆盖", 'O'}, {"忽略", 'I'}, {"忽略此户", 'I'},
    {"新加一行", 'N'}, {"替换", 'R'}, {"追加", 'P'}, {"打开", 'O'}, {"保存", 'S'}, {"不再询问", 'D'},
    {"以后不再询问", 'D'}, {"以后不再提示", 'D'}, {"应用到全部报表", 'L'}};

// The captions with an access letter each ("取消(&C)"), one no other caption of the box has: a
// caption's own mark stays; a caption the table does not know (a script's) gets the first free
// digit.
void MarkAccessKeys(std::vector<std::string*> captions) {
  // All own marks are gathered before any letter is given out, so a mark in a later caption is not
  // taken by an earlier one.
  std::string taken;
  for (const std::string* c : captions) taken += AccessKey(*c);
  for (std::string* c : captions) {
    if (AccessKey(*c)) continue;
    // The spaces are cut only for the table lookup; the mark is appended to the caption as it
    // came. A caption of spaces alone becomes empty here without an error.
    std::string bare = *c;
    bare.erase(0, bare.find_first_not_of(' '));
    bare.erase(bare.find_last_not_of(' ') + 1);
    char letter = 0;
    for (const CaptionLetter& known : kCaptionLetters)
      if (bare == known.caption && taken.find(known.letter) == std::string::npos) letter = known.letter;
    // Runs only while no letter is found. InitChoice passes at most six captions with one key
    // each, so one of the nine digits is free.
    for (char digit = '1'; !letter && digit <= '9'; ++digit)
      if (taken.find(digit) == std::string::npos) letter = digit;
    if (!letter) continue;
    taken += letter;
    *c += std::string("(&") + letter + ")";
  }
}

// Rebuilds the flags from the controls instead of toggling bits, so they also stay right when
// ChoiceProc unchecks the other box itself.
void ReadChecks(HWND dialog, ChoiceRecord* rec) {
  rec->flags = 0;
  if (IsDlgButtonChecked(dialog, kCheck1) == BST_CHECKED) rec->flags |= kChoiceCheck1;
  if (IsDlgButtonChecked(dialog, kCheck2) == BST_CHECKED) rec->flags |= kChoiceCheck2;
}

// Sizes the text to what it needs, stacks the visible check boxes under it and puts the
// visible buttons in one right-aligned row below them.
void LayOut(HWND dialog) {
  HWND text = GetDlgItem(dialog, kText);
  HDC dc = GetDC(text);
  // A fresh device context does not carry the control's font; without selecting it the text would
  // be measured in another one.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(text, WM_GETFONT, 0, 0)));
  const std::string shown = GetWindowTextString(text);
  SIZE size = MeasureWrappedText(dc, shown, 350);
  if (size.cy < 50) size.cy = 50;
  // A narrow text gets a wider field than its limit: 149 becomes 240, while 150 stays 150.
  if (size.cx < 150) size.cx = 240;
  // The text is drawn broken into lines at that width (a line feed alone breaks too): it gets
  // all the lines it is drawn in, none cut off below.
  RECT drawn{0, 0, size.cx, 0};
  DrawText(dc, shown.c_str(), -1, &drawn, DT_CALCRECT | DT_WORDBREAK);
  size.cy = std::max<LONG>(size.cy, drawn.bottom);
  SelectObject(dc, old);
  ReleaseDC(text, dc);
  RECT tr = ItemBounds(dialog, kText);
  SetWindowPos(text, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
  // The dialog gets its width before the buttons are placed, since they are aligned to the client
  // width read below.
  SetWindowBounds(dialog, -1, -1, size.cx + 100, -1);

  // With the text at 20 and 50 high, the first visible box goes to 87; if it is 20 high, the next
  // one goes to 112. A hidden box takes no room.
  int y = tr.top + size.cy + 17;
  for (int id : {kCheck1, kCheck2}) {
    HWND box = GetDlgItem(dialog, id);
    if (!HasWindowStyle(box, WS_VISIBLE)) continue;  // the dialog itself shows later
    RECT br = ItemBounds(dialog, id);
    SetWindowPos(box, nullptr, br.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    y += (br.bottom - br.top) + 5;
  }

  // Id 4 is the third button, not the fourth. Its width is used for the whole row, even when it is
  // hidden itself.
  RECT b4 = ItemBounds(dialog, 4);
  const int width = b4.right - b4.left;
  int right = GetWindowClientWidth(dialog) - 10;
  // Goes from the last button to the first, so the row reads in caption order. With a client width
  // of 400 and buttons 80 wide, the last starts at 310 and the one before it at 225.
  for (int i = 3; i >= 0; --i) {
    HWND button = GetDlgItem(dialog, kButtons[i]);
    if (!HasWindowStyle(button, WS_VISIBLE)) continue;
    RECT br = ItemBounds(dialog, kButtons[i]);
    SetWindowPos(button, nullptr, right - width, y, width, br.bottom - br.top, SWP_NOZORDER);
    right -= width + 5;
  }
  // Here y is still the top of the button row, so the height added has to hold the buttons and the
  // margin below them.
  SetWindowBounds(dialog, -1, -1, -1, y + 60);
}

void InitChoice(HWND dialog, ChoiceRecord* rec) {
  rec->flags = 0;
  SetWindowTextString(dialog, rec->caption);
  SetDlgItemText(dialog, kText, rec->text.c_str());
  std::vector<std::string> checks = Lines(rec->checkTexts);
  std::vector<std::string> buttons = Lines(rec->buttonCaptions);
  checks.resize(std::min<size_t>(checks.size(), 2));
  buttons.resize(std::min<size_t>(buttons.size(), 4));
  // These point into the two vectors, which must not grow or shrink from here on. Buttons come
  // first and so win a letter that a check box would also get.
  std::vector<std::string*> captions;
  for (std::string& c : buttons) captions.push_back(&c);
  for (std::string& c : checks) captions.push_back(&c);
  MarkAccessKeys(captions);
  const int checkIds[2] = {kCheck1, kCheck2};
  const int checkBits[2] = {kChoiceCheck1, kChoiceCheck2};
  // ShowWindow sets the visible style that LayOut goes by; controls without a caption are left as
  // the template has them.
  for (size_t i = 0; i < 2 && i < checks.size(); ++i) {
    SetDlgItemText(dialog, checkIds[i], checks[i].c_str());
    ShowWindow(GetDlgItem(dialog, checkIds[i]), SW_SHOW);
    CheckDlgButton(dialog, checkIds[i], (rec->initialChecks & checkBits[i]) ? BST_CHECKED : BST_UNCHECKED);
  }
  // Setting a check from code sends no WM_COMMAND, so the flags are read once here; otherwise
  // initial checks would be missing from an answer given without touching the boxes.
  ReadChecks(dialog, rec);
  rec->buttonCount = static_cast<int>(buttons.size());
  for (int i = 0; i < rec->buttonCount; ++i) {
    SetDlgItemText(dialog, kButtons[i], buttons[i].c_str());
    ShowWindow(GetDlgItem(dialog, kButtons[i]), SW_SHOW);
  }
  // Needs the final captions and visibility, and has to run before centring because it changes the
  // dialog's size.
  LayOut(dialog);
  CenterWindowOn(dialog, rec->owner, 0);
}

INT_PTR ChoiceProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* rec = reinterpret_cast<ChoiceRecord*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      // The program's own question: keys typed before it shows never answer it.
      MarkAsOwnBox(dialog);
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      InitChoice(dialog, reinterpret_cast<ChoiceRecord*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      // The record is not set until WM_INITDIALOG, and a command arriving earlier has nothing to
      // work on.
      if (!rec) return FALSE;
      const int id = LOWORD(wParam);
      if (id == kCheck1 || id == kCheck2) {
        const int other = id == kCheck1 ? kCheck2 : kCheck1;
        // Both boxes checked after a click means the clicked one was just turned on, so the other
        // gives way. Unchecking a box leaves both off, which is allowed.
        if (rec->exclusive && IsDlgButtonChecked(dialog, kCheck1) == BST_CHECKED &&
            IsDlgButtonChecked(dialog, kCheck2) == BST_CHECKED)
          CheckDlgButton(dialog, other, BST_UNCHECKED);
        ReadChecks(dialog, rec);
        return TRUE;
      }
      for (int i = 0; i < rec->buttonCount; ++i)
        if (id == kButtons[i]) {
          // The bits do not overlap: the second button with the first box checked gives 2 | 32 =
          // 34.
          EndDialog(dialog, id | rec->flags);
          return TRUE;
        }
      return FALSE;
    }
    case WM_CLOSE:
      // The checks are reported on closing too: with the second box checked the answer is 16 | 64
      // = 80.
      if (rec) EndDialog(dialog, kChoiceClosed | rec->flags);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int ShowChoiceBoxEx(const std::string& text, const std::string& caption, const std::string& checkTexts,
                    const std::string& buttonCaptions, HWND owner, int initialChecks, bool exclusive) {
  ChoiceRecord rec;
  rec.owner = DialogOwner(owner);
  rec.text = text;
  rec.caption = caption;
  rec.checkTexts = checkTexts;
  rec.buttonCaptions = buttonCaptions;
  rec.initialChecks = initialChecks;
  rec.exclusive = exclusive;
  return static_cast<int>(DialogBoxParam(nullptr, MAKEINTRESOURCE(kTemplate), rec.owner, ChoiceProc,
                                         reinterpret_cast<LPARAM>(&rec)));
}

int ShowChoiceBox(const std::string& text, const std::string& caption, const std::string& checkTexts,
                  const std::string& buttonCaptions, HWND owner) {
  return ShowChoiceBoxEx(text, caption, checkTexts, buttonCaptions, owner, 0, false);
}

}  // namespace tw::ui
