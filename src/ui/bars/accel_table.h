#pragma once
// TAccelTable: keyboard shortcuts written as texts ("CTRL+C", "CTRL+SHIFT+F5", "ALT+ADD") mapped
// to command texts; a key message that matches runs the command through the commander. The
// key table is rebuilt from the entries on the first key test after an addition.
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "platform/win/types.h"
#include "ui/message.h"

namespace tw::core {
class ICommander;
}

namespace tw::ui {

// One key of a shortcut: FVIRTKEY plus the modifier bits, the key code and the entry's
// identifier as the command value.
struct TAccel {
  win::BYTE fVirt = 0;
  win::WORD key = 0;
  win::WORD cmd = 0;
};
inline constexpr win::BYTE FVIRTKEY = 0x01;
inline constexpr win::BYTE FSHIFT = 0x04;
inline constexpr win::BYTE FCONTROL = 0x08;
inline constexpr win::BYTE FALT = 0x10;

// Parses a shortcut text; false when no part names a key.
bool ParseShortcut(const std::string& text, TAccel* accel);

class TAccelTable {
 public:
  TAccelTable();
  ~TAccelTable();
  TAccelTable(const TAccelTable&) = delete;
  TAccelTable& operator=(const TAccelTable&) = delete;

  // Upper-cases the text; nothing when it is already in the table.
  void AddShortcut(const std::string& shortcut, const std::string& command);
  // Runs the command of a matching key message (when the commander enables it) and answers
  // true; an edit field still gets Ctrl+C, Ctrl+V and Ctrl+X.
  bool TranslateShortcut(const win::MSG& message);
  // "" when no entry has the identifier.
  std::string GetCommandById(int id) const;
  int Count() const { return static_cast<int>(entries_.size()); }

  void SetCommander(core::ICommander* commander);
  core::ICommander* Commander() const { return commander_.get(); }

 private:
  struct Entry {
    std::string shortcut;
    int id;
    std::string command;
  };
  void Rebuild();
  bool Translate(const win::MSG& message);
  void WndProc(TMessage& message);

  std::vector<Entry> entries_;
  std::vector<TAccel> table_;  // the built key table; empty = none
  bool dirty_ = false;
  win::HWND window_ = nullptr;
  int nextId_ = 1;
  core::Ref<core::ICommander> commander_;
};

}  // namespace tw::ui
