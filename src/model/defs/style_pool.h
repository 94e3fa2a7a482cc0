#pragma once
// The shared pool of fixed-size records (`TResMgr`) and the cell style record that reports
// keep in it. Cells do not own their style: they hold a counted entry of the one process-wide
// style pool; a style is never changed in place — a changed copy is interned and the old entry
// released.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/defs/text_layout.h"

namespace tw::model {

class TResMgr;

// One pooled record: the pool owns it and its copy of the record.
struct TResEntry {
  TResEntry* next = nullptr;
  const TResMgr* owner = nullptr;
  int32_t refCount = 0;
  uint16_t hash = 0;
  std::unique_ptr<unsigned char[]> data;
  const void* Record() const { return data.get(); }
};

// Keeps every distinct record once with a reference count. Records are compared over their
// whole size, so bytes a record does not use must be zero in every record given to the pool.
// Used from the user-interface thread only.
class TResMgr {
 public:
  explicit TResMgr(uint16_t recordSize);
  ~TResMgr();  // frees every entry, whatever its count
  TResMgr(const TResMgr&) = delete;
  TResMgr& operator=(const TResMgr&) = delete;

  // The entry holding an equal record with its count raised by 1; a new entry (count 1)
  // holding a copy when none is equal.
  TResEntry* Intern(const void* record);
  // Intern of an entry's record: an entry of this pool only has its count raised.
  TResEntry* Share(TResEntry* entry);
  // Lowers the count; at 0 the entry leaves the pool and is freed. nullptr does nothing.
  void Release(TResEntry* entry);

  uint16_t RecordSize() const { return recordSize_; }
  int EntryCount() const;

  // 16-bit hash: rotate left by 5, then xor the byte into the low 8 bits, for every byte.
  static uint16_t Hash(const void* record, size_t size);

 private:
  uint16_t recordSize_;
  TResEntry* head_ = nullptr;
};

// Font style bits.
inline constexpr uint8_t kFontBold = 1;
inline constexpr uint8_t kFontItalic = 2;
inline constexpr uint8_t kFontUnderline = 4;
inline constexpr uint8_t kFontStrikeOut = 8;

// Font record of a cell: colour, size, style bits, face name.
struct TFontRec {
  uint32_t color = 0;
  int32_t size = 9;
  uint8_t style = 0;
  std::string name = "宋体";
  bool operator==(const TFontRec&) const = default;
};

inline constexpr size_t kFontNameCapacity = 34;

// The pooled style record. Its layout is fixed and fully initialised (explicit padding), so
// two styles that look alike compare equal byte for byte; build one with TCellStyle{} and set
// the face name with SetFontName.
struct TCellStyle {
  uint32_t bkColor = 0;
  uint8_t textFormat = 0;
  uint8_t reserved1[3] = {0, 0, 0};
  uint32_t fontColor = 0;
  int32_t fontSize = 0;
  uint8_t fontStyle = 0;
  uint8_t fontNameLength = 0;
  char fontName[kFontNameCapacity] = {};

  // Stores up to 34 bytes of a GBK face name, never half a double-byte character; the rest of
  // the name buffer is zeroed.
  void SetFontName(std::string_view name);
  std::string FontName() const;
  TFontRec Font() const;
  void SetFont(const TFontRec& font);
  TTextLayout Layout() const;
};
static_assert(sizeof(TCellStyle) == 52, "the style record has no hidden padding");

// The default style a cell gets before its font or text format is first set: button-face
// background 0xFF00000F, format 0x2F, black 9-point "宋体".
TCellStyle DefaultCellStyle();

// The process-wide style pool (made on first use with the style record's size, freed at exit).
TResMgr& StylePool();

// Interns a style in the pool; the entry's record is a TCellStyle.
TResEntry* InternStyle(const TCellStyle& style);
inline const TCellStyle& StyleOf(const TResEntry* entry) {
  return *static_cast<const TCellStyle*>(entry->Record());
}

}  // namespace tw::model
