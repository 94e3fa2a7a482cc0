#pragma once
// TOleContainer: the window of one embedded document kept as the stored bytes of its compound
// file. This system has no OLE servers, so the object is never created, run or activated here:
// the bytes travel unchanged from LoadFromStream to SaveToStream (the "BDOC" format), the
// window draws an icon-like placeholder with the document's name (or the prompt when empty),
// and creating, inserting and running verbs answer a clear "not available" error. Nothing in
// a received value is ever executed.
#include <string>
#include <vector>

#include "ui/window.h"

namespace vcl {
class TStream;
}

namespace tw::ui {

class TOleContainer : public TWindow {
 public:
  // States as the cells see them.
  static constexpr int osEmpty = 0, osLoaded = 1, osRunning = 2, osOpen = 3, osActive = 5;
  static constexpr int kContentAspect = 1, kIconAspect = 4;

  explicit TOleContainer(win::HWND parent);

  int State() const { return storage_.empty() ? osEmpty : osLoaded; }
  bool IsEmpty() const { return State() == osEmpty; }
  int DrawAspect() const { return aspect_; }
  const std::string& DocumentName() const { return documentName_; }
  // Bytes of the stored compound file, 0 when empty.
  int DataSize() const { return static_cast<int>(storage_.size()); }
  int SizeMode() const { return sizeMode_; }
  void SetSizeMode(int mode);
  bool Focused() const { return focused_; }

  TNotifyEvent OnChange;
  TNotifyEvent OnViewChanged;

  // Creating an object needs its server: raises the "not available" error, leaves the
  // container as it was.
  void CreateObject();
  // Answers false after telling the user that documents cannot be inserted here.
  bool InsertObjectDialog();
  // Raises on an empty container; otherwise raises the "not available" error.
  void DoVerb(int verb);
  void CloseObject();
  void DestroyObject();

  // The "BDOC" stream: signature, aspect, size, compound file bytes, then (when the document
  // has a name) a marker, a length and the text "fn=" + name. Raises on an empty container.
  void SaveToStream(vcl::TStream& stream);
  // "Invalid stream format" for another signature; any failure leaves the container empty.
  void LoadFromStream(vcl::TStream& stream);

  // The prompt when empty, else the placeholder with the document name, inside the rectangle.
  void PaintContent(win::HDC dc, const win::RECT& rect);

  // Messages the user sees for what this system cannot do.
  static const char* NotAvailableMessage();

 protected:
  void Dispatch(TMessage& message) override;
  void DoDblClick() override;

 private:
  void Changed();
  void RequireObject() const;

  std::string storage_;       // the compound file, byte for byte as received
  std::string nameBlock_;     // the name text as read, written back while the name is unchanged
  std::string documentName_;
  int aspect_ = kContentAspect;
  int sizeMode_ = 0;
  bool focused_ = false;
};

// Cuts the text into lines no wider than the width (double-byte characters whole).
std::vector<std::string> WrapTextLines(win::HDC dc, const std::string& text, int width);

}  // namespace tw::ui
