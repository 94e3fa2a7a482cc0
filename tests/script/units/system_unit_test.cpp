// The unit "Rpsystem" as scripts use it: each function group as script texts on a fresh root
// (mapped paths, the registry store under it), the string map, and ShellExecute's opener rules.
#include "script/units/system_unit.h"

#include <gtest/gtest.h>

#include "core/folder_funcs.h"
#include "platform/print/back_end.h"
#include "platform/vcl/file_io.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "support/temp_root.h"
#include "ui/dialogs/shell_open.h"
#include "unit_script.h"

namespace tw::script {
namespace {

using testing::NotesOf;
using testing::RunUnitScript;
using Notes = std::vector<std::string>;

// Runs short scripts against the unit Rpsystem on a fresh root and compares their notes. Most
// tests are tables of statements that RunCases wraps in a common set of variables and runs in
// order; the string map and the printer use whole scripts. Cases of one test share the same root,
// so files and registry values left by one can be read by a later one. Tests that could open
// something or ask the user install their own handlers first and put the former ones back
// afterwards.
class SystemUnitTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // The scripts write straight into this folder, so it must exist before they start.
    core::ForceDir("c:\\tw\\");
  }
};

// Each case: statements whose Note calls give the expected notes.
struct Case {
  // Goes between begin and end, so it may use only the variables that RunCases declares.
  const char* statements;
  Notes notes;
};

// Every case is compiled as its own script, so variables do not carry over, while files and
// registry values do. A failing case prints its statements.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases)
    EXPECT_EQ(NotesOf(std::string("var s, v: string; r, k: Integer; l: TStringList; b: Boolean;\n"
                                  "  a: Variant; d: Double;\nbegin\n") +
                      c.statements + "\nend."),
              c.notes)
        << c.statements;
}

TEST_F(SystemUnitTest, CellNames) {
  // Row and column count from 0 while the name counts rows from 1: row 2, column 1 is B3, and C5
  // is row 4, column 2 once the 'JB->' prefix is dropped. A name without a valid row, such as C0,
  // or an empty one sets both to -1.
  RunCases({
      {"Note(GetCellNameByRowCol(2, 1));", {"B3"}},
      {"GetRowColByCellName('JB->C5', r, k); Note(IntToStr(r) + ',' + IntToStr(k));", {"4,2"}},
      {"GetRowColByCellName('C0', r, k); Note(IntToStr(r) + ',' + IntToStr(k));", {"-1,-1"}},
      {"GetRowColByCellName('', r, k); Note(IntToStr(r) + ',' + IntToStr(k));", {"-1,-1"}},
  });
}

TEST_F(SystemUnitTest, FilesAndFolders) {
  // The order of the cases matters. The tree under x is built by the listing case, copied to z by
  // the next, and z supplies g.txt for h.txt, which is then renamed and deleted; a.txt from the
  // second case later gets its date changed. The second copyfile returns False because its last
  // argument forbids overwriting. Reading a missing file gives empty text. listDriver receives one
  // list for both arguments, so the single list ends with two entries.
  RunCases({
      {"s := getTempFileName; if FileExists(s) and startWith(s, getTempPath) and endWith(s, '.tmp') then Note('temp');",
       {"temp"}},
      {"str2file('中文' + #13#10, 'c:\\tw\\a.txt'); Note(file2str('c:\\tw\\a.txt')); Note('[' + file2str('c:\\tw\\none') + ']');",
       {"中文\r\n", "[]"}},
      {"Note(BoolToStr(CreateDir('c:\\tw\\d1'), True) + BoolToStr(DirectoryExists('c:\\tw\\d1'), True) +\n"
       "  BoolToStr(RemoveDir('c:\\tw\\d1'), True) + BoolToStr(DirectoryExists('c:\\tw\\d1'), True));",
       {"TrueTrueTrueFalse"}},
      {"ForceDir('c:\\tw\\x\\y'); str2file('1', 'c:\\tw\\x\\y\\f.dat'); str2file('2', 'c:\\tw\\x\\g.txt');\n"
       "l := TStringList.Create; listFiles('c:\\tw\\x', l, '*.dat', True, False, True); Note(ExtractFileName(l[0]));\n"
       "l.Clear; listFiles('c:\\tw\\x', l, '', False, True, False); Note(ExtractFileName(l[0])); l.Free;",
       {"f.dat", "y"}},
      {"copyDir('c:\\tw\\x', 'c:\\tw\\z', False); Note(file2str('c:\\tw\\z\\y\\f.dat'));", {"1"}},
      {"Note(BoolToStr(copyfile('c:\\tw\\z\\g.txt', 'c:\\tw\\h.txt', True), True) +\n"
       "  BoolToStr(copyfile('c:\\tw\\z\\g.txt', 'c:\\tw\\h.txt', True), True) + file2str('c:\\tw\\h.txt'));",
       {"TrueFalse2"}},
      {"Note(BoolToStr(RenameFile('c:\\tw\\h.txt', 'c:\\tw\\i.txt'), True) + BoolToStr(FileExists('c:\\tw\\i.txt'), True) +\n"
       "  BoolToStr(DeleteFile('c:\\tw\\i.txt'), True) + BoolToStr(FileExists('c:\\tw\\i.txt'), True));",
       {"TrueTrueTrueFalse"}},
      {"Note(ExtractFileExt('c:\\a\\b.txt') + ' ' + ExtractFileName('c:\\a\\b.txt') + ' ' + ExtractFileDir('c:\\a\\b.txt') +\n"
       "  ' ' + ExtractFilePath('c:\\a\\b.txt') + ' ' + ChangeFileExt('c:\\a\\b.txt', '.xls') + ' ' + ExtractFileDir('c:\\b.txt'));",
       {".txt b.txt c:\\a c:\\a\\ c:\\a\\b.xls c:\\"}},
      {"if compareFileExt('REPORT.XLS', '.xls') and not compareFileExt('a.xlsx', '.xls') then Note('ext');", {"ext"}},
      {"d := EncodeDate(2024, 5, 6); if SetFileModifyTime('c:\\tw\\a.txt', d) then\n"
       "  Note(FormatDateTime('yyyy-mm-dd', GetFileModifyTime('c:\\tw\\a.txt')));\n"
       "if GetFileAccessTime('c:\\tw\\a.txt') > 0 then Note('accessed');",
       {"2024-05-06", "accessed"}},
      {"l := TStringList.Create; listDriver(l, l); Note(l[0] + ' ' + IntToStr(l.Count)); l.Free;",
       {"C: 2"}},
  });
}

TEST_F(SystemUnitTest, Registry) {
  // RegGetKeyNames adds to the list, so 'kept' stays in front of the keys found. Value names are
  // sorted before the comparison, which makes it independent of the order they are stored in. A
  // missing value gives empty text or the default passed, and after the key t2 is deleted its
  // value reads as the default -1.
  RunCases({
      {"RegWriteString(HKEY_CURRENT_USER, 'Software\\tw\\t1', 'name', '值'); WriteStrToRegKey(HKEY_CURRENT_USER, 'Software\\tw\\t1', 'other', 'o');\n"
       "RegWriteInteger(HKEY_CURRENT_USER, 'Software\\tw\\t1', 'n', 42); RegWriteBool(HKEY_CURRENT_USER, 'Software\\tw\\t2', 'b', True);\n"
       "Note(RegReadString(HKEY_CURRENT_USER, 'Software\\tw\\t1', 'name') + ReadStrFromRegKey(HKEY_CURRENT_USER, 'Software\\tw\\t1', 'other'));\n"
       "Note(IntToStr(RegReadInteger(HKEY_CURRENT_USER, 'Software\\tw\\t1', 'n')) + BoolToStr(RegReadBool(HKEY_CURRENT_USER, 'Software\\tw\\t2', 'b'), True));\n"
       "Note('[' + RegReadString(HKEY_CURRENT_USER, 'Software\\tw\\t1', 'none') + ReadStrFromRegKey(HKEY_LOCAL_MACHINE, 'x', 'y', 'def') + ']');\n"
       "l := TStringList.Create; l.Add('kept'); RegGetKeyNames(HKEY_CURRENT_USER, 'Software\\tw', l); Note(l.CommaText);\n"
       "l.Clear; RegGetValueNames(HKEY_CURRENT_USER, 'Software\\tw\\t1', l); l.Sort; Note(l.CommaText);\n"
       "Note(BoolToStr(RegDeleteAKey(HKEY_CURRENT_USER, 'Software\\tw\\t2'), True) + IntToStr(RegReadInteger(HKEY_CURRENT_USER, 'Software\\tw\\t2', 'b', -1)));\n"
       "l.Free;",
       {"值o", "42True", "[def]", "kept,t1,t2", "n,name,other", "True-1"}},
  });
}

TEST_F(SystemUnitTest, TextsAndNameValues) {
  // CutStrToList keeps the empty item in the middle but adds none for the closing separator, so
  // 'a;b;;c;' gives 4. setStrLength pads with the first character of its filler, or with blanks
  // when it is empty. CharCount looks for the whole second text: ',b' occurs once in 'a,b', and an
  // empty one gives -1. The last loadValue reads up to the end, '1;b:2', as ';' is not its default
  // separator; a miss leaves v untouched. AnsiPos counts bytes from 1, so the character after a
  // two-byte one is at 3.
  RunCases({
      {"Note(StringReplace('aAbA', 'a', 'x', True, True) + ' ' + StringReplace('aAbA', 'a', 'x', False, False));", {"xxbx xAbA"}},
      {"l := TStringList.Create; CutStrToList('a;b;;c;', ';', l); Note(IntToStr(l.Count) + ' ' + strList2Str(l, '|')); l.Free;",
       {"4 a|b||c"}},
      {"s := 'key=value'; Note(strCut(s, '=') + ' ' + s);", {"key value"}},
      {"s := 'ab'; setStrLength(s, 4, ''); Note('[' + s + ']'); setStrLength(s, 1, '*'); Note(s); s := 'x'; setStrLength(s, 3, '*-'); Note(s);",
       {"[ab  ]", "a", "x**"}},
      {"if strMatch('a*c?', 'abbcd') and not strMatch('a*c', 'abcd') then Note('match');", {"match"}},
      {"Note(BoolToStr(isIntStr('12'), True) + BoolToStr(isIntStr('1.5'), True) + BoolToStr(isFltStr('1.5'), True));",
       {"TrueFalseTrue"}},
      {"Note(ensureNotStartWith('aab', 'a') + ' ' + ensureNotEndWith('abb', 'b') + ' ' + ensureStartWith('b', 'a') + ' ' + ensureEndWith('a', 'b'));",
       {"ab ab ab ab"}},
      {"Note(IntToStr(CharCount('a,b,c', ',')) + ' ' + IntToStr(CharCount('a,b', ',b')) + ' ' + IntToStr(CharCount('abc', '')));",
       {"2 1 -1"}},
      {"s := ''; setValue(s, 'a', '1'); setValue(s, 'b', '2', ';', ':'); Note(s);\n"
       "v := 'old'; if not loadValue(s, 'c', v) then Note(v); if loadValue(s, 'a', v) then Note(v);",
       {"a=1;b:2", "old", "1;b:2"}},
      {"Note(IntToStr(AnsiPos('表', '报表表')) + ' ' + IntToStr(AnsiPos('x', 'abc')));", {"3 0"}},
      {"Note(strToHex('AB') + ' ' + hexToStr('4142'));", {"4142 AB"}},
      {"Note(UrlParamsEncode('a b&c'));", {"a+b%26c"}},
  });
}

TEST_F(SystemUnitTest, DigestsIdentifiersAndEncodings) {
  // Base64Encode works on the GBK bytes of the text, two for '中', which is why the result is 1tA=;
  // after Str2Utf8 the same character has length 3. Trim keeps white space around the encoded text
  // out of the comparison. A GUID has 38 characters, braces included, in upper case, and two calls
  // must differ. PyFormat gives one initial for each character.
  RunCases({
      {"Note(Md5('abc')); Note(Md5(''));", {"900150983cd24fb0d6963f7d28e17f72", "d41d8cd98f00b204e9800998ecf8427e"}},
      {"s := Guid; if (Length(s) = 38) and (s[1] = '{') and (s[10] = '-') and (s[38] = '}') and (UpperCase(s) = s) and (s <> Guid) then Note('guid');",
       {"guid"}},
      {"Note(Trim(Base64Encode('abc')) + ' ' + Trim(Base64Encode('中')));", {"YWJj 1tA="}},
      {"s := Str2Utf8('中'); Note(IntToStr(Length(s)) + ' ' + Utf8Str(s) + ' ' + Utf8Str(Str2Utf8('报表A')));", {"3 中 报表A"}},
      {"Note(Utf8Str(#$F0#$9F#$98#$80 + 'x'));", {"?x"}},  // no GBK character for it
      {"Note(PyFormat('学选报表'));", {"XXBB"}},
  });
}

TEST_F(SystemUnitTest, BoundsSleepAndProcesses) {
  // VarArrayOf counts from 0, so three elements have bounds 0 and 2. Times are in days, hence the
  // factor 86400000 for milliseconds, and 100 is accepted for a sleep of 120 to leave room for
  // clock rounding. execmd returns both output streams together, and empty text when the program
  // cannot be found. The service functions report failure by value and raise nothing.
  RunCases({
      {"a := VarArrayOf([1, 2, 3]); Note(IntToStr(low(a)) + ' ' + IntToStr(high(a)));", {"0 2"}},
      {"a := 3; try high(a); except on E: Exception do Note(E.Message); end;", {"Variant is not an array"}},
      {"d := Now; Sleep(120); if (Now - d) * 86400000 >= 100 then Note('slept');", {"slept"}},
      {"Note(execmd('sh -c \"echo out; echo err 1>&2\"')); Note('[' + execmd('no-such-program-tw') + ']');",
       {"out\nerr\n", "[]"}},
      {"Note(BoolToStr(startService('x'), True) + IntToStr(getServiceState('x')) + BoolToStr(installService('x', 'y', 'z'), True));",
       {"False-1False"}},
  });
}

TEST_F(SystemUnitTest, StringMap) {
  // Written with b before a on purpose: index 0 in the script is a, so positions do not follow the
  // file.
  vcl::WriteFileBytes("c:\\tw\\map.txt", "b=2\r\na=1\r\n");
  // setValue returns the former value: empty for the new 'c', '1' for 'a'. setbool does likewise,
  // and 'TRUE' counts as false because only 'true' in lower case is true. For n, x and y plus the
  // seven names of m make 9; the bare 'b' adds no further name, since m brings its own. After x is
  // removed, 8 are saved. The stream must go back to position 0 before loading, or nothing would
  // be read.
  EXPECT_EQ(NotesOf("var m, n, o: TStringMap; s: TFileStream; begin\n"
                    "  m := TStringMap.Create(#13#10, '=');\n"
                    "  m.loadFromFile('c:\\tw\\map.txt'); Note(IntToStr(m.count) + ' ' + m.getValueName(0) + m.getValue(0));\n"
                    "  Note(m.setValue('c', '3') + '[' + m.setValue('a', '9') + ']' + m.getValueDef('none') + m.getValueDef('none', 'd'));\n"
                    "  m.setValue('t', 'TRUE'); if not m.setbool('t', True) then Note('exact true only ' + m.getValueDef('t'));\n"
                    "  m.setValue('f', 'False'); if not m.getBool('f', True) and m.getBool('x', True) then Note('bools');\n"
                    "  Note(IntToStr(m.setInt('i', 7)) + IntToStr(m.getInt('i')) + IntToStr(m.getInt('a', 0)) + IntToStr(m.getInt('t', -1)));\n"
                    "  m.setFlt('p', 1.25); Note(FloatToStr(m.getFlt('p', 0)) + ' ' + FloatToStr(m.getFlt('none', 2.5)));\n"
                    "  n := TStringMap.Create(';', ':', True); n.mergeStr('x:1;y:a;b'); n.merge(m);\n"
                    "  Note(IntToStr(n.count) + ' ' + n.remove('x') + BoolToStr(n.exists('x'), True));\n"
                    "  s := TFileStream.Create('c:\\tw\\map2.txt', fmCreate); n.saveToStream(s); s.Position := 0;\n"
                    "  o := TStringMap.Create(';', ':'); o.loadFromStream(s); s.Free; Note(IntToStr(o.count) + o.getValueDef('y')); o.Free;\n"
                    "  n.clear; Note(n.tostring + IntToStr(n.count)); n.mergeStr('q:1'); n.saveToFile('c:\\tw\\map3.txt');\n"
                    "  try m.getValue(99); except on E: Exception do Note(E.Message); end;\n"
                    "  try TStringMap.Create('', '='); except on E: Exception do Note(E.Message); end;\n"
                    "  m.Free; n.Free;\n"
                    "end."),
            (Notes{"2 a1", "[1]d", "exact true only true", "bools", "079-1", "1.25 2.5", "9 1False", "8a",
                   "0", "List index out of bounds (99)", "TStringMap 的项分隔符不能为空"}));
  // Read as bytes outside the script, which shows that no separator follows the last item.
  EXPECT_EQ(vcl::ReadFileBytes("c:\\tw\\map3.txt"), "q:1");
}

TEST_F(SystemUnitTest, ShellExecuteStartsNoProgramAndAsksBeforeOpeningAnAddress) {
  std::vector<std::string> launched, asked;
  // Replaces the launcher with one that only records the path, so nothing is opened while the test
  // runs.
  ui::TFileLauncher previous = ui::SetFileLauncher([&](const std::string& path) {
    launched.push_back(path);
    return true;
  });
  // Answers OK to the opening question alone and 0 to any other, recording each one so that an
  // unexpected question is noticed.
  win::AnswerProvider answers = win::SetAnswerProvider([&](win::Question& q) {
    asked.push_back(q.kind + ":" + q.text);
    return q.kind == "ShellOpen" ? static_cast<int>(win::IDOK) : 0;
  });
  // The script file really exists, so its absence from both lists cannot be put down to a missing
  // file.
  vcl::WriteFileBytes("c:\\tw\\run.sh", "#!/bin/sh\necho hi\n");
  NotesOf("begin ShellExecute('open', 'c:\\tw\\run.sh', '');\n"
          "ShellExecute('open', 'https://example.org/a', ''); end.");
  // Both handlers hold references to local vectors, so they must be replaced before the test
  // returns.
  ui::SetFileLauncher(previous);
  win::SetAnswerProvider(answers);
  EXPECT_EQ(asked, (std::vector<std::string>{"ShellOpen:https://example.org/a"}));
  // The address is launched after the OK; run.sh is neither asked about nor launched.
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.org/a"}));
}

TEST_F(SystemUnitTest, PrinterChoiceSettingsAndJobs) {
  // Two printers of different resolution, so that the page width shows which is chosen. B carries
  // the true flag and is the one selected at first, with index 1.
  printing::SetBackEnd(printing::MakeFolderBackEnd("C:\\printers", {{"A", 300, 300, false}, {"B", 600, 600, true}}));
  win::AnswerProvider answers = win::SetAnswerProvider([](win::Question& q) {
    // Plays the user who picks printer A in the setup dialog and confirms it; other questions get
    // 0.
    if (q.kind != "PrintSetup") return 0;
    q.input = "A";
    return static_cast<int>(win::IDOK);
  });
  // 4961 is the A4 width of 210 mm at the 600 dots per inch of B, and 3508 the long side of 297 mm
  // at the 300 of A, since landscape swaps the sides. Index -1 goes back to the default printer,
  // 1, and index 5 raises. The dialog then selects A, index 0, and the three copies are kept.
  EXPECT_EQ(NotesOf("var p: TPrinter; begin p := Printer;\n"
                    "  Note(IntToStr(p.PrinterIndex) + ' ' + p.Printers.CommaText + ' ' + IntToStr(p.PageWidth));\n"
                    "  p.PrinterIndex := 0; p.Orientation := poLandscape;\n"
                    "  Note(IntToStr(p.PrinterIndex) + ' ' + IntToStr(Ord(p.Orientation)) + ' ' + IntToStr(p.PageWidth));\n"
                    "  p.PrinterIndex := -1; Note(IntToStr(p.PrinterIndex));\n"
                    "  try p.PrinterIndex := 5; except on E: Exception do Note('no such printer'); end;\n"
                    "  p.Copies := 3; if p.showPrinterDlg then Note(IntToStr(p.PrinterIndex) + ' ' + IntToStr(p.Copies));\n"
                    "  if p.Fonts.Count > 0 then Note('fonts');\n"
                    "  p.BeginDoc; p.Canvas.TextOut(10, 10, 'x'); p.Abort;\n"
                    "  if p.Aborted and not p.Printing then Note('aborted');\n"
                    "end."),
            (Notes{"1 A,B 4961", "0 1 3508", "1", "no such printer", "0 3", "fonts", "aborted"}));
  win::SetAnswerProvider(answers);
  // The script's job went to A, the dialog's choice, and an aborted job must leave nothing in that
  // printer's folder.
  EXPECT_TRUE(printing::FolderJobs("C:\\printers", "A").empty());
  // With an empty printer list BeginDoc has no default to fall back on and must raise.
  printing::SetBackEnd(printing::MakeFolderBackEnd("C:\\printers", {}));
  EXPECT_EQ(NotesOf("begin try Printer.BeginDoc; except on E: Exception do Note(E.Message); end; end."),
            (Notes{"There is no default printer currently selected"}));
  // Removes the folder back end, so that later tests do not inherit a system without printers.
  printing::SetBackEnd(nullptr);
}

}  // namespace
}  // namespace tw::script
