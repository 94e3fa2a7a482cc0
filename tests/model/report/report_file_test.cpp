// Reading a report definition into the report model and writing it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/cell_factory.h"
#include "model/cells/special_cells.h"
#include "model/chart/tarnwell.h"
#include "model/defs/style_sequence.h"
#include "model/fixed_cells.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_draw2.h"
#include "model/report/report_file_loader.h"
#include "model/report/report_file_saver.h"
#include "model/report/report_host.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_stream.h"
#include "support/random_pick.h"
#include "support/test_paths.h"

namespace tw::model {
namespace {

// A task stand-in whose cell factory also makes the special cells.
class CellTask : public IReportHost, public ISpecialCellTask {
 public:
  // The factory is a member and so exists before this body runs. The creator is handed the task
  // itself, which it can address as an ISpecialCellTask, so the task has to stay alive while cells
  // are made through it.
  CellTask() { Factory.AddCreator(std::make_shared<TCellCreator>(this)); }
  const TCellFactory* CellFactory() override { return &Factory; }
  const win::Picture* GetImage(const std::string&) override { return nullptr; }
  TCellFactory Factory;
};

// Binary mode keeps every "\r\n" as it stands, which the byte comparison with a saved text needs.
// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Goes through a real stream, as a file would. A refused definition leaves here as the
// core::Exception the loader throws; otherwise the caller owns the report, which outlives the
// loader. Without a host the loader has no task factory to ask.
std::unique_ptr<TReport> LoadText(const std::string& text, IReportHost* host = nullptr) {
  vcl::TMemoryStream stream;
  stream.Write(text.data(), static_cast<int64_t>(text.size()));
  // Writing leaves the position behind the last byte, so without this step the loader would start
  // at the end of the text.
  stream.SetPosition(0);
  TReportLoader loader(host);
  loader.LoadFromStream(stream);
  return loader.TakeReport();
}

// The counterpart of LoadText. Comparing its result for two reports is how these tests decide that
// a load and a save lose nothing.
std::string SaveText(TReport& report) {
  vcl::TStringStream out;
  TReportSaver saver(report);
  saver.SaveToStream(out);
  return out.DataString();
}

const std::string kFixture = std::string(TW_FIXTURES_DIR) + "/reports/model_r1.rpf";

// A small definition: head of the type word, four border lines, the option text (when not
// empty) and the body lines of a grid.
std::string Definition(const std::string& type, const std::string& option, int rows, int cols,
                       const std::string& body, const std::string& tail = "") {
  // The colour of each border line equals its index, 0 to 4. A test can therefore tell from a
  // colour alone which line a cell side took: b=1,2,3,4 shows up as the colours 1, 2, 3 and 4.
  std::string text = "<head>\r\nID={118718B4-3B72-4490-929C-AA72F78729E5}\r\nversion=3.0\r\n"
                     "name=T\r\ntype=" + type + "\r\n</head>\r\n"
                     "<border>\r\ncl=0;stl=0;w=1;spstl=0\r\ncl=1;stl=0;w=1;spstl=0\r\n"
                     "cl=2;stl=0;w=1;spstl=0\r\ncl=3;stl=0;w=1;spstl=0\r\ncl=4;stl=0;w=1;spstl=0\r\n"
                     "</border>\r\n";
  // An empty option leaves the whole section out, which is a different case from a section that
  // lacks one key. The colour plan test relies on both.
  if (!option.empty()) text += "<option>\r\n" + option + "\r\n</option>\r\n";
  // The tail lands after the closing body line, so the sections for expressions, headers, layout,
  // charts and unknown blocks are passed through it.
  text += "<body rowCount=" + std::to_string(rows) + " colCount=" + std::to_string(cols) +
          ">\r\n" + body + "</body>\r\n" + tail;
  return text;
}

TEST(ReportDefinition, FixtureLoadsAndSavesBackByteIdentical) {
  CellTask task;
  const std::string original = ReadFile(kFixture);
  // An unreadable fixture would come back empty, and this stops the test with a clear cause before
  // the loader sees it.
  ASSERT_FALSE(original.empty());
  auto report = LoadText(original, &task);
  EXPECT_EQ(SaveText(*report), original);
}

TEST(ReportDefinition, FixtureFillsTheReport) {
  CellTask task;
  auto report = LoadText(ReadFile(kFixture), &task);
  ASSERT_NE(dynamic_cast<TDataReport*>(report.get()), nullptr);
  EXPECT_EQ(report->Type, "basic");
  EXPECT_EQ(report->Name, "R1");
  EXPECT_EQ(report->Caption, "资产负债表");
  EXPECT_EQ(report->Alias, "zcfz");
  EXPECT_EQ(report->Group, "月报");
  EXPECT_EQ(report->Hash, "A1B2");
  EXPECT_EQ(report->GetCellCount(), 7);
  EXPECT_EQ(report->SlotCell(0, 1), report->SlotCell(0, 0));  // A1:B1 merged
  auto* a2 = report->FindDataCell("A2");
  ASSERT_NE(a2, nullptr);
  EXPECT_EQ(a2->GetDataType(), 'N');
  EXPECT_EQ(a2->GetDataLen(), 12);
  EXPECT_EQ(a2->GetDecLen(), 2);
  EXPECT_EQ(a2->GetDbFieldName(), "F1");
  ASSERT_NE(a2->CellExp(), nullptr);
  EXPECT_EQ(a2->CellExp()->Exp.Zz(), "B2+1");
  EXPECT_TRUE(report->HasExpressions);
  // The field was read as "F1" and is asked for as "f1", so the lookup must not depend on case.
  EXPECT_EQ(report->FindCellByDbFieldName("f1"), a2);
  EXPECT_NE(dynamic_cast<TLinkRptCell*>(report->SlotCell(1, 2)), nullptr);
  EXPECT_EQ(report->AuditItems().Count(), 2);
  ASSERT_EQ(report->GetHeaderCount(), 2);
  EXPECT_EQ(report->GetDraw().GetHeaderAlign(0), 3);  // alignCenter
  EXPECT_EQ(report->GetDraw().GetHeaderRect(1), (view::TRect{10, 200, 110, 220}));
  EXPECT_EQ(report->FindDataCell("maker")->GetDataType(), 'C');
  TReportDraw& draw = report->GetDraw();
  // The file counts the frozen pane from 1 and the drawing from 0, so X 2 and Y 1 here stand for
  // x=3 and y=2 in the text.
  EXPECT_EQ(draw.GetFixPoint().X, 2);
  EXPECT_EQ(draw.GetFixPoint().Y, 1);
  EXPECT_EQ(draw.FixScrollX(), 5);
  EXPECT_EQ(draw.OriginX(), 20);
  EXPECT_EQ(draw.StoredRowHeight(2), 40);
  EXPECT_EQ(draw.StoredColWidth(2), 100);
  // C1 ends in the last column: its right side is border line 3.
  EXPECT_EQ(draw.Borders().GetCellBorders(0, 2, 1, 1).Right.Color, 255u);
  EXPECT_EQ(report->StyleSequence().NameCount(), 1);
  // The chart names C1, a fixed cell: it shows the chart instead of its caption.
  auto* c1 = dynamic_cast<TFixCell*>(report->SlotCell(0, 2));
  ASSERT_NE(c1, nullptr);
  EXPECT_TRUE(c1->ShowsChart());
  EXPECT_EQ(c1->GetText(), "");
  // A section the model does not take apart is held as raw text, tags included, so that saving can
  // write it back.
  EXPECT_NE(report->KeptSections.find("<fxqs>"), std::string::npos);
}

TEST(ReportDefinition, StylesAreOrderedByUse) {
  CellTask task;
  auto report = LoadText(ReadFile(kFixture), &task);
  // Every cell and header takes the second style: it becomes line 0 and cells name none.
  TCellStyle bold{};
  bold.SetFontName("黑体");
  bold.fontSize = 14;
  for (int i = 0; i < report->GetCellCount(); ++i) {
    // The entry is released only after the cell has been given it. The cell must then hold it by
    // itself, since the style is still needed when the report is saved.
    TResEntry* entry = InternStyle(bold);
    report->GetCell(i)->SetStyle(entry);
    StylePool().Release(entry);
  }
  const std::string text = SaveText(*report);
  EXPECT_NE(text.find("<style>\r\nfn=黑体;sz=14;"), std::string::npos);
  EXPECT_EQ(text.find("<cl r=0 c=0 w=2 stl="), std::string::npos);
  // The reordered style list must give the same result when read again, so the second save has to
  // equal the first.
  auto again = LoadText(text, &task);
  EXPECT_EQ(SaveText(*again), text);
}

TEST(ReportDefinition, UnknownWordsFailWithTheirMessages) {
  // All cases load without a host. The expression cases differ in their reason: A1 exists but has
  // no data type, while B7 lies outside the grid of one cell. Both end in the same message.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {Definition("RPType_Cal", "", 1, 1, ""), "未知的报表类型：RPType_Cal\r\n非法报表格式！"},
      {Definition("basic", "", 1, 1, "<cl r=0 c=0 t=zz>\r\n</cl>\r\n"), "未知的表元类型:zz"},
      {Definition("basic", "", 1, 1, "<cl r=0 c=0>\r\n</cl>\r\n", "<exp>\r\ncl=A1;zz=1\r\n</exp>\r\n"),
       "cl is not TDataCell"},
      {Definition("basic", "", 1, 1, "", "<exp>\r\ncl=B7;zz=1\r\n</exp>\r\n"), "cl is not TDataCell"},
  };
  for (const Case& c : cases) {
    try {
      LoadText(c.text);
      // Reaching this line means that nothing was thrown, so the expected message is reported as
      // missing.
      ADD_FAILURE() << c.message;
    } catch (const core::Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A cell that cannot be made stops the reading where line-by-line reading stops, whether the
// bytes are read straight from memory or line by line.
TEST(ReportDefinition, ARefusedCellStopsTheStreamWhereLineByLineReadingDoes) {
  // A good cell comes first, so the refusal happens in the middle of the body and the position to
  // compare is not simply the start of the first cell.
  const std::string first = "<cl r=0 c=0 t=N l=12>\r\nid=1\r\n</cl>\r\n";
  // Three ways to refuse a cell: an unknown one-letter type, an unknown longer word, and row 2 in
  // a grid whose rows are only 0 and 1. The first also carries property lines, so it matters
  // whether the reader stops before or after them.
  for (const std::string& refused : {std::string("<cl r=1 c=0 t=Q>\r\nid=2\r\nx=3\r\n</cl>\r\n"),
                                     std::string("<cl r=1 c=0 t=zz>\r\n</cl>\r\n"),
                                     std::string("<cl r=2 c=0 t=N>\r\nid=2\r\n</cl>\r\n")}) {
    const std::string text = Definition("basic", "", 2, 1, first + refused);
    // Gives the message together with the position the stream was left at. Comparing the pairs
    // checks both at once, and the word "loaded" marks a run without an exception.
    const auto stopsAt = [](vcl::TStream& stream) -> std::pair<std::string, int64_t> {
      TReportLoader loader(nullptr);
      try {
        loader.LoadFromStream(stream);
      } catch (const core::Exception& e) {
        return {e.what(), stream.Position()};
      }
      return {"loaded", stream.Position()};
    };
    vcl::TMemoryStream memory;
    memory.Write(text.data(), static_cast<int64_t>(text.size()));
    memory.SetPosition(0);
    vcl::TStringStream lines(text);
    const auto fromMemory = stopsAt(memory);
    // Two successful loads would also give equal pairs, so the refusal itself has to be checked
    // before the comparison means anything.
    EXPECT_NE(fromMemory.first, "loaded") << refused;
    EXPECT_EQ(fromMemory, stopsAt(lines)) << refused;
  }
}

// A task stand-in whose factory also asks a creator that may answer one-letter words (and
// never does): its data cells are made the general way, step by step.
class AskingTask : public CellTask {
 public:
  // Returning null declines the word, so the factory goes on to make the cell by other means. The
  // count goes up by one for a one-letter word and by nothing for others such as "linkrpt".
  struct NoDataCells : ICellCreator {
    std::unique_ptr<TCell> CreateCell(const std::string& word, const std::string&) override {
      Asked += word.size() == 1;
      return nullptr;
    }
    int Asked = 0;
  };
  // The base class has already added its own creator, and the Creator member is initialised before
  // this body runs, so the pointer added here is not null.
  AskingTask() { Factory.AddCreator(Creator); }
  // Shared with the factory so that the test can still read the count after loading.
  std::shared_ptr<NoDataCells> Creator = std::make_shared<NoDataCells>();
};

// Data cells made at once read, save and fail exactly as those made the general way.
TEST(ReportDefinition, DataCellsMadeAtOnceLoadAsMadeTheGeneralWay) {
  // The empty last entry stands for a cell without a type attribute. Words that may be refused are
  // wanted too, because the error texts of both ways are compared as well.
  const char* types[] = {"N", "C", "I", "D", "L", "M", "T", "A", "G", "X", "n", "linkrpt", ""};
  const char* props[] = {"id=5", "Prefix=$", "DBFieldName=F", "Havesprt=false", "swoption=false",
                         "x=1", "IsAutoSum=false", "caption=c"};
  // The fixed seed makes each run of the test build the same sequence of random numbers, so a
  // failure can be repeated.
  std::mt19937 random(7);
  for (int run = 0; run < 300; ++run) {
    const int rows = 1 + static_cast<int>(random() % 4), cols = 1 + static_cast<int>(random() % 4);
    std::string body;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        // About one place in five gets no cell, so the grids have gaps.
        if (random() % 5 == 0) continue;
        body += "<cl r=" + std::to_string(r) + " c=" + std::to_string(c);
        if (const char* type = types[random() % std::size(types)]; *type)
          body += std::string(" t=") + type;
        // Length and decimals are written as one attribute: 12 and 2 become " l=12.2". The length
        // runs from 0 to 29 and the decimals from 0 to 5, so there are also pairs with more
        // decimals than length.
        if (random() % 2) body += " l=" + std::to_string(random() % 30) + "." + std::to_string(random() % 6);
        // Only styles 0 and 1 are defined below, so stl=2 tries an index beyond the list.
        if (random() % 2) body += " stl=" + std::to_string(random() % 3);
        body += ">\r\n";
        for (uint32_t k = random() % 4; k > 0; --k) body += std::string(props[random() % std::size(props)]) + "\r\n";
        body += "</cl>\r\n";
      }
    std::string text = Definition("basic", "", rows, cols, body);
    // Definition writes no style section, so one is put in ahead of the borders. Its two styles
    // have the background colours 1 and 2, which lets the comparison further down tell them apart.
    text.insert(text.find("<border>"),
                "<style>\r\nfn=A;sz=9;stl=;cl=0;lo=79;bkcl=1\r\n"
                "fn=B;sz=12;stl=B;cl=5;lo=79;bkcl=2\r\n</style>\r\n");
    SCOPED_TRACE(text);
    // The tasks are declared before the reports and so are destroyed after them, which keeps each
    // host alive for as long as its report.
    CellTask atOnceTask;
    AskingTask generalTask;
    std::unique_ptr<TReport> atOnce, general;
    std::string atOnceError, generalError;
    try {
      atOnce = LoadText(text, &atOnceTask);
    } catch (const core::Exception& e) {
      atOnceError = e.what();
    }
    try {
      general = LoadText(text, &generalTask);
    } catch (const core::Exception& e) {
      generalError = e.what();
    }
    // Both texts are empty when both loads succeed, so this also catches the case where only one
    // way refuses the definition.
    ASSERT_EQ(atOnceError, generalError);
    // The errors are equal at this point, so a missing report on the general side is a refusal
    // both ways share, and there is nothing further to compare.
    if (!general) continue;
    // One question for each data cell proves that this task really took the general way. Without
    // this check the test could compare the quick way with itself.
    EXPECT_EQ(generalTask.Creator->Asked, static_cast<int>(general->DataCells().size()));
    EXPECT_EQ(SaveText(*atOnce), SaveText(*general));
    ASSERT_EQ(atOnce->DataCells().size(), general->DataCells().size());
    for (size_t i = 0; i < general->DataCells().size(); ++i) {
      const TDataCell& a = *atOnce->DataCells()[i];
      const TDataCell& g = *general->DataCells()[i];
      EXPECT_EQ(a.GetName(), g.GetName());
      EXPECT_EQ(a.FieldName(), g.FieldName());
      EXPECT_EQ(a.GetDataType(), g.GetDataType());
      EXPECT_EQ(a.GetDataLen(), g.GetDataLen());
      EXPECT_EQ(a.GetDecLen(), g.GetDecLen());
      EXPECT_EQ(a.GetPropText(), g.GetPropText());
      // Each cell must point back to the report that owns it, also when it was made at once.
      EXPECT_EQ(a.Report(), atOnce.get());
      // The test stops here if only one of the two cells has a style, since the next line reads
      // both.
      ASSERT_EQ(a.GetStyle() == nullptr, g.GetStyle() == nullptr);
      if (a.GetStyle()) { EXPECT_EQ(StyleOf(a.GetStyle()).bkColor, StyleOf(g.GetStyle()).bkColor); }
    }
  }
}

TEST(ReportDefinition, TotalRowOption) {
  struct Case {
    std::string option;
    // The file counts rows from 1 and the setting from 0, so hjrow=5 gives 4. Both 1 and 0 give 0,
    // and a missing key gives -1, which keeps "not set" apart from the first row.
    int setting;
  } cases[] = {{"hjrow=5", 4}, {"hjrow=1", 0}, {"hjrow=0", 0}, {"isVisible=true", -1}};
  for (const Case& c : cases) {
    auto report = LoadText(Definition("planar", c.option, 1, 1, ""));
    auto* planar = dynamic_cast<TReport2*>(report.get());
    ASSERT_NE(planar, nullptr);
    EXPECT_EQ(planar->HjRowSetting(), c.setting) << c.option;
  }
}

TEST(ReportDefinition, OptionsReachTheReport) {
  // Several values hold further equals signs, as in addprops=k=v;m=n, so a line has to be split at
  // its first one only and the rest is read by the option itself.
  auto report = LoadText(Definition(
      "planar",
      "isVisible=false\r\nViewAsBasic=true\r\naddprops=k=v;m=n\r\nviewRate=80%\r\n"
      "ColorPlan=NumColor=255;FixCell=12.6;DataCellmode=1;QsExp.customColor=true\r\n"
      "MaxWidthBorder=1,2,3,4\r\nbkpicture.name=bg.bmp\r\nbkpicture.dispstyle=2\r\n"
      "insertprint=true\r\nneedShowFocusRow=true\r\nallowManualAddorDelData=false\r\n"
      "orderCondition=zzexp=A1>0\r\nD2HZCodeCellName=A1\r\nD2KeyCells=B1;C1\r\nD2SubHJ=true",
      1, 3, ""));
  auto& planar = dynamic_cast<TReport2&>(*report);
  EXPECT_FALSE(planar.IsVisible);
  EXPECT_TRUE(planar.ViewAsBasic);
  EXPECT_EQ(planar.AddProps().getValueDef("m", ""), "n");
  EXPECT_EQ(planar.GetDraw().ViewRate, "80%");
  const TColorPlan& plan = planar.GetDraw().ColorPlan;
  EXPECT_EQ(plan.Colors[kPlanNumColor], 255u);
  // The option gives FixCell=12.6, so a colour written with a fraction is rounded to the nearest
  // whole number and not cut to 12.
  EXPECT_EQ(plan.Colors[kPlanFixCell], 13u);
  // A colour the given plan does not name reads as 0, not as the default it has when the whole
  // option is missing.
  EXPECT_EQ(plan.Colors[kPlanCharCell], 0u);
  EXPECT_EQ(plan.DataCellMode, 1);
  EXPECT_TRUE(plan.QsExpCustom);
  EXPECT_TRUE(plan.NeedFormulaBg);
  EXPECT_EQ(planar.MaxWidthBorder.Bottom.Color, 4u);
  EXPECT_EQ(planar.BackgroundPicture.fileName, "bg.bmp");
  EXPECT_EQ(planar.BackgroundPicture.dispStyle, 2);
  EXPECT_TRUE(planar.InsertPrint);
  EXPECT_TRUE(planar.ShowFocusRow);
  EXPECT_FALSE(planar.AllowManualAddOrDelete);
  EXPECT_EQ(planar.OrderConditionZz, "A1>0");
  EXPECT_TRUE(planar.SubTotals);
  // The code cell from D2HZCodeCellName comes first, followed by the cells of D2KeyCells in their
  // written order.
  EXPECT_EQ(planar.KeyCells, (std::vector<std::string>{"A1", "B1", "C1"}));
}

// A second option section adds to the report's properties, but its own settings are read from
// its own text alone: what the first set and the second leaves out takes the default again.
TEST(ReportDefinition, ASecondOptionSectionIsReadFromItsOwnText) {
  // The second section is passed as the tail and so follows the body. It names only viewRate,
  // which leaves isVisible and insertprint to fall back.
  auto report = LoadText(Definition("basic", "isVisible=false\r\ninsertprint=true", 1, 1, "",
                                    "<option>\r\nviewRate=80%\r\n</option>\r\n"));
  ASSERT_NE(report, nullptr);
  EXPECT_TRUE(report->IsVisible);
  EXPECT_FALSE(report->InsertPrint);
  // The property list still holds the value from the first section, although the IsVisible setting
  // checked above has gone back to true.
  EXPECT_EQ(report->Properties().getValueDef("isVisible", ""), "false");
  EXPECT_EQ(report->GetDraw().ViewRate, "80%");
  // The same first section on its own shows that its values do take effect, so the defaults seen
  // above come from the second section.
  auto once = LoadText(Definition("basic", "isVisible=false\r\ninsertprint=true", 1, 1, ""));
  EXPECT_FALSE(once->IsVisible);
  EXPECT_TRUE(once->InsertPrint);
}

TEST(ReportDefinition, ColorPlanWithoutItsKeyKeepsTheDefaults) {
  // The first case has an option section without the key, the second has no option section at all.
  for (const char* option : {"isVisible=true", ""}) {
    auto report = LoadText(Definition("basic", option, 1, 1, ""));
    EXPECT_EQ(report->GetDraw().ColorPlan, TColorPlan()) << option;
    // Saving does not invent the option, so the report reads back the same.
    const std::string saved = SaveText(*report);
    EXPECT_EQ(saved.find("ColorPlan"), std::string::npos) << option;
    auto again = LoadText(saved);
    EXPECT_EQ(again->GetDraw().ColorPlan, TColorPlan()) << option;
    EXPECT_EQ(SaveText(*again), saved) << option;
  }
}

TEST(ReportDefinition, ColorPlanOptionSurvivesASaveUnchanged) {
  const std::string plan = "ColorPlan=NumColor=255;CharCell=0;needFomularBg=false";
  auto report = LoadText(Definition("basic", "isVisible=true\r\n" + plan, 1, 1, ""));
  EXPECT_EQ(report->GetDraw().ColorPlan.Colors[kPlanCharCell], 0u);
  // FixCell is not in the plan and reads as 0. Giving any ColorPlan replaces the colours it leaves
  // out as well, so the defaults do not show through.
  EXPECT_EQ(report->GetDraw().ColorPlan.Colors[kPlanFixCell], 0u);
  EXPECT_FALSE(report->GetDraw().ColorPlan.NeedFormulaBg);
  const std::string saved = SaveText(*report);
  // The plan must come back with the same keys in the same order and with nothing added, up to the
  // line end.
  EXPECT_NE(saved.find(plan + "\r\n"), std::string::npos);
  EXPECT_EQ(LoadText(saved)->GetDraw().ColorPlan, report->GetDraw().ColorPlan);
}

TEST(ReportDefinition, HeaderAlignmentWordsCompareExactly) {
  // "alignRight" with a capital R gives 0, just as the empty word does, so a word that matches
  // none of the known ones counts as manual alignment.
  struct Case {
    const char* word;
    uint8_t align;
  } cases[] = {{"alignmaManual", 0}, {"alignleft", 1}, {"alignright", 2}, {"alignCenter", 3},
               {"alignRight", 0},    {"", 0}};
  for (const Case& c : cases) {
    auto report = LoadText(Definition(
        "basic", "", 1, 1,
        std::string("<hd nm=h1 x=1 y=2 w=3 h=4>\r\nHoriAlignOption=") + c.word +
            "\r\nIsVirtual=true\r\n</hd>\r\n"));
    EXPECT_EQ(report->GetDraw().GetHeaderAlign(0), c.align) << c.word;
    EXPECT_TRUE(report->GetDraw().IsHeaderVirtual(0));
  }
}

// Everything the drawing holds for the headers and the cells of a report, in one text.
std::string DrawingText(TReport& report) {
  TReportDraw& draw = report.GetDraw();
  std::ostringstream out;
  for (int i = 0; i < report.GetHeaderCount(); ++i) {
    const view::TRect r = draw.GetHeaderRect(i);
    // The alignment is an eight-bit number. Without the cast the stream would write it as a
    // character, and the same holds for the small fields of a border line below.
    out << "hd" << i << " " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << " align "
        << int(draw.GetHeaderAlign(i)) << (draw.IsHeaderVirtual(i) ? " virtual" : "") << "\n";
  }
  auto line = [&out](const view::TBorderLine& l) {
    out << " " << l.Color << "/" << int(l.Width) << "/" << int(l.PenStyle) << "/" << int(l.Double);
  };
  for (int row = 0; row < report.RowCount(); ++row)
    for (int col = 0; col < report.ColCount(); ++col) {
      // Asks for each place as a block of one by one, so a side shared by two cells appears in the
      // text of both.
      const view::TBorderBlock b = draw.Borders().GetCellBorders(row, col, 1, 1);
      out << "cl" << row << "," << col;
      for (const view::TBorderLine* l : {&b.Left, &b.Top, &b.Right, &b.Bottom}) line(*l);
      out << "\n";
    }
  for (int i = 0; i < report.RowCount(); ++i) out << "row" << i << " " << draw.StoredRowHeight(i) << "\n";
  for (int i = 0; i < report.ColCount(); ++i) out << "col" << i << " " << draw.StoredColWidth(i) << "\n";
  out << "origin " << draw.OriginX() << "," << draw.OriginY() << " fix " << draw.GetFixPoint().X << ","
      << draw.GetFixPoint().Y << " scroll " << draw.FixScrollX() << "," << draw.FixScrollY() << "\n";
  return out.str();
}

// Each attribute the drawing holds for a header or a cell, changed on a loaded report, is saved
// and read back; the save is a fixed point of a load and a save.
TEST(ReportDefinition, EveryDrawingAttributeOfHeadersAndCellsSurvivesASave) {
  // The grid is full, so each side that gets changed belongs to a cell that can carry it in the
  // saved text. The second header has neither an alignment nor a virtual key, so a change to it
  // has to add a line the text did not have.
  const std::string text = Definition(
      "basic", "", 2, 2,
      "<cl r=0 c=0>\r\n</cl>\r\n<cl r=0 c=1>\r\n</cl>\r\n<cl r=1 c=0>\r\n</cl>\r\n<cl r=1 c=1>\r\n</cl>\r\n"
      "<hd nm=h1 x=1 y=2 w=3 h=4>\r\nHoriAlignOption=alignCenter\r\nIsVirtual=true\r\n</hd>\r\n"
      "<hd nm=h2 x=5 y=6 w=7 h=8>\r\nText=t\r\nbare line\r\n</hd>\r\n");
  // Colour 255 matches none of the lines in the border section, so a save has to add a new line
  // and give the changed side its index.
  const view::TBorderLine red{255, 2, 1, 1, 0};
  // The third argument of SetBorderLine picks the side: 0 left, 1 top, 2 right, 3 bottom. Each
  // value in the list has to differ from what the definition loads, or the case would change
  // nothing.
  struct Case {
    const char* what;
    std::function<void(TReportDraw&)> change;
  } cases[] = {
      {"h1 manual", [](TReportDraw& d) { d.SetHeaderAlign(0, 0); }},
      {"h1 left", [](TReportDraw& d) { d.SetHeaderAlign(0, 1); }},
      {"h2 right", [](TReportDraw& d) { d.SetHeaderAlign(1, 2); }},
      {"h2 centre", [](TReportDraw& d) { d.SetHeaderAlign(1, 3); }},
      {"h1 not virtual", [](TReportDraw& d) { d.SetHeaderVirtual(0, false); }},
      {"h2 virtual", [](TReportDraw& d) { d.SetHeaderVirtual(1, true); }},
      {"h2 rectangle", [](TReportDraw& d) { d.SetHeaderRect(1, {10, 300, 90, 330}); }},
      {"left side", [&](TReportDraw& d) { d.Borders().SetBorderLine(1, 1, 0, red); }},
      {"top side", [&](TReportDraw& d) { d.Borders().SetBorderLine(1, 0, 1, red); }},
      {"right side", [&](TReportDraw& d) { d.Borders().SetBorderLine(0, 1, 2, red); }},
      {"bottom side", [&](TReportDraw& d) { d.Borders().SetBorderLine(1, 0, 3, red); }},
      {"row height", [](TReportDraw& d) { d.SetStoredRowHeight(1, 44); }},
      {"column width", [](TReportDraw& d) { d.SetStoredColWidth(0, 77); }},
      {"origin", [](TReportDraw& d) { d.SetOrigin(12, 34); }},
      {"frozen pane", [](TReportDraw& d) { d.SetFixPoint(0, 1); }},
      {"scroll", [](TReportDraw& d) { d.SetStoredFixScroll(3, 4); }},
  };
  const std::string before = DrawingText(*LoadText(text));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loading afresh for each case keeps the changes from adding up, so a failure points to the
    // one attribute named in the trace.
    auto report = LoadText(text);
    c.change(report->GetDraw());
    const std::string changed = DrawingText(*report);
    // If the change did not show in the drawing text, the comparison after the save would hold
    // without proving anything.
    ASSERT_NE(changed, before);
    const std::string saved = SaveText(*report);
    auto again = LoadText(saved);
    EXPECT_EQ(DrawingText(*again), changed);
    EXPECT_EQ(SaveText(*again), saved);
  }
}

TEST(ReportDefinition, BorderIndexesOfTheLastRowAndColumn) {
  // A2:B2 grid row 1 of 2, column 1 of 2: last row and column.
  auto report = LoadText(Definition("basic", "", 2, 2,
                                    "<cl r=1 c=1 b=1,2,3,4>\r\n</cl>\r\n"
                                    "<cl r=1 c=0 b=1,2,3>\r\n</cl>\r\n"));
  TBorderMgr& b = report->GetDraw().Borders();
  // Borders are kept as a left and a top line for each place, with one extra row and column for
  // the outer edges. The right side of the last column is therefore the left line at column 2, and
  // the bottom of the last row the top line at row 2.
  EXPECT_EQ(b.GetBorder(1, 1).Left.Color, 1u);
  EXPECT_EQ(b.GetBorder(1, 1).Top.Color, 2u);
  EXPECT_EQ(b.GetBorder(1, 2).Left.Color, 3u);   // right side
  EXPECT_EQ(b.GetBorder(2, 1).Top.Color, 4u);    // bottom side
  EXPECT_EQ(b.GetBorder(2, 0).Top.Color, 3u);    // not the last column: bottom is the third
}

TEST(ReportDefinition, ShortLayoutListsKeepTheDefaults) {
  auto report = LoadText(Definition("basic", "", 3, 3,
                                    "<layout left=1 top=2>\r\ncolwidths=70;\r\n"
                                    "rowheights=20;21;\r\n</layout>\r\n"));
  TReportDraw& draw = report->GetDraw();
  // The list "20;21;" covers rows 0 and 1. The semicolon at its end adds no size, so row 2 keeps
  // the default height of 30, as columns 1 and 2 keep the width of 50.
  EXPECT_EQ(draw.StoredRowHeight(1), 21);
  EXPECT_EQ(draw.StoredRowHeight(2), 30);
  EXPECT_EQ(draw.StoredColWidth(0), 70);
  EXPECT_EQ(draw.StoredColWidth(2), 50);
}

// Every piece of a size list is read as ParseIntDef reads it (plain digits, blanks, signs,
// empty pieces, numbers beyond 16 bits or an int, letters), pieces beyond the grid ignored and
// missing ones left at the default; the drawing then keeps what is below 0 as 0.
TEST(ReportDefinition, LayoutSizesReadEachPieceAsParseIntDef) {
  constexpr int kCount = 12;
  const std::string lists[] = {
      "", ";", ";;5", "20;21;", "007;12;0;", "5 ;6; 7;+8;-9;$A;0x10",
      "70000;-70000;32767;32768;-32768;-32769", "123456789;1234567890;2147483648;99999999999;4294967301",
      "a;5a;5.5;1e3;;", "1;2;3;4;5;6;7;8;9;10;11;12;13;14", "5;;;;;;;;;;;;;;6", "000000000001;2",
  };
  // Works the sizes out a second time with a plain loop, so the loader is checked against
  // ParseIntDef and not against numbers typed in by hand.
  auto expected = [](std::string_view list, int def) {
    std::vector<int> sizes(kCount, def);
    size_t i = 0;
    while (i < sizes.size() && !list.empty()) {
      // Without a semicolon the position is npos, and the substring then takes the rest of the
      // list as its last piece.
      const size_t semi = list.find(';');
      const int v = core::ParseIntDef(list.substr(0, semi), def);
      // The drawing keeps lengths in 16 bits without a sign.
      sizes[i++] = std::clamp((v < -32768 || v > 32767) ? def : v, 0, 0xFFFF);
      if (semi == std::string_view::npos) break;
      list.remove_prefix(semi + 1);
    }
    return sizes;
  };
  for (const std::string& list : lists) {
    auto report = LoadText(Definition("basic", "", kCount, kCount,
                                      "<layout left=1 top=2>\r\ncolwidths=" + list +
                                          "\r\nrowheights=" + list + "\r\n</layout>\r\n"));
    TReportDraw& draw = report->GetDraw();
    // The same list is used for rows and columns, but the defaults differ, so a size taken from
    // the wrong list or default would show.
    const std::vector<int> rows = expected(list, 30), cols = expected(list, 50);
    for (int i = 0; i < kCount; ++i) {
      EXPECT_EQ(draw.StoredRowHeight(i), rows[i]) << list << " " << i;
      EXPECT_EQ(draw.StoredColWidth(i), cols[i]) << list << " " << i;
    }
  }
}

// The layout's origin and lists are found as the attribute and item lookups find them: names in
// any case, the first of a name, quoted values, empty values taking the default origin.
TEST(ReportDefinition, LayoutNamesReadAsTheLookupsFindThem) {
  const struct {
    const char* attrs;
    const char* block;
  } cases[] = {
      {"left=1 top=2", "colwidths=70;\r\nrowheights=20;21;"},
      {"", "ROWHEIGHTS=5;6\r\nColWidths=7"},
      {"LEFT=3 Top=4 left=9", "rowheights=1;2\r\nrowheights=3;4\r\ncolwidths=\"8;9\""},
      {"left= top=-5", "x=1\r\n\r\ncolwidths=\"\"\r\nrowheights="},
      {"top=\"7\" left=x", "rowheights=\"2;\r\n3\"\r\ncolwidths=4;5;6;7"},
      {"lefttop=1 top", "rowheight=1\r\ncolwidth=2"},
  };
  for (const auto& c : cases) {
    const std::string attrs = c.attrs, block = c.block;
    auto report = LoadText(Definition("basic", "", 3, 3,
                                      "<layout" + (attrs.empty() ? "" : " " + attrs) + ">\r\n" +
                                          block + "\r\n</layout>\r\n"));
    TReportDraw& draw = report->GetDraw();
    SCOPED_TRACE(attrs + " | " + block);
    // The default is given twice on purpose. GetAttr supplies "50" when the name is missing, and
    // ParseIntDef supplies 50 when the value is there but is no number, as in left=x.
    EXPECT_EQ(draw.OriginX(), core::ParseIntDef(core::TTextLoader::GetAttr(attrs, "left", "50"), 50));
    EXPECT_EQ(draw.OriginY(), core::ParseIntDef(core::TTextLoader::GetAttr(attrs, "top", "50"), 50));
    const core::KeyValueIndex items(block);
    // Only the first piece is compared: "8;9" gives 8, and an empty or missing list gives the
    // default. The pieces that follow are the subject of the test before this one.
    auto first = [](const std::string& list, int def) {
      return list.empty() ? def : core::ParseIntDef(list.substr(0, list.find(';')), def);
    };
    EXPECT_EQ(draw.StoredRowHeight(0), first(items.Value("rowheights"), 30));
    EXPECT_EQ(draw.StoredColWidth(0), first(items.Value("colwidths"), 50));
  }
}

TEST(ReportDefinition, NoFrozenPaneWritesZeroAndReadsBackNone) {
  auto report = LoadText(Definition("basic", "", 1, 1, "<cl r=0 c=0>\r\n</cl>\r\n"));
  // No pane is held as -1. Saving adds one to reach the count of the file, which is why the text
  // shows 0 and reading it takes one off again.
  EXPECT_EQ(report->GetDraw().GetFixPoint().X, -1);
  const std::string text = SaveText(*report);
  EXPECT_NE(text.find("FixRowCol=x=0;y=0\r\n"), std::string::npos);
  auto again = LoadText(text);
  EXPECT_EQ(again->GetDraw().GetFixPoint().X, -1);
  EXPECT_EQ(again->GetDraw().GetFixPoint().Y, -1);
}

TEST(ReportDefinition, FrozenPaneBeyondAnyGridReadsAsNone) {
  // Each axis is judged by itself: x=16385;y=1 loses the column but keeps row 0. The smallest int
  // is included because taking one off it before the range check would overflow.
  const struct {
    const char* point;
    int col, row;
  } cases[] = {{"x=2;y=1", 1, 0},
               {"x=-2147483648;y=1", -1, 0},
               {"x=2;y=-2147483648", 1, -1},
               {"x=-3;y=-7", -1, -1},
               {"x=16385;y=1", -1, 0},
               {"x=1;y=1000001", 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    auto report = LoadText(Definition("basic", std::string("FixRowCol=") + c.point, 1, 1,
                                      "<cl r=0 c=0>\r\n</cl>\r\n"));
    EXPECT_EQ(report->GetDraw().GetFixPoint().X, c.col);
    EXPECT_EQ(report->GetDraw().GetFixPoint().Y, c.row);
  }
}

// The frozen pane and the scroll position read each number as GetSepValue finds it in the
// option's value: names in any case, repeated, quoted, blanks, other separators.
TEST(ReportDefinition, PointsReadEachNumberAsGetSepValueFindsIt) {
  // Upper case, a leading blank, an empty name and the longer "xy" are mixed in to show which
  // names count as x and y.
  const std::string names[] = {"x", "X", "y", "Y", "xy", "", " x"};
  const std::string values[] = {"0", "1", "3", "-2", " 4", "\"5\"", "\"6;7\"", "x", "", "2147483648", "1|2"};
  std::vector<std::string> points = {"x=0;y=0", "x=2;y=1", "y=1;x=2", "x=1;x=2;y=3;y=4", "",
                                     ";;x=1;;y=2;;", "x=1|y=2", "X=2;Y=3"};
  tw::testing::TRandomPick pick(31);
  for (int round = 0; round < 300; ++round) {
    std::string point;
    // Joins zero to three items. About one in four is followed by a doubled semicolon, which
    // leaves an empty item in the text.
    for (uint32_t k = pick.Below(4); k > 0; --k)
      point += pick.Of(names) + "=" + pick.Of(values) +
               (pick.Below(4) ? ";" : ";;");
    points.push_back(point);
  }
  // Taken as the measure for the loader: the value is looked up with the separators ";|=", and a
  // missing or unreadable number counts as 0.
  auto number = [](const std::string& point, const char* name) {
    return core::ParseIntDef(core::GetSepValue(point, name, ";|="), 0);
  };
  for (const std::string& point : points) {
    SCOPED_TRACE(point);
    // One text feeds two options. FixRowCol sets the frozen pane, while FixPoint sets the scroll
    // position, although GetFixPoint returns the pane.
    auto report = LoadText(Definition("basic", "FixRowCol=" + point + "\r\nFixPoint=" + point, 1,
                                      1, "<cl r=0 c=0>\r\n</cl>\r\n"));
    int col = number(point, "x"), row = number(point, "y");
    // Numbers outside 0 to 16384 for columns, or 0 to 1000000 for rows, become 0, and taking one
    // off then gives -1 for no pane.
    if (col < 0 || col > 16384) col = 0;
    if (row < 0 || row > 1000000) row = 0;
    EXPECT_EQ(report->GetDraw().GetFixPoint().X, col - 1);
    EXPECT_EQ(report->GetDraw().GetFixPoint().Y, row - 1);
    // The scroll position is taken as it was read, with neither the shift by one nor the range
    // check of the pane, so -2 stays -2.
    EXPECT_EQ(report->GetDraw().FixScrollX(), number(point, "x"));
    EXPECT_EQ(report->GetDraw().FixScrollY(), number(point, "y"));
  }
}

// Texts from outside, as small as the faults they showed: each loads, its first save keeps what
// it must, and that save is a fixed point of a load and a save.
TEST(ReportDefinition, OutsideTextsSaveToAFixedPoint) {
  CellTask task;
  const std::string number = "<cl r=0 c=0 t=N l=12>\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::string kept;  // a part of the first save ('' for none)
  } cases[] = {
      {"no style section", Definition("basic", "", 1, 1, number + "id=1\r\n</cl>\r\n"),
       "<style>\r\nfn="},
      {"a kept block ending in blank lines",
       Definition("basic", "", 1, 1, "", "<zzz>\r\na\r\n\r\n\r\n</zzz>\r\n"),
       "\r\n<zzz>\r\na\r\n\r\n\r\n</zzz>"},
      {"a kept block of blank lines only",
       Definition("basic", "", 1, 1, "", "<zzz>\r\n\r\n\r\n</zzz>\r\n"), "<zzz>\r\n\r\n\r\n</zzz>"},
      {"keys given twice",
       Definition("basic", "", 1, 2,
                  number + "dbfieldname=F1\r\nDBFieldName=F2\r\nid=1\r\nID=2\r\nx=1\r\nX=2\r\n"
                           "</cl>\r\n<cl r=0 c=1>\r\nText=a\r\ntext=b\r\n</cl>\r\n"),
       "id=1\r\nDBFieldName=F1\r\n"},
      {"a quote that never closes",
       Definition("basic", "", 1, 1, number + "note=\"abc\r\nid=3\r\n</cl>\r\n"), "id=3"},
      {"a quote closed lines later",
       Definition("basic", "", 1, 1, number + "a=\"x\r\nid=3\r\nb=\"y\"\r\n</cl>\r\n"), ""},
      {"a kept block holding a line and a line end",
       Definition("basic", "", 1, 1, "", "<mydata>\r\nx\r\n</mydata>\r\n"),
       "</exp>\r\n\r\n\r\n<mydata>\r\nx\r\n</mydata>\r\n"},
      {"a chart option whose values begin or end with blanks",
       Definition("basic", "", 1, 1, "",
                  "<tarnwells>\r\n<tarnwell name=c1>\r\n<option>\r\nownerRpfname=\" a \"\r\n"
                  "zy=\"b\t\"\r\nzz= b\r\n</option>\r\n</tarnwell>\r\n</tarnwells>\r\n"),
       "ownerRpfname=\" a \"\r\n"},
      {"a chart option item without a name",
       Definition("basic", "", 1, 1, "",
                  "<tarnwells>\r\n<tarnwell name=c1>\r\n<option>\r\n=x\r\n =y\r\n</option>\r\n"
                  "</tarnwell>\r\n</tarnwells>\r\n"),
       ""},
      {"a chart option without a name whose value goes on with a name",
       Definition("basic", "", 1, 1, "",
                  "<tarnwells>\r\n<tarnwell name=c1>\r\n<option>\r\n=\"\" hz=\r\n</option>\r\n"
                  "<chartseries>\r\n<chartserie name=s1>\r\n<option>\r\nserieType=bar\r\n"
                  "title=\"t\" \tzb=3\r\n</option>\r\n<datasource>\r\n<point>\r\ntext=\"p\"  v=1\r\n"
                  "</point>\r\n</datasource>\r\n</chartserie>\r\n</chartseries>\r\n"
                  "</tarnwell>\r\n</tarnwells>\r\n"),
       "\t\thz=\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = LoadText(c.text, &task);
    ASSERT_NE(first, nullptr);
    const std::string saved = SaveText(*first);
    // A case without a kept part only has to reach the fixed point. The whole save is printed on
    // failure, because the trace names just the case.
    if (!c.kept.empty()) { EXPECT_NE(saved.find(c.kept), std::string::npos) << saved; }
    auto second = LoadText(saved, &task);
    EXPECT_EQ(SaveText(*second), saved);
  }
  // What the readers saw in the repeated keys: the first of each.
  auto twice = LoadText(cases[3].text, &task);
  EXPECT_EQ(twice->FindDataCell("A1")->GetDbFieldName(), "F1");
  EXPECT_EQ(twice->FindDataCell("A1")->Id(), 1);
  EXPECT_EQ(twice->FindDataCell("A1")->GetPropValue("x"), "1");
  // The second cell has no type and is read as a fixed cell. Its caption comes from Text=a, not
  // from the later text=b, so names that differ only in case count as repeats.
  EXPECT_EQ(dynamic_cast<TFixCell*>(twice->SlotCell(0, 1))->GetText(), "a");
}

TEST(ReportDefinition, BodyTextThatIsNoTagIsRefused) {
  const std::string cell = "<cl r=0 c=0>\r\n\r\n</cl>\r\n";
  // The message repeats the whole offending line and then the general refusal. In the second case
  // the tag is there but does not begin the line, so the line is refused as a whole.
  const std::pair<std::string, std::string> cases[] = {
      {cell + "stray\r\n", "stray\r\n非法报表格式！"},
      {"stray <cl r=0 c=0>\r\n" + cell, "stray <cl r=0 c=0>\r\n非法报表格式！"},
      {cell + "</cl>\r\n", "</cl>\r\n非法报表格式！"},
  };
  for (const auto& [body, message] : cases) {
    try {
      LoadText(Definition("basic", "", 1, 1, body));
      ADD_FAILURE() << body;
    } catch (const core::Exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // Blank lines are nothing; a body cut short is a block whose end line never came.
  EXPECT_NE(LoadText(Definition("basic", "", 1, 1, "\r\n  \r\n" + cell)), nullptr);
  std::string cut = Definition("basic", "", 1, 1, cell);
  // Drops the closing body line and all that follows, so the text ends right after a complete cell
  // and the reader runs out of lines while it still waits for the end of the block.
  cut.resize(cut.find("</body>"));
  try {
    LoadText(cut);
    ADD_FAILURE() << "cut body";
  } catch (const core::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Eof");
  }
}

}  // namespace
}  // namespace tw::model
