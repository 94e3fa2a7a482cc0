// A glyph run kept from a layout draws what pango draws for that layout: the same pixels on an
// image and the same page (text and pixels) in a PDF document, under a printer's mapping, at a
// fractional position and through a clip; layouts a run cannot hold are refused.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <string>

#include "platform/text/encoding.h"
#include "platform/win/glyph_run.h"
#include "support/pdf_tools.h"
#include "support/temp_root.h"

namespace tw::testing {
namespace {

using win::detail::GlyphRun;
using win::detail::NewShapingContext;

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Case {
  const char* name;
  std::string utf8;
  int width = -1;  // pango units; -1 for none
  PangoAlignment align = PANGO_ALIGN_LEFT;
  bool underline = false;
  bool kept;    // the run holds the layout
  int shaped;   // the run shapes the text without the layout: 1 yes, 0 no, -1 not a plain layout
};

std::vector<Case> Cases() {
  const std::string mixed = text::GbkToUtf8("本页小计 10,150 abc中文，第2页");
  return {
      {"ascii", "C1015", -1, PANGO_ALIGN_LEFT, false, true, 1},
      {"gbk", text::GbkToUtf8("本页小计"), -1, PANGO_ALIGN_LEFT, false, true, 1},
      {"digits only (no direction of their own)", "20,300", -1, PANGO_ALIGN_LEFT, false, true, 1},
      {"mixed gbk and ascii", mixed, -1, PANGO_ALIGN_LEFT, false, true, 1},
      {"spaces around, digits first", text::GbkToUtf8(" 12 合 计。 "), -1, PANGO_ALIGN_LEFT, false, true, 1},
      {"a character of another font", "ok " + Utf8(u8"\u2713\u00bd\u2192") + text::GbkToUtf8("中"), -1,
       PANGO_ALIGN_LEFT, false, true, 1},
      {"right to left inside", "ab " + Utf8(u8"\u05e9\u05dc\u05d5\u05dd") + " 12", -1, PANGO_ALIGN_LEFT, false, true, 0},
      {"centred in a width", mixed, 250 * PANGO_SCALE, PANGO_ALIGN_CENTER, false, true, -1},
      {"right in a width", text::GbkToUtf8("合 计 20,300"), 250 * PANGO_SCALE, PANGO_ALIGN_RIGHT, false, true, -1},
      {"wrapped to a width", mixed, 60 * PANGO_SCALE, PANGO_ALIGN_LEFT, false, false, -1},
      {"two lines", "C1015\n" + text::GbkToUtf8("金额"), -1, PANGO_ALIGN_LEFT, false, false, 0},
      {"a tab", "C1015\t20", -1, PANGO_ALIGN_LEFT, false, true, 0},
      {"underlined", mixed, -1, PANGO_ALIGN_LEFT, true, false, -1},
      {"unknown character", "a" + Utf8(u8"\U000E0100\u0378") + "b", -1, PANGO_ALIGN_LEFT, false, false, 0},
  };
}

PangoFontDescription* Font() {
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Zen Hei");
  pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  return font;
}

PangoLayout* LayoutOf(PangoContext* context, const Case& c) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = Font();
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (c.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_width(layout, c.width);
  pango_layout_set_alignment(layout, c.align);
  pango_layout_set_text(layout, c.utf8.data(), static_cast<int>(c.utf8.size()));
  return layout;
}

// The run of a case made one way: 1 from its layout, 2 shaped without one.
bool Make(GlyphRun* run, int way, PangoContext* context, PangoLayout* layout, const Case& c) {
  if (way == 1) return run->Take(layout);
  PangoAttrList* font = pango_attr_list_new();
  PangoFontDescription* d = Font();
  pango_attr_list_insert(font, pango_attr_font_desc_new(d));
  pango_font_description_free(d);
  const bool made = run->Shape(context, font, c.utf8);
  pango_attr_list_unref(font);
  return made;
}

void ExpectSameMeasures(PangoLayout* layout, const GlyphRun& run) {
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  EXPECT_EQ(std::memcmp(&ink, &run.Ink(), sizeof ink), 0);
  EXPECT_EQ(std::memcmp(&logical, &run.Logical(), sizeof logical), 0);
  EXPECT_EQ(run.Baseline(), pango_layout_get_baseline(layout));
}

// A printer's mapping (300 dpi dots onto points, logical units onto dots), the text at a
// fractional point, cut by a clip through its middle when asked.
void Place(cairo_t* cr, PangoContext* context, bool clip) {
  cairo_scale(cr, 72.0 / 300, 72.0 / 300);
  cairo_translate(cr, 40.5, 30.25);
  if (clip) {
    cairo_rectangle(cr, 0, 0, 900, 40);
    cairo_clip(cr);
  }
  cairo_scale(cr, 300.0 / 96, 300.0 / 96);
  cairo_set_source_rgb(cr, 0.1, 0.2, 0.3);
  pango_cairo_update_context(cr, context);
  cairo_move_to(cr, 3.3, 5.6);
}

class GlyphRunTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    context = NewShapingContext();
  }
  void TearDown() override {
    g_object_unref(context);
    TempRootTest::TearDown();
  }
  PangoContext* context = nullptr;
};

TEST_F(GlyphRunTest, DrawsWhatTheLayoutDrawsOrRefusesTheLayout) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (int way = 1; way <= 2; ++way) {
      if (way == 2 && c.shaped < 0) continue;
      SCOPED_TRACE(way == 1 ? "taken from the layout" : "shaped without a layout");
      for (bool clip : {false, true}) {
        // Pixels: the layout drawn by pango (0) and by the run (1), each on its own image.
        cairo_surface_t* images[2];
        bool made = false;
        for (int side = 0; side < 2; ++side) {
          images[side] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 560, 90);
          cairo_t* cr = cairo_create(images[side]);
          cairo_scale(cr, 300.0 / 72 * 0.4, 300.0 / 72 * 0.4);
          Place(cr, context, clip);
          PangoLayout* layout = LayoutOf(context, c);
          GlyphRun run;
          made = Make(&run, way, context, layout, c);
          if (made || way == 1) ExpectSameMeasures(layout, run);
          if (side == 0) pango_cairo_show_layout(cr, layout);
          else if (made) run.Show(cr);
          g_object_unref(layout);
          cairo_destroy(cr);
        }
        EXPECT_EQ(made, way == 1 ? c.kept : c.shaped == 1);
        if (made) {
          const int stride = cairo_image_surface_get_stride(images[0]);
          int inked = 0;
          const unsigned char* a = cairo_image_surface_get_data(images[0]);
          for (int i = 0; i < stride * 90; i += 4) inked += a[i + 3] != 0;
          EXPECT_GT(inked, 100);
          EXPECT_EQ(std::memcmp(a, cairo_image_surface_get_data(images[1]), static_cast<size_t>(stride) * 90), 0);
        }
        cairo_surface_destroy(images[0]);
        cairo_surface_destroy(images[1]);
      }
    }
  }
}

// Plain ASCII texts of a font reuse the item their kind was itemized into once their characters
// are known; each run still measures and draws as its layout.
TEST_F(GlyphRunTest, AsciiTextsReuseTheirItemAndDrawAsTheirLayouts) {
  PangoAttrList* font = pango_attr_list_new();
  PangoFontDescription* d = Font();
  pango_attr_list_insert(font, pango_attr_font_desc_new(d));
  pango_font_description_free(d);
  win::detail::AsciiItems ascii;
  const char* texts[] = {"C1015", "10,150", "C1016", "20,300", "C1016 20,300", "(7)", "~!@#", "10,15",
                         "Cc 1", "0", " 10 ", "C1015"};
  for (int round = 0; round < 2; ++round) {
    for (const char* t : texts) {
      SCOPED_TRACE(t);
      cairo_surface_t* images[2];
      for (int side = 0; side < 2; ++side) {
        images[side] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 60);
        cairo_t* cr = cairo_create(images[side]);
        Place(cr, context, false);
        Case c{t, t, -1, PANGO_ALIGN_LEFT, false, true, 1};
        PangoLayout* layout = LayoutOf(context, c);
        GlyphRun run;
        ASSERT_TRUE(run.Shape(context, font, c.utf8, &ascii));
        ExpectSameMeasures(layout, run);
        if (side == 0) pango_cairo_show_layout(cr, layout);
        else run.Show(cr);
        g_object_unref(layout);
        cairo_destroy(cr);
      }
      const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(images[0])) * 60;
      EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(images[0]), cairo_image_surface_get_data(images[1]), bytes), 0);
      cairo_surface_destroy(images[0]);
      cairo_surface_destroy(images[1]);
    }
  }
  pango_attr_list_unref(font);
}

TEST_F(GlyphRunTest, PutsTheSameTextAndGlyphsIntoADocument) {
  // The cases both ways of making a run hold, three times on an A4 document: page 1 by pango,
  // page 2 by the runs taken from the layouts, page 3 by the runs shaped without them.
  const std::string file = root() + "/runs.pdf";
  cairo_surface_t* pdf = cairo_pdf_surface_create(file.c_str(), 595.28, 841.89);
  for (int way = 0; way <= 2; ++way) {
    int line = 0;
    for (const Case& c : Cases()) {
      if (!c.kept || c.shaped != 1) continue;
      cairo_t* cr = cairo_create(pdf);
      cairo_translate(cr, 0, 60.0 * line++);
      Place(cr, context, line % 2 == 0);
      PangoLayout* layout = LayoutOf(context, c);
      GlyphRun run;
      if (way == 0) pango_cairo_show_layout(cr, layout);
      else if (Make(&run, way, context, layout, c)) run.Show(cr);
      else ADD_FAILURE() << c.name;
      g_object_unref(layout);
      cairo_destroy(cr);
    }
    cairo_surface_show_page(pdf);
  }
  cairo_surface_finish(pdf);
  ASSERT_EQ(cairo_surface_status(pdf), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(pdf);

  ASSERT_EQ(PdfPageCount(file), 3);
  const std::string shown = PdfText(file, 1);
  EXPECT_NE(shown.find(text::GbkToUtf8("本页小计")), std::string::npos);
  EXPECT_NE(shown.find("C1015"), std::string::npos);
  const PdfRaster pango = RenderPdfPage(file, 1, 150);
  EXPECT_GT(pango.DarkPixels(0, 0, pango.width, pango.height), 500);
  for (int page = 2; page <= 3; ++page) {
    EXPECT_EQ(PdfText(file, page), shown);
    EXPECT_EQ(RenderPdfPage(file, page, 150).pixels, pango.pixels);
  }
}

}  // namespace
}  // namespace tw::testing
