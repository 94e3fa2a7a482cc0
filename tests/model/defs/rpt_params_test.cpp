/*
 * Loads report parameters from a tagged text block, then looks them up, gives them values, turns
 * references to them into formula calls and writes them back as text. The fixture loads the same
 * block before each test, so value changes in one test do not reach another. A parameter holds a
 * plain value and values per key, and an empty value falls back to the default.
 */
#include "model/defs/rpt_params.h"

#include <gtest/gtest.h>

#include "support/gbk_print.h"

namespace tw::model {
namespace {

constexpr const char* kBlock =
    "<rptparams>\r\n"
    "<rptparam>\r\n"
    "caption=年度\r\n"
    "name=year\r\n"
    "paramtype=I\r\n"
    "paraminput=edit\r\n"
    "defvalue=2010\r\n"
    "</rptparam>\r\n"
    "<rptparam>\r\n"
    "name=area\r\n"
    "caption=地区\\u20名\r\n"
    "paramtype=C\r\n"
    "paraminput=codelist\r\n"
    "valuelist=REGION\r\n"
    "value=11\r\n"
    "</rptparam>\r\n"
    "<rptparam>\r\n"
    "name=flag\r\n"
    "paramtype=L\r\n"
    "</rptparam>\r\n"
    "<rptparam>\r\n"
    "name=t\r\n"
    "paramtype=T\r\n"
    "</rptparam>\r\n"
    "</rptparams>";

class RptParamsTest : public ::testing::Test {
 protected:
  void SetUp() override { list.LoadFromText(kBlock); }
  TRptParamList list;
};

TEST_F(RptParamsTest, BlockLoadsDefinitionsInOrder) {
  ASSERT_EQ(list.Count(), 4);
  const TRptParam* year = list.Items(0);
  EXPECT_EQ(year->GetName(), "year");
  EXPECT_GBK_EQ(year->GetCaption(), "年度");
  EXPECT_EQ(year->GetParamType(), "I");
  EXPECT_EQ(year->GetValue(), "2010");  // the default stands in for an empty value
  // The part before the dot is dropped and letter case ignored, so "r1.AREA" finds area.
  const TRptParam* area = list.Find("r1.AREA");
  ASSERT_NE(area, nullptr);
  EXPECT_GBK_EQ(area->GetCaption(), "地区 名");
  EXPECT_EQ(area->GetValue(), "11");
  // A codelist parameter is wrapped in a lookup in its value list; the plain edit parameter below
  // stays a bare reference.
  EXPECT_EQ(area->FormulaRef(), "Codestr(\"REGION\",asstr(@area))");
  EXPECT_EQ(year->FormulaRef(), "@year");
  EXPECT_EQ(list.GetParamType("YEAR"), "I");
  EXPECT_EQ(list.GetParamType("none"), "");
  EXPECT_EQ(list.IndexOfNameOrCaption("FLAG"), 2);
  EXPECT_EQ(list.IndexOfNameOrCaption("地区 名"), 1);
  EXPECT_EQ(list.IndexOfNameOrCaption("x"), -1);
  EXPECT_EQ(list.Items(4), nullptr);
}

TEST_F(RptParamsTest, FormulaReferencesBecomeCalls) {
  struct Row {
    const char* formula;
    const char* prefix;
    const char* result;
  };
  for (const Row& r : {Row{"@year+1", "", "PMI(\"year\")+1"},
                       Row{"@year+1", "r1", "PMI(\"r1.year\")+1"},
                       Row{"@area=\"11\" and @FLAG", "", "PMC(\"area\")=\"11\" and PML(\"FLAG\")"},
                       Row{"@9x+@_x1+@t+@none+@", "", "@9x+@_x1+@t+@none+@"},
                       Row{"\x81@year", "", "\x81@year"}}) {
    SCOPED_TRACE(r.formula);
    EXPECT_EQ(ReplaceParamRefs(r.formula, list, r.prefix), r.result);
  }
  TRptParamList withUnderscore;
  // A single parameter loads without the outer rptparams tags.
  withUnderscore.LoadFromText("<rptparam>\r\nname=_x1\r\nparamtype=N\r\n</rptparam>\r\n");
  EXPECT_EQ(ReplaceParamRefs("@_x1*2", withUnderscore), "PMN(\"_x1\")*2");
  EXPECT_EQ(MakeParamCall("D", "d"), "PMD(\"d\")");
  EXPECT_EQ(MakeParamCall("T", "d"), "");
}

TEST_F(RptParamsTest, ValuesPerKeyAndLogicalUpperCase) {
  // A name without a dot sets the plain value, and the unknown name "none" is passed over.
  list.SetParamValues("r1.year=2011;area=12;none=1;flag=t;x.y.year=7");
  TRptParam* year = list.Find("year");
  EXPECT_EQ(year->GetValueFor("r1"), "2011");
  EXPECT_EQ(year->GetValueFor("r2"), "2010");
  // The key is what stands before the first "."; the rest names the parameter.
  EXPECT_EQ(year->GetValueFor("x"), "7");
  EXPECT_EQ(year->GetValue(), "2010");
  EXPECT_EQ(list.Find("area")->GetValue(), "12");
  EXPECT_EQ(list.Find("flag")->GetValueFor(""), "T");
  list.ResetAll();
  EXPECT_EQ(year->GetValueFor("r1"), "2010");
  // Reset does not bring back the 11 from the block; area has no default, so it is empty.
  EXPECT_EQ(list.Find("area")->GetValue(), "");
}

TEST_F(RptParamsTest, TextRoundTripsAndAResetValueIsNotWritten) {
  list.Find("area")->SetValue("北京\\u20市");
  EXPECT_GBK_EQ(list.Find("area")->GetValue(), "北京 市");
  const std::string text = list.ToText();
  EXPECT_NE(text.find("value=北京\\u20市\r\n"), std::string::npos);
  TRptParamList back;
  back.LoadFromText(text);
  EXPECT_EQ(back.ToText(), text);
  EXPECT_GBK_EQ(back.Find("area")->GetValue(), "北京 市");

  back.Find("area")->ResetValue();
  TRptParamList again;
  again.LoadFromText(back.ToText());
  EXPECT_EQ(again.Find("area")->GetValue(), "");
  // Names come out in alphabetical order. The value line is there because the first ToText wrote
  // the default as the value.
  EXPECT_EQ(again.Items(0)->ToText(),
            "<rptparam>\r\ncaption=年度\r\ndefvalue=2010\r\nname=year\r\nparaminput=edit\r\n"
            "paramtype=I\r\nvalue=2010\r\n</rptparam>");
  TRptParamList empty;
  EXPECT_EQ(empty.ToText(), "");
}

}  // namespace
}  // namespace tw::model
