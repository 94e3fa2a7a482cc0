// TCell over the road task's cells: kinds, data types and sizes, names, captions and
// properties; freeing a cell object leaves the cell the model keeps.
#include <gtest/gtest.h>

#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "script/units/report/report_script_test.h"

namespace tw::script::testing {
namespace {

using CellClassTest = ReportScriptTest;

TEST_F(CellClassTest, KindsTypesAndSizes) {
  Check({
      {"c.getname + ' ' + c.getDataType + ' ' + IntToStr(c.getDataLen) + ' ' + IntToStr(c.getDecLen)",
       "B2 N 12 " + std::to_string(intf->getReportByName("BB")->getICellByName("B2")->getDecLen())},
      {"B(c.isDataCell) + B(c.isFixCell) + B(c.isHeader) + B(c.isVirtual) + B(c.isCanNull)", "TFFFT"},
      {"IntToStr(c.getUniqueId) + ' ' + c.getFieldName + ' ' + c.getDbFieldName", "6 B2 B2"},
      {"IntToStr(Ord(l.getDataType[1])) + IntToStr(Length(l.getDataType)) + ' ' + IntToStr(l.getDataLen)", "01 0"},
      {"B(l.isDataCell) + B(l.isFixCell) + ' ' + l.getCaption", "FT 金额"},
      {"jb.getICellByName('D1').getDataType + B(jb.getICellByName('D1').isCanNull)", "CF"},
  },
        "c := bb.getICellByName('B2'); l := bb.getICellByRowCol(0, 1);\r\n");
}

TEST_F(CellClassTest, PropertiesReadWriteAndDefaults) {
  Check({
      {"B(c.getPropertyBool('kiloseparator')) + B(c.getPropertyBool('none')) + IntToStr(c.getPropertyInt('none'))", "TF-1"},
      {"c.getProperty('mine') + IntToStr(c.getPropertyInt('mine')) + B(c.getPropertyBool('mine'))", "abc-1F"},
      {"c.getProperty('one') + IntToStr(c.getPropertyInt('one')) + B(c.getPropertyBool('one'))", "11T"},
      // "linkedrpt" sets only a link cell's report: an ordinary cell keeps nothing under it.
      {"'[' + c.getProperty('linkedrpt') + '][' + l.getProperty('LinkedRpt') + ']'", "[][x]"},
  },
        "c := bb.getICellByName('B2'); c.setProperty('mine', 'abc'); c.setProperty('one', '1');"
        " c.setProperty('linkedrpt', 'JB'); l := bb.getICellByName('C2'); l.setProperty('LinkedRpt', 'x');\r\n");
}

// Free drops the script object's reference only: the cell and its wrapper stay usable.
TEST_F(CellClassTest, FreeingACellObjectKeepsTheModelsCell) {
  const std::vector<std::string> notes =
      RunWith("c := jb.getICellByName('A1'); c.Free; c := jb.getICellByName('A1'); Note(c.getname); c.Destroy;"
              " Note(jb.getICellByName('A1').getname);",
              "var c :TCell;\r\n");
  EXPECT_EQ(notes, (std::vector<std::string>{"A1", "A1"}));
  EXPECT_EQ(intf->getReportByName("JB")->getICellByName("A1")->getname(), "A1");
}

}  // namespace
}  // namespace tw::script::testing
