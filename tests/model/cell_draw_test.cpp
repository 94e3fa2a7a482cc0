/*
 * Draws cells onto a canvas that records texts and lines, then compares the records with positions
 * worked out by hand. Text passes from a cell's properties and value through its layout to the
 * canvas; a choice cell instead hands the drawing to a box found in a registry, when the canvas
 * has a device and the flags allow it. The flags in Draw's last argument change what is shown:
 * 0x20 marks the cell as current and 0x400 turns the boxes off. The box registry lasts for the
 * whole process, so what one test registers stays there for the others.
 */
#include <gtest/gtest.h>

#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/defs/report_records.h"
#include "model/value_kinds.h"
#include "support/gbk_print.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/controls/formatted_box.h"
#include "ui/draw/test_canvas.h"

namespace tw::model {
namespace {

using view::testing::TestCanvas;

TEST(CellDraw, FixedCaptionCentredByTheDefaultStyle) {
  TFixCell cell;
  cell.SetPropText("Text=合计");
  TestCanvas canvas;
  cell.Draw(canvas, {0, 0, 100, 30}, 1.0f, 0);
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_GBK_EQ(canvas.texts[0].text, "合计");
  // The text measures 24 by 12 here: (98 - 24) / 2 gives the 37 and (30 - 12) / 2 the 9 below.
  EXPECT_EQ(canvas.texts[0].x, 1 + 37);  // narrowed by one pixel each side, then centred
  EXPECT_EQ(canvas.texts[0].y, 9);
  EXPECT_EQ(canvas.texts[0].clip, (view::TRect{1, 0, 99, 30}));
  TestCanvas hidden;
  cell.Draw(hidden, {0, 0, 100, 30}, 1.0f, 0x2);
  cell.Draw(hidden, {0, 0, 100, 30}, 1.0f, 0x800);
  EXPECT_TRUE(hidden.texts.empty());
}

TEST(CellDraw, StyleFormatAndLinkLayout) {
  TFixCell cell;
  cell.SetPropText("Text=ab\r\nurl=http://x\r\nmstl=lo=69");  // 69: left, top, wrap
  TTextLayout right;
  right.horzAlign = 1;
  right.vertAlign = 1;
  right.wrap = 1;
  cell.SetTextFormat(right);
  TestCanvas canvas;
  cell.Draw(canvas, {0, 0, 100, 30}, 1.0f, 0);
  EXPECT_EQ(canvas.texts[0].x, 99 - 12 - 1);
  EXPECT_EQ(canvas.texts[0].y, 30 - 12);
  // Flag 0x2000 puts the link's own layout in place of the cell's, so the same text moves from the
  // bottom right to the top left.
  cell.Draw(canvas, {0, 0, 100, 30}, 1.0f, 0x2000);
  EXPECT_EQ(canvas.texts[1].x, 2);
  EXPECT_EQ(canvas.texts[1].y, 2);
}

TEST(CellDraw, DataCellShowsItsFormattedValue) {
  TDataCell cell;
  cell.SetDataType('N');
  cell.SetDataLen(12);
  cell.SetDecLen(2);
  cell.SetPropText("");
  cell.SetValue("1234.5");
  TestCanvas canvas;
  cell.Draw(canvas, {10, 10, 110, 40}, 1.0f, 0);
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].text, "1,234.50");
}

// A box kind for choice cells that records what it was asked to draw.
class RecordingBox : public ui::TFormatedBox {
 public:
  using ui::TFormatedBox::TFormatedBox;
  // The registry makes the box, so the test has no object to ask and the records are static; draws
  // is set to 0 before use.
  static inline int draws = 0;
  static inline std::string lastText;
  static inline uint32_t lastColor = 0;
  static inline win::RECT lastRect{};
  void DrawContent(ui::TCanvas&, const win::RECT& rect, float, float, uint32_t) override {
    ++draws;
    lastText = GetText();
    lastColor = GetFont().Color;
    lastRect = rect;
  }
};

TEST(CellDraw, ChoiceCellsDrawThroughTheirBox) {
  ui::FormatedBoxClasses().Register(
      {"choice",
       [](const TDataCellImpl& holder) {
         // The registry is process-wide: accept only this test's cell.
         const auto* str = dynamic_cast<const TStrCell*>(&holder);
         // The cast gives null for a holder of another kind, and edit info and owner are tested
         // before use as well.
         return str && str->EditInfo() && str->EditInfo()->inputMode == 1 && holder.Owner() &&
                holder.Owner()->GetName() == "BoxTestCell";
       },
       [](win::HWND parent) { return core::Ref<ui::IFormatedBox>(ui::TFormatedBox::New<RecordingBox>(parent)); }});
  TDataCell cell;
  cell.SetName("BoxTestCell");
  cell.SetDataType('C');
  cell.SetDataLen(20);
  cell.SetPropText("input.type=code\r\ninput.CodeName=g\r\ninput.mode=1\r\nPrefix=[");
  TFontRec font;
  font.color = 0xFF;
  cell.SetFontRec(font);
  ui::TCanvas device;
  device.SetHandle(win::CreateCompatibleDC(nullptr));
  TestCanvas canvas;
  RecordingBox::draws = 0;
  cell.Draw(canvas, {0, 0, 80, 20}, 1.0f, 0x20);  // a canvas without a device: plain text
  EXPECT_EQ(RecordingBox::draws, 0);
  canvas.texts.clear();
  canvas.toolkit = &device;
  cell.Draw(canvas, {0, 0, 80, 20}, 1.0f, 0);  // empty and not current: plain text
  EXPECT_EQ(RecordingBox::draws, 0);
  cell.Draw(canvas, {0, 0, 80, 20}, 1.0f, 0x20);  // current: the boxes show
  EXPECT_EQ(RecordingBox::draws, 1);
  EXPECT_EQ(RecordingBox::lastColor, 0u);  // black while current
  cell.SetValue("01,02");
  cell.DrawText(canvas, {0, 0, 80, 20}, 1.0f, 0, "[01,02");
  EXPECT_EQ(RecordingBox::draws, 2);
  EXPECT_EQ(RecordingBox::lastText, "01,02");
  EXPECT_EQ(RecordingBox::lastColor, 0xFFu);
  EXPECT_EQ(RecordingBox::lastRect, (win::RECT{0, 0, 80, 20}));
  cell.Draw(canvas, {0, 0, 80, 20}, 1.0f, 0x400);  // boxes off: the text
  EXPECT_EQ(RecordingBox::draws, 2);
  // Counted since the clear: the empty cell and the two box draws added no text, so this is the
  // only one.
  EXPECT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].text, "01,02");
  TDataCell number;
  number.SetDataType('N');
  EXPECT_EQ(number.GetFormatedBox(), nullptr);
  EXPECT_EQ(number.GetFormatedBox(), nullptr);
  win::HDC dc = device.Handle();
  // The canvas lets go of the device context first, so that it does not hold a deleted handle.
  device.SetHandle(nullptr);
  win::DeleteDC(dc);
}

TEST(CellDraw, BoxClassesAreAskedInRegistrationOrder) {
  ui::TFormatedBoxClassCollection classes;
  int asked = 0;
  auto count = [&](bool answer) {
    return [&asked, answer](const TDataCellImpl&) { return ++asked, answer; };
  };
  // No box is made here, only looked for, so the makers can be null. The search stops at the first
  // yes: "first" refuses, "second" accepts and "third" is not asked, which makes 2.
  classes.Register({"first", count(false), nullptr});
  classes.Register({"second", count(true), nullptr});
  classes.Register({"third", count(true), nullptr});
  TStrCell holder;
  const ui::TFormatedBoxClass* found = classes.FindClass(holder);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Name, "second");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(classes.Count(), 3);
  EXPECT_EQ(classes.GetClass(2).Name, "third");
}

TEST(CellDraw, BiasCellLabelsThenLines) {
  TBiasCell cell;
  cell.SetPropText("Bcount=1\r\nB0=Scrip=4144;cl=0;stl=0;w=1;spstl=0\r\n"
                   "Lcount=2\r\nL0=\"Text=项目;HorzRate=0.6;VertRate=0.1\"\r\n"
                   "L1=\"Text=年份;HorzRate=0.1;VertRate=0.6\"");
  // The properties are written out and read in again, so the drawing below also depends on the
  // written text being complete.
  cell.SetPropText(cell.GetPropText());
  TestCanvas canvas;
  cell.Draw(canvas, {10, 20, 110, 70}, 1.0f, 0);
  ASSERT_EQ(canvas.texts.size(), 2u);
  // The rates are shares of the 100 by 50 rectangle, added to its corner: 10 + 0.6 * 100 = 70 and
  // 20 + 0.1 * 50 = 25.
  EXPECT_EQ(canvas.texts[0].x, 70);
  EXPECT_EQ(canvas.texts[0].y, 25);
  EXPECT_EQ(canvas.texts[1].x, 20);
  EXPECT_EQ(canvas.texts[1].y, 50);
  EXPECT_EQ(canvas.GetBrushStyle(), view::TBrushStyle::Solid);  // restored
  ASSERT_EQ(canvas.lines.size(), 1u);
  EXPECT_EQ(canvas.lines[0].from, (view::TPoint{10, 20}));
  EXPECT_EQ(canvas.lines[0].to, (view::TPoint{110, 70}));
}

TEST(CellDraw, LineCellSingleAndDouble) {
  TLineCell cell;
  cell.SetPropText("line.color=255\r\nline.width=2");
  TestCanvas canvas;
  cell.Draw(canvas, {0, 10, 100, 10}, 1.0f, 0);
  ASSERT_EQ(canvas.lines.size(), 1u);
  EXPECT_EQ(canvas.lines[0].to, (view::TPoint{100, 10}));
  EXPECT_EQ(canvas.lines[0].width, 2);
  cell.SetPropText("line.spstyle=1");
  TestCanvas twice;
  cell.Draw(twice, {0, 10, 100, 10}, 1.5f, 0);
  ASSERT_EQ(twice.lines.size(), 2u);
  // The pair lies evenly about the line at y = 10, two pixels off at 1.5.
  EXPECT_EQ(twice.lines[0].from, (view::TPoint{0, 8}));
  EXPECT_EQ(twice.lines[1].from, (view::TPoint{0, 12}));
  TestCanvas vertical;
  cell.Draw(vertical, {50, 0, 50, 40}, 0.2f, 0);
  // A vertical line is split left and right instead, and even at 0.2 the two stay one pixel off
  // the middle, so they do not merge.
  EXPECT_EQ(vertical.lines[0].from, (view::TPoint{49, 0}));
  EXPECT_EQ(vertical.lines[1].to, (view::TPoint{51, 40}));
  cell.SetPropText("line.spstyle=2");
  TestCanvas none;
  cell.Draw(none, {0, 0, 10, 10}, 1.0f, 0);
  EXPECT_TRUE(none.lines.empty());
}

}  // namespace
}  // namespace tw::model
