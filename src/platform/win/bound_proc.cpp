#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/win/window.h"

namespace win {
namespace {

// A bound procedure is a handle, not code: the address of its own heap record, which never
// equals the address of a real procedure. CallWindowProc (and so every message delivery) looks
// a procedure up here before calling it as code; the table grows with the windows made.
struct Binding {
  BoundProc target;
};

std::mutex& BindingMutex() {
  static std::mutex m;
  return m;
}

std::unordered_map<WNDPROC, std::shared_ptr<const Binding>>& Bindings() {
  // Never destroyed: windows may still free their procedures while the process ends.
  static auto* bindings = new std::unordered_map<WNDPROC, std::shared_ptr<const Binding>>;
  return *bindings;
}

}  // namespace

WNDPROC MakeBoundProc(BoundProc target) {
  auto binding = std::make_shared<const Binding>(Binding{std::move(target)});
  auto handle = reinterpret_cast<WNDPROC>(reinterpret_cast<uintptr_t>(binding.get()));
  std::lock_guard lock(BindingMutex());
  Bindings().emplace(handle, std::move(binding));
  return handle;
}

void FreeBoundProc(WNDPROC proc) {
  if (!proc) return;
  std::lock_guard lock(BindingMutex());
  Bindings().erase(proc);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  std::shared_ptr<const Binding> binding;
  {
    std::lock_guard lock(BindingMutex());
    auto it = Bindings().find(proc);
    if (it != Bindings().end()) binding = it->second;
  }
  // The binding is held for the call, so a procedure freed while it runs stays whole.
  if (binding)
    return binding->target ? binding->target(hwnd, msg, wParam, lParam)
                           : DefWindowProc(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

}  // namespace win
