#pragma once
// Internal: a text shaped once and kept as its glyphs. Drawing it puts down what
// pango_cairo_show_layout puts down for the layout it came from, without a layout per text:
// a printed page draws thousands of short texts, and the layout machinery cost more than the
// glyphs.
#include <cairo.h>
#include <pango/pango.h>

#include <bitset>
#include <string>
#include <vector>

namespace win::detail {

// A new context as DCs measure and shape texts in: 96 dpi, hinted metrics, grey antialiasing.
PangoContext* NewShapingContext();

// What itemizing taught about plain ASCII texts of one font and context: the item of a text
// with letters and of one without (one item each, as long as every character of the text is
// one its font covers), and the characters seen to fall into such an item. Itemizing is half
// of shaping a short text, and a report's codes and numbers are all of this kind.
class AsciiItems {
 public:
  AsciiItems() = default;
  AsciiItems(const AsciiItems&) = delete;
  AsciiItems& operator=(const AsciiItems&) = delete;
  ~AsciiItems() { Clear(); }
  void Clear();

 private:
  friend class GlyphRun;
  GList* ItemsOf(const std::string& utf8) const;
  void Learn(const std::string& utf8, GList* items);
  PangoItem* Items_[2] = {nullptr, nullptr};  // [with letters]
  std::bitset<128> Known_[2];  // characters seen in each kind's item
};

class GlyphRun {
 public:
  GlyphRun() = default;
  GlyphRun(GlyphRun&& other) noexcept;
  GlyphRun& operator=(GlyphRun&& other) noexcept;
  GlyphRun(const GlyphRun&) = delete;
  GlyphRun& operator=(const GlyphRun&) = delete;
  ~GlyphRun();

  // The run of a laid-out text; false (and the run left empty) when the layout holds more than
  // glyphs on one line: several lines, decorations, unknown glyphs, shifted runs.
  bool Take(PangoLayout* layout);
  // The run a layout of the context would make of a one-line left-to-right text in the font
  // given as attributes (a font description over the whole text), without the layout: its items
  // shaped and measured as the layout does. False (the run left empty) for anything else:
  // line breaks, tabs and control characters, right-to-left text, unknown glyphs.
  // With ascii, plain ASCII texts reuse the item their kind of text was found to make.
  bool Shape(PangoContext* context, PangoAttrList* font, const std::string& utf8, AsciiItems* ascii = nullptr);

  // Draws at the current point of cr as pango_cairo_show_layout would.
  void Show(cairo_t* cr) const;

  const PangoRectangle& Ink() const { return Ink_; }
  const PangoRectangle& Logical() const { return Logical_; }
  int Baseline() const { return Baseline_; }

 private:
  struct Glyph {
    unsigned long index;
    int x;  // pen position plus the glyph's offset, pango units from its piece
    int y;  // the glyph's own offset
  };
  // The glyphs of one font and item: the line's origin plus the run's offset, pango units.
  struct Piece {
    cairo_scaled_font_t* font = nullptr;
    int x = 0;
    int y = 0;
    size_t firstGlyph = 0, glyphs = 0;
    size_t firstByte = 0, bytes = 0;
    size_t firstCluster = 0, clusters = 0;
    bool backward = false;
  };
  void Clear();
  // Appends the glyphs of one item at x pango units along the line (baseline y); false for
  // what the run cannot hold.
  bool AddPiece(PangoItem* item, PangoGlyphString* glyphs, const char* text, int x, int y);

  std::vector<Piece> Pieces_;
  std::vector<Glyph> Glyphs_;
  std::vector<cairo_text_cluster_t> Clusters_;
  std::string Utf8_;
  PangoRectangle Ink_{};
  PangoRectangle Logical_{};
  int Baseline_ = 0;
};

}  // namespace win::detail
