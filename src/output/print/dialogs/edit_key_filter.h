#pragma once
// Typed characters of an edit control passed through a filter for the lifetime of the object.
#include <functional>

#include "platform/win/types.h"

namespace tw::output {

class TEditKeyFilter {
 public:
  // accept(c, previous) sees each typed byte and the byte typed before it; false discards it.
  TEditKeyFilter(win::HWND edit, std::function<bool(unsigned char c, unsigned char previous)> accept);
  ~TEditKeyFilter();
  TEditKeyFilter(const TEditKeyFilter&) = delete;
  TEditKeyFilter& operator=(const TEditKeyFilter&) = delete;
  // Gives the edit its own procedure back (before the edit goes).
  void Detach();

 private:
  win::HWND Edit_;
  std::function<bool(unsigned char, unsigned char)> Accept_;
  win::WNDPROC Thunk_ = nullptr;
  win::LPARAM Previous_ = 0;
  unsigned char Last_ = 0;
};

}  // namespace tw::output
