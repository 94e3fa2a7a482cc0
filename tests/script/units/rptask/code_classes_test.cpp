// TCode and TCodeDictionary over the road task's two-level group "DQ" (01, 0101, 0102, 02).
#include <gtest/gtest.h>

#include "script/units/rptask/rptask_fixture.h"

namespace tw::script::testing {
namespace {

// Checks lookups in the code group DQ by evaluating script expressions and comparing their texts.
// The group is a flat list in the order 01, 0101, 0102, 02, and the tree follows from the code
// lengths, two characters for each level. Methods taking an index refer to that list, while others
// take the code itself; a miss gives -1, an empty text, false or nil, depending on the result
// type.
class CodeClassesTest : public RpTaskTest {
 protected:
  // Finds the group as dq, so each case also relies on the lookup ignoring case. Anything but
  // exactly one note returns a text starting with a question mark, which makes the comparison fail
  // and shows the last note.
  std::string Eval(const std::string& expression) {
    const std::vector<std::string> notes =
        Run("d := getCurrentTask.getCodeMgr; c := d.findCode('dq');\r\nNote(" + expression + ");",
            "var d :TCodeDictionary; c :TCode;\r\n");
    return notes.size() == 1 ? notes[0] : "?" + (notes.empty() ? std::string() : notes.back());
  }
};

TEST_F(CodeClassesTest, AGroupAndItsTree) {
  // In the last case the next sibling of index 0 is 3, since 01 is followed by its children at 1
  // and 2 before 02. Index 2 has parent 0, and -1 means there is no parent or child.
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"IntToStr(d.count) + ' ' + d.Codes[0].name + ' ' + d.GetCodebyi(0).name + N(d.GetCodebyi(5))", "1 DQ DQnil"},
      {"c.name + ' ' + IntToStr(c.count) + ' ' + IntToStr(c.Level) + ' ' + IntToStr(c.Length) + B(c.IsTreeCode)", "DQ 4 2 4T"},
      {"IntToStr(c.getLevelLen(0)) + IntToStr(c.getLevelLen(1)) + IntToStr(c.getLevelLen(2)) + IntToStr(c.getLevelLen(-1))", "2200"},
      {"c.getCode(0) + c.getCode(1) + c.getCode(2) + c.getCode(3) + '[' + c.getCode(c.count) + ']'", "010101010202[]"},
      {"B(c.isrootCode('02')) + B(c.isrootCode('0101')) + B(c.IsLeafNode('0101')) + B(c.IsLeafNode('01')) + B(c.IsLeafNode('09'))", "TFTFF"},
      {"c.getCodeParent('0102') + '[' + c.getCodeParent('01') + c.getCodeParent('09') + ']'", "01[]"},
      {"IntToStr(c.indexOf('0102')) + IntToStr(c.indexOf('09'))", "2-1"},
      {"c.GetCodeTextByindex(1) + c.GetCodeTextByname('02') + '[' + c.GetCodeTextByindex(1, 3) + c.GetCodeTextByname('09') + ']'", "东一西区[]"},
      {"c.GetCodeByText('东二') + '[' + c.GetCodeByText('无') + ']'", "0102[]"},
      {"IntToStr(c.getNextSilbing(0)) + IntToStr(c.getPrevSilbing(3)) + IntToStr(c.getParent(2)) + IntToStr(c.getParent(0)) + IntToStr(c.getFirstChild(0)) + IntToStr(c.getFirstChild(1))", "300-11-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST_F(CodeClassesTest, ListsAreAppendedTo) {
  // The methods add to the list without emptying it, as old staying in front shows, hence the
  // Clear before each step. Passing false to GetsubTreeNodes leaves out the starting code, and an
  // empty code takes the whole group.
  const std::vector<std::string> notes = Run(
      "c := getCurrentTask.getCodeMgr.findCode('DQ'); l := TStringList.Create;\r\n"
      "l.Add('old'); c.getRootNodes(l); Note(l.CommaText);\r\n"
      "l.Clear; c.getChildren('01', l); c.getChildren('02', l); c.getChildren('09', l); Note(l.CommaText);\r\n"
      "l.Clear; c.GetsubTreeNodes('01', l, false); Note(l.CommaText);\r\n"
      "l.Clear; c.GetsubTreeNodes('01', l); Note(l.CommaText);\r\n"
      "l.Clear; c.GetsubTreeNodes('', l, false); Note(l.CommaText);\r\n"
      "l.Clear; c.GetsubTreeNodes('09', l); Note(IntToStr(l.Count));",
      "var c :TCode; l :TStringList;\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"old,01,02", "0101,0102", "0101,0102", "01,0101,0102",
                                             "01,0101,0102,02", "0"}));
}

TEST_F(CodeClassesTest, AMissingGroupIsNilOrTheError) {
  const std::vector<std::string> notes = Run(
      "d := getCurrentTask.getCodeMgr; Note(N(d.findCode('KM')));\r\n"
      "try d.findCode('KM', true); except on E: Exception do Note(E.Message); end;",
      "var d :TCodeDictionary;\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"nil", "没有找到代码组:KM"}));
}

}  // namespace
}  // namespace tw::script::testing
