// The report file: a report built in code is written, read back and written again byte for
// byte; damaged files are refused with their messages; the writer's choices of style and border
// indices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/file/record_report.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_stream.h"
#include "support/random_pick.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::model {
namespace {

using testing::RecordedCell;
using testing::RecordedHeader;
using testing::RecordLoader;
using testing::RecordReport;
using testing::RecordSaver;

TCellStyle MakeStyle(const char* font, int size, uint8_t bits, uint32_t bk) {
  TCellStyle s{};
  s.SetFontName(font);
  s.fontSize = size;
  s.fontStyle = bits;
  s.textFormat = 79;
  s.bkColor = bk;
  return s;
}

view::TBorderLine Side(uint32_t color, uint8_t width, uint8_t style, uint8_t sp = 0) {
  view::TBorderLine l;
  l.Color = color;
  l.Width = width;
  l.PenStyle = style;
  l.Double = sp;
  return l;
}

void AddCell(RecordReport& r, int row, int col, int rowSpan, int colSpan, const char* type,
             int length, int decimals, const TCellStyle& style, const char* prop) {
  RecordedCell c;
  c.row = row;
  c.col = col;
  c.rowSpan = rowSpan;
  c.colSpan = colSpan;
  c.type = type;
  c.length = length;
  c.decimals = decimals;
  c.style = style;
  c.hasStyle = true;
  c.prop = prop;
  r.cells.push_back(std::move(c));
}

// A 3 x 3 report with merged, data, link and picture cells, two headers, audit items with
// sub-items, formulas, retained blocks, an analysis-area block and a chart block.
std::unique_ptr<RecordReport> BuildReport() {
  auto r = std::make_unique<RecordReport>();
  r->head = {"R1", "资产负债表", "zcfz", "月报", "A1B2", "basic"};
  r->option = "isVisible=true\r\nviewRate=100%\r\nColorPlan=\"a=1;b=2\"";
  r->SetSize(3, 3);
  r->layout = {20, 30, {25, 30, 40}, {80, 60, 100}};
  TCellStyle plain = MakeStyle("宋体", 9, 0, 0xFFFFFF);
  TCellStyle bold = MakeStyle("黑体", 12, kFontBold | kFontUnderline, 0x80000005);
  AddCell(*r, 0, 0, 1, 2, "", 0, 0, bold, "text=标题\r\nDetailName=总计");
  AddCell(*r, 0, 2, 1, 1, "", 0, 0, plain, "text=单位：元");
  AddCell(*r, 1, 0, 1, 1, "N", 12, 2, plain, "DBFieldName=F1");
  AddCell(*r, 1, 1, 1, 1, "C", 20, 0, plain, "");
  AddCell(*r, 1, 2, 1, 1, "linkrpt", 0, 0, plain, "linkedrpt.name=*R2\r\nCopyParColWidth=true");
  AddCell(*r, 2, 0, 1, 2, "image", 0, 0, plain, "imageid=logo.bmp");
  AddCell(*r, 2, 2, 1, 1, "I", 5, 0, bold, "  lead=blank  \r\n\r\n");
  view::TBorderLine thin = Side(0, 1, 0), none = Side(0, 0, 5), red = Side(0xFF, 2, 2, 1);
  for (auto& row : r->borders)
    for (auto& p : row) p = {thin, thin};
  // Points inside merged cells are no cell's origin: the file holds nothing for them.
  r->borders[0][1] = {};
  r->borders[2][1] = {};
  r->SetSide(r->cells[1], 2, red);   // right side at the last column
  r->SetSide(r->cells[5], 1, none);  // top of a last-row cell, also the bottom of the one above
  r->SetSide(r->cells[6], 3, red);   // bottom-right corner

  RecordedHeader h1;
  h1.rect = {10, 5, 210, 25};
  h1.name = "title";
  h1.style = bold;
  h1.hasStyle = true;
  h1.prop = "HoriAlignOption=alignCenter";
  RecordedHeader h2;
  h2.rect = {10, 200, 110, 220};
  h2.name = "maker";
  h2.type = "C";
  h2.length = 10;
  h2.style = plain;
  h2.hasStyle = true;
  h2.prop = "text=制表人";
  r->headers.push_back(std::move(h1));
  r->headers.push_back(std::move(h2));

  auto item = std::make_unique<TAuditItem>();
  item->zz = "A2 >= 0 and B2 <> \"x\"";
  item->hz = "L\x01 A2 0 >= \x1f end";
  item->note = "金额不能为负\r\n请检查/";
  item->kind = 0;
  item->level = 1;
  item->lzz = "A2";
  item->rzz = "0";
  item->lhz = "N\x01" "A2";
  item->rhz = "I\x01" "0";
  item->refcells = "A2,B2";
  item->SetAuditTag("SH001");
  item->canEditAuditNote = true;
  item->InfoDetail().setValue("单位", "%A1%");
  item->lastupdate = "2026-12-01 10:00:00";
  item->Extras().setValue("AUDITNOTE", "已说明 原因");
  item->Extras().setValue("AUDITNOTE2", "第二行\r\n结尾/");
  for (int i = 0; i < 2; ++i) {
    auto sub = std::make_unique<TAuditItem>();
    sub->zz = "A" + std::to_string(i + 2) + ">0";
    sub->hz = "L\x01 A" + std::to_string(i + 2) + " 0 >";
    sub->exphash = "h" + std::to_string(i);
    item->SubItems().Add(std::move(sub));
  }
  r->audits.Add(std::move(item));
  auto second = std::make_unique<TAuditItem>();
  second->zz = "C3=1";
  second->kind = 1;
  second->inform = false;
  second->interrow = true;
  second->SetAuditTag("HL2");
  r->audits.Add(std::move(second));

  TCellExp exp;
  exp.Exp = {"B2+1", "N\x01 B2 1 +"};
  exp.EnsureDefault() = {"0", "I\x01 0"};
  r->exps.emplace_back("A2", "", exp);
  TCellExp cond;
  cond.EnsureCond() = {"A2>0", "L\x01 A2 0 >"};
  r->exps.emplace_back("C3", "", cond);

  AppendRetainedBlock(&r->retained, "<fxqs>",
                      "<fxq rowIsCondition=true rect=1.2.2.3 expRpf=P1>\r\n"
                      "<calcConditions>\r\nzz=A>0;hz=L\\u01A\r\n</calcConditions>\r\n"
                      "<zbs>\r\nzz=B;hz=N\\u01B;method=0\r\n</zbs>\r\n</fxq>");
  AppendRetainedBlock(&r->retained, "<initdata kind=1>", "plan=1");
  AppendRetainedBlock(&r->retained, "<zzz>", "");
  auto chart = std::make_unique<TTarnwellInfo>(&r->charts);
  chart->SetName("图一");
  chart->linkToCell = "C1";
  TChartserieinfo& serie = chart->series.Add("s1");
  serie.hasOptions = true;
  serie.dataSource.AddPoint().zb = "A2";
  chart->axes.Axis(TAxisInfo::kLeft).visible = false;
  r->charts.Add(std::move(chart));
  return r;
}

std::string Save(RecordReport& r) {
  vcl::TStringStream out;
  RecordSaver(r).SaveToStream(out);
  return out.DataString();
}

std::unique_ptr<RecordReport> Load(const std::string& bytes, RecordLoader* loader = nullptr) {
  RecordLoader own;
  RecordLoader& l = loader ? *loader : own;
  vcl::TStringStream in(bytes);
  l.LoadFromStream(in);
  return std::move(l.report);
}

// What a load gives, for comparing two ways of reading: the report written back and every
// cell as it was added, or the message raised.
std::string LoadOutcome(vcl::TStream& in) {
  RecordLoader loader;
  try {
    loader.LoadFromStream(in);
  } catch (const std::exception& e) {
    // Where the reading stopped counts too: a refused cell is left behind its tag line.
    return std::string("raised: ") + e.what() + " at " + std::to_string(in.Position());
  }
  std::string out = Save(*loader.report);
  for (const RecordedCell& c : loader.report->cells) {
    out += "\n" + std::to_string(c.row) + " " + std::to_string(c.col) + " " +
           std::to_string(c.rowSpan) + " " + std::to_string(c.colSpan) + " [" + c.type + "] " +
           std::to_string(c.length) + "." + std::to_string(c.decimals) + " " +
           std::to_string(c.hasStyle) + std::to_string(c.style.fontSize) + " [" + c.prop + "]";
    for (const view::TBorderLine& side : c.sides)
      out += " " + std::to_string(side.Color) + "/" + std::to_string(side.Width) + "/" +
             std::to_string(side.PenStyle) + "/" + std::to_string(side.Double);
  }
  return out;
}

void Fill(vcl::TMemoryStream& memory, const std::string& bytes) {
  memory.Write(bytes.data(), static_cast<int>(bytes.size()));
  memory.SetPosition(0);
}

// The message of a load that fails, as read line by line; a memory stream (read straight from
// its bytes where it can) must give the same.
std::string LoadError(const std::string& bytes) {
  vcl::TMemoryStream memory;
  Fill(memory, bytes);
  vcl::TStringStream text(bytes);
  EXPECT_EQ(LoadOutcome(memory), LoadOutcome(text)) << bytes;
  RecordLoader loader;
  try {
    Load(bytes, &loader);
  } catch (const std::exception& e) {
    EXPECT_EQ(loader.report, nullptr);
    return e.what();
  }
  return "(loaded)";
}

TEST(ReportFile, SavesLoadsAndSavesBackByteForByte) {
  auto built = BuildReport();
  std::string first = Save(*built);
  auto loaded = Load(first);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Save(*loaded), first);
  // GBK text with CR LF line ends only.
  EXPECT_NE(first.find("caption=资产负债表\r\n"), std::string::npos);
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == '\n') {
      ASSERT_EQ(first[i - 1], '\r') << "at " << i;
    }
  }
}

// The fixture in tests/fixtures is what the writer makes of BuildReport (TW_REGEN_FIXTURES=1
// writes it again after a deliberate change of the format).
TEST(ReportFile, FixtureLoadsAndSavesBackByteForByte) {
  const std::string path = std::string(TW_FIXTURES_DIR) + "/reports/r1.rpf";
  auto built = BuildReport();
  if (std::getenv("TW_REGEN_FIXTURES")) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << Save(*built);
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string fixture = bytes.str();
  EXPECT_EQ(fixture, Save(*built));
  auto loaded = Load(fixture);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(Save(*loaded), fixture);
}

TEST(ReportFile, ReadsBackEveryValue) {
  auto built = BuildReport();
  auto r = Load(Save(*built));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->head.caption, "资产负债表");
  EXPECT_EQ(r->head.group, "月报");
  EXPECT_EQ(r->head.hash, "A1B2");
  EXPECT_EQ(r->option, built->option);
  ASSERT_EQ(r->cells.size(), 7u);
  EXPECT_EQ(r->cells[2].type, "N");
  EXPECT_EQ(r->cells[2].length, 12);
  EXPECT_EQ(r->cells[2].decimals, 2);
  EXPECT_EQ(r->cells[4].type, "linkrpt");
  EXPECT_EQ(r->cells[5].type, "image");
  EXPECT_EQ(r->cells[5].colSpan, 2);
  EXPECT_EQ(r->cells[6].prop, "  lead=blank  \r\n\r\n");
  EXPECT_EQ(r->cells[0].style.FontName(), "黑体");
  EXPECT_EQ(r->cells[0].style.fontStyle, kFontBold | kFontUnderline);
  EXPECT_EQ(r->cells[0].style.bkColor, 0x80000005u);
  EXPECT_EQ(r->Side(r->cells[1], 2), built->Side(built->cells[1], 2));
  EXPECT_EQ(r->Side(r->cells[6], 3).Double, 1);
  EXPECT_EQ(r->layout.rowHeights, (std::vector<int>{25, 30, 40}));
  EXPECT_EQ(r->layout.left, 20);
  ASSERT_EQ(r->headers.size(), 2u);
  EXPECT_EQ(r->headers[1].rect.bottom, 220);
  EXPECT_EQ(r->headers[1].length, 10);

  ASSERT_EQ(r->audits.Count(), 2);
  const TAuditItem& a = *r->audits.GetItem(0);
  const TAuditItem& b = *built->audits.GetItem(0);
  EXPECT_EQ(a.zz, b.zz);
  EXPECT_EQ(a.hz, b.hz);
  EXPECT_EQ(a.note, b.note);
  EXPECT_EQ(a.lhz, b.lhz);
  EXPECT_EQ(a.AuditTag(), "SH001");
  EXPECT_EQ(a.TagGroup(), "SH");
  EXPECT_TRUE(a.canEditAuditNote);
  EXPECT_EQ(a.InfoDetail().getValueDef("单位", ""), "%A1%");
  EXPECT_EQ(a.Extras().getValueDef("AUDITNOTE", ""), "已说明 原因");
  // A note with a line break and a "/" at the end of an item line that has sub-items.
  EXPECT_EQ(a.Extras().getValueDef("AUDITNOTE2", ""), "第二行\r\n结尾/");
  ASSERT_EQ(a.SubItems().Count(), 2);
  EXPECT_EQ(a.SubItems().GetItem(1)->exphash, "h1");
  EXPECT_EQ(a.SubItems().GetItem(1)->hz, "L\x01 A3 0 >");
  const TAuditItem& c = *r->audits.GetItem(1);
  EXPECT_EQ(c.kind, 1);
  EXPECT_FALSE(c.inform);
  EXPECT_TRUE(c.interrow);

  ASSERT_EQ(r->exps.size(), 2u);
  EXPECT_EQ(std::get<2>(r->exps[0]).Exp.Hz(), "N\x01 B2 1 +");
  EXPECT_EQ(std::get<2>(r->exps[0]).Default().Zz, "0");
  EXPECT_EQ(std::get<2>(r->exps[1]).Cond().Hz, "L\x01 A2 0 >");
  EXPECT_EQ(r->retained, built->retained);
  ASSERT_EQ(r->charts.Count(), 1);
  EXPECT_EQ(r->charts.Items(0)->Name(), "图一");
  EXPECT_EQ(r->charts.Items(0)->linkToCell, "C1");
  EXPECT_FALSE(r->charts.Items(0)->axes.Axis(TAxisInfo::kLeft).visible);
  EXPECT_EQ(r->charts.Items(0)->series.Items(0).dataSource.Items(0).point->zb, "A2");
  // The analysis areas were read from the block that is kept as it was.
  ASSERT_EQ(r->fxqs.Count(), 1);
  EXPECT_EQ(r->fxqs.Items(0).ExpRpf, "P1");
  EXPECT_EQ(r->fxqs.Items(0).Conditions[0].hz, "L\x01" "A");
}

TEST(ReportFile, StylesAndBordersAreCountedAndOrdered) {
  auto built = BuildReport();
  std::string text = Save(*built);
  // Five plain cells and one plain header against two bold cells and one bold header: the plain
  // style is the default, the bold style index 1.
  TCellStyle plain = MakeStyle("宋体", 9, 0, 0xFFFFFF);
  TCellStyle bold = MakeStyle("黑体", 12, kFontBold | kFontUnderline, 0x80000005);
  EXPECT_NE(text.find("<style>\r\n" + StyleLine(plain) + "\r\n" + StyleLine(bold) +
                      "\r\n</style>"),
            std::string::npos);
  EXPECT_EQ(StyleLine(bold), "fn=黑体;sz=12;stl=BU;cl=0;lo=79;bkcl=-2147483643");
  EXPECT_NE(text.find("<cl r=0 c=0 w=2 stl=1>"), std::string::npos);
  EXPECT_NE(text.find("<cl r=1 c=0 t=N l=12.2>"), std::string::npos);
  EXPECT_NE(text.find("<cl r=1 c=1 t=C l=20>"), std::string::npos);
  EXPECT_NE(text.find("<hd nm=maker x=10 y=200 w=100 h=20 t=C l=10>"), std::string::npos);
  EXPECT_NE(text.find("<border>\r\ncl=0;stl=0;w=1;spstl=0\r\n"), std::string::npos);
}

TEST(ReportFile, BorderIndicesAtTheGridEdges) {
  auto built = BuildReport();
  std::string text = Save(*built);
  // Borders sorted case-blind after the default thin line: "cl=0;stl=0;w=0;spstl=0" (1),
  // "cl=0;stl=5;w=0;spstl=0" (2), "cl=255;stl=2;w=2;spstl=1" (3).
  EXPECT_NE(text.find("<border>\r\ncl=0;stl=0;w=1;spstl=0\r\ncl=0;stl=0;w=0;spstl=0\r\n"
                      "cl=0;stl=5;w=0;spstl=0\r\ncl=255;stl=2;w=2;spstl=1\r\n</border>"),
            std::string::npos);
  // Last column, right side different: three indices.
  EXPECT_NE(text.find("<cl r=0 c=2 b=0,0,3>"), std::string::npos) << text;
  // Last row but not the last column: the third index is the bottom side.
  EXPECT_NE(text.find("<cl r=2 c=0 w=2 t=image b=0,2,0>"), std::string::npos);
  // Bottom-right corner: four.
  EXPECT_NE(text.find("<cl r=2 c=2 stl=1 t=I l=5 b=0,0,0,3>"), std::string::npos);
  // Default sides inside the grid: no "b".
  EXPECT_NE(text.find("<cl r=1 c=1 t=C l=20>"), std::string::npos);
}

TEST(ReportFile, WritesAuditItemsWithAndWithoutSubItems) {
  auto built = BuildReport();
  std::string text = Save(*built);
  EXPECT_NE(text.find("<item zz=\"A2 >= 0 and B2 <> \"\"x\"\"\" hz=\"L\\u01\\u20A2"),
            std::string::npos) << text;
  EXPECT_NE(text.find("\r\nzz=A2>0;hz=L\\u01\\u20A2\\u200\\u20>;lzz=;rzz=;lhz=;rhz=;exphash=h0\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("audittag=HL2 canEditAuditNote=false infodetail= lastupdate=/>"),
            std::string::npos);
}

class ReportFileOnDisk : public tw::testing::TempRootTest {};

TEST_F(ReportFileOnDisk, SaveToFileBacksUpAndLoadFromFileReadsIt) {
  auto built = BuildReport();
  WriteLocal("c/task/R1.rpf", "old");
  RecordSaver(*built).SaveToFile("c:\\task\\R1.rpf");
  EXPECT_EQ(ReadLocal("c/task/R1.rpf~.bak"), "old");
  EXPECT_EQ(ReadLocal("c/task/R1.rpf"), Save(*built));
  RecordLoader loader;
  loader.LoadFromFile("c:\\task\\R1.rpf");
  ASSERT_NE(loader.report, nullptr);
  EXPECT_EQ(loader.report->cells.size(), 7u);
}

// A saver that fails half-way through the text.
class FailingSaver : public RecordSaver {
 public:
  using RecordSaver::RecordSaver;

 protected:
  std::string GetOptionText() override { throw core::Exception("boom"); }
};

TEST_F(ReportFileOnDisk, AFailedSaveLeavesTheFile) {
  auto built = BuildReport();
  WriteLocal("c/task/R1.rpf", "old content");
  EXPECT_THROW(FailingSaver(*built).SaveToFile("c:\\task\\R1.rpf"), core::Exception);
  EXPECT_EQ(ReadLocal("c/task/R1.rpf"), "old content");
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(root() + "/c/task")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the file and its backup, no half-written file
}

TEST_F(ReportFileOnDisk, ADamagedFileIsRefusedAndLeftAsItIs) {
  WriteLocal("c/task/bad.rpf", "<head>\r\nID=x\r\n</head>\r\n");
  RecordLoader loader;
  EXPECT_THROW(loader.LoadFromFile("c:\\task\\bad.rpf"), core::Exception);
  EXPECT_EQ(loader.report, nullptr);
  EXPECT_EQ(ReadLocal("c/task/bad.rpf"), "<head>\r\nID=x\r\n</head>\r\n");
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t p = s.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

TEST(ReportFile, DamagedFilesGiveTheirMessages) {
  auto built = BuildReport();
  const std::string good = Save(*built);
  const std::string suffix = "\r\n非法报表格式！";
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty", "", "Eof!" + suffix},
      {"wrong first line", Replace(good, "<head>", "<HEAD>"), suffix},
      {"indented first line", " " + good, suffix},
      {"wrong ID", Replace(good, "{118718B4", "{118718B5"), suffix},
      {"unknown type", Replace(good, "type=basic", "type=RPType_Cal"),
       "未知的报表类型：RPType_Cal" + suffix},
      {"cut in the head", good.substr(0, 30), "Eof" + suffix},
      {"cut in the styles", good.substr(0, good.find("</style>")), "Eof"},
      {"cut in the body", good.substr(0, good.find("<cl r=1 c=1")), "Eof"},
      {"cut in a property text", good.substr(0, good.find("</cl>")), "Eof"},
      {"cut in a retained block", good.substr(0, good.find("</initdata>")), "Eof"},
      {"rows not a number", Replace(good, "rowCount=3", "rowCount=x"),
       "'x' is not a valid integer value"},
      {"rows missing", Replace(good, "rowCount=3 ", ""), "'' is not a valid integer value"},
      {"rows too many", Replace(good, "rowCount=3", "rowCount=2000000000"),
       "表元坐标超过数组范围:rowCount=2000000000 colCount=3"},
      {"negative columns", Replace(good, "colCount=3", "colCount=-1"),
       "表元坐标超过数组范围:rowCount=3 colCount=-1"},
      {"more rows than the file could hold", Replace(good, "rowCount=3", "rowCount=900000"),
       "表元坐标超过数组范围:rowCount=900000 colCount=3"},
      {"cell past the grid", Replace(good, "<cl r=2 c=2 ", "<cl r=3 c=2 "),
       "表元坐标超过数组范围:r=3 c=2 stl=1 t=I l=5 b=0,0,0,3"},
      {"span past the grid", Replace(good, "<cl r=0 c=0 w=2", "<cl r=0 c=0 w=4"),
       "表元坐标超过数组范围:r=0 c=0 w=4 stl=1"},
      {"zero span", Replace(good, "<cl r=0 c=0 w=2", "<cl r=0 c=0 w=0"),
       "表元坐标超过数组范围:r=0 c=0 w=0 stl=1"},
      {"decimals not a number", Replace(good, "l=12.2", "l=12.x"),
       "'x' is not a valid integer value"},
      {"header length not a number", Replace(good, "t=C l=10>", "t=C l=zz>"),
       "'zz' is not a valid integer value"},
      {"length too long", Replace(good, "l=12.2", "l=2000000000.2"), "l=2000000000.2" + suffix},
      {"length past the limit", Replace(good, "l=12.2", "l=65536"), "l=65536" + suffix},
      {"negative length", Replace(good, "l=12.2", "l=-1"), "l=-1" + suffix},
      {"decimals too many", Replace(good, "l=12.2", "l=12.256"), "l=12.256" + suffix},
      {"negative decimals", Replace(good, "l=12.2", "l=12.-1"), "l=12.-1" + suffix},
      {"header length too long", Replace(good, "t=C l=10>", "t=C l=1000000000>"),
       "l=1000000000" + suffix},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.bytes), c.message) << c.what;
  // The largest length and decimals still load.
  auto widest = Load(Replace(good, "l=12.2", "l=65535.255"));
  ASSERT_NE(widest, nullptr);
  bool found = false;
  for (const auto& cell : widest->cells)
    found |= cell.length == 65535 && cell.decimals == 255;
  EXPECT_TRUE(found);
}

// Every cut of the file and a run of damaged bytes either load or raise an exception; none
// reads past the data or leaves a report behind.
TEST(ReportFile, AnyCutOrDamageLoadsOrRaises) {
  auto built = BuildReport();
  const std::string good = Save(*built);
  // Through a plain memory stream (read straight from its bytes) and a string stream alike,
  // with the same outcome.
  auto tryLoad = [](const std::string& bytes) {
    vcl::TMemoryStream memory;
    Fill(memory, bytes);
    vcl::TStringStream text(bytes);
    vcl::TStream* streams[] = {&memory, &text};
    for (vcl::TStream* in : streams) {
      RecordLoader loader;
      try {
        loader.LoadFromStream(*in);
        EXPECT_NE(loader.report, nullptr);
      } catch (const std::exception&) {
        EXPECT_EQ(loader.report, nullptr);
      }
    }
    memory.SetPosition(0);
    text.SetPosition(0);
    EXPECT_EQ(LoadOutcome(memory), LoadOutcome(text)) << bytes;
  };
  for (size_t n = 0; n < good.size(); ++n) tryLoad(good.substr(0, n));
  uint32_t seed = 12345;
  const char kBytes[] = "<>=/\";\r\n 0-9Zz\xB1\xED";
  for (int round = 0; round < 2000; ++round) {
    std::string bad = good;
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      size_t at = (seed >> 8) % bad.size();
      bad[at] = kBytes[(seed >> 4) % (sizeof kBytes - 1)];
    }
    tryLoad(bad);
  }
}

TEST(ReportFile, LfOnlyFilesReadLikeCrLf) {
  auto built = BuildReport();
  std::string crlf = Save(*built);
  std::string lf;
  for (char ch : crlf)
    if (ch != '\r') lf += ch;
  auto r = Load(lf);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->cells.size(), 7u);
  EXPECT_EQ(r->head.caption, "资产负债表");
}

// A memory stream is read block by block straight from its bytes; any other stream line by
// line. Both give the same report, also where a line ends in LF only or holds a stray CR.
TEST(ReportFile, MemoryAndOtherStreamsReadAlike) {
  const std::string crlf = Save(*BuildReport());
  std::string mixed = crlf;
  mixed.replace(mixed.find("\r\n</cl>"), 2, "\n");
  mixed.replace(mixed.find("DBFieldName=F1"), 14, "DBFieldName=F\r1");
  for (const std::string& bytes : {crlf, mixed}) {
    vcl::TMemoryStream memory;
    memory.Write(bytes.data(), static_cast<int>(bytes.size()));
    memory.SetPosition(0);
    RecordLoader fromMemory;
    fromMemory.LoadFromStream(memory);
    ASSERT_NE(fromMemory.report, nullptr);
    EXPECT_EQ(Save(*fromMemory.report), Save(*Load(bytes)));
  }
  EXPECT_EQ(Load(mixed)->cells[2].prop, "DBFieldName=F1");
}

// A lone CR or a NUL at any place of a long line (the memory reading passes eight bytes at a
// time where none is) reads as the line-by-line reading has it.
TEST(ReportFile, ControlBytesAnywhereInALineReadAlike) {
  const std::string crlf = Save(*BuildReport());
  const size_t line = crlf.find("DBFieldName=F1");
  ASSERT_NE(line, std::string::npos);
  for (const char control : {'\r', '\0', '\n', '\t'})
    for (size_t at = 0; at <= 14; ++at) {
      std::string bytes = crlf;
      bytes.insert(line + at, 1, control);
      vcl::TMemoryStream memory;
      memory.Write(bytes.data(), static_cast<int>(bytes.size()));
      memory.SetPosition(0);
      RecordLoader fromMemory;
      std::string memoryText, otherText;
      try {
        fromMemory.LoadFromStream(memory);
        memoryText = Save(*fromMemory.report);
      } catch (const std::exception& e) {
        memoryText = std::string("raised: ") + e.what();
      }
      try {
        otherText = Save(*Load(bytes));
      } catch (const std::exception& e) {
        otherText = std::string("raised: ") + e.what();
      }
      EXPECT_EQ(memoryText, otherText) << static_cast<int>(control) << " at " << at;
    }
}

// The head, the lines between sections, style and border lines and the layout read alike from a
// memory stream's bytes and line by line, also where an end line is blanked, doubled, cut or
// written in another case.
TEST(ReportFile, HeadsAndSectionsReadAlikeFromMemory) {
  const std::string id = "ID={118718B4-3B72-4490-929C-AA72F78729E5}\r\n";
  const std::string body =
      "<body rowCount=2 colCount=3>\r\n<layout left=5>\r\ncolwidths=7;;x;\r\n"
      "rowheights=9;70000\r\n</layout>\r\n<cl r=0 c=0 t=N l=3>\r\nid=1\r\n</cl>\r\n</body>\r\n";
  const std::vector<std::string> files = {
      "<head>\r\n" + id + "type=basic\r\nname=N\r\n</head>\r\n" + body,
      "<head>\r\n" + id + "type=basic\r\n </head>\r\nx=1\r\nname=N\r\n</head>\r\n" + body,
      "<head>\r\n" + id + "type=basic\r\n</head> \r\nx=1\r\nname=N\r\n</head>\r\n" + body,
      "<head>\r\n" + id + "type=basic\r\nx</head>\r\nx=1\r\nname=N\r\n</head>\r\n" + body,
      "<head>\r\n" + id + "type=basic\r\n</HEAD>\r\nx=1\r\nname=N\r\n</head>\r\n" + body,
      "<head>\r\n" + id + "type=basic\n</head>\r\n" + body,
      "<head>\r\n" + id + "type=basic\r\n</head>",
      "<head>\r\n" + id + "type=basic\r\n</head>\r\n",
      "<head>\r\n" + id + "type=basic\r\n",
      "<head> \r\n" + id + "type=basic\r\n</head>\r\n" + body,
      "<head>\r\nid={118718B4-3B72-4490-929C-AA72F78729E5}\r\nTYPE=basic\r\n</head>\r\n" + body,
      "<head>\r\n" + id + "type=xxb\r\ntype=basic\r\nname=\"a\r\nb\"\r\n</head>\r\n" + body,
      "<head>\r\n" + id + "type=basic\r\n</head>\r\n  <style> \r\nfn=;sz=3\r\n </style>\r\n"
          "</style>\r\n<border>\r\ncl=1\r\n\0cl=2\r\n</border>\r\n" + body,
      "<head>\r\n" + id + "type=basic\r\n</head>\r\n\tstray\r\n<style>\r\nfn=;sz=3\r" + body,
      "<head>\r\n" + id + "type=basic\r\n</head>\r\n" +
          std::string("<body rowCount=2 colCount=3>\r\n<layout>\r\ncolwidths=1;2\0;3\r\n"
                      "rowheights=;4;\r\n</layout>\r\n</body>\r\n", 94),
  };
  for (const std::string& bytes : files) {
    vcl::TMemoryStream memory;
    Fill(memory, bytes);
    vcl::TStringStream text(bytes);
    EXPECT_EQ(LoadOutcome(memory), LoadOutcome(text)) << bytes;
  }
}

// Cells whose lines stand as the writer puts them are read straight from a memory stream's
// bytes; any other line goes the general way. Both give the same cells, borders, styles and
// messages for written lines, lines near that form and damaged ones.
TEST(ReportFile, WrittenCellsReadAsTheGeneralReadingReadsThem) {
  const std::string head =
      "<head>\r\nID={118718B4-3B72-4490-929C-AA72F78729E5}\r\ntype=basic\r\n</head>\r\n"
      "<style>\r\nfn=;sz=12\r\nfn=;sz=14\r\n</style>\r\n"
      "<border>\r\ncl=7;stl=5;w=3;spstl=0\r\ncl=9;stl=1;w=2;spstl=0\r\n</border>\r\n"
      "<body rowCount=3 colCount=3>\r\n";
  const std::string tail = "</body>\r\n";
  auto outcomes = [&](const std::string& body) {
    const std::string bytes = head + body + tail;
    vcl::TMemoryStream memory;
    Fill(memory, bytes);
    vcl::TStringStream text(bytes);
    return std::pair{LoadOutcome(memory), LoadOutcome(text)};
  };
  // Whole cells: as written, and each a step away from that form.
  const std::vector<std::string> cells = {
      "<cl r=0 c=0 t=N l=14>\r\nid=1\r\nHavesprt=true\r\n</cl>\r\n",
      "<cl r=1 c=2 w=1 h=2 stl=1 t=C l=8.2 b=1,2,1,2>\r\nid=2\r\n</cl>\r\n",
      "<cl r=2 c=0 w=3 t=I l=5 b=0,0,2>\r\n</cl>\r\n",
      "<cl r=0 c=1 stl=9 t=D l=65535.255>\r\n\r\nx\r\n\r\n</cl>\r\n",
      "<cl r=0 c=2 t=N l=65536>\r\n</cl>\r\n",
      "<cl r=0 c=2 t=N l=12.256>\r\n</cl>\r\n",
      "<cl r=0 c=2 t=X l=zz>\r\n</cl>\r\n",
      "<cl r=0 c=2 t=Q>\r\nid=1\r\nx=2\r\n</cl>\r\n",
      "<cl r=0 c=2 t=N l=1.>\r\n</cl>\r\n",
      "<cl r=0 c=2 t=N l=.1>\r\n</cl>\r\n",
      "<cl r=3 c=0 t=N>\r\n</cl>\r\n",
      "<cl r=0 c=0 w=0>\r\n</cl>\r\n",
      "<cl r=0 c=0 h=4>\r\n</cl>\r\n",
      "<cl r=007 c=0>\r\n</cl>\r\n",
      "<cl r=1234567890 c=0>\r\n</cl>\r\n",
      "<cl r=0 c=99999999999999999999>\r\n</cl>\r\n",
      "<cl r=0 c=4294967296>\r\n</cl>\r\n",
      "<cl r=0 c=0 t=N l=999999999.4294967296>\r\n</cl>\r\n",
      "<cl r=-1 c=0>\r\n</cl>\r\n",
      "<cl r=+1 c=$1>\r\n</cl>\r\n",
      "<cl c=1>\r\n</cl>\r\n",
      "<cl r=1 c=1 r=2>\r\n</cl>\r\n",
      "<cl R=1 c=1 STL=1>\r\n</cl>\r\n",
      "<cl r=1  c=1>\r\n</cl>\r\n",
      "<cl r=1 c=1 >\r\n</cl>\r\n",
      "<cl r=1 c=1/>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=>\r\n</cl>\r\n",
      "<cl r=1 c=1 b=\"1\",2>\r\n</cl>\r\n",
      // Border texts of one to five fields, empty fields, indices past the border lines.
      "<cl r=2 c=2 b=1>\r\n</cl>\r\n",
      "<cl r=2 c=2 b=2,1,0,1,2>\r\n</cl>\r\n",
      "<cl r=2 c=2 b=0,,1>\r\n</cl>\r\n",
      "<cl r=2 c=2 b=1,2,>\r\n</cl>\r\n",
      "<cl r=2 c=2 b=,1>\r\n</cl>\r\n",
      "<cl r=2 c=2 b=3,99,1234567890,002>\r\n</cl>\r\n",
      "<cl r=2 c=1 b=1,-1,2>\r\n</cl>\r\n",
      "<cl r=1 c=2 b=0,1,2,1>\r\n</cl>\r\n",
      "<cl r=1 c=1 q=1>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=N=2 l=3>\r\n</cl>\r\n",
      " <cl r=1 c=1>\r\n</cl>\r\n",
      "<cl r=1 c=1> \r\n</cl>\r\n",
      "<CL r=1 c=1>\r\n</cl>\r\n",
      "<cl r=1 c=1>\r\nid=1\r\n </cl>\r\n</cl>\r\n",
      "<cl r=1 c=1>\r\nid=1\r\n</cl> \r\n",
      "<cl r=1 c=1>\r\nid=1 </cl>\r\n</cl>\r\n",
      "<cl r=1 c=1>\r\nid\t=1\r\n</cl>\r\n",
      "<cl r=1 c=1>\r\nid=1\n</cl>\r\n",
      "<cl r=1 c=1>\r\nid=\r1\r\n</cl>\r\n",
      "<cl r=1 c=1>\r\nid=1\r\n</CL>\r\n",
      "<cl r=1 c=1>\r\nid=1\r\n</cl>",
      "<cl r=1 c=1>\r\nid=1\r\n",
      "<cl r=1 c=1>",
      // The tag line's end: a ">" inside a value, control bytes, no ">" or more than one.
      "<cl r=1 c=1 t=N>>\r\n</cl>\r\n",
      "<cl r=1 c=1 b=1>2 t=N>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=>>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=\tN\t l=3>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=N\n>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=N\r>\r\n</cl>\r\n",
      std::string("<cl r=1 c=1 t=N") + '\0' + ">\r\n</cl>\r\n",
      std::string("<cl r=1 c=") + '\0' + "1>\r\n</cl>\r\n",
      "<cl r=1 c=1 b=/>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=N/>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=N\r\n</cl>\r\n",
      "<cl r=1 c=1\r\n</cl>\r\n",
      "<cl r=1 c=1>x\r\n</cl>\r\n",
      "<cl r=1 c=1>\n</cl>\r\n",
      "<cl r=1 c=1>\r</cl>\r\n",
      "<cl r=1 c=1>\r\r\n</cl>\r\n",
      "<cl r=1 c=1 stl>\r\n</cl>\r\n",
      "<cl r=1 c=1 st=1>\r\n</cl>\r\n",
      "<cl r=1 c=1 stl=1>\r\n</cl>\r\n",
      "<cl r=1 c=1 l=5>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=N l=5.2.1>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=N l=5>2>\r\n</cl>\r\n",
      "<cl r=1 c=1=>\r\n</cl>\r\n",
      "<cl r=1 c=1 t=N",
      "<cl r=1 c=1 t=N>\r",
      "<cl ",
      "<cl r=1 c",
      "<hd nm=H1 x=1 y=2>\r\nk=v\r\n</hd>\r\n",
      "<initdata>\r\nx=1\r\n</initdata>\r\n",
      "\r\n",
  };
  for (const std::string& cell : cells)
    for (const std::string& before : {std::string(), cells[0]}) {
      const auto [memory, text] = outcomes(before + cell + cells[1]);
      EXPECT_EQ(memory, text) << before + cell;
    }
  // Tag lines in the writer's order with every choice of the optional items, the same items
  // in other orders, and the first of these with each byte replaced by a blank, a digit, a
  // letter of a name, "=", ">" or removed.
  const std::pair<const char*, const char*> optional[] = {
      {"w", "1"}, {"h", "2"}, {"stl", "1"}, {"t", "N"}, {"l", "8.2"}, {"b", "1,2,1"}};
  std::vector<std::string> tags;
  for (unsigned mask = 0; mask < 64; ++mask) {
    std::string ordered = "r=0 c=0", reversed;
    for (size_t i = 0; i < 6; ++i)
      if (mask & (1u << i)) {
        const std::string item = std::string(optional[i].first) + "=" + optional[i].second;
        ordered += " " + item;
        reversed = item + " " + reversed;
      }
    tags.push_back("<cl " + ordered + ">");
    tags.push_back("<cl " + reversed + "r=0 c=0>");
    tags.push_back("<cl c=0 " + ordered.substr(4) + " r=0>");
  }
  const std::string full = "<cl r=1 c=0 w=2 h=2 stl=1 t=N l=8.2 b=1,2,1,2>";
  for (size_t at = 0; at <= full.size(); ++at) {
    for (const char byte : std::string(" 0=>wbltsrc"))
      tags.push_back(full.substr(0, at) + byte + full.substr(at));
    if (at < full.size()) tags.push_back(full.substr(0, at) + full.substr(at + 1));
  }
  for (const std::string& tag : tags)
    for (const std::string& before : {std::string(), cells[0]}) {
      const auto [memory, text] = outcomes(before + tag + "\r\nid=5\r\n</cl>\r\n" + cells[1]);
      EXPECT_EQ(memory, text) << before + tag;
    }
  // Runs of cells with bytes changed at random.
  uint32_t seed = 4242;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  const char kBytes[] = "<>=/\" \r\n\t\0.,-0123lrcwhtbsZ\xB1\xED";
  for (int round = 0; round < 3000; ++round) {
    std::string body;
    for (uint32_t k = 1 + next(4); k > 0; --k) body += cells[next(static_cast<uint32_t>(cells.size()))];
    for (uint32_t k = next(3); k > 0; --k)
      body[next(static_cast<uint32_t>(body.size()))] = kBytes[next(sizeof kBytes - 1)];
    const auto [memory, text] = outcomes(body);
    ASSERT_EQ(memory, text) << body;
  }
}

// A start-tag line opens the section whose tag IsTag finds in it, the first in the reader's
// order: lines made of tag names, near names, blanks, ">", "/" and other bytes.
TEST(ReportFile, SectionsAreToldAsTheirTagsAreFound) {
  const std::pair<const char*, TReportSection> kTags[] = {
      {"<style>", TReportSection::kStyle},   {"<option>", TReportSection::kOption},
      {"<audit>", TReportSection::kAudit},   {"<exp>", TReportSection::kExp},
      {"<border>", TReportSection::kBorder}, {"<body>", TReportSection::kBody},
      {"<tarnwells>", TReportSection::kCharts}};
  auto byTags = [&](std::string_view line) {
    for (const auto& [tag, section] : kTags)
      if (core::TTextLoader::IsTag(line, tag)) return section;
    return TReportSection::kOther;
  };
  const std::string pieces[] = {"<",     "style", "option", "audit", "exp", "border", "body",
                                "tarnwells", "STYLE", "styl", "bodyx", " ",  ">",  "/",
                                "=",     "x",     "\t",     "\r",    "</",  "<body", "\xB1\xED"};
  tw::testing::TRandomPick pick(99);
  int opened = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string line = pick.Below(4) == 0 ? "" : "<";
    for (uint32_t k = pick.Below(5); k > 0; --k) line += pick.Of(pieces);
    if (pick.Below(2)) line += ">";
    EXPECT_EQ(ReportSectionOf(line), byTags(line)) << line;
    opened += byTags(line) != TReportSection::kOther;
  }
  EXPECT_GT(opened, 500);
  for (const auto& [tag, section] : kTags) {
    const std::string name(tag);
    EXPECT_EQ(ReportSectionOf(name), section);
    EXPECT_EQ(ReportSectionOf(name.substr(0, name.size() - 1) + " a=1>"), section);
    EXPECT_EQ(ReportSectionOf(name.substr(0, name.size() - 1) + "/>"), TReportSection::kOther);
    EXPECT_EQ(ReportSectionOf(name.substr(0, name.size() - 1)), TReportSection::kOther);
  }
}

// The type letters that carry a length: exactly these ten, alone.
TEST(ReportFile, TypesWithALengthAreTenLetters) {
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(TypeHasLength(one),
              std::string_view("ACDGILMNST").find(static_cast<char>(c)) != std::string_view::npos &&
                  c != 0)
        << c;
    EXPECT_FALSE(TypeHasLength(one + one)) << c;
  }
  EXPECT_FALSE(TypeHasLength(""));
}

// Style and border lines give each value as GetParam finds it in the line: names in any case,
// the first of a repeated name, quoted values, runs of separators, empty values.
TEST(ReportFile, StyleAndBorderLinesReadEachValueAsGetParamFindsIt) {
  const TColorParser parse = [](std::string_view t, uint32_t d) { return ParseDecimalColor(t, d); };
  // The reader's defaults: font, layout byte, background, the pen style that draws no line.
  const std::string kDefaultFontName = "宋体";
  constexpr int kDefaultLayoutByte = 79;
  constexpr uint32_t kWhite = 0x00FFFFFF;
  constexpr uint8_t kNoLineStyle = 5;
  const std::string lines[] = {
      "fn=宋体;sz=9;stl=BI;cl=255;lo=79;bkcl=16777215",
      "FN=Arial;SZ=12;STL=us;CL=1;LO=3;BKCL=2;W=4;SPSTL=1",
      "sz=9;sz=12;cl=5;cl=6;stl=2;stl=5",
      "fn=\"a;b\";sz=\"3\";cl=\"7\"",
      ";;sz=5;;stl=S;;w=2;",
      "sz= 7;cl= 8;w= 2",
      "fn=;sz=;cl=;lo=;bkcl=;stl=;w=;spstl=",
      "fn=" + std::string(40, 'x') + ";stl=1;w=3;spstl=2",
      "stl=5;w=2",
      "stl=0;w=x;spstl=300",
      "cl=-1;bkcl=4294967296",
      "",
  };
  // And lines of random items: names in any case, repeated, quoted values, blanks, separators.
  std::vector<std::string> all(std::begin(lines), std::end(lines));
  const std::string names[] = {"fn", "FN", "sz", "stl", "STL", "cl", "lo", "bkcl", "w", "spstl",
                               "x", "", "f", "bk"};
  const std::string values[] = {"", "9", "BIUS", "\"3\"", "\"a;b\"", " 7", "-1", "宋体", "\"",
                                "65536", "x", "0x10", "\"\"\"\""};
  tw::testing::TRandomPick pick(17);
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    for (uint32_t k = pick.Below(8); k > 0; --k) {
      line += pick.Of(names);
      if (pick.Below(8)) line += "=" + pick.Of(values);
      line += pick.Below(6) ? ";" : pick.Below(2) ? ";;" : "";
    }
    all.push_back(line);
  }
  // And lines as the writer puts them, also with one byte changed (names, separators, quotes).
  const char kEdits[] = ";=\"xFWs 9";
  for (int round = 0; round < 2000; ++round) {
    TCellStyle style{};
    style.SetFontName(pick.Below(2) ? "宋体" : "A=b");
    style.fontSize = static_cast<int>(pick.Below(30));
    style.fontStyle = static_cast<uint8_t>(pick.Below(16));
    style.fontColor = pick.Below(70000);
    style.textFormat = static_cast<uint8_t>(pick.Below(256));
    style.bkColor = pick.Below(3) ? 0xFFFFFFu : pick.Below(70000);
    view::TBorderLine side;
    side.Color = pick.Below(70000);
    side.PenStyle = static_cast<uint8_t>(pick.Below(7));
    side.Width = static_cast<uint8_t>(pick.Below(4));
    side.Double = static_cast<uint8_t>(pick.Below(2));
    for (std::string line : {StyleLine(style), BorderLine(side)}) {
      all.push_back(line);
      line[pick.Below(static_cast<uint32_t>(line.size()))] = pick.Of(kEdits);
      all.push_back(line);
    }
  }
  for (const std::string& line : all) {
    const TCellStyle style = ParseStyleLine(line, parse);
    std::string name = core::GetParam(line, "fn");
    if (name.empty()) name = kDefaultFontName;
    EXPECT_EQ(style.FontName(),
              core::CopyWholeChars(name, 0, static_cast<int>(kStyleFontNameBytes)))
        << line;
    EXPECT_EQ(style.fontSize, core::ParseIntDef(core::GetParam(line, "sz"), 9)) << line;
    const std::string letters = core::GetParam(line, "stl");
    EXPECT_EQ(style.fontStyle, (letters.find('B') != std::string::npos ? kFontBold : 0) |
                                   (letters.find('I') != std::string::npos ? kFontItalic : 0) |
                                   (letters.find('U') != std::string::npos ? kFontUnderline : 0) |
                                   (letters.find('S') != std::string::npos ? kFontStrikeOut : 0))
        << line;
    EXPECT_EQ(style.fontColor, ParseDecimalColor(core::GetParam(line, "cl"), 0)) << line;
    EXPECT_EQ(style.textFormat, static_cast<uint8_t>(core::ParseIntDef(
                                    core::GetParam(line, "lo"), kDefaultLayoutByte)))
        << line;
    EXPECT_EQ(style.bkColor, ParseDecimalColor(core::GetParam(line, "bkcl"), kWhite)) << line;
    const view::TBorderLine side = ParseBorderLine(line, parse);
    view::TBorderLine expected;
    expected.Color = ParseDecimalColor(core::GetParam(line, "cl"), 0);
    expected.PenStyle = static_cast<uint8_t>(core::ParseIntDef(core::GetParam(line, "stl"), 0));
    expected.Width = expected.PenStyle == kNoLineStyle
                         ? 0
                         : static_cast<uint8_t>(core::ParseIntDef(core::GetParam(line, "w"), 1));
    expected.Double = static_cast<uint8_t>(core::ParseIntDef(core::GetParam(line, "spstl"), 0));
    EXPECT_EQ(side, expected) << line;
  }
}

// A cell's tag read plainly and, once a quote is in it, through the attribute index: names in
// any case, the first of a repeated name, blanks between items, empty values as absent.
TEST(ReportFile, CellTagsReadAlikeWithAndWithoutQuotes) {
  const std::string head =
      "<head>\r\nID={118718B4-3B72-4490-929C-AA72F78729E5}\r\ntype=basic\r\n</head>\r\n"
      "<body rowCount=3 colCount=3>\r\n";
  struct Case {
    std::string attrs;
    int row, col, rowSpan, colSpan;
    std::string type;
    int length, decimals;
  };
  const Case cases[] = {
      {"r=1 c=2 t=N l=14.2", 1, 2, 1, 1, "N", 14, 2},
      {"R=1 C=0 W=3 T=C L=8", 1, 0, 1, 3, "C", 8, 0},
      {"r=0  c=1   h=2 t=N l=5 r=2", 0, 1, 2, 1, "N", 5, 0},
      {"r=2 c=0 w= t=I l=", 2, 0, 1, 1, "I", 0, 0},
      {"x r=9 r=1 c=1", 1, 1, 1, 1, "", 0, 0},  // "x r" is one name
  };
  for (const Case& c : cases) {
    for (const std::string& extra : {std::string(), std::string(" q=\"a b\"")}) {
      const std::string text =
          head + "<cl " + c.attrs + extra + ">\r\nid=1\r\n</cl>\r\n</body>\r\n";
      auto r = Load(text);
      ASSERT_NE(r, nullptr) << text;
      ASSERT_EQ(r->cells.size(), 1u) << text;
      const RecordedCell& cell = r->cells[0];
      EXPECT_EQ(cell.row, c.row) << text;
      EXPECT_EQ(cell.col, c.col) << text;
      EXPECT_EQ(cell.rowSpan, c.rowSpan) << text;
      EXPECT_EQ(cell.colSpan, c.colSpan) << text;
      EXPECT_EQ(cell.type, c.type) << text;
      EXPECT_EQ(cell.length, c.length) << text;
      EXPECT_EQ(cell.decimals, c.decimals) << text;
      EXPECT_EQ(cell.prop, "id=1") << text;
    }
  }
  // A quoted value is read unquoted.
  auto quoted = Load(head + "<cl r=\"1\" c=0 t=N>\r\n</cl>\r\n</body>\r\n");
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->cells[0].row, 1);
}

TEST(ReportFile, ReaderDefaultsAndEdgeCases) {
  const std::string head =
      "<head>\r\nID={118718B4-3B72-4490-929C-AA72F78729E5}\r\ntype=basic\r\n</head>\r\n";
  std::string text = head +
                     "stray text between sections\r\n\r\n"
                     "<style>\r\nfn=;sz=12\r\n</style>\r\n"
                     "<border>\r\ncl=7;stl=5;w=3;spstl=0\r\n</border>\r\n"
                     "<audit>\r\n<item kind=2 zz=a/>\r\n<item zz=b/>\r\n</audit>\r\n"
                     "<body rowCount=2 colCount=1>\r\n"
                     "<layout>\r\nrowheights=20;25;\r\n</layout>\r\n"
                     "<initdata>\r\nx=1\r\n</initdata>\r\n"
                     "<row>\r\nr\r\n</row>\r\n"
                     "<cl r=0 c=0 b=0,\"9\">\r\n</cl>\r\n"
                     "</body>\r\n"
                     "<exp>\r\n\r\n</exp>\r\n"
                     "<single/>\r\n";
  auto r = Load(text);
  ASSERT_NE(r, nullptr);
  const TCellStyle& s = r->cells[0].style;
  EXPECT_EQ(s.FontName(), "宋体");
  EXPECT_EQ(s.fontSize, 12);
  EXPECT_EQ(s.fontColor, 0u);
  EXPECT_EQ(s.fontStyle, 0);
  EXPECT_EQ(s.textFormat, 79);
  EXPECT_EQ(s.bkColor, 0xFFFFFFu);
  // Style 5 reads as width 0; index 9 names no border line: the default side.
  EXPECT_EQ(r->Side(r->cells[0], 0), Side(7, 0, 5));
  EXPECT_EQ(r->Side(r->cells[0], 1), Side(0, 1, 0));
  EXPECT_EQ(r->layout.rowHeights, (std::vector<int>{20, 25}));
  EXPECT_EQ(r->layout.colWidths, (std::vector<int>{50}));
  EXPECT_EQ(r->layout.left, 50);
  EXPECT_EQ(r->audits.GetItem(0)->level, 0);
  EXPECT_EQ(r->audits.GetItem(1)->level, 1);
  EXPECT_EQ(r->audits.GetItem(0)->zz, "a");
  // A body block that is not a known tag is retained like a top-level block, as is a
  // self-closing tag on its own.
  EXPECT_EQ(r->retained, "\r\n<initdata>\r\nx=1\r\n</initdata>\r\n<single/>");
  EXPECT_EQ(r->rowColBlocks, (std::vector<std::string>{"<row>\r\nr\r\n</row>"}));
  // An empty formula line is handed on (it names no cell; the report model refuses it).
  ASSERT_EQ(r->exps.size(), 1u);
  EXPECT_EQ(std::get<0>(r->exps[0]), "");
}

// Attributes of an item that no field takes are kept and written back under upper-cased names.
TEST(ReportFile, FurtherAuditAttributesAreKept) {
  const std::string head =
      "<head>\r\nID={118718B4-3B72-4490-929C-AA72F78729E5}\r\ntype=basic\r\n</head>\r\n";
  auto r = Load(head + "<audit>\r\n<item zz=a myAttr=1 AuditNote=\u5907\u6ce8 empty= "
                       "audittag=T1/>\r\n</audit>\r\n");
  ASSERT_NE(r, nullptr);
  const TAuditItem& item = *r->audits.GetItem(0);
  EXPECT_EQ(item.Extras().getValueDef("MYATTR", "?"), "1");
  EXPECT_EQ(item.Extras().getValueDef("EMPTY", "?"), "");
  EXPECT_TRUE(item.Extras().exists("AUDITNOTE"));
  EXPECT_FALSE(item.Extras().exists("ZZ"));  // read into its field, not kept twice
  const std::string saved = Save(*r);
  EXPECT_NE(saved.find(" MYATTR=1"), std::string::npos) << saved;
  EXPECT_NE(saved.find(" EMPTY="), std::string::npos);
  EXPECT_EQ(Save(*Load(saved)), saved);
}

TEST(ReportFile, EmptyRetainedBlockRoundTrips) {
  std::string retained;
  AppendRetainedBlock(&retained, "<fxqs>", "");
  EXPECT_EQ(retained, "\r\n<fxqs>\r\n\r\n</fxqs>");
  auto built = BuildReport();
  built->retained = retained;
  std::string first = Save(*built);
  auto r = Load(first);
  EXPECT_EQ(r->retained, retained);
  EXPECT_EQ(Save(*r), first);
}

TEST(ReportFile, BorderTextsAndMaxBorders) {
  RecordLoader loader;
  std::string text =
      "<head>\r\nID={118718B4-3B72-4490-929C-AA72F78729E5}\r\ntype=basic\r\n</head>\r\n"
      "<border>\r\ncl=1\r\ncl=2\r\ncl=3\r\n</border>\r\n";
  Load(text, &loader);
  auto three = loader.ParseBorderText("0,1,2");
  EXPECT_EQ(three[2].Color, 3u);
  EXPECT_EQ(three[3].Color, 3u);  // no fourth field: repeats the third
  auto two = loader.ParseBorderText("2");
  EXPECT_EQ(two[0].Color, 3u);
  EXPECT_EQ(two[1].Color, 1u);  // missing field: index 0
  std::vector<uint32_t> seen;
  loader.ForEachMaxBorder("2,1,0,\"1\"", [&](int, const view::TBorderLine& l) {
    seen.push_back(l.Color);
  });
  EXPECT_EQ(seen, (std::vector<uint32_t>{3, 2, 1, 2}));
  seen.clear();
  loader.ForEachMaxBorder("1,2,3", [&](int, const view::TBorderLine& l) { seen.push_back(l.Color); });
  EXPECT_TRUE(seen.empty());
  // Texts read before answer as a first reading does, also past the number of texts kept, and
  // a new border section forgets them.
  const std::string texts[] = {"0,0",   "0,1",     "1,0",   "0,0,0", "1,1,1",   "2,2,2,2",
                               "0,2,1", "1,2,0,1", "2",     "",      "\"1\",2", "0,0,0,0",
                               "3,-1",  "x,1",     "1,2,x", "0,0,1"};
  uint32_t seed = 7;
  for (const char* borders : {"cl=1\r\ncl=2\r\ncl=3", "cl=4\r\ncl=5\r\ncl=6"}) {
    const std::string file = "<head>\r\nID={118718B4-3B72-4490-929C-AA72F78729E5}\r\n"
                             "type=basic\r\n</head>\r\n<border>\r\n" +
                             std::string(borders) + "\r\n</border>\r\n";
    Load(file, &loader);
    for (int round = 0; round < 300; ++round) {
      seed = seed * 1103515245u + 12345u;
      const std::string& text = texts[(seed >> 8) % std::size(texts)];
      RecordLoader first;
      Load(file, &first);
      EXPECT_EQ(loader.ParseBorderText(text), first.ParseBorderText(text)) << text;
    }
  }
}

}  // namespace
}  // namespace tw::model
