/*
 * Carries an embedded document as uninterpreted bytes between a stream and memory, and paints its
 * name where the document would show. Whether storage_ holds bytes decides everything: the state,
 * which calls raise, and whether the prompt or the placeholder is drawn. Loading replaces the
 * bytes, the aspect and the name together, and saving writes them back in the same order. Changes
 * to the object or the size mode go through Changed, which asks for a repaint and then fires
 * OnViewChanged.
 */
#include "ui/ole/ole_container.h"

#include <cstdint>

#include "core/exception.h"
#include "core/key_value.h"
#include "platform/text/gbk.h"
#include "platform/vcl/stream.h"
#include "platform/win/win.h"

using namespace win;

namespace tw::ui {

namespace {

// WriteInt puts the low byte first, so the stream starts with 42 44 4F 43, the letters in reading
// order.
constexpr uint32_t kSignature = 0x434F4442;  // "BDOC"
constexpr char kNameMarker[] = "{DA63F4BF-12F8-462F-9C03-12C86CDD127A}";
// Two braces and the 36 characters between them; the closing zero of the array is not written.
constexpr int kMarkerSize = 38;
constexpr char kEmptyMessage[] = "Operation not allowed on an empty OLE container";
constexpr char kPrompt[] = "双击上传文档";
constexpr char kUnnamed[] = "未命名文档";
// Bounds for sizes read from a received stream, so a bad header cannot ask for gigabytes.
constexpr uint32_t kMaxStorage = 512u * 1024u * 1024u;
constexpr uint32_t kMaxNameText = 64u * 1024u;

void WriteInt(vcl::TStream& s, uint32_t v) {
  unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  s.WriteBuffer(b, 4);
}

uint32_t ReadInt(vcl::TStream& s) {
  unsigned char b[4];
  s.ReadBuffer(b, 4);
  // The top byte is widened to unsigned before the shift, because a value from 0x80 on would not
  // fit a signed int there.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

std::string NameOf(const std::string& nameText) {
  std::string name;
  core::loadValue(nameText, "fn", &name);
  return name;
}

}  // namespace

const char* TOleContainer::NotAvailableMessage() {
  return "本系统没有OLE服务程序, 不能创建、插入或打开嵌入的文档; 文档内容原样保存.";
}

// Fills each line greedily, measuring it again with every added character. With 10-pixel
// characters and width 25, "abcde" gives "ab", "cd", "e". A single character wider than the width
// still gets a line of its own, so no empty lines arise and the loop always advances.
std::vector<std::string> WrapTextLines(HDC dc, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size();) {
    size_t n = text::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    std::string next = line + text.substr(i, n);
    SIZE size{};
    GetTextExtentPoint32(dc, next.c_str(), static_cast<int>(next.size()), &size);
    if (size.cx > width && !line.empty()) {
      lines.push_back(line);
      line = text.substr(i, n);
    } else {
      line = next;
    }
    i += n;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TOleContainer::TOleContainer(HWND parent) : TWindow(parent, WS_EX_CLIENTEDGE, WS_CHILD) {}

void TOleContainer::SetSizeMode(int mode) {
  if (mode == sizeMode_ || mode < 0 || mode > 4) return;
  sizeMode_ = mode;
  Changed();
}

void TOleContainer::RequireObject() const {
  if (IsEmpty()) throw core::Exception(kEmptyMessage);
}

void TOleContainer::CreateObject() { throw core::Exception(NotAvailableMessage()); }

bool TOleContainer::InsertObjectDialog() {
  MessageBox(ParentHandle(), NotAvailableMessage(), "", MB_OK | MB_ICONINFORMATION);
  return false;
}

// An empty container reports its own error first, before the one about the missing server.
void TOleContainer::DoVerb(int) {
  RequireObject();
  throw core::Exception(NotAvailableMessage());
}

// Nothing is ever open here, so closing only checks that there is an object.
void TOleContainer::CloseObject() { RequireObject(); }

// The name goes even when there are no bytes, but Changed runs only if bytes were really dropped.
void TOleContainer::DestroyObject() {
  documentName_.clear();
  nameBlock_.clear();
  if (storage_.empty()) return;
  storage_.clear();
  Changed();
}

// The emptiness check comes before the first write, so a refused save leaves the stream untouched.
// Three bytes named "a", with the name text "fn=a", take 12 + 3 + 38 + 4 + 4 = 61 bytes; without a
// name the stream ends after the first 15.
void TOleContainer::SaveToStream(vcl::TStream& stream) {
  RequireObject();
  WriteInt(stream, kSignature);
  WriteInt(stream, static_cast<uint32_t>(aspect_));
  WriteInt(stream, static_cast<uint32_t>(storage_.size()));
  stream.WriteBuffer(storage_.data(), static_cast<int64_t>(storage_.size()));
  if (documentName_.empty()) return;
  // The name text as it came keeps any other keys in it; a changed name is written afresh.
  std::string nameText = NameOf(nameBlock_) == documentName_ ? nameBlock_ : "fn=" + documentName_;
  stream.WriteBuffer(kNameMarker, kMarkerSize);
  WriteInt(stream, static_cast<uint32_t>(nameText.size()));
  stream.WriteBuffer(nameText.data(), static_cast<int64_t>(nameText.size()));
}

// The old object is dropped first, so replacing one fires OnViewChanged twice: once while the
// container is empty and once when the new object is in place. Handlers must cope with the empty
// state in between.
void TOleContainer::LoadFromStream(vcl::TStream& stream) {
  DestroyObject();
  try {
    if (ReadInt(stream) != kSignature) throw core::Exception("Invalid stream format");
    uint32_t aspect = ReadInt(stream);
    uint32_t size = ReadInt(stream);
    if (size > kMaxStorage) throw core::Exception("Invalid stream format");
    std::string bytes(size, '\0');
    stream.ReadBuffer(bytes.data(), size);
    std::string nameText;
    char marker[kMarkerSize];
    // A short read is no error here: a stream that ends right after the document bytes loads as a
    // document without a name.
    if (stream.ReadAll(marker, kMarkerSize) == kMarkerSize && std::string(marker, kMarkerSize) == kNameMarker) {
      uint32_t length = ReadInt(stream);
      if (length > kMaxNameText) throw core::Exception("Invalid stream format");
      nameText.resize(length);
      stream.ReadBuffer(nameText.data(), length);
    }
    // The members are filled only after every read has succeeded; until then the data sits in
    // locals.
    storage_ = std::move(bytes);
    // Only 4 is kept as the icon aspect; a stream with 2, for example, is held and saved again as
    // 1.
    aspect_ = aspect == kIconAspect ? kIconAspect : kContentAspect;
    nameBlock_ = nameText;
    documentName_ = NameOf(nameText);
  } catch (...) {
    // Clears whatever was already assigned if taking the name out of its text fails, then passes
    // the error on.
    DestroyObject();
    throw;
  }
  Changed();
}

void TOleContainer::Changed() {
  // Before the window exists there is nothing to repaint, but the event still fires.
  if (Handle()) InvalidateArea(nullptr, true);
  if (OnViewChanged) OnViewChanged(this);
}

void TOleContainer::PaintContent(HDC dc, const RECT& rect) {
  const bool empty = IsEmpty();
  RECT r = rect;
  if (!empty) {
    // The placeholder stands where the server would draw: a white area with a frame.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, white);
    // This brush was created here and must be deleted; the system colour brush used for the frame
    // is shared and must not be.
    DeleteObject(white);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -2, -2);
  }
  std::string text = empty ? kPrompt : documentName_.empty() ? kUnnamed : documentName_;
  SetTextColor(dc, empty ? RGB(128, 128, 128) : RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  SIZE one{};
  GetTextExtentPoint32(dc, "啊", 2, &one);
  const int step = one.cy + 1;
  std::vector<std::string> lines = WrapTextLines(dc, text, r.right - r.left - 1);
  // Rounds to the nearest whole row: with a step of 17 a height of 60 gives (60 + 8) / 17 = 4
  // rows. At least one row stays, so there is a last line to shorten.
  const size_t visible = static_cast<size_t>(std::max(1, (r.bottom - r.top + step / 2) / step));
  if (lines.size() > visible) {
    lines.resize(visible);
    std::string& last = lines.back();
    // Drops about four bytes to make room for the dots. For a line of three double-byte characters
    // and one single, 7 bytes, cut is 3; at goes 0, 2, 4, passes the cut and steps back to 2,
    // leaving one character and "...".
    size_t cut = last.size() > 4 ? last.size() - 4 : 0;
    // Never half a double-byte character.
    size_t at = 0;
    while (at < cut) at += text::IsLeadByte(static_cast<unsigned char>(last[at])) && at + 1 < last.size() ? 2 : 1;
    last = last.substr(0, at > cut ? at - 2 : at) + "...";
  }
  int y = r.top + (lines.size() > 1 ? 1 : 0);
  for (const std::string& line : lines) {
    TextOut(dc, r.left, y, line.c_str(), static_cast<int>(line.size()));
    y += step;
  }
  // The focus rectangle is drawn by inverting, so it needs the freshly filled background; a second
  // drawing on top would remove it.
  if (focused_) DrawFocusRect(dc, &rect);
}

void TOleContainer::Dispatch(TMessage& m) {
  // The base handling runs first, so the drawing below lands on top of anything it painted. GetDC,
  // unlike BeginPaint, does not validate the window.
  TWindow::Dispatch(m);
  switch (m.Msg) {
    case WM_PAINT: {
      HDC dc = GetDC(Handle());
      RECT r = ClientRect();
      HBRUSH face = GetSysColorBrush(COLOR_WINDOW);
      FillRect(dc, &r, face);
      PaintContent(dc, r);
      ReleaseDC(Handle(), dc);
      break;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      focused_ = m.Msg == WM_SETFOCUS;
      Invalidate();
      break;
    case WM_SIZE:
      if (OnResize) OnResize(this);
      break;
    default:
      break;
  }
}

void TOleContainer::DoDblClick() {
  // Nothing opens here; the user learns why instead of seeing no reaction.
  if (IsEmpty()) InsertObjectDialog();
  else MessageBox(ParentHandle(), NotAvailableMessage(), "", MB_OK | MB_ICONINFORMATION);
}

}  // namespace tw::ui
