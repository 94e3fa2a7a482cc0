#pragma once
// Internal: a text shaped once and kept as its glyphs. Drawing it puts down what
// pango_cairo_show_layout puts down for the layout it came from, without a layout per text:
// a printed page draws thousands of short texts, and the layout machinery cost more than the
// glyphs.
#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <vector>

namespace win::detail {

// A new context as DCs measure and shape texts in: 96 dpi, hinted metrics, grey antialiasing.
PangoContext* NewShapingContext();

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
  bool Shape(PangoContext* context, PangoAttrList* font, const std::string& utf8);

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
