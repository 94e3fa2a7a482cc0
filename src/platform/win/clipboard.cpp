#include "platform/win/clipboard.h"

#include <mutex>
#include <utility>
#include <vector>

namespace win {
namespace {

struct Board {
  std::mutex mutex;
  bool open = false;
  HWND owner = nullptr;
  std::vector<std::pair<UINT, std::string>> items;
};

Board& TheBoard() {
  static Board b;
  return b;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (b.open && b.owner != owner) return FALSE;
  b.open = true;
  b.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (!b.open) return FALSE;
  b.open = false;
  b.owner = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (!b.open) return FALSE;
  b.items.clear();
  return TRUE;
}

BOOL SetClipboardData(UINT format, const std::string& bytes) {
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (!b.open || format == 0) return FALSE;
  for (auto& item : b.items)
    if (item.first == format) {
      item.second = bytes;
      return TRUE;
    }
  b.items.emplace_back(format, bytes);
  return TRUE;
}

BOOL GetClipboardData(UINT format, std::string* bytes) {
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
  Board& b = TheBoard();
  std::lock_guard lock(b.mutex);
  if (format == 0) return b.items.empty() ? 0 : b.items.front().first;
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
