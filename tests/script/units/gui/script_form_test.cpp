// Script forms built from markup, headless: every tag kind placed and painted (checked in the
// form's PNG), commands queued by clicks and changes and read by the script, values read back,
// and the markup's edge cases.
#include "script/units/gui/script_form.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "form_script.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "support/temp_root.h"
#include "../unit_script.h"

namespace tw::script {
namespace {

using namespace win;
using testing::FormScript;
using testing::NotesOf;
using testing::RunUnitScript;
using Notes = std::vector<std::string>;

// Every tag kind; the picture is a 20 x 20 red square the test writes first.
const char* const kEveryTag =
    "<frame caption=Every name=main top=10 left=20 height=340 width=420>\r\n"
    "<label caption=Name name=lbl top=10 left=10 height=16 width=60/>\r\n"
    "<edit name=ed top=10 left=80 height=21 width=120 onchange=edited/>\r\n"
    "<button caption=OK name=ok top=40 left=10 height=25 width=75 onclick=okclicked/>\r\n"
    "<checkbox caption=Tick name=cb top=70 left=10 height=20 width=80 onclick=ticked/>\r\n"
    "<radiobutton caption=R1 name=r1 top=95 left=10 height=20 width=60/>\r\n"
    "<listbox name=lb top=120 left=10 height=60 width=100/>\r\n"
    "<combobox name=co top=40 left=120 height=100 width=100 style=dropdownlist onchange=chosen/>\r\n"
    "<memo name=me top=70 left=120 height=40 width=120 multiline=true/>\r\n"
    "<progressbar name=pb top=190 left=10 height=16 width=100/>\r\n"
    "<checklistbox name=cl top=120 left=120 height=50 width=100/>\r\n"
    "<image name=img top=190 left=120 height=20 width=20 fn=c:\\pics\\red.png/>\r\n"
    "<bevel name=bv top=215 left=10 height=30 width=200/>\r\n"
    "<panel name=pn top=250 left=10 height=40 width=200 border=single>\r\n"
    "<button caption=In name=inner top=5 left=5 height=20 width=50 onclick=innerclick/>\r\n"
    "<edit name=ped top=5 left=70 height=21 width=80 onchange=paneledit/>\r\n"
    "</panel>\r\n"
    "<groupbox caption=Grp name=gb top=10 left=250 height=80 width=120>\r\n"
    "<checkbox caption=G name=gcb top=20 left=10 height=20 width=60/>\r\n"
    "</groupbox>\r\n"
    "</frame>";

// The text as the inside of a Pascal string literal: quotes doubled, line breaks as #13#10.
std::string PascalText(const std::string& s) {
  // The caller supplies the outer quotes. For example, it's followed by a line break and ok
  // becomes it''s'#13#10'ok, which between quotes is a single Pascal string expression.
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') out += "''";
    else if (s.compare(i, 2, "\r\n") == 0) {
      // A Pascal literal cannot run over a line end, so the literal is closed, the two characters
      // are added by code, and a new literal is opened.
      out += "'#13#10'";
      // Steps onto the line feed, and the loop's own increment steps past it; otherwise the raw
      // line feed would be copied into the literal as well.
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Gives each test the red picture that the image tag in kEveryTag loads, and fixed font metrics.
// Its helpers build the common script and measure where controls ended up.
class ScriptFormTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // A global switch, so TearDown has to turn it off again.
    SetFixedFontMetrics(true);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen and not with dc: a new memory DC holds a
    // monochrome bitmap, and one compatible with it could not store red.
    HBITMAP red = CreateCompatibleBitmap(screen, 20, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, red);
    // Right and bottom are exclusive, so this covers pixels 0 to 19 both ways, the whole bitmap.
    RECT all{0, 0, 20, 20};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, brush);
    // The bitmap must be out of the DC before it is read for saving, and the DC should not be
    // deleted while it still holds it.
    SelectObject(dc, old);
    DeleteObject(brush);
    DeleteDC(dc);
    std::filesystem::create_directories(text::LocalPath("c:\\pics"));
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // picture.
    ASSERT_TRUE(SaveBitmapPng(red, text::LocalPath("c:\\pics\\red.png")));
    DeleteObject(red);
  }
  void TearDown() override {
    // Messages still queued for the test's windows are handled before the metrics and the
    // temporary root go away.
    PumpMessages();
    SetFixedFontMetrics(false);
    TempRootTest::TearDown();
  }

  // The script text that loads the markup of every tag, shows the form and notes handles.
  static std::string EveryTagScript(const std::string& extra) {
    // The order of the Note calls fixes the indices that the tests pass to NotedWindow: 0 form, 1
    // ok, 2 ed, 3 cb, 4 lb, 5 inner, 6 ped, 7 cl. Add new handles at the end. The extra text lands
    // between two routines, after f is declared, so it must consist of whole Pascal functions,
    // which may use f. Next takes one queued command per call.
    return "var f: TScriptForm;\n"
           "function Next: string; begin Result := f.waitcmd; end;\n" +
           extra +
           "procedure Build; begin\n"
           "  f := TScriptForm.create;\n"
           "  f.loadFromString('" + PascalText(kEveryTag) + "');\n"
           "  f.show;\n"
           "  Note(IntToStr(f.handle)); Note(IntToStr(f.getButton('ok').handle));\n"
           "  Note(IntToStr(f.getEdit('ed').handle)); Note(IntToStr(f.getCheckBox('cb').handle));\n"
           "  Note(IntToStr(f.getListBox('lb').handle)); Note(IntToStr(f.getButton('inner').handle));\n"
           "  Note(IntToStr(f.getEdit('ped').handle)); Note(IntToStr(f.getCheckListBox('cl').handle));\n"
           "end;\nbegin end.";
  }

  // The control's place in the form's client area.
  static RECT PlaceIn(HWND form, HWND control) {
    // The window rectangle is in screen coordinates. Only its corner is converted to the form's
    // client area, and the size is added to that, so a control nested in a panel is also measured
    // from the form and not from its parent.
    RECT r;
    GetWindowRect(control, &r);
    POINT topLeft{r.left, r.top};
    ScreenToClient(form, &topLeft);
    return RECT{topLeft.x, topLeft.y, topLeft.x + r.right - r.left, topLeft.y + r.bottom - r.top};
  }
};

// Checks the same form twice: first the window rectangles against the markup, then the painted
// pixels in a PNG that is written and read back.
TEST_F(ScriptFormTest, EveryTagIsPlacedAndPainted) {
  FormScript script(EveryTagScript(""));
  HWND form = FormScript::NotedWindow(0);
  ASSERT_TRUE(IsWindow(form));
  EXPECT_TRUE(IsWindowVisible(form));
  // Places as the markup gives them.
  struct Case {
    // Index of the noted handle, in the order EveryTagScript notes them.
    size_t note;
    // Left, top, right and bottom, worked out from the tag: the OK button at left 10 and top 40,
    // 75 wide and 25 high, gives 10, 40, 85, 65.
    RECT place;
  } cases[] = {{1, {10, 40, 85, 65}}, {2, {80, 10, 200, 31}}, {3, {10, 70, 90, 90}}, {4, {10, 120, 110, 180}}};
  for (const Case& c : cases) {
    RECT r = PlaceIn(form, FormScript::NotedWindow(c.note));
    EXPECT_EQ(r.left, c.place.left) << c.note;
    EXPECT_EQ(r.top, c.place.top) << c.note;
    EXPECT_EQ(r.right, c.place.right) << c.note;
    EXPECT_EQ(r.bottom, c.place.bottom) << c.note;
  }
  RECT inner = PlaceIn(form, FormScript::NotedWindow(5));
  // The panel is at left 10 and the button at left 5 inside it, so the panel's border must not
  // shift its children.
  EXPECT_EQ(inner.left, 10 + 5);
  // The PNG: the picture is red at its place, the button shows its caption's ink, the bevel
  // and panel draw edges, the window text is the frame's caption.
  const std::string png = std::getenv("TW_FORM_PNG") ? std::getenv("TW_FORM_PNG") : root() + "/form.png";
  // The picture goes into the test's temporary root unless TW_FORM_PNG names another path, where
  // it remains for viewing.
  ASSERT_TRUE(WriteWindowPng(form, png));
  Picture shot = LoadPictureFile(png);
  ASSERT_NE(shot.bitmap, nullptr);
  BitmapPixels px = GetBitmapPixels(shot.bitmap);
  RECT window;
  GetWindowRect(form, &window);
  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  // The PNG shows the whole window with caption and borders, while the markup counts from the
  // client area. These offsets lead from one to the other.
  const int dx = origin.x - window.left, dy = origin.y - window.top;
  // Takes client coordinates and gives the colour as 0xRRGGBB with the top byte masked off. The
  // stride counts pixels here, not bytes, as it indexes whole pixel values.
  auto at = [&](int x, int y) { return px.data[(y + dy) * px.stride + x + dx] & 0xFFFFFF; };
  // The image tag covers x 120 to 139 and y 190 to 209. The three checks take a point inside, the
  // last pixel of the far corner, and a point just past the right edge, so a shifted or stretched
  // picture is noticed.
  EXPECT_EQ(at(125, 195), 0xFF0000u);
  EXPECT_EQ(at(139, 209), 0xFF0000u);
  EXPECT_NE(at(141, 195), 0xFF0000u);
  // No tag begins above or left of 10, so this point shows the bare background that the edge
  // checks below compare with.
  const uint32_t face = at(5, 5);
  // The button covers x 10 to 84 and y 40 to 64; the scan leaves out the outermost pixels so that
  // a dark edge is not taken for the caption. A pixel counts as ink when all three channels are
  // below 64: 0x3F3F3F does, 0x404040 does not.
  bool ink = false;
  for (int y = 41; y < 64; ++y)
    for (int x = 11; x < 84; ++x) ink = ink || (at(x, y) & 0xC0C0C0) == 0;
  EXPECT_TRUE(ink) << "button caption";
  // The label's text and the check box's caption are drawn in their places.
  auto inkIn = [&](RECT box) {
    int dark = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) dark += (at(x, y) & 0xC0C0C0) == 0 ? 1 : 0;
    return dark;
  };
  EXPECT_GT(inkIn({10, 10, 70, 26}), 0) << "label";
  // The check box starts at x 10, but the count starts at 28, to the right of the tick box, so
  // that only the caption can supply the dark pixels.
  EXPECT_GT(inkIn({28, 70, 90, 90}), 0) << "check box caption";
  EXPECT_EQ(inkIn({150, 250, 210, 290}), 0) << "nothing drawn in the panel's empty part";
  // The top left corners of the bevel and of the panel must differ from the background, which
  // proves that an edge was drawn there.
  EXPECT_NE(at(10, 215), face) << "bevel edge";
  EXPECT_NE(at(10, 250), face) << "panel edge";
  FreePicture(shot);
  char caption[64] = {};
  GetWindowText(form, caption, sizeof caption);
  EXPECT_STREQ(caption, "Every");
}

// One form goes through the whole sequence, and its command queue lives on between the calls. Each
// Next removes the oldest command, so a step that queues one command more or less makes the later
// expectations fail too.
TEST_F(ScriptFormTest, ClicksAndChangesQueueTheirCommands) {
  FormScript script(EveryTagScript(
      "function Values: string; begin\n"
      "  Result := f.getEdit('ed').text + '|' + BoolToStr(f.getCheckBox('cb').checked, True) + '|' +\n"
      "    IntToStr(f.getListBox('lb').Items.Count) + '|' + IntToStr(f.getListBox('lb').getItems.IndexOf('b'));\n"
      "end;\n"
      "function Fill: string; begin\n"
      "  f.getListBox('lb').Items.Add('a'); f.getListBox('lb').Items.Add('b'); Result := '';\n"
      "  f.getCheckListBox('cl').Items.Add('one'); f.getCheckListBox('cl').Items.Add('two');\n"
      "end;\n"
      "function Ticks: string; begin Result := BoolToStr(f.getCheckListBox('cl').Checked[0], True) +\n"
      "  BoolToStr(f.getCheckListBox('cl').Checked[1], True); end;\n"
      "function Selected: string; begin Result := IntToStr(f.getListBox('lb').getItems.Count) + ' ' +\n"
      "  BoolToStr(f.getListBox('lb').Selected[1], True); end;\n"));
  HWND ok = FormScript::NotedWindow(1), edit = FormScript::NotedWindow(2), check = FormScript::NotedWindow(3);
  HWND list = FormScript::NotedWindow(4), inner = FormScript::NotedWindow(5), panelEdit = FormScript::NotedWindow(6);
  // Injecting only queues the input. The pump delivers it to the button, whose onclick command
  // then waits in the form until the script asks for it.
  InjectClickOnWindow(ok);
  PumpMessages();
  EXPECT_EQ(script.Call("Next"), "okclicked");
  InjectClickOnWindow(edit);
  // The click has to be handled before the text is injected, since it moves the focus into the
  // edit that is to receive the keys.
  PumpMessages();
  InjectText("abc");
  PumpMessages();
  // Each of the three typed characters is a change of its own and queues its own command; the
  // click into the edit queued none.
  EXPECT_EQ(script.Call("Next"), "edited");
  EXPECT_EQ(script.Call("Next"), "edited");
  EXPECT_EQ(script.Call("Next"), "edited");
  InjectClickOnWindow(check);
  PumpMessages();
  EXPECT_EQ(script.Call("Next"), "ticked");
  // A button in a panel queues nothing; an edit in a panel queues its changes.
  InjectClickOnWindow(inner);
  InjectClickOnWindow(panelEdit);
  PumpMessages();
  InjectText("x");
  PumpMessages();
  // The inner button was clicked first, so a command from it would come out here ahead of the
  // edit's.
  EXPECT_EQ(script.Call("Next"), "paneledit");
  // Nothing more happens headless: the wait ends empty.
  EXPECT_EQ(script.Call("Next"), "");
  // The edit and the check box keep what the input did to them. The list box is still empty, hence
  // the count 0 and the index -1 for 'b'.
  EXPECT_EQ(script.Call("Values"), "abc|True|0|-1");
  // Gives both lists two items, so that the clicks below have rows to hit.
  script.Call("Fill");
  InjectClickAt(list, 10, 20);  // the second item of 16-pixel rows
  PumpMessages();
  EXPECT_EQ(script.Call("Selected"), "2 True");
  // A click in an item's box ticks it.
  InjectClickAt(FormScript::NotedWindow(7), 6, 24);
  PumpMessages();
  EXPECT_EQ(script.Call("Ticks"), "FalseTrue");
}

// In the nested label case the panel is 300 wide and 100 high. A top of 50% centres the label,
// (100 - 20) / 2 = 40, and a left of -100 counts from the right edge, 300 - 100 = 200. The bar
// after width=40 drops the abc, leaving a width of 40.
TEST_F(ScriptFormTest, MarkupEdgeCases) {
  // The markup is given as plain text and escaped here, while the second argument goes in
  // unchanged as Pascal statements, which may use f and c.
  auto build = [](const std::string& markup, const std::string& after) {
    return NotesOf("var f: TScriptForm; c: TWindow;\nbegin f := TScriptForm.create;\n f.loadFromString('" +
                   PascalText(markup) + "');\n" + after + "\nend.");
  };
  // An empty line ends the text before "</frame>": nothing is built.
  EXPECT_EQ(build("<frame>\r\n<button name=b/>\r\n\r\n</frame>", "if f.getButton('b') = nil then Note('none');"),
            Notes{"none"});
  // Lines are trimmed from a string.
  EXPECT_EQ(build("  <frame>\r\n   <button name=b/>\r\n  </frame>", "if f.getButton('b') <> nil then Note('built');"),
            Notes{"built"});
  // Per cent, from the far edge, 0 keeps the default, "|" ends the text.
  EXPECT_EQ(build("<frame width=400 height=300>\r\n<panel name=p top=0 left=0 width=300 height=100>\r\n"
                  "<label name=l top=50% left=-100 height=20 width=40|abc/>\r\n</panel>\r\n</frame>",
                  "c := f.getLabel('l'); Note(Format('%d %d %d %d', [c.top, c.left, c.height, c.width]));"),
            Notes{"40 200 20 40"});
  // A one-line memo is an edit's size until the form is resized.
  EXPECT_EQ(build("<frame width=400 height=300>\r\n<memo name=m top=5 left=5 height=100 width=200/>\r\n</frame>",
                  "c := f.getMemo('m'); Note(IntToStr(c.height) + 'x' + IntToStr(c.width));\n"
                  "f.width := 410; Note(IntToStr(c.height) + 'x' + IntToStr(c.width));"),
            (Notes{"21x80", "100x200"}));
  // Labels are reached as labels; a control of another kind raises; an unknown name is nil.
  EXPECT_EQ(build("<frame>\r\n<label name=l caption=Hi/>\r\n</frame>",
                  "Note(f.getLabel('l').text); if f.getLabel('x') = nil then Note('nil');\n"
                  "try f.getButton('l'); except on E: Exception do Note(E.Message); end;"),
            (Notes{"Hi", "nil", "Invalid class typecast"}));
  // A second load finds only its own controls; the same names again raise.
  EXPECT_EQ(build("<frame>\r\n<button name=a/>\r\n</frame>",
                  "f.loadFromString('<frame>'#13#10'<button name=b/>'#13#10'</frame>');\n"
                  "if (f.getButton('a') = nil) and (f.getButton('b') <> nil) then Note('second');\n"
                  "try f.loadFromString('<frame>'#13#10'<button name=b/>'#13#10'</frame>');\n"
                  "except on E: Exception do Note(E.Message); end;"),
            (Notes{"second", "A component named b already exists"}));
}

// Unknown words are not errors: border=other still gives a caption and color=purple leaves the
// system's face colour. The bar works differently in the two attributes: border=single|x still has
// its caption, whereas color=blue|x is not taken as blue.
TEST_F(ScriptFormTest, FrameBorderAndColour) {
  struct Case {
    const char* attributes;
    // Whether any bit of WS_CAPTION is set. That style consists of two bits, so false means the
    // window has neither of them.
    bool caption;
    COLORREF colour;
  } cases[] = {{"border=none color=red", false, RGB(255, 0, 0)},
               {"border=single|x color=blue", true, RGB(0, 0, 255)},
               {"border=dialog color=blue|x", true, GetSysColor(COLOR_BTNFACE)},
               {"border=sizeable color=purple", true, GetSysColor(COLOR_BTNFACE)},
               {"border=other", true, GetSysColor(COLOR_BTNFACE)}};
  for (const Case& c : cases) {
    // The form is made directly in C++ without a script, and the shared pointer releases it at the
    // end of each pass.
    std::shared_ptr<TScriptForm> form = TScriptForm::Make();
    form->LoadFromString(std::string("<frame width=120 height=80 ") + c.attributes + ">\r\n</frame>");
    EXPECT_EQ((GetWindowLongPtr(form->Handle(), GWL_STYLE) & WS_CAPTION) != 0, c.caption) << c.attributes;
    // The form has to be shown before the capture, so that there is a painted background to read.
    form->SetVisible(true);
    HBITMAP shot = CaptureWindow(form->Handle());
    BitmapPixels px = GetBitmapPixels(shot);
    POINT origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    RECT window;
    GetWindowRect(form->Handle(), &window);
    // Reads the client pixel (20, 20), well inside the 120 by 80 frame. The capture includes
    // caption and border, so the client origin within the window is added first.
    const uint32_t pixel = px.data[(origin.y - window.top + 20) * px.stride + origin.x - window.left + 20] & 0xFFFFFF;
    // A COLORREF keeps red in its lowest byte, while the bitmap keeps blue there, so the outer
    // bytes change places: RGB(0, 0, 255) is 0xFF0000 as a COLORREF and 0x0000FF in the picture.
    EXPECT_EQ(pixel, ((c.colour & 0xFF) << 16) | (c.colour & 0xFF00) | ((c.colour >> 16) & 0xFF)) << c.attributes;
    DeleteObject(shot);
  }
}

TEST_F(ScriptFormTest, LoadErrorsAreClear) {
  struct Case {
    // A single statement without its semicolon; the loop places it inside a try block.
    const char* load;
    const char* message;
  } cases[] = {
      {"f.loadFromString('<frame>'#13#10'<button name=a top=x1/>'#13#10'</frame>')", "'x1' is not a valid integer value"},
      {"f.loadFromString('<frame>'#13#10'<panel name=p>'#13#10'</frame>')", "List index out of bounds (3)"},
      {"f.loadFromFile('c:\\nothere.txt')", "文件不存在!"},
      {"f.loadFromString('<frame>'#13#10'<image name=i fn=c:\\pics\\bad.png/>'#13#10'</frame>')",
       "Cannot load the picture \"c:\\pics\\bad.png\""},
      {"f.loadFromString('<frame>'#13#10'<button name=1a/>'#13#10'</frame>')", "''1a'' is not a valid component name"},
  };
  // The file exists and starts with the PNG signature, so the load gets as far as decoding and
  // fails there, not for want of a file.
  WriteLocal("c/pics/bad.png", "\x89PNG\r\n\x1a\n broken");
  for (const Case& c : cases) {
    auto run = RunUnitScript(std::string("var f: TScriptForm; begin f := TScriptForm.create; try ") + c.load +
                             "; except on E: Exception do Note(E.Message); end; end.");
    // A load that raises nothing leaves no note and so fails as well. The messages of the run are
    // added to tell a script that did not compile from a wrong text.
    EXPECT_EQ(run.notes, Notes{c.message}) << c.load << run.messages;
  }
}

// The counterpart of the trimming case in MarkupEdgeCases: an indented button line is built when
// it comes from a string, but not when it comes from a file.
TEST_F(ScriptFormTest, FileMarkupKeepsItsLinesAsStored) {
  // Paths under c/ here are what the script sees as drive c:, so this file is loaded as
  // c:\forms\plain.txt.
  WriteLocal("c/forms/plain.txt", "<frame>\r\n<button name=b/>\r\n</frame>\r\n");
  WriteLocal("c/forms/indented.txt", "<frame>\r\n  <button name=b/>\r\n</frame>\r\n");
  EXPECT_EQ(NotesOf("var f: TScriptForm; begin f := TScriptForm.create;\n"
                    "f.loadFromFile('c:\\forms\\plain.txt'); if f.getButton('b') <> nil then Note('plain');\n"
                    "f := TScriptForm.create; f.loadFromFile('c:\\forms\\indented.txt');\n"
                    "if f.getButton('b') = nil then Note('indented not built'); end."),
            (Notes{"plain", "indented not built"}));
}

TEST_F(ScriptFormTest, PeekCloseBoxAndModal) {
  // Build already runs in the constructor of FormScript. There waitcmd is called before the form
  // is shown and must return at once, as nobody could end the wait; showModal must return too,
  // with the form left open for the steps below.
  FormScript script(
      "var f: TScriptForm; w: TForm;\n"
      "function Peek: string; begin Result := f.peekcmd(0, False) + ',' + f.peekcmd(0, True) + ',' + f.peekcmd(0, True); end;\n"
      "function Next: string; begin Result := f.waitcmd; end;\n"
      "function Modal: string; begin\n"
      "  try f.showModal; except on E: Exception do Result := E.Message; end;\n"
      "  Result := Result + '|' + BoolToStr(w.enabled, True);\n"
      "end;\n"
      "function Enabled: string; begin Result := BoolToStr(w.enabled, True); end;\n"
      "procedure Build; begin\n"
      "  w := TForm.create; w.show;\n"
      "  f := TScriptForm.create;\n"
      "  f.loadFromString('<frame>'#13#10'<button name=b caption=B top=5 left=5 width=50 height=20 onclick=hit/>'#13#10'</frame>');\n"
      "  Note(IntToStr(f.handle)); Note(IntToStr(f.getButton('b').handle));\n"
      "  if f.waitcmd = '' then Note('hidden: nothing');\n"
      "  f.showModal;\n"
      "end;\nbegin end.");
  HWND form = FormScript::NotedWindow(0), button = FormScript::NotedWindow(1);
  // Index 2, because the two handles were noted first.
  EXPECT_EQ(testing::Notes()[2], "hidden: nothing");
  // Showing the form modally has disabled the plain window w.
  EXPECT_EQ(script.Call("Enabled"), "False");
  InjectClickOnWindow(button);
  PumpMessages();
  // The first peek, with False, leaves the command in the queue, the second, with True, takes it
  // out, and the third finds nothing: "hit,hit,".
  EXPECT_EQ(script.Call("Peek"), "hit,hit,");
  // The refused second showModal must not undo the first: w is still disabled afterwards.
  EXPECT_EQ(script.Call("Modal"), "Cannot make a visible window modal|False");
  // The close box hides the form, gives the other windows back and ends the wait.
  SendMessage(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Closing a script form only hides it and its window survives, unlike the plain form in
  // ControlsFollowTheirWindows.
  EXPECT_TRUE(IsWindow(form));
  EXPECT_FALSE(IsWindowVisible(form));
  EXPECT_EQ(script.Call("Enabled"), "True");
  EXPECT_EQ(script.Call("Next"), "");
}

// The user can destroy a window while the script still holds its objects. Using them afterwards
// must raise an exception that the script can catch.
TEST_F(ScriptFormTest, ControlsFollowTheirWindows) {
  // Use catches each failure separately, so one call reports on the button and on the form, joined
  // by a bar.
  FormScript script(
      "var w: TForm; b: TButton;\n"
      "function Use: string; begin\n"
      "  try Result := b.text; except on E: Exception do Result := E.Message; end;\n"
      "  try w.show; except on E: Exception do Result := Result + '|' + E.Message; end;\n"
      "end;\n"
      "procedure Build; begin w := TForm.create; b := TButton.create(w); b.text := 'B'; w.show;\n"
      "  Note(IntToStr(w.handle)); end;\nbegin end.");
  // The first call shows that both objects work while the window exists, so the errors below can
  // only come from closing it.
  EXPECT_EQ(script.Call("Use"), "B");
  // A plain form that the user closes is gone, and so are its controls' windows.
  SendMessage(FormScript::NotedWindow(0), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(FormScript::NotedWindow(0)));
  // The button is reported as destroyed although only the form was closed, since child windows go
  // with their parent.
  EXPECT_EQ(script.Call("Use"),
            "The window of this TButton has been destroyed|The window of this TForm has been destroyed");
}

// Here the script frees the form itself. The button from the markup and the edit created with f as
// owner both lose their native objects, and reading or writing a property raises a message about
// the freed object instead of the destroyed window. Freeing the edit once more must raise nothing,
// or the last note would be lost.
TEST_F(ScriptFormTest, ControlsFollowTheirForm) {
  EXPECT_EQ(NotesOf("var f: TScriptForm; b: TButton; e: TEdit;\n"
                    "begin f := TScriptForm.create;\n"
                    "  f.loadFromString('<frame>'#13#10'<button name=b caption=B/>'#13#10'</frame>');\n"
                    "  b := f.getButton('b'); e := TEdit.create(f); e.text := 'mine';\n"
                    "  f.Free;\n"
                    "  try Note(b.text); except on E: Exception do Note(E.Message); end;\n"
                    "  try e.text := 'x'; except on E: Exception do Note(E.Message); end;\n"
                    "  e.Free; Note('freed twice is harmless');\n"
                    "end."),
            (Notes{"The native object of this TButton has been freed", "The native object of this TEdit has been freed",
                   "freed twice is harmless"}));
}

}  // namespace
}  // namespace tw::script
