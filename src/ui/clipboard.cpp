/*
 * Wraps clipboard access in a counted opening, so that calls may nest. The methods that read or
 * write open for their own length; when a caller already holds an opening, only the count moves.
 * The emptied flag belongs to the outermost opening, so formats written within it end up on the
 * clipboard together, while separate writes replace one another.
 */
#include "ui/clipboard.h"

#include <cstring>

#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"

namespace tw::ui {

using namespace win;

namespace {

// Opens for the length of a scope and closes on every path.
class Opened {
 public:
  // If Open throws, the destructor does not run, which fits the count that Open has not yet
  // raised.
  explicit Opened(TClipboard& c) : c_(c) { c_.Open(); }
  ~Opened() { c_.Close(); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

 private:
  TClipboard& c_;
};

}  // namespace

TClipboard& GetClipboard() {
  static TClipboard clipboard;
  return clipboard;
}

TClipboard::~TClipboard() {
  if (openCount_ > 0) {
    // However deep the nesting, one Close now reaches zero and frees the clipboard.
    openCount_ = 1;
    Close();
  }
}

void TClipboard::Open() {
  if (openCount_ == 0) {
    window_ = CreateMessageWindow(nullptr);
    if (!OpenClipboard(window_)) {
      DestroyMessageWindow(window_);
      window_ = nullptr;
      throw core::Exception("Cannot open clipboard");
    }
    emptied_ = false;
  }
  ++openCount_;
}

void TClipboard::Close() {
  if (openCount_ == 0) return;
  if (--openCount_ == 0) {
    CloseClipboard();
    DestroyMessageWindow(window_);
    window_ = nullptr;
  }
}

void TClipboard::Clear() {
  Opened scope(*this);
  EmptyClipboard();
  emptied_ = true;
}

void TClipboard::EmptyOnce() {
  if (emptied_) return;
  EmptyClipboard();
  emptied_ = true;
}

void TClipboard::SetBuffer(UINT format, const void* data, size_t size) {
  Opened scope(*this);
  std::string bytes(static_cast<const char*>(data), size);
  EmptyOnce();
  SetClipboardData(format, bytes);
}

void TClipboard::PutText(const std::string& text) { SetBuffer(CF_TEXT, text.c_str(), text.size() + 1); }

void TClipboard::SetAsText(const std::string& text) {
  Open();
  try {
    PutText(text);
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

std::string TClipboard::GetText() {
  Opened scope(*this);
  std::string bytes;
  if (!GetClipboardData(CF_TEXT, &bytes)) return std::string();
  return std::string(bytes.c_str());
}

HBITMAP TClipboard::AssignToBitmap() {
  Opened scope(*this);
  std::string bytes;
  if (!GetClipboardData(CF_BITMAP, &bytes)) throw core::Exception("Invalid clipboard format");
  Picture pic = LoadPicture(bytes);
  if (pic.kind == PictureKind::None) throw core::Exception("Invalid clipboard format");
  // Only the bitmap is handed to the caller, so an icon loaded with it is destroyed here.
  if (pic.icon) DestroyIcon(pic.icon);
  return pic.bitmap;
}

void TClipboard::AssignBitmap(HBITMAP bitmap) {
  // Encoding comes before opening: a bitmap that gives no bytes leaves the clipboard contents
  // alone.
  std::string bytes = EncodeBmp(bitmap);
  if (bytes.empty()) return;
  SetBuffer(CF_BITMAP, bytes.data(), bytes.size());
}

}  // namespace tw::ui
