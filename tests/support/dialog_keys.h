#pragma once
// What a person at the keyboard needs of a dialog that shows, as a list of faults (empty when
// none): a letter on every button, no two controls on one access letter; every field reached by Tab (or the arrows within
// a group of radio buttons) or by a letter, an edit field's text selected when Tab enters it;
// the control with the focus drawn otherwise than without it; a default button and a button or
// close box for Escape. Tab and Shift+Tab go through the dialog's own key handling, as typed.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace tw::testing {

namespace dialog_keys {

inline std::string Text(win::HWND c) {
  std::string text(static_cast<size_t>(win::GetWindowTextLength(c)) + 1, '\0');
  text.resize(static_cast<size_t>(win::GetWindowText(c, text.data(), static_cast<int>(text.size()))));
  return text;
}
inline win::DWORD Style(win::HWND c) { return static_cast<win::DWORD>(win::GetWindowLongPtr(c, win::GWL_STYLE)); }
inline bool Is(win::HWND c, const char* cls) { return win::GetClassNameString(c) == cls; }
inline win::DWORD ButtonType(win::HWND c) { return Style(c) & win::BS_TYPEMASK; }
inline bool IsGroupBox(win::HWND c) { return Is(c, win::WC_BUTTON) && ButtonType(c) == win::BS_GROUPBOX; }
inline bool IsRadio(win::HWND c) {
  return Is(c, win::WC_BUTTON) && (ButtonType(c) == win::BS_RADIOBUTTON || ButtonType(c) == win::BS_AUTORADIOBUTTON);
}
// Shows and takes input, as do the windows between it and the dialog.
inline bool Usable(win::HWND dialog, win::HWND c) {
  for (win::HWND w = c; w && w != dialog; w = win::GetParent(w))
    if (!(Style(w) & win::WS_VISIBLE) || !win::IsWindowEnabled(w)) return false;
  return true;
}
// The controls in creation order, those of child dialogs (pages) in their place.
inline void Collect(win::HWND parent, std::vector<win::HWND>& out) {
  std::vector<win::HWND> children;
  for (win::HWND c = win::GetWindow(parent, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) children.push_back(c);
  std::reverse(children.begin(), children.end());
  for (win::HWND c : children) {
    if (win::GetClassNameString(c) == win::WC_DIALOG) Collect(c, out);
    else out.push_back(c);
  }
}
// A field: a control a person types into, chooses in or presses (a read-only text outside the
// tab order only shows).
inline bool IsField(win::HWND c) {
  if (Is(c, win::WC_BUTTON)) return !IsGroupBox(c);
  if (Is(c, win::WC_EDIT) && (Style(c) & win::ES_READONLY) && !(Style(c) & win::WS_TABSTOP)) return false;
  for (const char* cls : {win::WC_EDIT, win::WC_COMBOBOX, win::WC_LISTVIEW, win::WC_TREEVIEW, win::WC_LISTBOX})
    if (Is(c, cls)) return true;
  return false;
}
inline bool IsLabel(win::HWND c) { return (Is(c, win::WC_STATIC) && !(Style(c) & win::SS_NOPREFIX)) || IsGroupBox(c); }
inline std::string Name(win::HWND c) {
  const std::string text = Text(c);
  return win::GetClassNameString(c) + " " + std::to_string(win::GetDlgCtrlID(c)) + (text.empty() ? "" : " \"" + text + "\"");
}
// The pixels of a control.
inline std::vector<uint32_t> Picture(win::HWND c) {
  win::HBITMAP shot = win::CaptureWindow(c);
  std::vector<uint32_t> pixels;
  if (!shot) return pixels;
  const win::BitmapPixels p = win::GetBitmapPixels(shot);
  for (int y = 0; y < p.height; ++y) pixels.insert(pixels.end(), p.data + y * p.stride, p.data + y * p.stride + p.width);
  win::DeleteObject(shot);
  return pixels;
}
inline void Key(win::HWND dialog, int vk, bool shift = false) {
  if (shift) win::InjectKeyDown(win::VK_SHIFT);
  win::MSG m{};
  m.hwnd = win::GetFocus();
  m.message = win::WM_KEYDOWN;
  m.wParam = static_cast<win::WPARAM>(vk);
  m.lParam = 1;
  win::IsDialogMessage(dialog, &m);
  if (shift) win::InjectKeyUp(win::VK_SHIFT);
}

}  // namespace dialog_keys

// extraLetters: letters the dialog takes besides its controls' (a property sheet's tabs).
inline std::vector<std::string> DialogKeyFaults(win::HWND dialog, const std::string& extraLetters = "") {
  using namespace dialog_keys;
  std::vector<std::string> faults;
  const std::string caption = Text(dialog);
  std::vector<win::HWND> all;
  Collect(dialog, all);
  std::vector<win::HWND> controls;
  for (win::HWND c : all)
    if (Usable(dialog, c)) controls.push_back(c);

  // Letters: one control each.
  std::map<char, std::vector<std::string>> byLetter;
  for (char letter : extraLetters) byLetter[letter].push_back(std::string("the dialog's ") + letter);
  for (win::HWND c : controls)
    if (IsLabel(c) || Is(c, win::WC_BUTTON))
      if (const char letter = win::AccessKey(Text(c))) byLetter[letter].push_back(Name(c));
  // Every button a person can press shows its letter, to be pressed without the mouse.
  for (win::HWND c : controls)
    if (Is(c, win::WC_BUTTON) && (ButtonType(c) == win::BS_PUSHBUTTON || ButtonType(c) == win::BS_DEFPUSHBUTTON) &&
        !win::AccessKey(Text(c)))
      faults.push_back(caption + ": " + Name(c) + " shows no letter");
  for (const auto& [letter, names] : byLetter)
    if (names.size() > 1) {
      std::string list;
      for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
      faults.push_back(caption + ": " + letter + " for " + list);
    }

  // The control that holds the focus (a combo box's edit field is its combo box's).
  auto holder = [&](win::HWND focus) {
    for (win::HWND w = focus; w && w != dialog; w = win::GetParent(w))
      if (std::find(controls.begin(), controls.end(), w) != controls.end()) return w;
    return focus;
  };
  // Tab round the dialog from its first control, as typed.
  std::set<win::HWND> reached;
  win::HWND first = win::GetNextDlgTabItem(dialog, nullptr, win::FALSE);
  if (first) {
    win::SetFocus(first);
    for (size_t i = 0; i <= controls.size() && !reached.count(holder(win::GetFocus())); ++i) {
      win::HWND at = holder(win::GetFocus());
      reached.insert(at);
      Key(dialog, win::VK_TAB);
      win::HWND to = holder(win::GetFocus());
      if (Is(to, win::WC_EDIT) && to != at) {
        win::DWORD from = 0, end = 0;
        win::SendMessage(to, win::EM_GETSEL, reinterpret_cast<win::WPARAM>(&from), reinterpret_cast<win::LPARAM>(&end));
        if (from != 0 || static_cast<int>(end) != win::GetWindowTextLength(to))
          faults.push_back(caption + ": Tab into " + Name(to) + " leaves its text unselected");
      }
    }
    // Shift+Tab goes back to where Tab came from.
    win::SetFocus(first);
    Key(dialog, win::VK_TAB);
    Key(dialog, win::VK_TAB, true);
    if (holder(win::GetFocus()) != holder(first)) faults.push_back(caption + ": Shift+Tab does not go back to " + Name(first));
  }
  // A field of a group the keys enter (radio buttons, or the fields of a group they reach) is
  // reached by the arrows; a field after a label with a letter by the letter.
  auto groupReached = [&](win::HWND c) {
    if (!IsRadio(c)) return false;
    std::vector<win::HWND> siblings;
    Collect(win::GetParent(c), siblings);
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](win::HWND s) { return win::GetParent(s) != win::GetParent(c); }),
                   siblings.end());
    auto at = std::find(siblings.begin(), siblings.end(), c);
    if (at == siblings.end()) return false;
    size_t lo = static_cast<size_t>(at - siblings.begin()), hi = lo;
    while (lo > 0 && !(Style(siblings[lo]) & win::WS_GROUP)) --lo;
    while (hi + 1 < siblings.size() && !(Style(siblings[hi + 1]) & win::WS_GROUP)) ++hi;
    for (size_t i = lo; i <= hi; ++i)
      if (reached.count(siblings[i])) return true;
    return false;
  };
  auto byALetter = [&](win::HWND c) {
    if (Is(c, win::WC_BUTTON) && win::AccessKey(Text(c))) return true;
    auto at = std::find(controls.begin(), controls.end(), c);
    for (auto it = at; it != controls.begin();) {
      --it;
      if (IsLabel(*it)) return win::AccessKey(Text(*it)) != 0;
      if ((Style(*it) & win::WS_TABSTOP) && IsField(*it)) return false;
    }
    return false;
  };
  for (win::HWND c : controls)
    if (IsField(c) && !reached.count(c) && !groupReached(c) && !byALetter(c))
      faults.push_back(caption + ": " + Name(c) + " is reached neither by Tab nor by a letter");

  // The focused control is drawn as such.
  for (win::HWND c : controls) {
    if (!reached.count(c)) continue;
    win::HWND other = nullptr;
    for (win::HWND r : reached)
      if (r != c) other = r;
    if (!other) break;
    win::SetFocus(other);
    const std::vector<uint32_t> without = Picture(c);
    win::SetFocus(c);
    if (Is(c, win::WC_EDIT)) win::SendMessage(c, win::EM_SETSEL, 0, -1);
    const std::vector<uint32_t> with = Picture(c);
    // An empty edit field shows its focus by the caret alone, which a picture does not hold.
    if (with == without && !(Is(c, win::WC_EDIT) && Text(c).empty()))
      faults.push_back(caption + ": " + Name(c) + " looks the same with the focus as without");
  }

  // Enter and Escape.
  const win::LRESULT def = win::SendMessage(dialog, win::DM_GETDEFID, 0, 0);
  win::HWND defButton = win::HIWORD(def) == win::DC_HASDEFID ? win::GetDlgItem(dialog, win::LOWORD(def)) : win::GetDlgItem(dialog, win::IDOK);
  if (!defButton) faults.push_back(caption + ": no default button for Enter");
  if (!win::GetDlgItem(dialog, win::IDCANCEL) && !(Style(dialog) & win::WS_SYSMENU))
    faults.push_back(caption + ": nothing for Escape (no cancel button, no close box)");
  if (first) win::SetFocus(first);
  return faults;
}

// The same for every page of a property sheet, turned by Ctrl+Tab; tabLetters: the tabs' letters.
inline std::vector<std::string> SheetKeyFaults(win::HWND sheet, const std::string& tabLetters) {
  auto current = [&] { return reinterpret_cast<win::HWND>(win::SendMessage(sheet, win::PSM_GETCURRENTPAGEHWND, 0, 0)); };
  std::vector<std::string> faults;
  const win::HWND first = current();
  for (int turns = 0; turns < 16; ++turns) {
    for (const std::string& f : DialogKeyFaults(sheet, tabLetters)) faults.push_back(f);
    const win::HWND before = current();
    win::InjectKeyDown(win::VK_CONTROL);
    dialog_keys::Key(sheet, win::VK_TAB);
    win::InjectKeyUp(win::VK_CONTROL);
    if (current() == before) {
      faults.push_back(dialog_keys::Text(sheet) + ": Ctrl+Tab does not turn the page");
      break;
    }
    if (current() == first) break;
  }
  return faults;
}

}  // namespace tw::testing
