#include "ui/bars/accel_table.h"

#include <algorithm>

#include "core/commander.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"

namespace tw::ui {

using namespace win;

namespace {

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Named keys of shortcut texts. "DEL" is not among them.
struct NamedKey {
  const char* name;
  WORD key;
};
constexpr NamedKey kNamedKeys[] = {
    {"ADD", 187},   {"SUB", 189},    {"ESC", 27},      {"DELETE", 46}, {"HOME", 36}, {"END", 35},
    {"PAGEUP", 33}, {"PAGEDOWN", 34}, {"UP", 38},      {"DOWN", 40},   {"RIGHT", 39}, {"LEFT", 37},
    {"INSERT", 45},
};

// A one-character key: letters and digits are their own key codes; "+" and "-" are the plus
// and minus keys of the main block (the character codes would be other keys), "?" its key.
bool OneCharKey(char c, WORD* key) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) *key = static_cast<WORD>(c);
  else if (c == '+') *key = VK_OEM_PLUS;
  else if (c == '-') *key = 189;  // VK_OEM_MINUS
  else if (c == '?') *key = 0xBF;  // the "/?" key
  else return false;
  return true;
}

// "F" and a number 1..24 (the function keys there are); anything else is no key.
bool FunctionKey(const std::string& part, WORD* key) {
  if (part.size() < 2 || part.size() > 3 || part[0] != 'F') return false;
  int n = 0;
  for (size_t i = 1; i < part.size(); ++i) {
    if (part[i] < '0' || part[i] > '9') return false;
    n = n * 10 + (part[i] - '0');
  }
  if (n < 1 || n > 24) return false;
  *key = static_cast<WORD>(111 + n);
  return true;
}

bool IsDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

bool ParseShortcut(const std::string& text, TAccel* accel) {
  std::string t = Upper(text);
  std::vector<std::string> parts;
  // A "+" at the very end after a separator ("CTRL++") or alone is the plus key itself.
  bool plusKey = t == "+" || (t.size() >= 2 && t.compare(t.size() - 2, 2, "++") == 0);
  if (plusKey) t.pop_back();
  size_t start = 0;
  while (start <= t.size()) {
    size_t end = t.find('+', start);
    if (end == std::string::npos) end = t.size();
    if (end > start) parts.push_back(t.substr(start, end - start));
    start = end + 1;
  }
  if (plusKey) parts.emplace_back("+");
  accel->fVirt = FVIRTKEY;
  accel->key = 0;
  bool valid = false;
  for (const std::string& part : parts) {
    WORD key = 0;
    if (part.size() == 1) {
      if (OneCharKey(part[0], &key)) accel->key = key;
      valid = true;
    } else if (part == "CTRL") {
      accel->fVirt |= FCONTROL;
    } else if (part == "SHIFT") {
      accel->fVirt |= FSHIFT;
    } else if (part == "ALT") {
      accel->fVirt |= FALT;
    } else if (FunctionKey(part, &key)) {
      accel->key = key;
      valid = true;
    } else {
      for (const NamedKey& k : kNamedKeys)
        if (part == k.name) {
          accel->key = k.key;
          valid = true;
        }
    }
  }
  return valid;
}

TAccelTable::TAccelTable() { window_ = CreateMessageWindow([this](TMessage& m) { WndProc(m); }); }

TAccelTable::~TAccelTable() {
  if (window_) DestroyMessageWindow(window_);
}

void TAccelTable::SetCommander(core::ICommander* commander) { commander_ = core::Ref<core::ICommander>(commander); }

void TAccelTable::AddShortcut(const std::string& shortcut, const std::string& command) {
  std::string key = Upper(shortcut);
  for (const Entry& e : entries_)
    if (e.shortcut == key) return;
  entries_.push_back(Entry{key, nextId_++, command});
  dirty_ = true;
}

std::string TAccelTable::GetCommandById(int id) const {
  for (const Entry& e : entries_)
    if (e.id == id) return e.command;
  return std::string();
}

void TAccelTable::Rebuild() {
  table_.clear();
  for (const Entry& e : entries_) {
    TAccel a;
    if (!ParseShortcut(e.shortcut, &a)) continue;
    a.cmd = static_cast<WORD>(e.id);
    table_.push_back(a);
  }
  dirty_ = false;
}

// What the system's accelerator translation does: a key-down whose key and Ctrl, Shift and
// Alt states match an entry sends the entry's WM_COMMAND to the table's window.
bool TAccelTable::Translate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  BYTE mods = 0;
  if (IsDown(VK_CONTROL)) mods |= FCONTROL;
  if (IsDown(VK_SHIFT)) mods |= FSHIFT;
  if (IsDown(VK_MENU)) mods |= FALT;
  for (const TAccel& a : table_) {
    if (a.key != static_cast<WORD>(msg.wParam) || (a.fVirt & (FCONTROL | FSHIFT | FALT)) != mods) continue;
    SendMessage(window_, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return true;
  }
  return false;
}

bool TAccelTable::TranslateShortcut(const MSG& msg) {
  if (dirty_) Rebuild();
  bool handled = !table_.empty() && Translate(msg);
  if (handled && msg.message == WM_KEYDOWN && msg.hwnd &&
      text::AnsiSameText(GetWindowClassNameString(msg.hwnd), "EDIT")) {
    switch (msg.wParam) {
      // C, V, X, and Insert and Delete with Ctrl or Shift: the edit field copies and pastes
      // too. Virtual keys carry no case: 0x63, 0x76 and 0x78 are numeric pad 3, F7 and F9,
      // which stay with the command.
      case 0x43: case 0x56: case 0x58: case VK_INSERT: case VK_DELETE:
        handled = false;
        break;
      default:
        break;
    }
  }
  return handled;
}

void TAccelTable::WndProc(TMessage& m) {
  if (m.Msg != WM_COMMAND) {
    m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
    return;
  }
  core::Ref<core::ICommander> commander = commander_;
  if (!commander) return;
  std::string command = GetCommandById(LOWORD(m.WParam));
  if (command.empty()) return;
  try {
    std::string result;
    if (commander->GetCommandState(nullptr, command)) commander->Execute(nullptr, command, result);
  } catch (const std::exception&) {
    // The commander reports its own failures.
  }
}

}  // namespace tw::ui
