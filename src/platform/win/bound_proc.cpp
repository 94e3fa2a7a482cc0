#include <array>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/win/window.h"

namespace win {
namespace {

// A fixed pool of distinct entry functions; each forwards to the callable bound to its slot.
// Distinct addresses let a bound procedure be installed, compared and chained like any other.
constexpr size_t kSlots = 2048;

struct Slot {
  BoundProc target;
  bool used = false;
};

std::mutex& PoolMutex() {
  static std::mutex m;
  return m;
}
Slot* Slots() {
  static Slot slots[kSlots];
  return slots;
}

template <size_t N>
LRESULT Entry(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BoundProc target;
  {
    std::lock_guard lock(PoolMutex());
    target = Slots()[N].target;
  }
  return target ? target(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

template <size_t... I>
constexpr std::array<WNDPROC, sizeof...(I)> MakeEntries(std::index_sequence<I...>) {
  return {&Entry<I>...};
}

const std::array<WNDPROC, kSlots>& Entries() {
  static const auto entries = MakeEntries(std::make_index_sequence<kSlots>());
  return entries;
}

}  // namespace

WNDPROC MakeBoundProc(BoundProc target) {
  std::lock_guard lock(PoolMutex());
  for (size_t i = 0; i < kSlots; ++i) {
    if (!Slots()[i].used) {
      Slots()[i].used = true;
      Slots()[i].target = std::move(target);
      return Entries()[i];
    }
  }
  throw std::runtime_error("no free window procedure entry");
}

void FreeBoundProc(WNDPROC proc) {
  if (!proc) return;
  const auto& entries = Entries();
  std::lock_guard lock(PoolMutex());
  for (size_t i = 0; i < kSlots; ++i) {
    if (entries[i] == proc) {
      Slots()[i].used = false;
      Slots()[i].target = nullptr;
      return;
    }
  }
}

}  // namespace win
