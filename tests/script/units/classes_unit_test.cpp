// The unit "Classes" as scripts use it: string-list order, lookups and line objects, the
// integer list, the list of script objects, stream lines and blocks, GBK files, the HTTP
// session against the loopback report server, and script objects whose native is gone.
#include "script/units/classes_unit.h"

#include <gtest/gtest.h>

#include "core/folder_funcs.h"
#include "platform/vcl/file_io.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "unit_script.h"

namespace tw::script {
namespace {

using testing::NotesOf;
using testing::RunUnitScript;
using Notes = std::vector<std::string>;

// Scripts write under "c:\tw\" and "c:\报表\" of a fresh root.
class ClassesUnitTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // Creating a file for a script does not create its folder, so both folders have to exist
    // before a script runs.
    core::ForceDir("c:\\tw\\");
    core::ForceDir("c:\\报表\\");
  }
};

TEST_F(ClassesUnitTest, StringListSortFoldsOnlyAsciiLetters) {
  // The third row fixes the direction of the fold. Folded to upper case, 'a' is 0x41 and 'Z' 0x5A,
  // both below '_'; folded to lower case they would be 0x61 and 0x7A, and '_' would come first.
  struct Case {
    const char* lines;
    const char* sorted;
  } cases[] = {
      {"b,C,a", "a,b,C"},
      {"ab,a,AB0,b", "a,ab,AB0,b"},
      {"中,_,Z,a", "a,Z,_,中"},  // '_' (0x5F) after 'Z', the Chinese lead byte last
      {"", ""},
  };
  for (const Case& c : cases) {
    // The row's text is pasted between the quotes of a script literal, so a row must not hold an
    // apostrophe.
    EXPECT_EQ(NotesOf(std::string("var l: TStringList; begin l := TStringList.Create;\n"
                                  "l.CommaText := '") + c.lines + "'; l.Sort; Note(l.CommaText); l.Free; end."),
              Notes{c.sorted})
        << c.lines;
  }
}

TEST_F(ClassesUnitTest, StringListLookupsAndNameValues) {
  // Find needs the sorted order; for the absent 'c' it still sets i to 1, the place to insert it.
  // Setting Values['k'] appends a line at index 3, and setting it to empty removes that line, so
  // Count is 3 again. The reordering goes z,b,d,f, then f,b,d,z after Exchange, then b,f,d,z after
  // Move. The last length is 6 because Text ends the final line with CR LF too: 'x', 'y' and two
  // line breaks.
  EXPECT_EQ(NotesOf("var l, m: TStringList; i: Integer; begin\n"
                    "  l := TStringList.Create; l.CommaText := 'b,d,f'; l.Sort;\n"
                    "  if not l.Find('c', i) then Note('c goes to ' + IntToStr(i));\n"
                    "  if l.Find('D', i) then Note('D at ' + IntToStr(i));\n"
                    "  l.Values['k'] := 'v'; Note(l.Values['k'] + ' ' + l.Names[3] + ' ' + IntToStr(l.IndexOfName('k')));\n"
                    "  l.Values['k'] := ''; Note(IntToStr(l.Count));\n"
                    "  l.Insert(0, 'z'); l.Exchange(0, 3); l.Move(0, 1); Note(l.CommaText);\n"
                    "  m := TStringList.Create; m.Assign(l); if m.Equals(l) then Note('equal');\n"
                    "  m.Delete(0); if not m.Equals(l) then Note('differ');\n"
                    "  m.AddStrings(l); Note(IntToStr(m.Count) + ' ' + l[1]);\n"
                    "  l.Text := 'x' + #13#10 + 'y'; Note(IntToStr(l.IndexOf('y')) + ' ' + IntToStr(Length(l.Text)));\n"
                    "  m.Free; l.Free;\n"
                    "end."),
            (Notes{"c goes to 1", "D at 1", "v k 3", "3", "b,f,d,z", "equal", "differ", "7 f", "1 6"}));
}

TEST_F(ClassesUnitTest, LineObjectsComeBackAsTheirUnitClass) {
  // Objects answers nil for an instance of a script-declared class, yet the list does hold it:
  // IndexOfObject(mine) finds it at 1. Once n is freed its line answers nil, not a stale object.
  // The list does not own its objects, so the script frees mine after the list.
  EXPECT_EQ(NotesOf("type TMine = class X: Integer; end;\n"
                    "var l: TStringList; n: TIntList; mine: TMine; o: TObject; begin\n"
                    "  l := TStringList.Create; n := TIntList.Create; n.Add(42); mine := TMine.Create;\n"
                    "  l.AddObject('ints', n); l.AddObject('mine', mine); l.Add('none');\n"
                    "  o := l.Objects[0]; Note(IntToStr(TIntList(o)[0]));\n"
                    "  if l.Objects[1] = nil then Note('script class: nil');\n"
                    "  if l.GetObject(2) = nil then Note('no object: nil');\n"
                    "  Note(IntToStr(l.IndexOfObject(n)) + ' ' + IntToStr(l.IndexOfObject(mine)));\n"
                    "  n.Free;\n"
                    "  if l.Objects[0] = nil then Note('freed: nil');\n"
                    "  l.Free; mine.Free;\n"
                    "end."),
            (Notes{"42", "script class: nil", "no object: nil", "0 1", "freed: nil"}));
}

TEST_F(ClassesUnitTest, IntegerList) {
  // Raising Count fills the new places with zeros, hence the sum 0, and Add returns the new index,
  // 3. The value 56 is 5 * 10 + 6, showing that the default index, Items and Put reach the same
  // elements.
  EXPECT_EQ(NotesOf("var n: TIntList; begin n := TIntList.Create;\n"
                    "  n.Count := 3; Note(IntToStr(n.Count) + ':' + IntToStr(n[0] + n[1] + n[2]));\n"
                    "  Note(IntToStr(n.Add(9)) + ' ' + IntToStr(n.Get(3)));\n"
                    "  n[0] := 5; n.Put(1, 6); Note(IntToStr(n.Items[0] * 10 + n[1]));\n"
                    "  n.Count := 0; Note(IntToStr(n.GetCount));\n"
                    "  try n.Get(0); except on E: Exception do Note(E.Message); end;\n"
                    "  n.Free; end."),
            (Notes{"3:0", "3 9", "56", "0", "List index out of bounds (0)"}));
}

TEST_F(ClassesUnitTest, ListOfScriptObjects) {
  // Remove takes out only the first match and returns its old index: a,b,a,nil becomes b,a,nil, so
  // a is then found at 1. The note relies on its calls running from left to right. After Insert
  // and the assignment to index 3 the list is b,b,a,a. Delete returns the object it removed, and
  // Clear leaves the objects alive for the script to free.
  EXPECT_EQ(NotesOf("type TItem = class Name: string; end;\n"
                    "var l: TList; a, b: TItem; begin\n"
                    "  l := TList.Create; a := TItem.Create; a.Name := 'a'; b := TItem.Create; b.Name := 'b';\n"
                    "  l.Add(a); l.Add(b); l.Add(a); l.Add(nil);\n"
                    "  Note(IntToStr(l.Count) + ' ' + IntToStr(l.IndexOf(b)) + ' ' + TItem(l[2]).Name);\n"
                    "  Note(IntToStr(l.Remove(a)) + ' ' + IntToStr(l.IndexOf(a)) + ' ' + IntToStr(l.Count));\n"
                    "  l.Insert(0, b); l.Items[3] := a; Note(TItem(l.GetItems(0)).Name + TItem(l[3]).Name);\n"
                    "  if l.Delete(0) = b then Note('deleted b');\n"
                    "  try l.GetItems(5); except on E: Exception do Note(E.Message); end;\n"
                    "  l.Clear; Note(IntToStr(l.Count)); l.Free; a.Free; b.Free;\n"
                    "end."),
            (Notes{"4 1 a", "0 1 3", "ba", "deleted b", "List index out of bounds (5)", "0"}));
}

TEST_F(ClassesUnitTest, StreamLinesAndBlocks) {
  // writeFix writes at most the given count and does not pad: 3, 2 and 3 bytes make the 8 of
  // 'abcababc'. writeString adds one byte to the text and writeLine two, so the size is 8 + 4 + 5
  // = 17. readLineUtil returns the lines before 'end' and consumes 'end' itself, so the next
  // readLine gives 'last', which needs no line break. Past the end, readLine raises "Eof!",
  // skipLineUtil "Eof" and readFix "Stream read error". Setting Size to 4 cuts the file to 'abca'.
  EXPECT_EQ(NotesOf("var s: TFileStream; begin\n"
                    "  s := TFileStream.Create('c:\\tw\\blocks.bin', fmCreate);\n"
                    "  Note(IntToStr(s.writeFix('abcdef', 3)) + IntToStr(s.writeFix('ab', 5)) + IntToStr(s.writeFix('abc')));\n"
                    "  Note(IntToStr(s.writeString('abc')) + IntToStr(s.writeLine('abc')) + ' ' + IntToStr(s.Size));\n"
                    "  s.writeLine('a'); s.writeLine('b'); s.writeLine('end'); s.writeFix('last');\n"
                    "  s.Position := 0; Note(s.readFix(8) + '|' + s.readString + '|' + s.readLine);\n"
                    "  Note(s.readLineUtil('end'));\n"
                    "  Note(s.readLine);\n"
                    "  try s.readLine; except on E: Exception do Note(E.Message); end;\n"
                    "  s.Position := 2; Note(s.readFix(3) + ' ' + IntToStr(s.GetPosition));\n"
                    "  try s.skipLineUtil('nowhere'); except on E: Exception do Note(E.Message); end;\n"
                    "  s.Size := 4; s.Position := 0; Note(s.readFix(0) + '[' + s.readFix(4) + ']');\n"
                    "  try s.readFix(1); except on E: Exception do Note(E.Message); end;\n"
                    "  s.Free;\n"
                    "end."),
            (Notes{"323", "45 17", "abcababc|abc|abc", "a\r\nb", "last", "Eof!", "cab 5", "Eof", "[abca]",
                   "Stream read error"}));
}

TEST_F(ClassesUnitTest, GbkTextsRoundTripThroughFiles) {
  EXPECT_EQ(NotesOf("var s: TFileStream; l: TStringList; begin\n"
                    "  s := TFileStream.Create('c:\\报表\\数据.txt', fmCreate); s.writeLine('第一行'); s.writeLine('第二行'); s.Free;\n"
                    "  s := TFileStream.Create('c:\\报表\\数据.txt', fmOpenRead); Note(s.readLine); s.Free;\n"
                    "  l := TStringList.Create; l.LoadFromFile('c:\\报表\\数据.txt'); Note(l[1]);\n"
                    "  l.Add('第三行'); l.SaveToFile('c:\\报表\\副本.txt'); l.Free;\n"
                    "  try TFileStream.Create('c:\\报表\\missing.txt', fmOpenRead); except on E: Exception do Note('missing'); end;\n"
                    "end."),
            (Notes{"第一行", "第二行", "missing"}));
  // Comparing the raw bytes outside the script catches an encoding mistake that writing and
  // reading would cancel out between them. It also fixes CR LF as the line break, with one after
  // the last line.
  EXPECT_EQ(vcl::ReadFileBytes("c:\\报表\\副本.txt"), "第一行\r\n第二行\r\n第三行\r\n");
}

TEST_F(ClassesUnitTest, AFreedListRaises) {
  // Free leaves the variable l referring to the dead object, so the call through it has to be
  // caught by the script engine as an ordinary script exception.
  EXPECT_EQ(NotesOf("var l: TStringList; begin\n"
                    "  l := TStringList.Create; l.Free;\n"
                    "  try l.Add('x'); except on E: Exception do Note(E.Message); end;\n"
                    "end."),
            (Notes{"Object already destroyed"}));
}

class HttpSessionUnitTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    core::ForceDir("c:\\tw\\");
    // The server gets a folder under the root, so it can only start once the base set-up has made
    // the root.
    server = std::make_unique<tw::testing::ReportServerProcess>(root() + "/server");
  }
  void TearDown() override {
    // The server is stopped before the base tear-down, while the folder it was given still belongs
    // to this test.
    server.reset();
    TempRootTest::TearDown();
  }
  std::string Echo() const { return server->url() + "_test/echo"; }
  std::unique_ptr<tw::testing::ReportServerProcess> server;
};

TEST_F(HttpSessionUnitTest, PagesIntoTextsStreamsAndFiles) {
  // The echo page answers with name=value lines, which is why a string list can look the fields
  // up. A request uses up the added parameters: the second one no longer carries k, and f has to
  // be added anew. requestPageStm writes the body after the 10 bytes already in the stream and
  // leaves Position at 10, where the body starts.
  const std::string script =
      "var h: THttpSession; s: TFileStream; l: TStringList; begin\n"
      "  h := THttpSession.Create;\n"
      "  h.addRequestParam('k', '值');\n"
      "  l := TStringList.Create; l.Text := h.requestPageStr('" + Echo() + "');\n"
      "  Note(l.Values['method'] + ' ' + l.Values['k']);\n"
      "  l.Text := h.requestPageStr('" + Echo() + "');\n"
      "  if l.IndexOfName('k') < 0 then Note('fields served one request');\n"
      "  s := TFileStream.Create('c:\\tw\\page.bin', fmCreate); s.writeFix('0123456789');\n"
      "  h.requestPageStm('" + Echo() + "', s);\n"
      "  Note(IntToStr(s.Position)); if s.Size > 30 then Note('body after 10'); s.Free;\n"
      "  h.addRequestParam('f', 'x');\n"
      "  h.requestPageFile('" + Echo() + "', 'c:\\tw\\page.txt');\n"
      "  l.LoadFromFile('c:\\tw\\page.txt'); Note(l.Values['f']);\n"
      "  l.Free; h.Free;\n"
      "end.";
  EXPECT_EQ(NotesOf(script), (Notes{"GET 值", "fields served one request", "10", "body after 10", "x"}));
}

TEST_F(HttpSessionUnitTest, AFailingStatusRaisesAndKeepsTheOldFile) {
  vcl::WriteFileBytes("c:\\tw\\page.txt", "old");
  server->SetSwitch("_test/echo", "status=500");
  const std::string script =
      "var h: THttpSession; begin h := THttpSession.Create; h.addRequestParam('a', '1');\n"
      "  try h.requestPageFile('" + Echo() + "', 'c:\\tw\\page.txt'); except on E: Exception do Note(Copy(E.Message, 1, 14)); end;\n"
      "  h.Free; end.";
  // The script cuts the message to 14 characters, exactly the length of "HTTP ERROR:500", so
  // whatever follows the status is not compared.
  EXPECT_EQ(NotesOf(script), (Notes{"HTTP ERROR:500"}));
  // The target file must not be emptied or overwritten before the status is known to be good.
  EXPECT_EQ(vcl::ReadFileBytes("c:\\tw\\page.txt"), "old");
  server->SetSwitch("_test/echo", "clear=1");
}

}  // namespace
}  // namespace tw::script
