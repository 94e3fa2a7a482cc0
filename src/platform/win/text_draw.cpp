#include "platform/win/text_draw.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/gdi.h"
#include "platform/win/gdi_state.h"
#include "platform/win/glyph_run.h"
#include "platform/win/draw.h"
#include "platform/win/painter.h"
#include "platform/win/region.h"

namespace win {

using namespace detail;

namespace {

std::atomic<bool> g_fixed{false};

constexpr const char* kFamily = "WenQuanYi Zen Hei";
constexpr const char* kMonoFamily = "WenQuanYi Zen Hei Mono";

// What a LOGFONT resolves to on this system.
struct FontSpec {
  const char* family = kFamily;  // one of the two families
  double em = 12;  // pixels, logical units
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  int fixedHeight = 12;
};

struct Metrics {
  int ascent = 0;
  int descent = 0;
  int height() const { return ascent + descent; }
};

std::mutex& PangoMutex() {
  static std::mutex m;
  return m;
}

PangoContext* SharedContext() {
  static PangoContext* context = NewShapingContext();
  return context;
}

bool IsMonoFace(const char* face) {
  static const char* mono[] = {"新宋体", "Courier", "Fixedsys", "Terminal", "Mono", "Consolas"};
  for (const char* m : mono)
    if (std::strstr(face, m)) return true;
  return false;
}

PangoFontDescription* Describe(const FontSpec& f) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, f.family);
  pango_font_description_set_absolute_size(d, std::max(1.0, f.em) * PANGO_SCALE);
  pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// The cache key of a font: the size goes in as its bytes (formatting it cost more than the
// lookup); decorations count only where they are drawn.
std::string FontKey(const FontSpec& f, bool decorations) {
  std::string key = f.family;
  key.append(reinterpret_cast<const char*>(&f.em), sizeof f.em);
  key += static_cast<char>((f.bold ? 1 : 0) | (f.italic ? 2 : 0) |
                           (decorations && f.underline ? 4 : 0) | (decorations && f.strike ? 8 : 0));
  key += '\x01';
  return key;
}

// A text is looked up by a view of the caller's bytes: no key is built per call.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;

struct LayoutUnref {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutUnref>;

// A text as drawn: its glyph run, or its own layout where a run cannot hold it (decorations,
// several lines); the run keeps the layout's extents either way.
struct Shaped {
  GlyphRun run;
  LayoutPtr layout;
};

// What is kept of one font: its metrics, the widths of its texts (decorations aside), its
// shaped texts and the layout that shapes them (decorations included). The last text asked for
// is remembered: a text is measured and drawn several times in a row.
// A text's width, and its shaped text while the shaped texts of that time are kept (the
// generation they belong to): the drawing that follows a measure then needs no second lookup.
struct Measured {
  int width = 0;
  const Shaped* shaped = nullptr;
  size_t generation = 0;
};

struct FontTexts {
  bool measured = false;
  Metrics metrics;
  TextMap<Measured> widths;
  std::string lastMeasured;
  int lastWidth = -1;  // -1: none
  TextMap<Shaped> shaped;
  std::string lastShapedText;
  const Shaped* lastShaped = nullptr;
  LayoutPtr shaper;
  PangoAttrList* font = nullptr;  // the font as attributes over a whole text; made once, kept
  AsciiItems ascii;
};

bool SameFont(const FontSpec& a, const FontSpec& b, bool decorations) {
  return a.em == b.em && a.bold == b.bold && a.italic == b.italic && std::strcmp(a.family, b.family) == 0 &&
         (!decorations || (a.underline == b.underline && a.strike == b.strike));
}

// The caller holds the pango lock. The last font asked for is remembered (one per decorations
// reading): a page draws many texts in a row in one font.
FontTexts& TextsOf(const FontSpec& f, bool decorations) {
  static std::unordered_map<std::string, FontTexts> fonts;  // nodes stay put: references hold
  struct Last {
    FontSpec spec;
    FontTexts* texts = nullptr;
  };
  static Last last[2];
  Last& l = last[decorations ? 1 : 0];
  if (l.texts && SameFont(l.spec, f, decorations)) return *l.texts;
  l.spec = f;
  l.texts = &fonts[FontKey(f, decorations)];
  return *l.texts;
}

// Every font with shaped texts, for the bound on their number.
std::vector<FontTexts*>& ShapingFonts() {
  static std::vector<FontTexts*> fonts;
  return fonts;
}

// Every font with measured widths, and their count: the bound holds over all fonts (each
// zoom or print scale is a font of its own).
std::vector<FontTexts*>& MeasuringFonts() {
  static std::vector<FontTexts*> fonts;
  return fonts;
}

size_t& WidthCount() {
  static size_t count = 0;
  return count;
}

void DropWidths() {
  for (FontTexts* font : MeasuringFonts()) {
    font->widths.clear();
    font->lastWidth = -1;
  }
  WidthCount() = 0;
}

size_t& ShapedCount() {
  static size_t count = 0;
  return count;
}

size_t& ShapedGeneration() {
  static size_t generation = 1;
  return generation;
}

void DropShaped() {
  for (FontTexts* font : ShapingFonts()) {
    font->shaped.clear();
    font->lastShaped = nullptr;
    font->ascii.Clear();  // its fonts belong to the old mapping
  }
  ShapedCount() = 0;
  ++ShapedGeneration();
}

Metrics RealMetrics(const FontSpec& f) {
  std::lock_guard lock(PangoMutex());
  FontTexts& texts = TextsOf(f, false);
  if (texts.measured) return texts.metrics;
  PangoFontDescription* d = Describe(f);
  PangoFontMetrics* m = pango_context_get_metrics(SharedContext(), d, nullptr);
  Metrics out;
  out.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(m));
  out.descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(m));
  pango_font_metrics_unref(m);
  pango_font_description_free(d);
  texts.metrics = out;
  texts.measured = true;
  return out;
}

// Ratio of the font's line height to its em, to honour positive (cell) heights.
double CellPerEm() {
  static double ratio = [] {
    FontSpec f;
    f.em = 1000;
    Metrics m = RealMetrics(f);
    return m.height() > 0 ? m.height() / 1000.0 : 1.0;
  }();
  return ratio;
}

FontSpec ResolveSpec(HFONT font) {
  FontSpec f;
  GdiObject* o = FindGdi(font, GdiKind::Font);
  if (!o) return f;
  const LOGFONT& lf = o->font;
  if (IsMonoFace(lf.lfFaceName)) f.family = kMonoFamily;
  int h = lf.lfHeight;
  if (h == 0) h = -12;
  if (h < 0) {
    f.em = -h;
    f.fixedHeight = -h;
  } else {
    f.em = g_fixed ? h : std::max(1.0, std::round(h / CellPerEm()));
    f.fixedHeight = h;
  }
  f.bold = lf.lfWeight >= 600;
  f.italic = lf.lfItalic;
  f.underline = lf.lfUnderline;
  f.strike = lf.lfStrikeOut;
  return f;
}

// A font handle is never given to another font and a font never changes, so the last one
// resolved is remembered (a page's texts come in long runs of one font).
FontSpec SpecOf(HFONT font) {
  thread_local struct {
    HFONT font = nullptr;
    bool fixed = false;
    FontSpec spec;
  } last;
  const bool fixed = g_fixed;
  if (font && last.font == font && last.fixed == fixed) return last.spec;
  last.spec = ResolveSpec(font);
  last.font = font;
  last.fixed = fixed;
  return last.spec;
}

Metrics MetricsOf(const FontSpec& f) {
  if (g_fixed) {
    Metrics m;
    m.ascent = f.fixedHeight - f.fixedHeight / 5;
    m.descent = f.fixedHeight - m.ascent;
    return m;
  }
  return RealMetrics(f);
}

int CharLen(const std::string& s, size_t i) { return static_cast<int>(text::CharLengthAt(s, i)); }

PangoLayout* MakeLayout(const FontSpec& f, const std::string& utf8) {
  PangoLayout* layout = pango_layout_new(SharedContext());
  PangoFontDescription* d = Describe(f);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  if (f.underline || f.strike) {
    PangoAttrList* attrs = pango_attr_list_new();
    if (f.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (f.strike) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

// Gives the shared context the mapping and surface kind of cr; true when they changed, and
// then the shaped texts are gone (shaped for the old mapping). Only a change is passed on: pango
// takes every update, even to the same matrix, as a new context (a printed page is drawn at one
// scale throughout).
bool MatchContext(cairo_t* cr) {
  static cairo_matrix_t last;
  static cairo_surface_type_t lastKind;
  static bool known = false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const cairo_surface_type_t kind = cairo_surface_get_type(cairo_get_target(cr));
  if (known && kind == lastKind && m.xx == last.xx && m.yx == last.yx && m.xy == last.xy && m.yy == last.yy)
    return false;
  pango_cairo_update_context(cr, SharedContext());
  last = m;
  lastKind = kind;
  known = true;
  DropShaped();
  return true;
}

// A new text of a font shaped; the bound on kept texts is kept.
Shaped Shape(FontTexts& texts, const FontSpec& f, std::string_view gbk) {
  if (ShapedCount() >= 8192) DropShaped();
  if (texts.shaped.empty()) {
    auto& fonts = ShapingFonts();
    if (std::find(fonts.begin(), fonts.end(), &texts) == fonts.end()) fonts.push_back(&texts);
  }
  const std::string utf8 = text::GbkToUtf8(gbk);
  Shaped shaped;
  ++ShapedCount();
  // A plain line is shaped without a layout; the layout does the rest (and decorations).
  if (!f.underline && !f.strike) {
    if (!texts.font) {
      texts.font = pango_attr_list_new();
      PangoFontDescription* d = Describe(f);
      pango_attr_list_insert(texts.font, pango_attr_font_desc_new(d));
      pango_font_description_free(d);
    }
    if (shaped.run.Shape(SharedContext(), texts.font, utf8, &texts.ascii)) return shaped;
  }
  if (!texts.shaper) texts.shaper.reset(MakeLayout(f, ""));
  pango_layout_set_text(texts.shaper.get(), utf8.data(), static_cast<int>(utf8.size()));
  if (!shaped.run.Take(texts.shaper.get())) shaped.layout = std::move(texts.shaper);  // it draws this text
  return shaped;
}

// Shaped texts are kept (a report repaints the same texts again and again; a whole print's
// texts fit, so printing again shapes nothing anew). One layout per font shapes them all: a
// layout per text cost a first print more than its shaping. The caller holds the pango lock.
const Shaped& ShapedText(const FontSpec& f, std::string_view gbk) {
  FontTexts& texts = TextsOf(f, true);
  if (texts.lastShaped && texts.lastShapedText == gbk) return *texts.lastShaped;
  auto it = texts.shaped.find(gbk);
  if (it == texts.shaped.end()) it = texts.shaped.emplace(std::string(gbk), Shape(texts, f, gbk)).first;
  texts.lastShapedText.assign(gbk);
  texts.lastShaped = &it->second;
  return it->second;
}


int Width(const FontSpec& f, const std::string& gbk) {
  if (gbk.empty()) return 0;
  if (g_fixed) {
    int w = 0;
    for (size_t i = 0; i < gbk.size(); i += CharLen(gbk, i))
      w += CharLen(gbk, i) == 2 ? f.fixedHeight : f.fixedHeight / 2;
    return w;
  }
  std::lock_guard lock(PangoMutex());
  FontTexts& texts = TextsOf(f, false);
  if (texts.lastWidth >= 0 && texts.lastMeasured == gbk) return texts.lastWidth;
  auto it = texts.widths.find(std::string_view(gbk));
  if (it == texts.widths.end()) {
    // Measured as it is drawn: a text is mostly measured just before it is drawn.
    const Shaped& shaped = ShapedText(f, gbk);
    if (WidthCount() >= 20000) DropWidths();
    if (texts.widths.empty()) {
      auto& fonts = MeasuringFonts();
      if (std::find(fonts.begin(), fonts.end(), &texts) == fonts.end()) fonts.push_back(&texts);
    }
    ++WidthCount();
    // A decorated text is shaped under another font: only a plain one is this font's to draw.
    const Shaped* own = f.underline || f.strike ? nullptr : &shaped;
    it = texts.widths.emplace(gbk, Measured{PANGO_PIXELS(shaped.run.Logical().width), own, ShapedGeneration()}).first;
  } else if (!f.underline && !f.strike && it->second.shaped && it->second.generation == ShapedGeneration()) {
    // Without decorations the shaped texts are this font's own: the drawing finds its text here.
    texts.lastShapedText = gbk;
    texts.lastShaped = it->second.shaped;
  }
  texts.lastMeasured = gbk;
  texts.lastWidth = it->second.width;
  return it->second.width;
}

// Draws text with its top-left at a logical point: glyphs through pango, clipped to the
// visible area and, when given, to a device rectangle.
void DrawRun(HDC dc, double x, double y, const std::string& gbk, const RECT* deviceClip,
             const int* advances) {
  DrawTarget t;
  DeviceContext* d = FindDc(dc);
  if (!d || gbk.empty() || !ResolveTarget(dc, &t, false)) return;
  RectSet area = t.visible;
  if (deviceClip) area = area.Intersected(*deviceClip);
  if (area.Empty()) return;
  FontSpec f = SpecOf(d->a.font);
  Metrics m = MetricsOf(f);
  double sx = std::fabs(ScaleX(d->a, 1)), sy = std::fabs(ScaleY(d->a, 1));
  std::lock_guard lock(PangoMutex());
  // Where the text can put ink: the visible area, or the run's own box when it lies inside.
  RECT box = area.Rects()[0];
  for (const RECT& r : area.Rects())
    box = RECT{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
  // A clip costs a printed document more than the text; a plain run that lies inside one visible
  // rectangle needs none.
  bool clip = true;
  if (!g_fixed && !advances && area.Rects().size() == 1) {
    const Shaped& shaped = ShapedText(f, gbk);
    PangoRectangle ink = shaped.run.Ink(), logical = shaped.run.Logical();
    const int inkRight = std::max(ink.x + ink.width, logical.x + logical.width);
    const int inkBottom = std::max(ink.y + ink.height, logical.y + logical.height);
    ink.x = std::min(ink.x, logical.x);
    ink.y = std::min(ink.y, logical.y);
    ink.width = inkRight - ink.x;
    ink.height = inkBottom - ink.y;
    const double top = m.ascent - PANGO_PIXELS(shaped.run.Baseline());  // as show places it
    const double dx = MapX(d->a, x), dy = MapY(d->a, y);
    const double x0 = dx + ink.x * sx / PANGO_SCALE, x1 = dx + (ink.x + ink.width) * sx / PANGO_SCALE;
    const double y0 = dy + (top + ink.y / double(PANGO_SCALE)) * sy;
    const double y1 = dy + (top + (ink.y + ink.height) / double(PANGO_SCALE)) * sy;
    const RECT& r = area.Rects()[0];
    clip = !(std::min(x0, x1) >= r.left && std::min(y0, y1) >= r.top && std::max(x0, x1) <= r.right &&
             std::max(y0, y1) <= r.bottom);
    if (!clip)
      box = RECT{static_cast<int>(std::floor(std::min(x0, x1))), static_cast<int>(std::floor(std::min(y0, y1))),
                 static_cast<int>(std::ceil(std::max(x0, x1))), static_cast<int>(std::ceil(std::max(y0, y1)))};
  }
  OffsetRect(&box, t.originX, t.originY);
  // A printer page keeps text as text in its document; other targets draw on their pixels.
  cairo_t* cr = BeginDocumentText(d, &box);
  if (!cr && !t.surface) return;
  if (!cr) cr = cairo_create(t.surface);
  cairo_translate(cr, t.originX, t.originY);
  if (clip) {
    for (const RECT& r : area.Rects()) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
  }
  COLORREF c = d->a.textColor;
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  auto show = [&](double lx, const std::string& piece, double cellWidth) {
    const Shaped* shaped = &ShapedText(f, piece);
    const PangoRectangle logical = shaped->run.Logical();
    int baseline = PANGO_PIXELS(shaped->run.Baseline());
    cairo_save(cr);
    cairo_translate(cr, MapX(d->a, lx), MapY(d->a, y));
    cairo_scale(cr, sx, sy);
    double shift = 0;
    // In fixed metrics each glyph is centred in its cell and sits on the fixed baseline.
    if (cellWidth > 0) shift = (cellWidth - PANGO_PIXELS(logical.width)) / 2.0;
    cairo_move_to(cr, shift, m.ascent - baseline);
    // The shared context is unscaled until a scaled mapping asks for its own; the text is shaped
    // again for a new one.
    if ((sx != 1 || sy != 1) && MatchContext(cr)) shaped = &ShapedText(f, piece);
    if (shaped->layout) pango_cairo_show_layout(cr, shaped->layout.get());
    else shaped->run.Show(cr);
    cairo_restore(cr);
  };
  if (g_fixed || advances) {
    double cx = x;
    int index = 0;
    for (size_t i = 0; i < gbk.size(); i += CharLen(gbk, i), ++index) {
      std::string ch = gbk.substr(i, CharLen(gbk, i));
      double cell = CharLen(gbk, i) == 2 ? f.fixedHeight : f.fixedHeight / 2;
      show(cx, ch, g_fixed ? cell : 0);
      cx += advances ? advances[index] : cell;
    }
  } else {
    show(x, gbk, 0);
  }
  cairo_destroy(cr);
}

void FillDevice(HDC dc, const RECT& logical, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &logical, b);
  DeleteObject(b);
}

std::vector<std::string> SplitLines(const std::string& s) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      continue;
    }
    cur += s[i];
    if (CharLen(s, i) == 2) cur += s[++i];
  }
  lines.push_back(cur);
  return lines;
}

// Breaks one line to a width: at the last space when an ASCII word overflows, otherwise
// before the character that overflows (double-byte characters stay whole).
std::vector<std::string> WrapLine(const FontSpec& f, const std::string& line, int maxWidth) {
  std::vector<std::string> out;
  std::string cur;
  size_t i = 0;
  while (i < line.size()) {
    int n = CharLen(line, i);
    std::string next = cur + line.substr(i, n);
    if (!cur.empty() && Width(f, next) > maxWidth) {
      size_t space = cur.find_last_of(' ');
      if (n == 1 && line[i] != ' ' && space != std::string::npos && space > 0 &&
          static_cast<unsigned char>(line[i]) < 0x80) {
        out.push_back(cur.substr(0, space));
        cur = cur.substr(space + 1);
        continue;
      }
      out.push_back(cur);
      cur.clear();
      if (line[i] == ' ') {
        i += 1;
        continue;
      }
      continue;
    }
    cur = next;
    i += n;
  }
  out.push_back(cur);
  return out;
}

}  // namespace

std::string StripPrefix(const std::string& s, size_t* mark) {
  std::string out;
  if (mark) *mark = std::string::npos;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      if (mark && s[i + 1] != '&' && static_cast<unsigned char>(s[i + 1]) < 0x80) *mark = out.size();
      out += s[++i];
      continue;
    }
    if (s[i] == '&') continue;
    out += s[i];
  }
  return out;
}

char AccessKey(const std::string& caption) {
  size_t mark = std::string::npos;
  const std::string shown = StripPrefix(caption, &mark);
  return mark == std::string::npos ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(shown[mark])));
}

void SetFixedFontMetrics(bool fixed) { g_fixed = fixed; }
bool FixedFontMetrics() { return g_fixed; }

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
  DeviceContext* d = FindDc(dc);
  if (!d || !size) return FALSE;
  FontSpec f = SpecOf(d->a.font);
  std::string s(text ? text : "", TextLength(text, length));
  size->cx = Width(f, s);
  size->cy = MetricsOf(f).height();
  return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* tm) {
  DeviceContext* d = FindDc(dc);
  if (!d || !tm) return FALSE;
  FontSpec f = SpecOf(d->a.font);
  Metrics m = MetricsOf(f);
  *tm = TEXTMETRIC{};
  tm->tmHeight = m.height();
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmAveCharWidth = g_fixed ? f.fixedHeight / 2 : std::max(1, Width(f, "x"));
  tm->tmMaxCharWidth = g_fixed ? f.fixedHeight : std::max(1, Width(f, "啊"));
  tm->tmWeight = f.bold ? FW_BOLD : FW_NORMAL;
  tm->tmItalic = f.italic;
  tm->tmUnderlined = f.underline;
  tm->tmStruckOut = f.strike;
  tm->tmCharSet = GB2312_CHARSET;
  return TRUE;
}

std::vector<std::string> FontFamilies() { return {kFamily, kMonoFamily}; }

int GetTextFace(HDC dc, int size, char* face) {
  DeviceContext* d = FindDc(dc);
  GdiObject* o = d ? FindGdi(d->a.font, GdiKind::Font) : nullptr;
  if (!o || !face || size <= 0) return 0;
  int n = std::min<int>(size - 1, static_cast<int>(std::strlen(o->font.lfFaceName)));
  std::memcpy(face, o->font.lfFaceName, n);
  face[n] = 0;
  return n;
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                int length, const int* dx) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  std::string s(text ? text : "", text ? TextLength(text, length) : 0);
  if ((options & ETO_OPAQUE) && rect) FillDevice(dc, *rect, d->a.bkColor);
  FontSpec f = SpecOf(d->a.font);
  Metrics m = MetricsOf(f);
  int w = 0;
  if (dx) {
    int chars = 0;
    for (size_t i = 0; i < s.size(); i += CharLen(s, i)) w += dx[chars++];
  } else {
    w = Width(f, s);
  }
  UINT align = d->a.textAlign;
  if (align & TA_UPDATECP) {
    x = d->a.position.x;
    y = d->a.position.y;
  }
  int left = x;
  if ((align & TA_CENTER) == TA_CENTER) left = x - w / 2;
  else if (align & TA_RIGHT) left = x - w;
  int top = y;
  if ((align & TA_BASELINE) == TA_BASELINE) top = y - m.ascent;
  else if (align & TA_BOTTOM) top = y - m.height();
  if (align & TA_UPDATECP) {
    if ((align & TA_CENTER) != TA_CENTER && !(align & TA_RIGHT)) d->a.position.x = x + w;
    else if ((align & TA_CENTER) != TA_CENTER) d->a.position.x = x - w;
  }
  if (s.empty()) return TRUE;
  RECT clip;
  const RECT* clipPtr = nullptr;
  if ((options & ETO_CLIPPED) && rect) {
    int l = static_cast<int>(std::floor(MapX(d->a, rect->left) + 0.5));
    int r = static_cast<int>(std::floor(MapX(d->a, rect->right) + 0.5));
    int t = static_cast<int>(std::floor(MapY(d->a, rect->top) + 0.5));
    int b = static_cast<int>(std::floor(MapY(d->a, rect->bottom) + 0.5));
    clip = RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    clipPtr = &clip;
  }
  if (d->a.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
    RECT bg{left, top, left + w, top + m.height()};
    if (clipPtr) {
      // Keep the background inside the clip rectangle as well.
      int saved = SaveDC(dc);
      IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
      FillDevice(dc, bg, d->a.bkColor);
      RestoreDC(dc, saved);
    } else {
      FillDevice(dc, bg, d->a.bkColor);
    }
  }
  DrawRun(dc, left, top, s, clipPtr, dx);
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int length) {
  return ExtTextOut(dc, x, y, 0, nullptr, text, length, nullptr);
}

std::string EllipsisLine(const std::string& line, int width, const std::function<int(const std::string&)>& measure) {
  // The ends of the whole characters; the longest start that fits is found by halving, as a
  // start measures no less than a shorter one.
  std::vector<size_t> ends{0};
  for (size_t i = 0; i < line.size(); i += CharLen(line, i)) ends.push_back(std::min(line.size(), i + CharLen(line, i)));
  size_t fits = 0, over = ends.size();  // ends[fits] fits with the dots; ends[over] does not
  while (over - fits > 1) {
    const size_t mid = fits + (over - fits) / 2;
    if (measure(line.substr(0, ends[mid]) + "...") > width) over = mid;
    else fits = mid;
  }
  return line.substr(0, ends[fits]) + "...";
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  DeviceContext* d = FindDc(dc);
  if (!d || !rect) return 0;
  std::string s(text ? text : "", text ? TextLength(text, length) : 0);
  FontSpec f = SpecOf(d->a.font);
  Metrics m = MetricsOf(f);
  size_t mark = std::string::npos;
  if (!(format & DT_NOPREFIX)) s = StripPrefix(s, &mark);
  if (format & DT_EXPANDTABS) {
    std::string t;
    for (char c : s) t += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    s = t;
  }
  std::vector<std::string> lines;
  if (format & DT_SINGLELINE) {
    std::string one;
    for (char c : s)
      if (c != '\r' && c != '\n') one += c;
    lines.push_back(one);
  } else {
    for (const std::string& line : SplitLines(s)) {
      if (format & DT_WORDBREAK) {
        for (auto& piece : WrapLine(f, line, std::max<LONG>(1, rect->right - rect->left)))
          lines.push_back(piece);
      } else {
        lines.push_back(line);
      }
    }
  }
  int lineHeight = m.height();
  int total = lineHeight * static_cast<int>(lines.size());
  int widest = 0;
  for (const auto& line : lines) widest = std::max(widest, Width(f, line));
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int width = rect->right - rect->left;
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  int saved = SaveDC(dc);
  if (!(format & DT_NOCLIP)) IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  for (std::string line : lines) {
    if ((format & DT_END_ELLIPSIS) && Width(f, line) > width)
      line = EllipsisLine(line, width, [&f](const std::string& text) { return Width(f, text); });
    int w = Width(f, line);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    ExtTextOut(dc, x, y, 0, nullptr, line.data(), static_cast<int>(line.size()), nullptr);
    // The access key of a one-line text is underlined.
    if ((format & DT_SINGLELINE) && mark < line.size() && s.find_first_of("\r\n") == std::string::npos) {
      const int left = x + Width(f, line.substr(0, mark)), right = left + Width(f, line.substr(mark, 1));
      RECT under{left, y + m.ascent + 1, right, y + m.ascent + 2};
      FillDevice(dc, under, GetTextColor(dc));
    }
    y += lineHeight;
  }
  SetTextAlign(dc, oldAlign);
  RestoreDC(dc, saved);
  return total;
}

}  // namespace win

