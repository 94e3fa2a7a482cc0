// The script unit "Graphics". TCanvas stands for a ui::TCanvas (a bitmap's, a window's, a
// printer's or one handed to an event); its pen, brush and font are the canvas's own states
// (ui::TPenState, ui::TBrushState, ui::TFontState), which a script TPen, TBrush or TFont also
// owns when it made one. TGraphic and TBitmap stand for TScriptGraphic and TScriptBitmap.
#include "script/units/graphics_unit.h"

#include <cmath>
#include <iterator>

#include "platform/scriptengine/errors.h"
#include "platform/vcl/stream.h"
#include "platform/win/win.h"
#include "script/units/native_access.h"
#include "script/units/persistent_assign.h"
#include "script/units/script_graphic.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"
#include "ui/canvas.h"
#include "ui/window.h"
#include "ui/win_canvas.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// Hands the script object its native object as an untyped shared pointer, which still runs T's own
// destructor. The address kept is that of a T, so T must be the type that the handlers name when
// they read it back through SelfNative; the bitmap constructor widens its pointer first for this
// reason.
template <typename T>
void Own(CallContext& call, std::shared_ptr<T> native) {
  call.SetOwnedExternal(std::static_pointer_cast<void>(std::move(native)));
}

// The canvas without a device test. Handlers that only read or change state use it, so they also
// work on a canvas that a script made; drawing goes through DrawingCanvas instead.
ui::TCanvas& Canvas(const CallContext& call) { return SelfNative<ui::TCanvas>(call); }

// Drawing needs a device; a canvas made by a script has none.
ui::TCanvas& DrawingCanvas(const CallContext& call) {
  ui::TCanvas& canvas = Canvas(call);
  if (!canvas.Handle()) throw se::ScriptException("Canvas does not allow drawing");
  return canvas;
}

// Narrows the engine's 64-bit integer without a range test; handlers that need a limited range use
// EnumParam.
int Int(const CallContext& call, const char* name) { return static_cast<int>(call.ParamInt(name)); }

// Reads the parameters by fixed names, so it serves only methods declared with X1, Y1, X2 and Y2.
// The corners are passed on as given, without putting them in order.
win::RECT Box(const CallContext& call) {
  return win::RECT{Int(call, "X1"), Int(call, "Y1"), Int(call, "X2"), Int(call, "Y2")};
}

// Serves TGraphic and TBitmap alike, since the script objects of both keep a TScriptGraphic
// pointer.
TScriptGraphic& Graphic(const CallContext& call) { return SelfNative<TScriptGraphic>(call); }

// The stored pointer says only TScriptGraphic, so the dynamic_cast finds out whether a bitmap
// stands behind it. A bitmap method reached on a plain graphic raises instead of touching members
// that are not there.
TScriptBitmap& Bitmap(const CallContext& call) {
  auto* bitmap = dynamic_cast<TScriptBitmap*>(&Graphic(call));
  if (!bitmap) throw se::ScriptException("The graphic is no bitmap");
  return *bitmap;
}

ui::TColor Color(const CallContext& call, const char* name) {
  return static_cast<ui::TColor>(call.ParamInt(name));
}

// Handles pass to scripts as integers.
Value HandleValue(const void* handle) { return Value(static_cast<int64_t>(reinterpret_cast<intptr_t>(handle))); }
// The reverse of HandleValue. Going through intptr_t gives the integer the width of a pointer
// before it is reinterpreted, and 0 becomes a null handle.
win::HBITMAP HandleOf(const CallContext& call, const char* name) {
  return reinterpret_cast<win::HBITMAP>(static_cast<intptr_t>(call.ParamInt(name)));
}

// Script pen modes in their declared order, as the canvas knows them.
constexpr ui::TPenMode kPenModes[] = {
    ui::TPenMode::pmBlack,        ui::TPenMode::pmWhite,       ui::TPenMode::pmNop,
    ui::TPenMode::pmNot,          ui::TPenMode::pmCopy,        ui::TPenMode::pmNotCopy,
    ui::TPenMode::pmMergePenNot,  ui::TPenMode::pmMaskPenNot,  ui::TPenMode::pmMergeNotPen,
    ui::TPenMode::pmMaskNotPen,   ui::TPenMode::pmMerge,       ui::TPenMode::pmNotMerge,
    ui::TPenMode::pmMask,         ui::TPenMode::pmNotMask,     ui::TPenMode::pmXor,
    ui::TPenMode::pmNotXor};

// Accepts 0 up to count - 1 and raises for the rest, so the cast cannot leave the enumeration. The
// count has to equal the number of names in the matching declaration in BuildTypes: 7 for
// TPenStyle accepts 0 to 6, psInsideFrame being the last.
template <typename E>
E EnumParam(const CallContext& call, const char* name, int count) {
  const int64_t value = call.ParamInt(name);
  if (value < 0 || value >= count) throw se::ScriptException("Range check error");
  return static_cast<E>(value);
}

// The object behind a watched pointer, as a parameter for NewExternalObject.
se::ObjectData LivesWith(const std::shared_ptr<const void>& owner) {
  // With no owner the object is left unwatched, since an empty reference on a watched object would
  // read as an owner that has gone.
  se::ObjectData life;
  life.alive = owner;
  life.watched = owner != nullptr;
  return life;
}

// The test window of getTestCanvas, made on the first call. Like every form of the program it
// stays until the process ends (the window system may be gone before any unit is freed).
ui::TWindow& TestWindow() {
  // The initialiser of the static runs once, on the first call, and release() takes the window out
  // of its smart pointer so that no destructor is due at exit.
  static ui::TWindow* window = [] {
    ui::TWindow* w = ui::TWindow::MakeTopLevel().release();
    w->SetText("Test");
    w->SetBounds(100, 100, 400, 300);
    return w;
  }();
  return *window;
}

// Colours are decimal numbers with red in the lowest byte: 255 is clRed, 65280 is clLime and
// 16711680 is clBlue. clNone and clDefault lie above the 24 bits of a real colour. Some values
// occur under two names, such as clGray and clDkGray.
const char* const kColors[][2] = {
    {"clBlack", "0"},          {"clMaroon", "128"},      {"clGreen", "32768"},
    {"clOlive", "32896"},      {"clNavy", "8388608"},    {"clPurple", "8388736"},
    {"clTeal", "8421376"},     {"clGray", "8421504"},    {"clSilver", "12632256"},
    {"clRed", "255"},          {"clLime", "65280"},      {"clYellow", "65535"},
    {"clBlue", "16711680"},    {"clFuchsia", "16711935"}, {"clAqua", "16776960"},
    {"clLtGray", "12632256"},  {"clDkGray", "8421504"},  {"clWhite", "16777215"},
    {"clNone", "536870911"},   {"clDefault", "536870912"}};

}  // namespace

// Fills the unit: constants and synonyms first, then the classes, then records and enumerations,
// and the free functions last. Declarations may name types that a later step adds: the canvas
// methods take TBrush, TBitmap and TRect before the builders of those have run.
TScriptUnit_Graphics::TScriptUnit_Graphics() : TScriptUnit("Graphics") {
  se::Unit& unit = Unit();
  // The declarations of this unit name TPersistent and TStream, which it does not declare itself.
  unit.AddDependency("Classes");
  unit.AddForward("TCanvas");
  // The numbers stand as text in the table and are parsed here; an entry that is no number would
  // raise while the unit is being built.
  for (const auto& color : kColors) AddScriptConstant(unit, color[0], "TColor", Value(std::stoll(color[1])));
  // These names are plain integers to a script, so it may pass a number wherever a colour, a copy
  // mode or a handle is asked for.
  for (const char* name : {"TColor", "TCopyMode", "HBITMAP", "HPALETTE", "TFontCharset"})
    AddScriptSynonym(unit, name, "integer");
  AddScriptSynonym(unit, "TFontName", "String");
  unit.AddClass("TGraphicsObject", "TPersistent");
  BuildCanvas(unit);
  BuildGraphics(unit);
  BuildDrawingObjects(unit);
  BuildTypes(unit);

  unit.AddFunction("getTestCanvas", {}, "TCanvas", [](CallContext& c) {
    ui::TWindow& window = TestWindow();
    window.SetVisible(true);
    // The pointer is converted to ui::TCanvas before it becomes untyped, because the canvas
    // handlers read it back as that type. No owner is given, as the window stays until the process
    // ends.
    c.SetResult(NewExternalObjectValue(c, static_cast<ui::TCanvas*>(window.Canvas()), "TCanvas"));
  });
  AddScriptFunction(unit, "function rect(Left, Top, Right, Bottom: Integer) :TRect;", [](CallContext& c) {
    // The sides are written as given: rect(10, 10, 0, 0) stays reversed.
    RectToScript(c, "Result", win::RECT{Int(c, "Left"), Int(c, "Top"), Int(c, "Right"), Int(c, "Bottom")});
  });
}

// Declares the canvas class. Pen, brush, font, copy mode and lock count are state and can be used
// on a canvas without a device, whereas pixels, text and shapes raise there. Reading PenPos or
// ClipRect is allowed without a device, but setting PenPos is not.
void TScriptUnit_Graphics::BuildCanvas(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TCanvas", "TPersistent");
  for (const char* decl : {
           "property Pen: TPen read GetPen write SetPen;",
           "property Font: TFont read GetFont write SetFont;",
           "property CopyMode: TCopyMode read GetCopyMode write SetCopyMode;",
           "property Brush: TBrush read GetBrush write SetBrush;",
           "property Pixels[X, Y: Integer]: TColor read GetPixel write SetPixel;",
           "property PenPos: TPoint read GetPenPos write SetPenPos;",
           "property CanvasOrientation: TCanvasOrientation read GetCanvasOrientation;",
           "property LockCount: Integer read GetLockCount;",
           "property ClipRect: TRect read GetClipRect;"})
    AddScriptProperty(cls, decl);
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  // The canvas's own pen, brush and font live as long as the canvas.
  method("procedure SetBrush(Value: TBrush);", [](CallContext& c) {
    // The state is copied into the canvas, so later changes to the brush that was passed in do not
    // reach it. The pen and font setters work the same way. Reading the property differs, as it
    // hands out the canvas's own state.
    Canvas(c).Brush = RequiredParamNative<ui::TBrushState>(c, "Value");
  });
  method("function  GetBrush :TBrush;", [](CallContext& c) {
    // The object stands directly over the canvas's member, so setting its Color changes the
    // canvas's brush without a call of SetBrush. The canvas's script object is passed along to
    // supply the lifetime.
    c.SetResult(NewExternalObjectValue(c, &Canvas(c).Brush, "TBrush", c.SelfObject()));
  });
  method("procedure SetPen(Value :TPen);", [](CallContext& c) {
    Canvas(c).Pen = RequiredParamNative<ui::TPenState>(c, "Value");
  });
  method("function  GetPen :TPen;", [](CallContext& c) {
    c.SetResult(NewExternalObjectValue(c, &Canvas(c).Pen, "TPen", c.SelfObject()));
  });
  method("procedure SetFont(Value :TFont);", [](CallContext& c) {
    Canvas(c).Font = RequiredParamNative<ui::TFontState>(c, "Value");
  });
  method("function  GetFont :TFont;", [](CallContext& c) {
    c.SetResult(NewExternalObjectValue(c, &Canvas(c).Font, "TFont", c.SelfObject()));
  });
  method("procedure SetCopyMode(value :TCopyMode);", [](CallContext& c) {
    Canvas(c).CopyMode = static_cast<uint32_t>(c.ParamInt("value"));
  });
  // Widened from an unsigned type, so a mode with its top bit set reads as a positive number and
  // not as a negative one.
  method("function  GetCopyMode :TCopyMode;", [](CallContext& c) { c.SetResult(static_cast<int64_t>(Canvas(c).CopyMode)); });
  method("procedure SetPixel(X, Y: Integer; Value: TColor);", [](CallContext& c) {
    DrawingCanvas(c).SetPixel(Int(c, "X"), Int(c, "Y"), Color(c, "Value"));
  });
  // The value goes through a signed 32-bit type here because 0xFFFFFFFF would otherwise reach the
  // script as 4294967295 instead of -1.
  method("function  GetPixel(X, Y: Integer): TColor;", [](CallContext& c) {
    // Outside the visible area the answer is -1, as the platform's CLR_INVALID reads.
    c.SetResult(static_cast<int32_t>(DrawingCanvas(c).Pixel(Int(c, "X"), Int(c, "Y"))));
  });
  method("procedure SetPenPos(Value: TPoint);", [](CallContext& c) {
    // The record is read member by member, under the names that TPoint declares in BuildTypes.
    // Moving the pen counts as drawing, so a canvas without a device raises.
    DrawingCanvas(c).MoveTo(static_cast<int>(c.GetMember("Value", "x").AsInt()),
                            static_cast<int>(c.GetMember("Value", "y").AsInt()));
  });
  method("function  GetPenPos: TPoint;", [](CallContext& c) {
    const win::POINT p = Canvas(c).PenPos();
    c.SetMember("Result", "x", Value(p.x));
    c.SetMember("Result", "y", Value(p.y));
  });
  method("function  GetCanvasOrientation: TCanvasOrientation;", [](CallContext& c) {
    // The reference is dropped; the call is kept so that the object is still looked up, as in the
    // other handlers.
    Canvas(c);
    c.SetResult(0);  // coLeftToRight: right-to-left layouts do not exist here
  });
  method("function  GetLockCount :integer;", [](CallContext& c) { c.SetResult(Canvas(c).LockCount); });
  method("function  GetClipRect :TRect;", [](CallContext& c) {
    // Starts as an empty rectangle, which is what a canvas without a device answers instead of
    // raising.
    win::RECT r{};
    if (Canvas(c).Handle()) win::GetClipBox(Canvas(c).Handle(), &r);
    RectToScript(c, "Result", r);
  });
  method("procedure Unlock;", [](CallContext& c) {
    // The count stops at zero, so one Unlock too many does not leave a negative count that a later
    // Lock would only bring back to zero.
    if (Canvas(c).LockCount > 0) --Canvas(c).LockCount;
  });
  method("function  TryLock: Boolean;", [](CallContext& c) {
    ui::TCanvas& canvas = Canvas(c);
    // Succeeds only from a count of zero. Lock, by contrast, neither waits nor refuses but adds
    // one whatever the count is, so after two calls of Lock this answers False until Unlock has
    // been called twice.
    const bool free = canvas.LockCount == 0;
    if (free) ++canvas.LockCount;
    c.SetResult(free);
  });
  method("function  TextWidth(Text: string): Integer;", [](CallContext& c) {
    c.SetResult(DrawingCanvas(c).TextWidth(c.ParamStr("Text")));
  });
  method("procedure TextRect(Rect: TRect; X, Y: Integer;Text: string);", [](CallContext& c) {
    DrawingCanvas(c).TextRect(RectFromScript(c, "Rect"), Int(c, "X"), Int(c, "Y"), c.ParamStr("Text"));
  });
  method("procedure TextOut(X, Y: Integer; Text: string);", [](CallContext& c) {
    DrawingCanvas(c).TextOut(Int(c, "X"), Int(c, "Y"), c.ParamStr("Text"));
  });
  method("function TextHeight(Text: string): Integer;", [](CallContext& c) {
    c.SetResult(DrawingCanvas(c).TextHeight(c.ParamStr("Text")));
  });
  method("function TextExtent(Text: string): TSize;", [](CallContext& c) {
    const win::SIZE s = DrawingCanvas(c).TextExtent(c.ParamStr("Text"));
    c.SetMember("Result", "cx", Value(s.cx));
    c.SetMember("Result", "cy", Value(s.cy));
  });
  method("procedure StretchDraw(Rect: TRect; Graphic: TGraphic);", [](CallContext& c) {
    // The device test comes first and raises even when there is nothing to draw. After it, a nil
    // graphic or one without an image is skipped silently; Draw follows the same order.
    ui::TCanvas& canvas = DrawingCanvas(c);
    if (TScriptGraphic* g = ParamNative<TScriptGraphic>(c, "Graphic"); g && g->Image())
      canvas.StretchDraw(RectFromScript(c, "Rect"), g->Image());
  });
  method("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer);", [](CallContext& c) {
    DrawingCanvas(c).RoundRect(Box(c), Int(c, "X3"), Int(c, "Y3"));
  });
  method("procedure Refresh;", [](CallContext& c) { Canvas(c).Refresh(); });
  method("procedure Rectangle(X1, Y1, X2, Y2: Integer);", [](CallContext& c) { DrawingCanvas(c).Rectangle(Box(c)); });
  method("procedure Pie(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer);", [](CallContext& c) {
    // Box takes the first two points and the other two are passed on in their declared order.
    // Chord and Arc are built the same way.
    DrawingCanvas(c).Pie(Box(c), Int(c, "X3"), Int(c, "Y3"), Int(c, "X4"), Int(c, "Y4"));
  });
  method("procedure MoveTo(X, Y: Integer);", [](CallContext& c) { DrawingCanvas(c).MoveTo(Int(c, "X"), Int(c, "Y")); });
  method("procedure Lock;", [](CallContext& c) { ++Canvas(c).LockCount; });
  method("procedure LineTo(X, Y: Integer);", [](CallContext& c) { DrawingCanvas(c).LineTo(Int(c, "X"), Int(c, "Y")); });
  method("procedure FrameRect(Rect: TRect);", [](CallContext& c) { DrawingCanvas(c).FrameRect(RectFromScript(c, "Rect")); });
  method("procedure FloodFill(X, Y: Integer; Color: TColor; FillStyle: TFillStyle);", [](CallContext& c) {
    // FillStyle 0 is fsSurface, so the last argument is true for fsSurface and false for fsBorder.
    DrawingCanvas(c).FloodFill(Int(c, "X"), Int(c, "Y"), Color(c, "Color"), c.ParamInt("FillStyle") == 0);
  });
  method("procedure FillRect(Rect: TRect);", [](CallContext& c) { DrawingCanvas(c).FillRect(RectFromScript(c, "Rect")); });
  method("procedure Ellipse(X1, Y1, X2, Y2: Integer);", [](CallContext& c) { DrawingCanvas(c).Ellipse(Box(c)); });
  method("procedure DrawFocusRect(Rect: TRect);", [](CallContext& c) {
    DrawingCanvas(c).DrawFocusRect(RectFromScript(c, "Rect"));
  });
  method("procedure Draw(X, Y: Integer; Graphic: TGraphic);", [](CallContext& c) {
    ui::TCanvas& canvas = DrawingCanvas(c);
    if (TScriptGraphic* g = ParamNative<TScriptGraphic>(c, "Graphic"); g && g->Image())
      canvas.Draw(Int(c, "X"), Int(c, "Y"), g->Image());
  });
  method("procedure CopyRect(const Dest: TRect; Canvas: TCanvas;Source: TRect);", [](CallContext& c) {
    ui::TCanvas& source = RequiredParamNative<ui::TCanvas>(c, "Canvas");
    // DrawingCanvas tests only the canvas the method was called on, so the source, which needs a
    // device as well, is tested here.
    if (!source.Handle()) throw se::ScriptException("Canvas does not allow drawing");
    DrawingCanvas(c).CopyRect(RectFromScript(c, "Dest"), source, RectFromScript(c, "Source"));
  });
  method("procedure Chord(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer);", [](CallContext& c) {
    DrawingCanvas(c).Chord(Box(c), Int(c, "X3"), Int(c, "Y3"), Int(c, "X4"), Int(c, "Y4"));
  });
  method("procedure BrushCopy(Dest: TRect; Bitmap: TBitmap;Source: TRect; Color: TColor);", [](CallContext& c) {
    ui::TCanvas& canvas = DrawingCanvas(c);
    // Declared as TBitmap but read as TScriptGraphic, because that is the type under which the
    // bitmap constructor stores its object.
    TScriptGraphic& bitmap = RequiredParamNative<TScriptGraphic>(c, "Bitmap");
    canvas.BrushCopy(RectFromScript(c, "Dest"), bitmap.Image(), RectFromScript(c, "Source"), Color(c, "Color"));
  });
  method("procedure Arc(X1, Y1, X2, Y2, X3, Y3, X4, Y4: Integer);", [](CallContext& c) {
    DrawingCanvas(c).Arc(Box(c), Int(c, "X3"), Int(c, "Y3"), Int(c, "X4"), Int(c, "Y4"));
  });
  AddScriptConstructor(unit, cls, "constructor create;", [](CallContext& c) {
    Own(c, std::make_shared<ui::TCanvas>());
  });
}

// Declares TBitmap and then its parent TGraphic. Handlers for members that only a bitmap has go
// through Bitmap(), which refuses a plain graphic; those of TGraphic go through Graphic(), so they
// work unchanged on a bitmap that inherits them.
void TScriptUnit_Graphics::BuildGraphics(se::Unit& unit) {
  se::HostClassDecl& bitmap = unit.AddClass("TBitmap", "TGraphic");
  for (const char* decl : {
           "property TransparentMode :TTransparentMode read GetTransparentMode write SetTransparentMode;",
           "property TransparentColor :TColor read GetTransparentColor write SetTransparentColor;",
           "property PixelFormat :TPixelFormat read GetPixelFormat write SetPixelFormat;",
           "property Monochrome :Boolean read GetMonochrome write SetMonochrome;",
           "property MaskHandle :HBITMAP read GetMaskHandle write SetMaskHandle;",
           "property IgnorePalette :Boolean read GetIgnorePalette write SetIgnorePalette;",
           "property Handle :HBITMAP read GetHandle write SetHandle;",
           "property Canvas :TCanvas read GetCanvas;"})
    AddScriptProperty(bitmap, decl);
  auto method = [&bitmap](const char* decl, se::NativeHandler handler) { AddScriptMethod(bitmap, decl, std::move(handler)); };
  method("procedure SetTransparentMode(value :TTransparentMode);", [](CallContext& c) {
    // The declared names are tmAuto and tmFixed, so 0 and 1 are accepted; the member keeps the
    // ordinal.
    Bitmap(c).TransparentMode = EnumParam<int>(c, "value", 2);
  });
  method("function  GetTransparentMode :TTransparentMode;", [](CallContext& c) { c.SetResult(Bitmap(c).TransparentMode); });
  method("procedure SetTransparentColor(Value :TColor);", [](CallContext& c) {
    Bitmap(c).SetTransparentColor(Color(c, "Value"));
  });
  method("function  GetTransparentColor :TColor;", [](CallContext& c) {
    c.SetResult(static_cast<int64_t>(Bitmap(c).TransparentColor()));
  });
  method("procedure SetPixelFormat(Value :TPixelFormat);", [](CallContext& c) {
    TScriptBitmap& b = Bitmap(c);
    // Monochrome and PixelFormat state the same fact twice, and this setter and SetMonochrome keep
    // them in step: Monochrome is true exactly when the format is 1, which is pf1bit. Code that
    // assigned only one of them would break that.
    b.PixelFormat = EnumParam<int>(c, "Value", 9);
    b.Monochrome = b.PixelFormat == 1;
  });
  method("function  GetPixelFormat :TPixelFormat;", [](CallContext& c) { c.SetResult(Bitmap(c).PixelFormat); });
  method("procedure SetMonochrome(Value :Boolean);", [](CallContext& c) {
    TScriptBitmap& b = Bitmap(c);
    // Turning it on forces format 1. Turning it off changes the format only if it was 1, and then
    // to 6, pf24bit, because the earlier format is not remembered: a bitmap at 3 (pf8bit) that is
    // made monochrome and then set back ends at 6.
    b.Monochrome = c.ParamBool("Value");
    if (b.Monochrome) b.PixelFormat = 1;
    else if (b.PixelFormat == 1) b.PixelFormat = 6;
  });
  method("function  GetMonochrome :Boolean;", [](CallContext& c) { c.SetResult(Bitmap(c).Monochrome); });
  method("procedure SetMaskHandle(Value :HBITMAP);", [](CallContext& c) {
    win::HBITMAP mask = HandleOf(c, "Value");
    // Scripts can supply any integer here, so a value other than 0 has to name a bitmap object. 0
    // passes the test and is handed on as a null mask.
    if (mask && win::GetObjectType(mask) != win::OBJ_BITMAP) throw se::ScriptException("Invalid bitmap handle");
    Bitmap(c).SetMaskHandle(mask);
  });
  method("function  GetMaskHandle :HBITMAP;", [](CallContext& c) { c.SetResult(HandleValue(Bitmap(c).MaskHandle())); });
  method("procedure SetIgnorePalette(Value :boolean);", [](CallContext& c) { Bitmap(c).IgnorePalette = c.ParamBool("Value"); });
  method("function  GetIgnorePalette :boolean;", [](CallContext& c) { c.SetResult(Bitmap(c).IgnorePalette); });
  method("procedure SetHandle(Value :HBITMAP);", [](CallContext& c) { Bitmap(c).SetHandle(HandleOf(c, "Value")); });
  method("function  GetHandle :HBITMAP;", [](CallContext& c) { c.SetResult(HandleValue(Bitmap(c).Handle())); });
  method("function  GetCanvas :TCanvas;", [](CallContext& c) {
    // The canvas belongs to the bitmap, so the bitmap's script object is passed along to tie the
    // canvas object's lifetime to it.
    c.SetResult(NewExternalObjectValue(c, &Bitmap(c).Canvas(), "TCanvas", c.SelfObject()));
  });
  method("procedure SaveToStream(Stream: TStream); override;", [](CallContext& c) {
    // The stream methods are declared again on TBitmap to override the virtual ones of TGraphic,
    // but they run the same code, since Graphic() reaches either kind.
    Graphic(c).SaveToStream(RequiredParamNative<vcl::TStream>(c, "Stream"));
  });
  method("function ReleasePalette: HPALETTE;", [](CallContext& c) {
    // Called for its lookup and type test only; the constant answer needs nothing from the bitmap.
    Bitmap(c);
    c.SetResult(0);  // no palettes here
  });
  method("function ReleaseMaskHandle: HBITMAP;", [](CallContext& c) { c.SetResult(HandleValue(Bitmap(c).ReleaseMaskHandle())); });
  method("function ReleaseHandle: HBITMAP;", [](CallContext& c) { c.SetResult(HandleValue(Bitmap(c).ReleaseHandle())); });
  method("procedure Mask(TransparentColor: TColor);", [](CallContext& c) { Bitmap(c).Mask(Color(c, "TransparentColor")); });
  method("procedure LoadFromStream(Stream: TStream); override;", [](CallContext& c) {
    Graphic(c).LoadFromStream(RequiredParamNative<vcl::TStream>(c, "Stream"));
  });
  // The image is always kept device-independent here: nothing to free or convert.
  method("procedure FreeImage;", [](CallContext& c) { Bitmap(c); });
  method("procedure Dormant;", [](CallContext& c) { Bitmap(c); });
  AddScriptConstructor(unit, bitmap, "constructor create;", [](CallContext& c) {
    // Held as a TScriptGraphic before it becomes untyped: Graphic() reads the stored address back
    // as that type, and Bitmap() then finds the real one. Storing the TScriptBitmap address
    // directly would be right only as long as the two addresses coincide.
    std::shared_ptr<TScriptGraphic> native = std::make_shared<TScriptBitmap>();
    Own(c, std::move(native));
  });

  se::HostClassDecl& graphic = unit.AddClass("TGraphic", "TPersistent");
  for (const char* decl : {
           "property Width: Integer read GetWidth write SetWidth;",
           "property Transparent: Boolean read GetTransparent write SetTransparent;",
           "property PaletteModified: Boolean read GetFPaletteModified write SetFPaletteModified;",
           "property Palette: integer read GetPalette write SetPalette;",
           "property Modified: Boolean read GetModified write SetModified;",
           "property Height: Integer read GetHeight write SetHeight;",
           "property Empty: Boolean read GetEmpty;"})
    AddScriptProperty(graphic, decl);
  auto gmethod = [&graphic](const char* decl, se::NativeHandler handler) { AddScriptMethod(graphic, decl, std::move(handler)); };
  // Abstract in the script declaration, yet a handler stands behind it: the constructor below lets
  // a script make a plain TGraphic, whose native object can answer the call.
  gmethod("procedure SaveToStream(Stream: TStream); virtual; abstract;", [](CallContext& c) {
    Graphic(c).SaveToStream(RequiredParamNative<vcl::TStream>(c, "Stream"));
  });
  gmethod("procedure LoadFromStream(Stream: TStream); virtual; abstract;", [](CallContext& c) {
    Graphic(c).LoadFromStream(RequiredParamNative<vcl::TStream>(c, "Stream"));
  });
  gmethod("procedure SaveToFile(Filename: string); virtual;", [](CallContext& c) {
    Graphic(c).SaveToFile(c.ParamStr("Filename"));
  });
  gmethod("procedure LoadFromFile(Filename: string); virtual;", [](CallContext& c) { Graphic(c).LoadFromFile(c.ParamStr("Filename")); });
  gmethod("procedure SetWidth(Value :integer);", [](CallContext& c) { Graphic(c).SetWidth(Int(c, "Value")); });
  gmethod("function  GetWidth :integer;", [](CallContext& c) { c.SetResult(Graphic(c).Width()); });
  // Transparent, like Modified, PaletteModified and Palette, is a plain member that is stored and
  // read back with no further work here. Width and Height go through methods of the native object
  // instead.
  gmethod("procedure SetTransparent(Value: Boolean);", [](CallContext& c) { Graphic(c).Transparent = c.ParamBool("Value"); });
  gmethod("function  GetTransparent: Boolean;", [](CallContext& c) { c.SetResult(Graphic(c).Transparent); });
  gmethod("procedure SetFPaletteModified(value :Boolean);", [](CallContext& c) { Graphic(c).PaletteModified = c.ParamBool("value"); });
  gmethod("function  GetFPaletteModified :Boolean;", [](CallContext& c) { c.SetResult(Graphic(c).PaletteModified); });
  gmethod("procedure SetPalette(value :HPALETTE);", [](CallContext& c) { Graphic(c).Palette = c.ParamInt("value"); });
  gmethod("function  GetPalette :HPALETTE;", [](CallContext& c) { c.SetResult(Graphic(c).Palette); });
  gmethod("procedure SetModified(Value :Boolean);", [](CallContext& c) { Graphic(c).Modified = c.ParamBool("Value"); });
  gmethod("function  GetModified :boolean;", [](CallContext& c) { c.SetResult(Graphic(c).Modified); });
  gmethod("procedure SetHeight(value :integer);", [](CallContext& c) { Graphic(c).SetHeight(Int(c, "value")); });
  gmethod("function  GetHeight :integer;", [](CallContext& c) { c.SetResult(Graphic(c).Height()); });
  gmethod("function  GetEmpty :boolean;", [](CallContext& c) { c.SetResult(Graphic(c).Empty()); });
  AddScriptConstructor(unit, graphic, "constructor create;", [](CallContext& c) {
    Own(c, std::make_shared<TScriptGraphic>());
  });
}

// Declares brush, pen and font over the canvas's state types. The same handlers serve a state that
// a script object owns and one that sits inside a canvas; in the second case a setter changes that
// canvas's drawing state directly. Enumerations go out as ordinals and colours as 64-bit integers.
void TScriptUnit_Graphics::BuildDrawingObjects(se::Unit& unit) {
  using ui::TBrushState;
  using ui::TFontState;
  using ui::TPenState;
  se::HostClassDecl& brush = unit.AddClass("TBrush", "TGraphicsObject");
  AddScriptProperty(brush, "property Style: TBrushStyle read GetStyle write SetStyle;");
  AddScriptProperty(brush, "property Color: TColor read GetColor write SetColor;");
  AddScriptProperty(brush, "property Bitmap: TBitmap read GetBitmap write SetBitmap;");
  AddScriptConstructor(unit, brush, "constructor create;", [](CallContext& c) { Own(c, std::make_shared<TBrushState>()); });
  AddScriptMethod(brush, "procedure SetStyle(Value :TBrushStyle);", [](CallContext& c) {
    // The ordinal is cast straight to ui::TBrushStyle, so the script names and the native
    // enumeration must list the styles in the same order. Pen styles depend on the same rule; pen
    // modes do not, as they are looked up in kPenModes.
    SelfNative<TBrushState>(c).Style = EnumParam<ui::TBrushStyle>(c, "Value", 8);
  });
  AddScriptMethod(brush, "function  GetStyle :TBrushStyle;", [](CallContext& c) {
    c.SetResult(static_cast<int>(SelfNative<TBrushState>(c).Style));
  });
  AddScriptMethod(brush, "procedure SetColor(Value :TColor);", [](CallContext& c) {
    SelfNative<TBrushState>(c).Color = Color(c, "Value");
  });
  AddScriptMethod(brush, "function  GetColor :TColor;", [](CallContext& c) {
    c.SetResult(static_cast<int64_t>(SelfNative<TBrushState>(c).Color));
  });
  AddScriptMethod(brush, "procedure SetBitmap(Value :TBitmap);", [](CallContext& c) {
    TBrushState& state = SelfNative<TBrushState>(c);
    se::ObjectData* object = c.Param("Value").object();
    auto* graphic = static_cast<TScriptGraphic*>(object ? object->LiveExternal() : nullptr);
    // Pattern is a bare pointer to the image and does not keep it in existence, so it is set
    // together with PatternOwner. Passing nil, or a bitmap without a live native object, clears
    // both.
    state.Pattern = graphic ? graphic->Image() : nullptr;
    // The brush keeps the bitmap a script made alive while it refers to it.
    state.PatternOwner = graphic && object->watched ? object->alive.lock() : nullptr;
  });
  AddScriptMethod(brush, "function  GetBitmap :TBitmap;", [](CallContext& c) {
    const TBrushState& state = SelfNative<TBrushState>(c);
    // A pattern without an owner answers nil as well, for instance one taken from a bitmap that is
    // not watched: there is no bitmap pointer to give back.
    if (!state.Pattern || !state.PatternOwner) {
      c.SetResult(Value::Object(nullptr));
      return;
    }
    const se::ObjectData life = LivesWith(state.PatternOwner);
    // The owner's address is itself handed out as the bitmap, so PatternOwner has to point at the
    // TScriptGraphic and not at something that merely contains it. The const_cast undoes the const
    // that the watching pointer type adds.
    c.SetResult(NewExternalObjectValue(c, const_cast<void*>(state.PatternOwner.get()), "TBitmap", &life));
  });

  se::HostClassDecl& pen = unit.AddClass("TPen", "TGraphicsObject");
  AddScriptProperty(pen, "property Width: Integer read GetWidth write SetWidth;");
  AddScriptProperty(pen, "property Style: TPenStyle read GetStyle write SetStyle;");
  AddScriptProperty(pen, "property Mode: TPenMode read GetMode write SetMode;");
  AddScriptProperty(pen, "property Color: TColor read GetColor write SetColor;");
  AddScriptConstructor(unit, pen, "constructor create;", [](CallContext& c) { Own(c, std::make_shared<TPenState>()); });
  AddScriptMethod(pen, "procedure SetWidth(Value :integer);", [](CallContext& c) { SelfNative<TPenState>(c).Width = Int(c, "Value"); });
  AddScriptMethod(pen, "function  GetWidth :integer", [](CallContext& c) { c.SetResult(SelfNative<TPenState>(c).Width); });
  AddScriptMethod(pen, "procedure SetStyle(Value :TPenStyle);", [](CallContext& c) {
    SelfNative<TPenState>(c).Style = EnumParam<ui::TPenStyle>(c, "Value", 7);
  });
  AddScriptMethod(pen, "function  GetStyle :TPenStyle;", [](CallContext& c) {
    c.SetResult(static_cast<int>(SelfNative<TPenState>(c).Style));
  });
  AddScriptMethod(pen, "procedure SetMode(value :TPenMode);", [](CallContext& c) {
    // The ordinal is an index into the table, so the native enumeration may number its modes
    // differently: 4 selects the fifth entry, pmCopy. The range test has to come first, as it also
    // keeps the index inside the table.
    SelfNative<TPenState>(c).Mode = kPenModes[EnumParam<int>(c, "value", 16)];
  });
  AddScriptMethod(pen, "function  GetMode :TPenMode;", [](CallContext& c) {
    // The reverse lookup: the distance from the start of the table is the ordinal, so pmCopy gives
    // 4. A mode that is not in the table would give 16, one past the last script name.
    const ui::TPenMode mode = SelfNative<TPenState>(c).Mode;
    c.SetResult(static_cast<int>(std::find(std::begin(kPenModes), std::end(kPenModes), mode) - std::begin(kPenModes)));
  });
  AddScriptMethod(pen, "procedure SetColor(Value :TColor);", [](CallContext& c) { SelfNative<TPenState>(c).Color = Color(c, "Value"); });
  AddScriptMethod(pen, "function  GetColor :TColor;", [](CallContext& c) {
    c.SetResult(static_cast<int64_t>(SelfNative<TPenState>(c).Color));
  });

  // Height is the stored measure; Size has no member of its own and is worked out from Height and
  // PixelsPerInch whenever it is read or set.
  se::HostClassDecl& font = unit.AddClass("TFont", "TGraphicsObject");
  for (const char* decl : {
           "property Size: Integer read GetSize write SetSize;",
           "property Pitch: TFontPitch read GetPitch write SetPitch;",
           "property Name: TFontName read GetName write SetName;",
           "property Height: Integer read GetHeight write SetHeight;",
           "property Color: TColor read GetColor write SetColor;",
           "property PixelsPerInch :integer read GetPixelsPerInch write SetPixelsPerInch;"})
    AddScriptProperty(font, decl);
  AddScriptConstructor(unit, font, "constructor Create;", [](CallContext& c) { Own(c, std::make_shared<TFontState>()); });
  AddScriptMethod(font, "procedure SetHeight(Value :integer);", [](CallContext& c) { SelfNative<TFontState>(c).Height = Int(c, "Value"); });
  AddScriptMethod(font, "function  GetHeight :integer;", [](CallContext& c) { c.SetResult(SelfNative<TFontState>(c).Height); });
  // Points and pixels convert at the font's own pixels per inch.
  AddScriptMethod(font, "procedure SetSize(Value :integer);", [](CallContext& c) {
    // The size becomes a negative Height: 10 points at 96 pixels per inch are 13.33 pixels, kept
    // as -13.
    TFontState& f = SelfNative<TFontState>(c);
    f.Height = -static_cast<int>(std::lround(c.ParamInt("Value") * f.PixelsPerInch / 72.0));
  });
  AddScriptMethod(font, "function  GetSize :Integer;", [](CallContext& c) {
    const TFontState& f = SelfNative<TFontState>(c);
    // Turns the sign back and rounds: a Height of -13 at 96 pixels per inch gives 9.75, which
    // reads as 10 again. A resolution of 0 is taken as 96 so that the division has a divisor. A
    // positive Height comes out as a negative size.
    c.SetResult(static_cast<int>(std::lround(-f.Height * 72.0 / (f.PixelsPerInch ? f.PixelsPerInch : 96))));
  });
  AddScriptMethod(font, "procedure SetPitch(Value :TFontPitch);", [](CallContext& c) {
    // The count covers fpDefault, fpVariable and fpFixed, so 0 to 2 are accepted.
    SelfNative<TFontState>(c).Pitch = EnumParam<uint8_t>(c, "Value", 3);
  });
  AddScriptMethod(font, "function  GetPitch :TFontPitch;", [](CallContext& c) { c.SetResult(SelfNative<TFontState>(c).Pitch); });
  AddScriptMethod(font, "procedure SetName(value :TFontName);", [](CallContext& c) { SelfNative<TFontState>(c).Name = c.ParamStr("value"); });
  AddScriptMethod(font, "function  GetName :TFontName;", [](CallContext& c) { c.SetResult(SelfNative<TFontState>(c).Name); });
  AddScriptMethod(font, "procedure SetColor(Value :TColor);", [](CallContext& c) { SelfNative<TFontState>(c).Color = Color(c, "Value"); });
  AddScriptMethod(font, "function  GetColor :TColor;", [](CallContext& c) {
    c.SetResult(static_cast<int64_t>(SelfNative<TFontState>(c).Color));
  });
  AddScriptMethod(font, "procedure SetPixelsPerInch(i :integer);", [](CallContext& c) {
    // Height stays as it is, so the Size read afterwards changes: a Height of -13 reads as 10 at
    // 96 pixels per inch but as 8 at 120. A script that wants a certain Size has to set the
    // resolution first.
    SelfNative<TFontState>(c).PixelsPerInch = Int(c, "i");
  });
  AddScriptMethod(font, "function  GetPixelsPerInch :integer;", [](CallContext& c) {
    c.SetResult(SelfNative<TFontState>(c).PixelsPerInch);
  });
}

// Declares the records and enumerations that the methods above use. The order of the names
// matters, because handlers receive and return ordinals: moving a name shifts the values that
// kPenModes, the direct casts and the bitmap format numbers 1 and 6 rely on.
void TScriptUnit_Graphics::BuildTypes(se::Unit& unit) {
  AddScriptRecord(unit, "TRect  = record Left, Top, Right, Bottom :integer; end;");
  // Handlers reach these members by name, x and y here and cx and cy in TSize, so renaming one
  // means changing its GetMember and SetMember calls too.
  AddScriptRecord(unit, "TPoint = record x, y :integer; end;");
  AddScriptRecord(unit, "TSize  = record cx, cy :integer; end;");
  // A name added to an enumeration that EnumParam checks also needs the count in that call raised,
  // otherwise the new value is refused with a range error.
  for (const char* decl : {
           "TCanvasOrientation=(coLeftToRight,coRightToLeft);",
           "TPenStyle=(psSolid,psDash,psDot,psDashDot,psDashDotDot,psClear,psInsideFrame);",
           "TPenMode=(pmBlack,pmWhite,pmNop,pmNot,pmCopy,pmNotCopy,pmMergePenNot,pmMaskPenNot,pmMergeNotPen,"
           "pmMaskNotPen,pmMerge,pmNotMerge,pmMask,pmNotMask,pmXor,pmNotXor);",
           "TFontPitch=(fpDefault,fpVariable,fpFixed);",
           "TPixelFormat=(pfDevice,pf1bit,pf4bit,pf8bit,pf15bit,pf16bit,pf24bit,pf32bit,pfCustom);",
           "TTransparentMode=(tmAuto,tmFixed);",
           "TFillStyle=(fsSurface,fsBorder);",
           "TBrushStyle=(bsSolid,bsClear,bsHorizontal,bsVertical,bsFDiagonal,bsBDiagonal,bsCross,bsDiagCross);"})
    AddScriptEnumeration(unit, decl);
}

}  // namespace tw::script
