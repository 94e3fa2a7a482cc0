// The unit "Graphics" as scripts use it: colour constants and types, drawing into a bitmap
// checked by its pixels, the canvas's pen, brush and font, bitmaps through files, and objects
// whose owner is gone.
#include "script/units/graphics_unit.h"

#include <gtest/gtest.h>

#include "core/folder_funcs.h"
#include "support/temp_root.h"
#include "unit_script.h"

namespace tw::script {
namespace {

using testing::NotesOf;
using testing::RunUnitScript;
using Notes = std::vector<std::string>;

// Runs short scripts against the drawing classes and judges them by what they note: NotesOf takes
// a script's source and answers the strings the script passed to Note, which are compared in order
// with the expected list. Pixels, sizes and enumeration values are turned into text inside the
// script, so both the drawing and the reading back go through the script's own view of the
// classes. Errors a script expects are caught in it and noted as messages. The fixture adds
// nothing to TempRootTest; it only gives these tests their name and their temporary root.
class GraphicsUnitTest : public tw::testing::TempRootTest {};

// A colour number holds blue in the high byte, then green, then red in the low byte: clRed is 255,
// clBlue is 255 * 65536 = 16711680, and clTeal is 128 * 65536 + 128 * 256 = 8421376. clLtGray and
// clDkGray repeat the values of clSilver and clGray, while clNone and clDefault lie above the
// 24-bit colours.
TEST_F(GraphicsUnitTest, ColourConstantsAndTypes) {
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"clBlack", "0"},        {"clMaroon", "128"},       {"clGreen", "32768"},
               {"clOlive", "32896"},    {"clNavy", "8388608"},     {"clPurple", "8388736"},
               {"clTeal", "8421376"},   {"clGray", "8421504"},     {"clSilver", "12632256"},
               {"clRed", "255"},        {"clLime", "65280"},       {"clYellow", "65535"},
               {"clBlue", "16711680"},  {"clFuchsia", "16711935"}, {"clAqua", "16776960"},
               {"clLtGray", "12632256"}, {"clDkGray", "8421504"},  {"clWhite", "16777215"},
               {"clNone", "536870911"}, {"clDefault", "536870912"}};
  // One script per constant, so that a failure names the constant. Going through a TColor variable
  // also shows that the value can be assigned to that type.
  for (const Case& c : cases)
    EXPECT_EQ(NotesOf(std::string("var v: TColor; begin v := ") + c.name + "; Note(IntToStr(v)); end."),
              Notes{c.value})
        << c.name;
  // The second note joins eight ordinals without separators: 14, 7, 8, 6, 2, 1, 1, 1 give
  // "147862111". An enumeration with a value inserted or moved before the one noted changes this
  // string, so read it in the order of the Ord calls.
  EXPECT_EQ(NotesOf("var r: TRect; p: TPoint; s: TSize; h: HBITMAP; n: TFontName; m: TCopyMode;\n"
                    "begin r := rect(1, 2, 3, 4); p.x := 5; s.cy := 6; h := 7; n := 'Song'; m := 8;\n"
                    "  Note(Format('%d %d %d %d %d %d %d %s %d', [r.Left, r.Top, r.Right, r.Bottom, p.x, s.cy, h, n, m]));\n"
                    "  Note(IntToStr(Ord(pmXor)) + IntToStr(Ord(bsDiagCross)) + IntToStr(Ord(pfCustom)) +\n"
                    "    IntToStr(Ord(psInsideFrame)) + IntToStr(Ord(fpFixed)) + IntToStr(Ord(tmFixed)) +\n"
                    "    IntToStr(Ord(fsBorder)) + IntToStr(Ord(coRightToLeft)));\n"
                    "end."),
            (Notes{"1 2 3 4 5 6 7 Song 8", "147862111"}));
}

// At answers a pixel as six hex digits in the order blue, green, red, so red reads 0000FF and
// yellow 00FFFF. The white fill comes first because the later FFFFFF checks prove that a shape did
// not spread to that pixel.
TEST_F(GraphicsUnitTest, DrawingIntoABitmap) {
  // The red pen gives the corner (5, 5) and the blue brush the inside (10, 10). The clear brush
  // leaves a hollow black frame; the brush must be solid again before FloodFill, which with
  // fsBorder spreads from (40, 15) until it meets black, so (52, 15) outside stays white. The pie
  // has its centre at (10, 30) and runs counter-clockwise from the right (20, 30) to the top (10,
  // 20): only the upper right quarter is filled, which holds (15, 25) but not (5, 35).
  EXPECT_EQ(NotesOf("var b: TBitmap; c: TCanvas;\n"
                    "function At(x, y: Integer): string; begin Result := IntToHex(c.Pixels[x, y], 6); end;\n"
                    "begin\n"
                    "  b := TBitmap.Create; b.Width := 60; b.Height := 40; c := b.Canvas;\n"
                    "  c.Brush.Color := clWhite; c.FillRect(rect(0, 0, 60, 40));\n"
                    "  c.Pen.Color := clRed; c.Brush.Color := clBlue; c.Rectangle(5, 5, 20, 20);\n"
                    "  Note(At(5, 5) + ' ' + At(10, 10) + ' ' + At(30, 30));\n"
                    "  c.Pen.Color := clLime; c.MoveTo(0, 39); c.LineTo(59, 39);\n"
                    "  Note(At(30, 39) + ' ' + IntToStr(c.PenPos.x));\n"
                    "  c.Pixels[50, 2] := clYellow; Note(At(50, 2));\n"
                    "  c.Pen.Color := clBlack; c.Brush.Style := bsClear; c.Rectangle(30, 5, 50, 25);\n"
                    "  c.Brush.Style := bsSolid; c.Brush.Color := clAqua; c.FloodFill(40, 15, clBlack, fsBorder);\n"
                    "  Note(At(40, 15) + ' ' + At(30, 5) + ' ' + At(52, 15));\n"
                    "  c.Brush.Color := clFuchsia; c.Pen.Style := psClear; c.Pie(0, 20, 20, 40, 20, 30, 10, 20);\n"
                    "  Note(At(15, 25) + ' ' + At(5, 35));\n"
                    "  b.Free;\n"
                    "end."),
            (Notes{"0000FF FF0000 FFFFFF", "00FF00 59", "00FFFF", "FFFF00 000000 FFFFFF", "FF00FF FFFFFF"}));
}

// Size 12 gives Height -16, as 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels and the
// negative sign means character height. The extent of 'AB' is compared with TextHeight instead of
// a fixed number, because text measures depend on the fonts at hand.
TEST_F(GraphicsUnitTest, CanvasStateAndDrawingObjects) {
  // The pen mode set on the canvas must reach p through Assign, hence 14 twice, while Assign from
  // a font raises an error naming both classes. The second TryLock fails even for the holder of
  // the lock and does not raise the count, so a single Unlock brings it back to 0.
  EXPECT_EQ(NotesOf("var b: TBitmap; c: TCanvas; f: TFont; p: TPen; r: TRect; e: TSize;\n"
                    "begin\n"
                    "  b := TBitmap.Create; b.Width := 10; b.Height := 20; c := b.Canvas;\n"
                    "  r := c.ClipRect; Note(Format('%d,%d,%d,%d', [r.Left, r.Top, r.Right, r.Bottom]));\n"
                    "  c.MoveTo(5, 7); Note(IntToStr(c.PenPos.x) + ',' + IntToStr(c.PenPos.y));\n"
                    "  c.Pen.Mode := pmXor; Note(IntToStr(Ord(c.Pen.Mode)));\n"
                    "  if c.Brush.Bitmap = nil then Note('no pattern');\n"
                    "  f := TFont.Create; f.Size := 12; f.Name := '黑体'; f.Color := clRed;\n"
                    "  c.Font := f; Note(IntToStr(c.Font.Height) + ' ' + c.Font.Name + ' ' + IntToStr(c.Font.Size));\n"
                    "  p := TPen.Create; p.Assign(c.Pen); Note(IntToStr(Ord(p.Mode)));\n"
                    "  try p.Assign(f); except on E: Exception do Note(E.Message); end;\n"
                    "  e := c.TextExtent('AB'); if (e.cx > 0) and (e.cy = c.TextHeight('AB')) then Note('text measured');\n"
                    "  if c.TryLock then Note('locked ' + IntToStr(c.LockCount));\n"
                    "  if not c.TryLock then Note('busy'); c.Unlock; Note(IntToStr(c.LockCount));\n"
                    "  p.Free; f.Free; b.Free;\n"
                    "end."),
            (Notes{"0,0,10,20", "5,7", "14", "no pattern", "-16 黑体 12", "14",
                   "Cannot assign a TFont to a TPen", "text measured", "locked 1", "busy", "0"}));
}

// The script variables c and f outlive the bitmap they came from; freeing b must also mark its
// canvas and that canvas's font as gone, so that a later use raises an error naming the class.
TEST_F(GraphicsUnitTest, ObjectsOfAFreedBitmapRaiseInsteadOfDrawing) {
  // A canvas made by itself has nothing to draw on: LineTo raises, yet its pen can still be set
  // and read. For the load of a missing file only the first six characters of the message are
  // noted, so the rest of its wording is left open.
  EXPECT_EQ(NotesOf("var b: TBitmap; c: TCanvas; f: TFont; k: TCanvas; g: TGraphic; s: TStringList;\n"
                    "begin\n"
                    "  b := TBitmap.Create; b.Width := 5; b.Height := 5; c := b.Canvas; f := c.Font;\n"
                    "  b.Free;\n"
                    "  try c.MoveTo(1, 1); except on E: Exception do Note(E.Message); end;\n"
                    "  try f.Size := 3; except on E: Exception do Note(E.Message); end;\n"
                    "  k := TCanvas.Create;\n"
                    "  try k.LineTo(1, 1); except on E: Exception do Note(E.Message); end;\n"
                    "  k.Pen.Width := 3; Note(IntToStr(k.Pen.Width)); k.Free;\n"
                    "  g := TGraphic.Create; if g.Empty then Note('empty');\n"
                    "  try g.LoadFromFile('c:\\tw\\none.bmp'); except on E: Exception do Note(Copy(E.Message, 1, 6)); end;\n"
                    "  g.Free;\n"
                    "end."),
            (Notes{"The native object of this TCanvas has been freed",
                   "The native object of this TFont has been freed", "Canvas does not allow drawing", "3",
                   "empty", "Cannot"}));
}

TEST_F(GraphicsUnitTest, BitmapsThroughFilesAndBrushPatterns) {
  // The folder has to exist before the script saves pic.bmp into it.
  core::ForceDir("c:\\tw\\");
  // The brush repeats the 2 x 2 pattern over the filled area, so pixel (2, 2) falls on pattern
  // pixel (0, 0), the blue one, and reads FF0000. The pattern is freed before the fill, so the
  // brush must keep a picture that does not depend on pat. Setting Brush.Bitmap to nil takes the
  // pattern off again.
  EXPECT_EQ(NotesOf("var b, d, pat: TBitmap;\n"
                    "begin\n"
                    "  b := TBitmap.Create; b.Width := 8; b.Height := 6;\n"
                    "  b.Canvas.Pixels[2, 3] := clRed; b.SaveToFile('c:\\tw\\pic.bmp');\n"
                    "  d := TBitmap.Create; d.LoadFromFile('c:\\tw\\pic.bmp');\n"
                    "  Note(IntToStr(d.Width) + 'x' + IntToStr(d.Height) + ' ' + IntToHex(d.Canvas.Pixels[2, 3], 6));\n"
                    "  try d.LoadFromFile('c:\\tw\\pic.bmp.none'); except on E: Exception do Note('no file'); end;\n"
                    "  pat := TBitmap.Create; pat.Width := 2; pat.Height := 2; pat.Canvas.Pixels[0, 0] := clBlue;\n"
                    "  b.Canvas.Brush.Bitmap := pat; pat.Free;\n"
                    "  Note(IntToStr(b.Canvas.Brush.Bitmap.Width));\n"
                    "  b.Canvas.FillRect(rect(0, 0, 4, 4)); Note(IntToHex(b.Canvas.Pixels[2, 2], 6));\n"
                    "  b.Canvas.Brush.Bitmap := nil; if b.Canvas.Brush.Bitmap = nil then Note('pattern gone');\n"
                    "  d.Assign(b); Note(IntToStr(d.Width));\n"
                    "  b.Free; d.Free;\n"
                    "end."),
            (Notes{"8x6 0000FF", "no file", "2", "FF0000", "pattern gone", "8"}));
}

TEST_F(GraphicsUnitTest, TheTestCanvasIsOneWindowShownEveryCall) {
  // The pixel is set through a and read through b, so both calls must answer canvases over the
  // same surface, and the second call must not wipe what was drawn. The script frees neither of
  // them.
  EXPECT_EQ(NotesOf("var a, b: TCanvas; begin\n"
                    "  a := getTestCanvas; a.Pixels[3, 3] := clRed;\n"
                    "  b := getTestCanvas; Note(IntToHex(b.Pixels[3, 3], 6));\n"
                    "end."),
            (Notes{"0000FF"}));
}

}  // namespace
}  // namespace tw::script
