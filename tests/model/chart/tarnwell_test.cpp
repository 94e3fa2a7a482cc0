/*
 * Checks the chart model mainly by round trips through its text form: a chart is built in memory,
 * written, read into a fresh list and compared both as text and field by field. BuildChart
 * supplies the one rich sample, shared by the round-trip test and the copy test. The other tests
 * feed hand-written text or small lists to fix the defaults, the colour parsing and the naming
 * rules. Charts are handed to a list through unique_ptr, and the list rejects a name it already
 * holds, so a chart is named before it is added.
 */
#include "model/chart/tarnwell.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/string_map.h"
#include "model/chart/chart_text.h"

namespace tw::model {
namespace {

// A chart with a bar series whose brush holds a picture, a pie series, a hidden left axis, a
// titled bottom axis, a main title, a hidden legend and the 3-D view on.
std::unique_ptr<TTarnwellInfo> BuildChart(TTarnwellList* list) {
  // The chart knows the list from the start but joins it only when the caller passes the returned
  // pointer to Add.
  auto chart = std::make_unique<TTarnwellInfo>(list);
  chart->SetName("销售图");
  chart->linkToCell = "B2";
  chart->color = 0x00FF00;
  // An arbitrary key in the option map; the round-trip test expects it back unchanged.
  chart->Options().setValue("zzextra", "kept");
  TChartserieinfo& bar = chart->series.Add("s1");
  bar.hasOptions = true;
  bar.title = "收入";
  // The explicit length 6 keeps the zero byte and the 01 after it. Built from the bare literal,
  // the string would end at the zero, after 4 bytes.
  bar.brush.picture = std::string("\x89PNG\x00\x01", 6);
  bar.gradient.shown = true;
  bar.gradient.startColor = 0x123456;
  bar.marksShown = false;
  TPointInfo& p = bar.dataSource.AddPoint();
  p.text = "一月";
  p.value = "12.5";
  p.zb = "A1";
  // Both kinds of point share one sequence: the fixed point is item 0 and this dynamic one is item
  // 1.
  bar.dataSource.AddDynamicPoint().zbs = "A1:A3";
  TChartserieinfo& pie = chart->series.Add("s2");
  pie.hasOptions = true;
  pie.serieType = "pie";
  // Differs from the 360 expected after reading, so the round-trip test can see that the angle was
  // dropped.
  pie.totalAngle = 180;
  chart->axes.Axis(TAxisInfo::kLeft).visible = false;
  TAxisInfo& bottom = chart->axes.Axis(TAxisInfo::kBottom);
  bottom.title = "月份";
  bottom.titleFont.size = 11;
  bottom.labelsMultiline = true;
  chart->titles.Title(0).text = "年度销售";
  chart->legend.shown = false;
  chart->option3d.on = true;
  chart->option3d.view3dRate = 15;
  return chart;
}

// A list without charts gives an empty string, not an empty pair of tarnwells tags.
TEST(Charts, EmptyListWritesNothing) {
  TTarnwellList list;
  EXPECT_EQ(list.WriteText(), "");
}

// Writes, reads into a second list and writes again; both texts must be equal. The field checks
// are still needed, because a value the writer drops both times would leave the texts equal.
TEST(Charts, WriteReadWriteIsStable) {
  TTarnwellList list;
  list.Add(BuildChart(&list));
  std::string first = list.WriteText();
  // rfind with position 0 can match only at the start, so this is a "starts with" test.
  EXPECT_EQ(first.rfind("<tarnwells>\r\n\t<tarnwell name=销售图>\r\n", 0), 0u) << first;
  EXPECT_NE(first.find("</tarnwells>\r\n"), std::string::npos);
  // The picture of the brush became the chart's first image.
  EXPECT_NE(first.find("<image name=img0>\r\n\t\t\t\t89504E470001\r\n"), std::string::npos)
      << first;
  EXPECT_NE(first.find("\t\t\t<leftaxis visible=false>\r\n\r\n\t\t\t</leftaxis>\r\n"),
            std::string::npos);

  // Only the main title has a text: the other title blocks are not written.
  EXPECT_NE(first.find("<maintitle>"), std::string::npos);
  for (const char* tag : {"<subtitle>", "<foottitle>", "<subfoottitle>"})
    EXPECT_EQ(first.find(tag), std::string::npos) << tag;

  TTarnwellList again;
  again.ReadText(first);
  // ASSERT stops the test here if no chart was read, since Items(0) below needs one.
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.WriteText(), first);

  TTarnwellInfo& c = *again.Items(0);
  EXPECT_EQ(c.Name(), "销售图");
  EXPECT_EQ(c.linkToCell, "B2");
  EXPECT_EQ(c.color, 0x00FF00u);
  EXPECT_EQ(c.Options().getValueDef("zzextra", ""), "kept");
  ASSERT_EQ(c.series.Count(), 2);
  TChartserieinfo& bar = c.series.Items(0);
  EXPECT_EQ(bar.title, "收入");
  EXPECT_FALSE(bar.marksShown);
  EXPECT_EQ(bar.brush.picture, std::string("\x89PNG\x00\x01", 6));
  // BuildChart sets no image name: it was given while writing, and the brush finds its six bytes
  // again through it.
  EXPECT_EQ(bar.brush.imageName, "img0");
  EXPECT_TRUE(bar.gradient.shown);
  EXPECT_EQ(bar.gradient.startColor, 0x123456u);
  ASSERT_EQ(bar.dataSource.Count(), 2);
  EXPECT_EQ(bar.dataSource.Items(0).point->text, "一月");
  EXPECT_EQ(bar.dataSource.Items(1).dynamic->zbs, "A1:A3");
  // A pie series in a bar chart is written with the bar keys: its angle is not kept.
  EXPECT_EQ(c.series.Items(1).serieType, "pie");
  EXPECT_EQ(c.series.Items(1).totalAngle, 360);
  EXPECT_FALSE(c.axes.Axis(TAxisInfo::kLeft).visible);
  EXPECT_TRUE(c.axes.Axis(TAxisInfo::kBottom).visible);
  // BuildChart gives the bottom axis a title text but never sets this flag.
  EXPECT_TRUE(c.axes.Axis(TAxisInfo::kBottom).titleShown);
  EXPECT_EQ(c.axes.Axis(TAxisInfo::kBottom).titleFont.size, 11);
  EXPECT_TRUE(c.axes.Axis(TAxisInfo::kBottom).labelsMultiline);
  // BuildChart leaves the right axis alone, so this is how an untouched one comes back.
  EXPECT_FALSE(c.axes.Axis(TAxisInfo::kRight).visible);
  EXPECT_EQ(c.titles.Title(0).text, "年度销售");
  EXPECT_FALSE(c.legend.shown);
  EXPECT_TRUE(c.option3d.on);
  EXPECT_EQ(c.option3d.view3dRate, 15);
}

// Hand-written text with missing keys, negative styles and a zero rate, to fix what each falls
// back to. A positionstyle of -1 hides the legend and its legendstyle=3 is not taken; a view3drate
// of 0 turns the view off and its zoomrate=50 is not taken either.
TEST(Charts, ReadingRulesAndDefaults) {
  const char* text =
      "<tarnwells>\r\n"
      "<tarnwell>\r\n<option>\r\ncolor=#FF0000\r\n</option>\r\n"
      "<legend>\r\npositionstyle=-1\r\nlegendstyle=3\r\n</legend>\r\n"
      "<3D>\r\nview3drate=0\r\nzoomrate=50\r\n</3D>\r\n"
      "<axises behind=false>\r\n<leftaxis>\r\nlablesAngle=30\r\n</leftaxis>\r\n</axises>\r\n"
      "<chartseries>\r\n<option>\r\nx=1\r\n</option>\r\n<chartserie name=p1>\r\n<option>\r\n"
      "serieType=pie\r\ntotalangle=180\r\nmarksstyle=-1\r\nbrush=\"cl=#FF0000;stl=1;img=\"\r\n"
      "</option>\r\n</chartserie>\r\n</chartseries>\r\n"
      "</tarnwell>\r\n"
      "<tarnwell name=x>\r\n</tarnwell>\r\n"
      "</tarnwells>\r\n";
  TTarnwellList list;
  list.ReadText(text);
  ASSERT_EQ(list.Count(), 1);  // a chart without body is skipped
  TTarnwellInfo& c = *list.Items(0);
  // The first chart has no name attribute and gets a generated name.
  EXPECT_EQ(c.Name(), "tarnwell0");
  // The text gives red, green, blue, while the number holds red in the lowest byte: #FF0000
  // becomes 0x0000FF.
  EXPECT_EQ(c.color, 0x0000FFu);
  EXPECT_EQ(c.serieType, "");  // an option block without the key
  EXPECT_FALSE(c.legend.shown);
  EXPECT_EQ(c.legend.legendStyle, 0);
  EXPECT_FALSE(c.option3d.on);
  EXPECT_EQ(c.option3d.zoomRate, 100);
  EXPECT_FALSE(c.axes.behind);
  EXPECT_TRUE(c.axes.Axis(TAxisInfo::kLeft).visible);
  EXPECT_EQ(c.axes.Axis(TAxisInfo::kLeft).labelsAngle, 30);
  // The top and right axes have no block in the text, so these are defaults.
  EXPECT_EQ(c.axes.Axis(TAxisInfo::kTop).titleAngle, 90);
  EXPECT_EQ(c.axes.Axis(TAxisInfo::kRight).labelsMinSeparation, 20);
  // A pie series in a chart of another type reads its pie keys; written with the chart's
  // (here none) it keeps them in its map.
  ASSERT_EQ(c.series.Count(), 1);
  TChartserieinfo& pie = c.series.Items(0);
  EXPECT_EQ(pie.totalAngle, 180);
  EXPECT_FALSE(pie.marksShown);
  EXPECT_EQ(pie.brush.color, 0x0000FFu);
  EXPECT_EQ(pie.brush.style, 1);
  std::string written = c.WriteText();
  EXPECT_NE(written.find("totalangle=180"), std::string::npos);
  EXPECT_NE(written.find("brush=\"cl=#FF0000;stl=1;img=\""), std::string::npos);
  // The 3-D view is off and writes no block.
  EXPECT_EQ(written.find("<3D>"), std::string::npos);
}

TEST(Charts, Colours) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t color;
  };
  // The hex form needs exactly six digits, in either letter case, and #00ff80 becomes 0x80FF00.
  // Plain numbers are decimal: 255 stays as it is, while 15 comes back with FF in its top byte.
  const Case cases[] = {{"#FF0000", true, 0x0000FF}, {"#00ff80", true, 0x80FF00},
                        {"#FF00", false, 7},        {"#GG0000", false, 7},
                        {"15", true, 0xFF00000F},   {"255", true, 255},
                        {"x", false, 7}};
  for (const Case& c : cases) {
    // A marker value: a text that fails to parse must leave it at 7.
    uint32_t color = 7;
    EXPECT_EQ(ParseChartColor(c.text, &color), c.ok) << c.text;
    EXPECT_EQ(color, c.color) << c.text;
  }
  EXPECT_EQ(ChartColorText(0x123456), "#563412");
}

TEST(Charts, NamesAndDuplicates) {
  TTarnwellList list;
  for (int i = 0; i < 3; ++i) {
    auto chart = std::make_unique<TTarnwellInfo>(&list);
    // NewName depends on the charts already in the list, so each chart is added before the next
    // name is asked for.
    chart->SetName(list.NewName());
    list.Add(std::move(chart));
  }
  EXPECT_EQ(list.Items(2)->Name(), "tarnwell2");
  EXPECT_EQ(list.NewName(), "tarnwell3");
  EXPECT_EQ(list.IndexOfName("TARNWELL1"), 1);
  // This chart has no list, so SetName cannot see the clash; it shows only in Add, where names
  // compare without regard to case.
  auto dup = std::make_unique<TTarnwellInfo>();
  dup->SetName("Tarnwell0");
  try {
    list.Add(std::move(dup));
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "有相同名字的统计图存在!");
  }
  try {
    // A chart that belongs to a list is checked at once, with a different message.
    list.Items(0)->SetName("tarnwell2");
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "统计图名字已经存在tarnwell2");
  }
  list.Items(0)->SetName("TARNWELL0");  // the same name in another case changes nothing
  EXPECT_EQ(list.Items(0)->Name(), "tarnwell0");

  TTarnwellInfo chart;
  chart.images.Add("img0", "a");
  EXPECT_EQ(chart.images.NewName(), "img1");
  try {
    // The chart already holds img0, yet reading IMG0 passes: only a name repeated within one text
    // is a duplicate, as the message naming P shows.
    chart.ReadText("<images>\r\n<image name=IMG0>\r\n41\r\n</image>\r\n</images>");
    chart.ReadText("<images>\r\n<image name=p>\r\n41\r\n</image>\r\n<image name=P>\r\n42\r\n"
                   "</image>\r\n</images>");
    FAIL();
  } catch (const core::Exception& e) {
    EXPECT_STREQ(e.what(), "图片重复:P");
  }
}

TEST(Charts, TrimmedTextAndAssign) {
  TTarnwellList list;
  list.Add(BuildChart(&list));
  std::string trimmed = list.Items(0)->WriteTrimmedText();
  EXPECT_EQ(trimmed.find('\t'), std::string::npos);
  auto copy = std::make_unique<TTarnwellInfo>(&list);
  // The result is tarnwell1 although tarnwell0 is not taken, so NewName does not look for the
  // lowest free number.
  copy->SetName(list.NewName());
  // Assign copies the contents but leaves the name alone; otherwise the Add below would fail on a
  // duplicate.
  copy->Assign(*list.Items(0));
  EXPECT_EQ(copy->Name(), "tarnwell1");
  EXPECT_EQ(copy->series.Count(), 2);
  EXPECT_EQ(copy->linkToCell, "B2");
  list.Add(std::move(copy));
  EXPECT_EQ(list.Count(), 2);
}

}  // namespace
}  // namespace tw::model
