/*
 * Puts a bound procedure in front of an edit's own and drops each WM_CHAR that the callback
 * refuses; other messages go on to the previous procedure. Previous_ is non-zero only while the
 * filter is attached, so Detach can be called more than once.
 */
#include "output/print/dialogs/edit_key_filter.h"

#include "platform/win/win.h"

using namespace win;

namespace tw::output {

TEditKeyFilter::TEditKeyFilter(HWND edit, std::function<bool(unsigned char, unsigned char)> accept)
    : Edit_(edit), Accept_(std::move(accept)) {
  Thunk_ = MakeBoundProc([this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    // Copied first, because Detach clears Previous_ during WM_DESTROY and that message still has
    // to be passed on.
    const auto previous = reinterpret_cast<WNDPROC>(Previous_);
    if (!previous) return DefWindowProc(Edit_, msg, wParam, lParam);
    if (msg == WM_CHAR) {
      const auto c = static_cast<unsigned char>(wParam);
      // A refused byte does not reach Last_, so the callback is given the last accepted one.
      if (!Accept_(c, Last_)) return 0;
      Last_ = c;
    }
    if (msg == WM_DESTROY) Detach();
    return CallWindowProc(previous, Edit_, msg, wParam, lParam);
  });
  Previous_ = SetWindowLongPtr(Edit_, GWL_WNDPROC, reinterpret_cast<LPARAM>(Thunk_));
}

void TEditKeyFilter::Detach() {
  if (!Previous_) return;
  if (IsWindow(Edit_)) SetWindowLongPtr(Edit_, GWL_WNDPROC, Previous_);
  Previous_ = 0;
}

TEditKeyFilter::~TEditKeyFilter() {
  Detach();
  FreeBoundProc(Thunk_);
}

}  // namespace tw::output
