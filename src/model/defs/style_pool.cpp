/*
 * Stores equal fixed-size records once, in a singly linked list searched from its head, and counts
 * their holders. Intern and Share each take a hold; Release gives one back and frees the entry
 * with the last. The style code fills TCellStyle records, converts their text layout to and from
 * one byte, and interns them in a single pool. Lookup compares raw bytes, so unused bytes must
 * stay zero.
 */
#include "model/defs/style_pool.h"

#include <cstring>

#include "platform/text/gbk.h"

namespace tw::model {

TResMgr::TResMgr(uint16_t recordSize) : recordSize_(recordSize) {}

TResMgr::~TResMgr() {
  while (head_) {
    TResEntry* next = head_->next;
    delete head_;
    head_ = next;
  }
}

// The bytes 01 02 give 1, then 0x20 xor 0x02 = 0x22.
uint16_t TResMgr::Hash(const void* record, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  uint16_t h = 0;
  for (size_t i = 0; i < size; ++i) {
    h = static_cast<uint16_t>((h << 5) | (h >> 11));
    h ^= bytes[i];
  }
  return h;
}

TResEntry* TResMgr::Intern(const void* record) {
  const uint16_t h = Hash(record, recordSize_);
  TResEntry* entry = head_;
  // The hash is tested first, so the full compare runs only on a match; equal hashes alone never
  // join two records.
  while (entry && !(entry->hash == h && std::memcmp(entry->Record(), record, recordSize_) == 0)) {
    entry = entry->next;
  }
  if (!entry) {
    // The unique_ptr frees the entry if allocating its data throws; after release() the list owns
    // it.
    auto fresh = std::make_unique<TResEntry>();
    fresh->hash = h;
    fresh->owner = this;
    fresh->data = std::make_unique<unsigned char[]>(recordSize_);
    std::memcpy(fresh->data.get(), record, recordSize_);
    fresh->next = head_;
    entry = fresh.release();
    head_ = entry;
  }
  ++entry->refCount;
  return entry;
}

TResEntry* TResMgr::Share(TResEntry* entry) {
  // The record is read at this pool's size, and the count in the other pool stays as it was.
  if (entry->owner != this) return Intern(entry->Record());
  ++entry->refCount;
  return entry;
}

void TResMgr::Release(TResEntry* entry) {
  if (!entry) return;
  if (--entry->refCount > 0) return;
  // Walking the links instead of the entries lets the head be unlinked like any other entry.
  for (TResEntry** link = &head_; *link; link = &(*link)->next) {
    if (*link == entry) {
      *link = entry->next;
      delete entry;
      return;
    }
  }
}

int TResMgr::EntryCount() const {
  int n = 0;
  for (const TResEntry* e = head_; e; e = e->next) ++n;
  return n;
}

uint8_t PackTextLayout(const TTextLayout& layout) {
  // Alignments 0 to 2 are stored as 1 to 3, leaving 0 for "not set".
  auto align = [](uint8_t a) -> uint8_t { return a <= 2 ? static_cast<uint8_t>(a + 1) : 0; };
  uint8_t v = align(layout.horzAlign);
  v |= static_cast<uint8_t>(align(layout.vertAlign) << 2);
  if (!layout.horizontal) v |= 0x10;
  if (layout.noWrap) v |= 0x20;
  if (layout.wrap) v |= 0x40;
  return v;
}

// An alignment of 0 leaves the caller's field alone. Bit 0x20 is not read: noWrap follows from
// 0x40. For example, 0x2F gives both alignments 2, horizontal, no wrap.
void UnpackTextLayout(uint8_t value, TTextLayout& layout) {
  const uint8_t h = value & 3;
  const uint8_t v = (value >> 2) & 3;
  if (h != 0) layout.horzAlign = static_cast<uint8_t>(h - 1);
  if (v != 0) layout.vertAlign = static_cast<uint8_t>(v - 1);
  layout.horizontal = (value & 0x10) ? 0 : 1;
  layout.wrap = (value & 0x40) ? 1 : 0;
  layout.noWrap = layout.wrap ? 0 : 1;
}

void TCellStyle::SetFontName(std::string_view name) {
  // Clears what a longer earlier name left behind, which would make equal styles differ in the
  // pool.
  std::memset(fontName, 0, sizeof fontName);
  size_t n = 0;
  while (n < name.size()) {
    const size_t len = text::CharLengthAt(name, n);
    if (n + len > kFontNameCapacity) break;
    n += len;
  }
  std::memcpy(fontName, name.data(), n);
  fontNameLength = static_cast<uint8_t>(n);
}

// The length is stored because a 34-byte name leaves no room for a terminator.
std::string TCellStyle::FontName() const { return std::string(fontName, fontNameLength); }

TFontRec TCellStyle::Font() const {
  TFontRec f;
  f.color = fontColor;
  f.size = fontSize;
  f.style = fontStyle;
  f.name = FontName();
  return f;
}

void TCellStyle::SetFont(const TFontRec& font) {
  fontColor = font.color;
  fontSize = font.size;
  fontStyle = font.style;
  SetFontName(font.name);
}

TTextLayout TCellStyle::Layout() const {
  TTextLayout layout;
  UnpackTextLayout(textFormat, layout);
  return layout;
}

TCellStyle DefaultCellStyle() {
  TCellStyle s{};
  s.bkColor = 0xFF00000F;
  s.textFormat = 0x2F;
  s.fontColor = 0;
  s.fontSize = 9;
  s.fontStyle = 0;
  s.SetFontName("宋体");
  return s;
}

TResMgr& StylePool() {
  static TResMgr pool(static_cast<uint16_t>(sizeof(TCellStyle)));
  return pool;
}

TResEntry* InternStyle(const TCellStyle& style) { return StylePool().Intern(&style); }

}  // namespace tw::model
