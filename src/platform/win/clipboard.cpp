/*
 * Holds the process's clipboard: one list of formats and bytes under one mutex. A writer opens it,
 * empties it or sets data, then closes it; the changed flag gathers the edits, so the back end is
 * told once, at closing. Reads first let the back end take over outside text. The back end is
 * called with the mutex free, since the two functions in detail lock it themselves.
 */
#include "platform/win/clipboard.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/win/back_end.h"
#include "platform/win/constants.h"

namespace win {
namespace {

struct Board {
  std::mutex mutex;
  bool open = false;
  bool changed = false;  // since it was opened
  HWND owner = nullptr;
  std::vector<std::pair<UINT, std::string>> items;
};

Board& TheBoard() {
  static Board b;
  return b;
}

// On the desktop the system clipboard may hold another program's text: take it over first.
void SyncWithSystem() {
  if (detail::BackEnd* backEnd = detail::ActiveBackEnd()) backEnd->ClipboardWanted();
}

}  // namespace

namespace detail {

bool ClipboardBoardText(std::string* gbk) {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  for (auto& item : b.items)
    if (item.first == CF_TEXT) {
      // CF_TEXT ends at its terminating zero; what follows is no text.
      *gbk = item.second.substr(0, item.second.find('\0'));
      return true;
    }
  return false;
}

// Does not set changed, so text brought in this way is not itself offered back at closing.
void ReplaceClipboardBoard(const std::string* gbk) {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  b.items.clear();
  if (gbk) b.items.emplace_back(CF_TEXT, *gbk);
}

}  // namespace detail

BOOL OpenClipboard(HWND owner) {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  // The owner that has it open may open it again, but openings do not nest: one CloseClipboard
  // ends them.
  if (b.open && b.owner != owner) return FALSE;
  b.open = true;
  b.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Board& b = TheBoard();
  bool changed = false;
  {
    std::lock_guard lock(b.mutex);
    if (!b.open) return FALSE;
    b.open = false;
    b.owner = nullptr;
    changed = std::exchange(b.changed, false);
  }
  if (changed)
    if (detail::BackEnd* backEnd = detail::ActiveBackEnd()) backEnd->ClipboardChanged();
  return TRUE;
}

BOOL EmptyClipboard() {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (!b.open) return FALSE;
  b.items.clear();
  b.changed = true;
  return TRUE;
}

BOOL SetClipboardData(UINT format, const std::string& bytes) {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (!b.open || format == 0) return FALSE;
  b.changed = true;
  for (auto& item : b.items)
    if (item.first == format) {
      // Replaced in place, so the format keeps its place in the order.
      item.second = bytes;
      return TRUE;
    }
  b.items.emplace_back(format, bytes);
  return TRUE;
}

BOOL GetClipboardData(UINT format, std::string* bytes) {
  SyncWithSystem();
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  for (auto& item : b.items)
    if (item.first == format) {
      if (bytes) *bytes = item.second;
      return TRUE;
    }
  return FALSE;
}

BOOL IsClipboardFormatAvailable(UINT format) { return GetClipboardData(format, nullptr); }

UINT EnumClipboardFormats(UINT format) {
  // Only the start of a walk syncs; doing so at each step could replace the list under the caller.
  if (format == 0) SyncWithSystem();
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (format == 0) return b.items.empty() ? 0 : b.items.front().first;
  // The last format, and one that is not held, both fall through to 0.
  for (size_t i = 0; i + 1 < b.items.size(); ++i)
    if (b.items[i].first == format) return b.items[i + 1].first;
  return 0;
}

HWND GetOpenClipboardWindow() {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  return b.open ? b.owner : nullptr;
}

}  // namespace win
