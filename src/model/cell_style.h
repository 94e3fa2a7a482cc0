#pragma once
// The style record that cells share through the process-wide style pool, and the packed text
// format byte it holds.
#include <cstdint>

#include "view/draw/draw_types.h"

namespace tw::model {

// One distinct cell look. Compared byte for byte in the pool, so it is cleared whole (value
// initialised) before its fields are set.
struct TCellStyle {
  uint32_t BkColor;
  uint8_t TextFormat;
  uint32_t FontColor;
  int32_t FontSize;
  uint8_t FontStyle;
  char FontName[35];  // length byte, then up to 34 bytes of GBK text
};

// The style a cell gets before its font or format is first set.
TCellStyle DefaultCellStyle();
// A cleared style record holding the font record's fields (the face cut to 34 bytes).
void PutFontRec(TCellStyle& style, const view::TFontRec& font);
view::TFontRec GetStyleFontRec(const TCellStyle& style);

// The pool entry with exactly these contents, with one more reference.
const TCellStyle* InternStyle(const TCellStyle& style);
// One more reference to an entry.
const TCellStyle* AddStyleRef(const TCellStyle* entry);
// One reference less; the entry is freed when none is left. Nothing for none.
void ReleaseStyle(const TCellStyle* entry);
// Number of references an entry holds (for tests and diagnostics).
int StyleRefCount(const TCellStyle* entry);

// The packed text format byte: bits 0-1 horizontal and 2-3 vertical alignment (+1), bit 4
// vertical text, bit 5 the no-wrap byte, bit 6 word wrap.
void ByteToTextFormat(uint8_t packed, view::TTextFormat& format);
uint8_t TextFormatToByte(const view::TTextFormat& format);

}  // namespace tw::model
