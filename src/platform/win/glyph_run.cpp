#include "platform/win/glyph_run.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace win::detail {

PangoContext* NewShapingContext() {
  PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
  pango_cairo_context_set_resolution(c, 96);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(c, options);
  cairo_font_options_destroy(options);
  return c;
}

GlyphRun::GlyphRun(GlyphRun&& other) noexcept { *this = std::move(other); }

GlyphRun& GlyphRun::operator=(GlyphRun&& other) noexcept {
  if (this == &other) return *this;
  Clear();
  Pieces_ = std::move(other.Pieces_);
  Glyphs_ = std::move(other.Glyphs_);
  Clusters_ = std::move(other.Clusters_);
  Utf8_ = std::move(other.Utf8_);
  Ink_ = other.Ink_;
  Logical_ = other.Logical_;
  Baseline_ = other.Baseline_;
  other.Pieces_.clear();
  return *this;
}

GlyphRun::~GlyphRun() { Clear(); }

void GlyphRun::Clear() {
  for (Piece& p : Pieces_) cairo_scaled_font_destroy(p.font);
  Pieces_.clear();
  Glyphs_.clear();
  Clusters_.clear();
  Utf8_.clear();
}

namespace {

bool Unknown(const PangoGlyphInfo& g) { return (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0; }

}  // namespace

// Follows pango's renderer: each line at its logical x and baseline, each run after the widths
// of the runs before it, each glyph at the pen position plus its offset; empty glyphs take no
// place in the clusters, and a text that would show a box for an unknown character keeps its
// layout.
bool GlyphRun::AddPiece(PangoItem* item, PangoGlyphString* glyphs, const char* text, int x, int y) {
  PangoFont* font = item->analysis.font;
  if (item->analysis.extra_attrs || (item->analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) || !font ||
      !PANGO_IS_CAIRO_FONT(font))
    return false;
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return false;
  Piece piece;
  piece.font = cairo_scaled_font_reference(scaled);
  piece.x = x;
  piece.y = y;
  piece.backward = (item->analysis.level & 1) != 0;
  piece.firstGlyph = Glyphs_.size();
  piece.firstByte = Utf8_.size();
  piece.bytes = static_cast<size_t>(item->length);
  piece.firstCluster = Clusters_.size();
  Pieces_.push_back(piece);
  int pen = 0;
  for (int i = 0; i < glyphs->num_glyphs; ++i) {
    const PangoGlyphInfo& g = glyphs->glyphs[i];  // visual order; clusters say which way they run
    if (g.glyph != PANGO_GLYPH_EMPTY) {
      if (Unknown(g) && g.glyph != (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) return false;
      if (!Unknown(g)) Glyphs_.push_back(Glyph{g.glyph, pen + g.geometry.x_offset, g.geometry.y_offset});
    }
    pen += g.geometry.width;
  }
  Pieces_.back().glyphs = Glyphs_.size() - piece.firstGlyph;
  PangoGlyphItem run{item, glyphs, 0, 0, 0};
  PangoGlyphItemIter cluster;
  if (pango_glyph_item_iter_init_start(&cluster, &run, text)) {
    do {
      int count = piece.backward ? cluster.start_glyph - cluster.end_glyph : cluster.end_glyph - cluster.start_glyph;
      const int from = std::min(cluster.start_glyph, cluster.end_glyph + 1);
      const int to = std::max(cluster.start_glyph + 1, cluster.end_glyph);
      for (int i = from; i < to; ++i) {
        const PangoGlyphInfo& g = glyphs->glyphs[i];
        if (g.glyph == PANGO_GLYPH_EMPTY || Unknown(g)) --count;
      }
      Clusters_.push_back(cairo_text_cluster_t{cluster.end_index - cluster.start_index, count});
    } while (pango_glyph_item_iter_next_cluster(&cluster));
  }
  Pieces_.back().clusters = Clusters_.size() - piece.firstCluster;
  Utf8_.append(text + item->offset, static_cast<size_t>(item->length));
  return true;
}

bool GlyphRun::Take(PangoLayout* layout) {
  Clear();
  pango_layout_get_extents(layout, &Ink_, &Logical_);
  Baseline_ = pango_layout_get_baseline(layout);
  if (pango_layout_get_line_count(layout) != 1 || pango_layout_get_attributes(layout)) return false;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  PangoRectangle line;
  pango_layout_iter_get_line_extents(iter, nullptr, &line);
  const int baseline = pango_layout_iter_get_baseline(iter);
  PangoLayoutLine* runs = pango_layout_iter_get_line_readonly(iter);
  pango_layout_iter_free(iter);
  const char* text = pango_layout_get_text(layout);
  size_t pieces = 0, glyphs = 0;
  for (GSList* l = runs->runs; l; l = l->next, ++pieces)
    glyphs += static_cast<size_t>(static_cast<PangoGlyphItem*>(l->data)->glyphs->num_glyphs);
  Pieces_.reserve(pieces);
  Glyphs_.reserve(glyphs);
  Clusters_.reserve(glyphs);
  int xOff = 0;
  for (GSList* l = runs->runs; l; l = l->next) {
    PangoGlyphItem* run = static_cast<PangoGlyphItem*>(l->data);
    if (run->start_x_offset || run->end_x_offset || run->y_offset ||
        !AddPiece(run->item, run->glyphs, text, line.x + xOff, baseline)) {
      Clear();
      return false;
    }
    xOff += pango_glyph_string_get_width(run->glyphs);
  }
  return true;
}

namespace {

// 0: not plain ASCII; 1: ASCII without letters; 2: with letters.
int AsciiKind(const std::string& utf8) {
  int kind = 1;
  for (unsigned char c : utf8) {
    if (c < 0x20 || c > 0x7E) return 0;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') kind = 2;
  }
  return kind;
}

bool SameAnalysis(const PangoAnalysis& a, const PangoAnalysis& b) {
  return a.font == b.font && a.level == b.level && a.gravity == b.gravity && a.flags == b.flags &&
         a.script == b.script && a.language == b.language && !a.extra_attrs && !b.extra_attrs;
}

// Characters a one-line layout treats as more than glyphs: line and paragraph breaks, tabs and
// the other control characters.
bool PlainLine(const std::string& utf8) {
  for (const char* p = utf8.c_str(); *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) return false;
  }
  return !utf8.empty();
}

}  // namespace

void AsciiItems::Clear() {
  for (PangoItem*& item : Items_) {
    if (item) pango_item_free(item);
    item = nullptr;
  }
  for (auto& known : Known_) known.reset();
}

// The one item of a plain ASCII text whose kind has been itemized and whose characters are
// known; nullptr otherwise.
GList* AsciiItems::ItemsOf(const std::string& utf8) const {
  const int kind = AsciiKind(utf8);
  if (kind == 0 || !Items_[kind - 1]) return nullptr;
  for (unsigned char c : utf8)
    if (!Known_[kind - 1][c]) return nullptr;
  PangoItem* item = pango_item_copy(Items_[kind - 1]);
  item->offset = 0;
  item->length = static_cast<int>(utf8.size());
  item->num_chars = static_cast<int>(utf8.size());
  return g_list_prepend(nullptr, item);
}

// A plain ASCII text itemized as one item: the first of its kind gives the item; a later one
// with the same analysis makes its characters known.
void AsciiItems::Learn(const std::string& utf8, GList* items) {
  const int kind = AsciiKind(utf8);
  if (kind == 0 || !items || items->next) return;
  const PangoItem* item = static_cast<const PangoItem*>(items->data);
  if (item->offset != 0 || item->length != static_cast<int>(utf8.size()) || item->analysis.level != 0) return;
  PangoItem*& kept = Items_[kind - 1];
  if (!kept) kept = pango_item_copy(const_cast<PangoItem*>(item));
  if (!SameAnalysis(kept->analysis, item->analysis)) return;
  for (unsigned char c : utf8) Known_[kind - 1].set(c);
}

// As the layout does for one line without attributes of its own: the paragraph's direction
// found from its text, items of the font attributes, each shaped with rounded positions when the
// context rounds them, the line's extents the union of its runs' (logical from the origin,
// ink where each run has ink), the baseline at the line's ascent.
bool GlyphRun::Shape(PangoContext* context, PangoAttrList* font, const std::string& utf8, AsciiItems* ascii) {
  Clear();
  if (!PlainLine(utf8)) return false;
  const int length = static_cast<int>(utf8.size());
  // The layout still finds the paragraph's direction this way.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  PangoDirection dir = pango_find_base_dir(utf8.data(), length);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (dir == PANGO_DIRECTION_NEUTRAL) dir = pango_context_get_base_dir(context);
  if (dir != PANGO_DIRECTION_LTR && dir != PANGO_DIRECTION_WEAK_LTR) return false;
  GList* items = ascii ? ascii->ItemsOf(utf8) : nullptr;
  if (!items) {
    items = pango_itemize_with_base_dir(context, dir, utf8.data(), 0, length, font, nullptr);
    if (ascii) ascii->Learn(utf8, items);
  }
  const PangoShapeFlags flags =
      pango_context_get_round_glyph_positions(context) ? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
  Glyphs_.reserve(utf8.size());
  Clusters_.reserve(utf8.size());
  PangoGlyphString* glyphs = pango_glyph_string_new();
  PangoRectangle ink{0, 0, 0, 0}, logical{0, 0, 0, 0};
  int x = 0;
  bool ok = items != nullptr;
  for (GList* i = items; ok && i; i = i->next) {
    PangoItem* item = static_cast<PangoItem*>(i->data);
    if (item->analysis.level != 0) {
      ok = false;
      break;
    }
    pango_shape_item(item, utf8.data(), length, nullptr, glyphs, flags);
    ok = AddPiece(item, glyphs, utf8.data(), x, 0);
    if (!ok) break;
    PangoRectangle runInk, runLogical;
    pango_glyph_string_extents(glyphs, item->analysis.font, &runInk, &runLogical);
    if (ink.width == 0 || ink.height == 0) {
      ink = runInk;
      ink.x += x;
    } else if (runInk.width != 0 && runInk.height != 0) {
      const int left = std::min(ink.x, x + runInk.x), top = std::min(ink.y, runInk.y);
      ink.width = std::max(ink.x + ink.width, x + runInk.x + runInk.width) - left;
      ink.height = std::max(ink.y + ink.height, runInk.y + runInk.height) - top;
      ink.x = left;
      ink.y = top;
    }
    const int left = std::min(logical.x, x + runLogical.x), top = std::min(logical.y, runLogical.y);
    logical.width = std::max(logical.x + logical.width, x + runLogical.x + runLogical.width) - left;
    logical.height = std::max(logical.y + logical.height, runLogical.y + runLogical.height) - top;
    logical.x = left;
    logical.y = top;
    x += runLogical.width;
  }
  pango_glyph_string_free(glyphs);
  g_list_free_full(items, reinterpret_cast<GDestroyNotify>(pango_item_free));
  if (!ok) {
    Clear();
    return false;
  }
  // The line hangs from its ascent; every piece sits on that baseline.
  Baseline_ = -logical.y;
  for (Piece& p : Pieces_) {
    p.x += logical.x;
    p.y = Baseline_;
  }
  Logical_ = PangoRectangle{logical.x, 0, logical.width, logical.height};
  Ink_ = PangoRectangle{ink.x, ink.y + Baseline_, ink.width, ink.height};
  return true;
}

void GlyphRun::Show(cairo_t* cr) const {
  double x0 = 0, y0 = 0;
  cairo_get_current_point(cr, &x0, &y0);
  // Documents keep the characters behind the glyphs, as pango gives them.
  const bool withText = cairo_surface_has_show_text_glyphs(cairo_get_target(cr));
  cairo_glyph_t few[64];
  std::vector<cairo_glyph_t> many;
  for (const Piece& p : Pieces_) {
    const double baseX = x0 + static_cast<double>(p.x) / PANGO_SCALE;
    const double baseY = y0 + static_cast<double>(p.y) / PANGO_SCALE;
    cairo_glyph_t* placed = few;
    if (p.glyphs > std::size(few)) {
      many.resize(p.glyphs);
      placed = many.data();
    }
    for (size_t i = 0; i < p.glyphs; ++i) {
      const Glyph& g = Glyphs_[p.firstGlyph + i];
      placed[i].index = g.index;
      placed[i].x = baseX + static_cast<double>(g.x) / PANGO_SCALE;
      placed[i].y = g.y == 0 ? baseY : baseY + static_cast<double>(g.y) / PANGO_SCALE;
    }
    cairo_save(cr);
    cairo_set_scaled_font(cr, p.font);
    if (withText)
      cairo_show_text_glyphs(cr, Utf8_.data() + p.firstByte, static_cast<int>(p.bytes), placed,
                             static_cast<int>(p.glyphs), Clusters_.data() + p.firstCluster,
                             static_cast<int>(p.clusters),
                             p.backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t(0));
    else
      cairo_show_glyphs(cr, placed, static_cast<int>(p.glyphs));
    cairo_restore(cr);
  }
}

}  // namespace win::detail
