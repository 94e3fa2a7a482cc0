#pragma once
// TClipboard: the toolkit's access to the clipboard, opened with a hidden message window of its
// own. The system uses it for text; bitmaps go as CF_BITMAP (BMP bytes).
#include <string>

#include "platform/win/types.h"

namespace tw::ui {

class TClipboard {
 public:
  TClipboard() = default;
  ~TClipboard();
  TClipboard(const TClipboard&) = delete;
  TClipboard& operator=(const TClipboard&) = delete;

  // Nested: the first opening opens the clipboard ("Cannot open clipboard" when another window
  // holds it); the matching Close closes it.
  void Open();
  void Close();
  int OpenCount() const { return openCount_; }
  void Clear();
  // The bytes under the format; the clipboard is emptied once per opening, before the first write.
  void SetBuffer(win::UINT format, const void* data, size_t size);
  // CF_TEXT with the terminating zero.
  void PutText(const std::string& text);
  // Opens, puts the text and closes again, also when putting it fails.
  void SetAsText(const std::string& text);
  // The CF_TEXT data up to its first zero byte; empty when there is none.
  std::string GetText();
  // A copy of the bitmap on the clipboard; "Invalid clipboard format" when there is none.
  win::HBITMAP AssignToBitmap();
  void AssignBitmap(win::HBITMAP bitmap);

 private:
  void EmptyOnce();
  int openCount_ = 0;
  bool emptied_ = false;
  win::HWND window_ = nullptr;
};

// The shared instance, made on first use.
TClipboard& GetClipboard();

}  // namespace tw::ui
