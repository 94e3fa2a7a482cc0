// TReportData and TReportData2 over the road task: unit seeks in the information table, field
// reads and writes by name and position on a fixed report, bookmarks, appending and deleting,
// and the planar row walk with and without the total row.
#include <gtest/gtest.h>

#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "script/units/report/report_script_test.h"

namespace tw::script::testing {
namespace {

// Runs small scripts on the road task's reports and compares the texts they pass to Note, in
// order, with the expected ones. RunData first sets four data objects: d for JB, x for the
// information table, and d2 and p for the same BB data seen as TReportData2 and TReportData. A
// seek or an add picks the current row and the getters, setters and walks go on from it, so the
// order of statements in a body matters. Written rows stay in the task, where several tests read
// them again from C++.
class ReportDataClassTest : public ReportScriptTest {
 protected:
  // Walk gives each row as its A2 value, its getHjTag value and a space, so A2 01 with tag 0 reads
  // 010. It starts with First, so the seek made before the call decides which unit's rows it
  // visits. Extra routines follow the variables and can use them, as Add uses d2.
  std::vector<std::string> RunData(const std::string& body, const std::string& routines = "") {
    return RunWith("d := jb.getData; x := xxb.getData; d2 := bb.getData2; p := bb.getData;\r\n" + body,
                   "var d, x, p :TReportData; d2 :TReportData2; i :integer;\r\n"
                   "function Walk(w :TReportData2):string;\r\n"
                   "var ok :boolean;\r\n"
                   "begin Result := ''; ok := w.First;\r\n"
                   "  while ok do begin Result := Result + w.getStringByName('A2') + w.getHjTag + ' '; ok := w.next; end;\r\n"
                   "end;\r\n" + routines);
  }
};

TEST_F(ReportDataClassTest, InformationTableUnitsByKeyAndParent) {
  // The child seeks run under useTreeTag, and useMainTag comes before the walk by period. That
  // walk ends after U1 and U2 although RecordCount is 3, because the count is not limited to the
  // period.
  const std::vector<std::string> notes = RunData(
      "Note(B(x.seekBbh('202405--', 'U2', '0')) + ' ' + x.getUserid + ' ' + x.getBtype + ' ' + x.getBbq);\r\n"
      "Note(x.getUsername + ' ' + x.getUpid + ' ' + x.getStringByName('A1'));\r\n"
      "Note(x.getCellValueByIndex(0) + '|' + x.getCellValueByIndex(1) + '|' + x.getCellValueByIndex(-1) + '|');\r\n"
      "Note(B(x.seekBbh('202405--', 'U9', '0')) + B(x.useTreeTag) + B(x.seekChild('202405--', 'U1')) + x.getUserid"
      " + B(x.seekChildNext('202405--', 'U1'))); x.useMainTag;\r\n"
      "Note(B(x.firstBbh('202405--')) + x.getUserid + B(x.nextBbh('202405--')) + x.getUserid + B(x.nextBbh('202405--')));\r\n"
      "Note(IntToStr(x.RecordCount) + ' ' + B(x.useMainTag));");
  EXPECT_EQ(notes, (std::vector<std::string>{"T U2 0 202405--", "二号单位 U1 二号单位", "202405--|U2||",
                                             "FTTU2F", "TU1TU2F", "3 T"}));
}

TEST_F(ReportDataClassTest, FixedReportFieldsByNameAndPosition) {
  // The two indexes count differently: for getStringByIndex 1 is B1 and 3 is D1, while
  // getCellValueByIndex has the period at 0, the unit at 1 and A1 only at 5. Names match in either
  // case, and setShTag and setOption values come back trimmed. The unit's name stays empty here
  // even after setUsername.
  const std::vector<std::string> notes = RunData(
      "Note(B(d.seekBbh('202405--', 'U2', '0')) + ' ' + IntToStr(d.getFieldCount));\r\n"
      "Note(B(d.addBbh('202405--', 'U2', '0', 'ignored')) + B(d.seekBbh('202405--', 'U2', '0')));\r\n"
      "d.setStringByName('A1', '5'); d.setStringByIndex(1, '7'); d.setStringByName('D1', '说明'); d.post;\r\n"
      "Note(d.getStringByName('a1') + ' ' + d.getStringByIndex(1) + ' ' + d.getStringByIndex(3));\r\n"
      "Note(d.getCellValueByIndex(0) + ' ' + d.getCellValueByIndex(1) + ' ' + d.getCellValueByIndex(5) + ' ' + d.getCellValueByName('B1'));\r\n"
      "Note('[' + d.getUsername + d.getUpid + ']'); d.setUsername('x'); d.setUpid('y'); Note('[' + d.getUsername + ']');\r\n"
      "d.setShTag(' 1 '); d.setOption('ab '); Note(d.getShTag + '|' + d.getOption + '|' + d.getAllReportShTag + '|');\r\n"
      "x.seekBbh('202405--', 'U1', '0'); i := x.GetBookMark; x.setAllReportShTag('zz'); Note('[' + x.getAllReportShTag + ']');");
  EXPECT_EQ(notes, (std::vector<std::string>{"F 4", "TT", "5 7 说明", "202405-- U2 5 7", "[]", "[]", "1|ab||", "[]"}));
  // The C++ wrappers read the script's values.
  core::Ref<model::IReportData> data = intf->getReportByName("JB")->getData();
  ASSERT_TRUE(data->seekBbh("202405--", "U2", "0"));
  EXPECT_EQ(data->getStringByName("B1"), "7");
}

// The current unit's values of a fixed report live in its cells: a script's write to that row
// shows there and counts as a change, so saving the cells keeps it; other units' rows do not.
TEST_F(ReportDataClassTest, WritesToTheCurrentUnitsRowReachItsCells) {
  model::TReportProxy& entry = *task->FindReportProxy("JB");
  model::TReport& jb = *entry.GetReport();
  // The script never writes B1, so the 4 found in the saved row can only have come from this cell
  // through SaveCurrentData.
  jb.FindDataCell("B1")->SetValue("4");
  RunData("d.addBbh('202405--', 'U2', '0', ''); d.setStringByName('A1', '99'); d.post;\r\n"
          "d.addBbh('202405--', 'U1', '0', ''); d.setStringByName('A1', '12'); d.setStringByIndex(3, '注'); d.post;");
  EXPECT_EQ(jb.FindDataCell("A1")->GetValue(), "12");
  EXPECT_EQ(jb.FindDataCell("D1")->GetValue(), "注");
  EXPECT_TRUE(entry.HasChangedData());
  entry.SaveCurrentData();
  core::Ref<model::IReportData> data = intf->getReportByName("JB")->getData();
  ASSERT_TRUE(data->seekBbh("202405--", "U1", "0"));
  EXPECT_EQ(data->getStringByName("A1") + " " + data->getStringByName("B1") + " " + data->getStringByName("D1"), "12 4 注");
  ASSERT_TRUE(data->seekBbh("202405--", "U2", "0"));
  EXPECT_EQ(data->getStringByName("A1"), "99");
}

TEST_F(ReportDataClassTest, BookmarksRawWalkAndDelete) {
  // The bookmark is taken while U2's row is current, so gotoBookmark(i) lands there, and 99
  // matches no row and gives false. Seek needs only the period: with U1 deleted it finds U2, and
  // SeekNext finds no more.
  const std::vector<std::string> notes = RunData(
      "d.addBbh('202405--', 'U1', '0', ''); d.setStringByName('A1', '1'); d.post;\r\n"
      "d.addBbh('202405--', 'U2', '0', ''); d.setStringByName('A1', '2'); d.post; i := d.GetBookMark;\r\n"
      "Note(IntToStr(d.RecordCount) + B(d.rawFirst) + d.getUserid + B(d.rawNext) + d.getUserid + B(d.rawNext));\r\n"
      "Note(B(d.gotoBookmark(i)) + d.getUserid + B(d.gotoBookmark(99)));\r\n"
      "d.seekBbh('202405--', 'U1', '0'); d.delete; Note(IntToStr(d.RecordCount) + B(d.seekBbh('202405--', 'U1', '0')));\r\n"
      "Note(B(d.Seek('202405--')) + d.getUserid + B(d.SeekNext('202405--')));");
  EXPECT_EQ(notes, (std::vector<std::string>{"2TU1TU2F", "TU2F", "1F", "TU2F"}));
}

// Through TReportData2 the walk sees the total row; the same data seen as TReportData seeks the
// unit without it.
TEST_F(ReportDataClassTest, PlanarRowsWalkedWithAndWithoutTheTotalRow) {
  // d2 and p share rows and current row: p adds a row that d2 fills, and a seek through p changes
  // what Walk(d2) visits. Three of the four rows are U1's, one of them the total row, so clear
  // after the seek on U1 leaves 4 - 3 = 1.
  const std::vector<std::string> notes = RunData(
      "d2.addBbh('202405--', 'U1', '0', ''); d2.setStringByName('A2', '01'); d2.setStringByName('B2', '3'); d2.post;\r\n"
      "d2.addBbh('202405--', 'U1', '0', ''); d2.setStringByName('A2', '02'); d2.post;\r\n"
      "p.addBbh('202405--', 'U1', '0', ''); d2.setStringByName('A2', '合计'); d2.setHjTag('1'); d2.post;\r\n"
      "d2.addBbh('202405--', 'U2', '0', ''); d2.setStringByName('A2', '09'); d2.post;\r\n"
      "Note(IntToStr(d2.RecordCount) + ' ' + IntToStr(p.RecordCount) + ' ' + IntToStr(d2.getFieldCount));\r\n"
      "d2.seekBbh('202405--', 'U1', '0'); Note(Walk(d2));\r\n"
      "p.seekBbh('202405--', 'U1', '0'); Note(Walk(d2));\r\n"
      "Note(B(d2.seekBbh('202405--', 'U3', '0')) + Walk(d2) + B(d2.next));\r\n"
      "d2.seekBbh('202405--', 'U1', '0'); d2.clear; Note(IntToStr(d2.RecordCount) + Walk(d2));");
  EXPECT_EQ(notes, (std::vector<std::string>{"4 4 3", "010 020 合计1 ", "010 020 ", "FF", "1"}));
  core::Ref<model::IReportData2> data = intf->getReportByName("BB")->getData2();
  ASSERT_TRUE(data->seekBbh("202405--", "U2", "0", true));
  ASSERT_TRUE(data->First());
  EXPECT_EQ(data->getStringByName("A2"), "09");
}

// A unit of another period walked as a task script walks it: every row once, in order, the
// total row included, with other units' rows before and after the unit's.
TEST_F(ReportDataClassTest, AUnitsRowsAreWalkedOnceAmongOtherUnits) {
  // Both passes write into the same BB data, so each has its own period to keep the first pass's
  // rows out of the second walk.
  for (const bool total : {false, true}) {
    SCOPED_TRACE(total);
    const std::string period = total ? "202401--" : "202402--";
    // Add has already posted the row, so setHjTag relies on it still being current. The row goes
    // in between a1 and a2, yet the walk must return it last.
    const std::string totalRow =
        total ? "Add('A', '合计'); d2.setHjTag('1'); d2.post;\r\n" : "";
    // Rows of B and 0 break up A's rows, and old belongs to A in another period; a walk that
    // strayed from its unit or period would show one of them.
    const std::vector<std::string> notes = RunData(
        "Add('B', 'b1'); Add('A', 'a1'); Add('0', 'z1'); " + totalRow + "Add('A', 'a2'); Add('B', 'b2');"
        " Add('A', 'a3');\r\n"
        "d2.addBbh('202312--', 'A', '0', ''); d2.setStringByName('A2', 'old'); d2.post;\r\n"
        "Note(B(d2.seekBbh('" + period + "', 'A', '0')) + ' ' + Walk(d2));",
        "procedure Add(id, a2 :string);\r\n"
        "begin d2.addBbh('" + period + "', id, '0', ''); d2.setStringByName('A2', a2); d2.post; end;\r\n");
    EXPECT_EQ(notes, std::vector<std::string>{std::string("T a10 a20 a30 ") + (total ? "合计1 " : "")});
    core::Ref<model::IReportData2> data = intf->getReportByName("BB")->getData2();
    std::string walked;
    ASSERT_TRUE(data->seekBbh(period, "A", "0", true));
    for (bool ok = data->First(); ok; ok = data->next()) walked += data->getStringByName("A2") + " ";
    EXPECT_EQ(walked, std::string("a1 a2 a3 ") + (total ? "合计 " : ""));
  }
}

}  // namespace
}  // namespace tw::script::testing
