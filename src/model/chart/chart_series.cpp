/*
 * Reads and writes the series of a chart, each made of an option block and a data source. Options
 * and points are merged into a string map and copied from there to typed fields; writing sets the
 * fields back into the same map and prints all of it, so keys without a field survive. Tables of
 * member pointers supply the extra keys of a series type. Brushes copy pictures out of the image
 * list when read and may add to it when written, so the list is filled before reading and written
 * out last.
 */
#include "model/chart/chart_series.h"

#include <span>

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "model/chart/chart_text.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The separators match the text ChartMapText produces: one name=value pair a line.
std::unique_ptr<core::TStringMap> NewOptionMap() {
  return std::make_unique<core::TStringMap>("\r\n", "=");
}

const char* BoolText(bool b) { return b ? "true" : "false"; }

bool IsType(const std::string& type, const char* a, const char* b = nullptr) {
  return text::AnsiSameText(type, a) || (b && text::AnsiSameText(type, b));
}

// A setting that a series type adds: an integer or a true/false key.
struct TypeKey {
  // Each row sets either number or flag and leaves the other null, which the loops over the table
  // test. Member pointers let one constant table serve every series through this->*.
  const char* key;
  int TChartserieinfo::*number;
  bool TChartserieinfo::*flag;
};
using S = TChartserieinfo;
constexpr TypeKey kLineKeys[] = {{"height3d", &S::height3d, nullptr},
                                 {"stairs", nullptr, &S::stairs}};
constexpr TypeKey kBarKeys[] = {{"barstyle", &S::barStyle, nullptr},
                                {"barwidthpercent", &S::barWidthPercent, nullptr}};
constexpr TypeKey kPieKeys[] = {{"horzRadius", &S::horzRadius, nullptr},
                                {"vertRadius", &S::vertRadius, nullptr},
                                {"totalangle", &S::totalAngle, nullptr},
                                {"ratation", &S::rotation, nullptr},
                                {"usePattern", nullptr, &S::usePattern},
                                {"explodeBiggest", &S::explodeBiggest, nullptr},
                                {"explode", &S::explode, nullptr}};

// An empty or unlisted type yields an empty span, so no extra keys are read or written. The spans
// point at constant tables and never dangle.
std::span<const TypeKey> TypeKeys(const std::string& type) {
  if (IsType(type, "line", "horzline")) return kLineKeys;
  if (IsType(type, "bar", "horzbar")) return kBarKeys;
  if (IsType(type, "pie")) return kPieKeys;
  return {};
}

}  // namespace

TPointInfo::TPointInfo() : Options_(NewOptionMap()) {}
// Defined here because the header only declares TStringMap, and unique_ptr needs the complete type
// to delete it.
TPointInfo::~TPointInfo() = default;

// A key absent from the map leaves its field alone; other keys stay in the map for WriteText.
void TPointInfo::ReadText(std::string_view body) {
  ReadChartMap(*Options_, body);
  ReadChartColor(*Options_, "color", &color);
  ReadChartText(*Options_, "text", &text);
  ReadChartText(*Options_, "value", &value);
  ReadChartText(*Options_, "zb", &zb);
}

// Not const, since the fields are put into the map first. A value set through Options() under one
// of these four names is therefore overwritten.
std::string TPointInfo::WriteText() {
  Options_->setValue("color", ChartColorText(color));
  Options_->setValue("text", text);
  Options_->setValue("value", value);
  Options_->setValue("zb", zb);
  return WriteChartBlock("<point>", ChartMapText(*Options_));
}

// Both fields are replaced, by an empty text when the key is absent. There is no map here, so
// other keys are not kept.
void TDynamicPointInfo::ReadText(std::string_view body) {
  zbs = core::GetSepValue(body, "zbs", "");
  texts = core::GetSepValue(body, "texts", "");
}

std::string TDynamicPointInfo::WriteText() const {
  std::string body;
  core::setValue(&body, "zbs", zbs);
  core::setValue(&body, "texts", texts);
  return WriteChartBlock("<dynamicpoint>", body);
}

TPointInfo& TDataSource::AddPoint() {
  // Exactly one pointer of an item is set; WriteText relies on it when it picks the dynamic point
  // because point is null. The returned reference outlives growth of the vector, as the point has
  // its own allocation.
  Items_.push_back({std::make_unique<TPointInfo>(), nullptr});
  return *Items_.back().point;
}

// index must lie between 0 and Count(), because the iterator arithmetic does not check it.
TPointInfo& TDataSource::InsertPoint(int index) {
  auto at = Items_.insert(Items_.begin() + index, {std::make_unique<TPointInfo>(), nullptr});
  return *at->point;
}

TDynamicPointInfo& TDataSource::AddDynamicPoint() {
  Items_.push_back({nullptr, std::make_unique<TDynamicPointInfo>()});
  return *Items_.back().dynamic;
}

void TDataSource::ReadText(std::string_view body) {
  Clear();
  for (const TChartBlock& block : ReadChartBlocks(body)) {
    // A block holding nothing but blank lines creates no item, so the points after it move up by
    // one.
    if (block.body.empty()) continue;
    if (block.Is("<point>")) AddPoint().ReadText(block.body);
    if (block.Is("<dynamicpoint>")) AddDynamicPoint().ReadText(block.body);
  }
}

std::string TDataSource::WriteText() {
  std::string body;
  for (Item& item : Items_) body += item.point ? item.point->WriteText() : item.dynamic->WriteText();
  return WriteChartBlock("<datasource>", ChartBody(body));
}

TChartserieinfo::TChartserieinfo() : Options_(NewOptionMap()) {}
TChartserieinfo::~TChartserieinfo() = default;

void TChartserieinfo::Reset() {
  // Everything but the name goes back to its default.
  serieType.clear();
  title.clear();
  // Until options are read or a caller sets this flag, WriteText leaves out the "<option>" block.
  hasOptions = false;
  color = kChartRed;
  palette = sort = 0;
  marksShown = true;
  marksStyle = marksAngle = 0;
  marksFont.Reset();
  depth = 5;
  dark3d = true;
  dataSource.Clear();
  gradient.Reset();
  brush.Reset();
  pen.Reset();
  barStyle = 0;
  barWidthPercent = 75;
  horzRadius = vertRadius = 0;
  totalAngle = 360;
  rotation = 0;
  usePattern = false;
  explodeBiggest = explode = 0;
  height3d = 0;
  stairs = false;
  pointShown = false;
  pointStyle = 0;
  pointWidth = pointHeight = 4;
  // Without this, keys from the former text would turn up in the next WriteText.
  Options_->clear();
}

// The mere presence of the key shows the marker, even with an empty text. Sizes that are absent or
// not integers keep their values.
void TChartserieinfo::ReadPoint(const std::string& text) {
  pointShown = true;
  std::string v;
  int n = 0;
  if (core::LoadParam(text, "stl", &v) && core::TryParseInt(v, &n)) pointStyle = n;
  if (core::LoadParam(text, "w", &v) && core::TryParseInt(v, &n)) pointWidth = n;
  if (core::LoadParam(text, "h", &v) && core::TryParseInt(v, &n)) pointHeight = n;
}

std::string TChartserieinfo::PointText() const {
  std::string s;
  core::PutParam(&s, "stl", std::to_string(pointStyle));
  core::PutParam(&s, "w", std::to_string(pointWidth));
  core::PutParam(&s, "h", std::to_string(pointHeight));
  return s;
}

void TChartserieinfo::ReadOptions(std::string_view body, const std::string& chartType,
                                  const TImageinfos& images) {
  hasOptions = true;
  core::TStringMap& m = *Options_;
  // Merged into what the map already holds, so the reads below also see keys left from an earlier
  // call; Reset empties it.
  ReadChartMap(m, body);
  ReadChartText(m, "title", &title);
  ReadChartText(m, "serieType", &serieType);
  ReadChartColor(m, "color", &color);
  ReadChartInt(m, "palette", &palette);
  ReadChartInt(m, "sort", &sort);
  // "marksstyle" is the gate for the marks: without it "marksAngle" and "marksfont" are ignored.
  // The value -1 hides the marks, and WriteOptions writes the same -1 for hidden ones.
  if (m.exists("marksstyle")) {
    ReadChartInt(m, "marksstyle", &marksStyle);
    marksShown = marksStyle != -1;
    ReadChartInt(m, "marksAngle", &marksAngle);
    if (m.exists("marksfont")) marksFont.ReadText(m.getValueDef("marksfont", ""));
  }
  ReadChartInt(m, "depth", &depth);
  ReadChartBool(m, "dark3d", &dark3d);
  // Presence is tested first because empty and absent differ: "pen=" hides the pen, while no "pen"
  // key leaves it as it was. The same holds for the gradient.
  if (m.exists("gradient")) gradient.ReadText(m.getValueDef("gradient", ""));
  if (m.exists("brush")) brush.ReadText(m.getValueDef("brush", ""), images);
  if (m.exists("pen")) pen.ReadText(m.getValueDef("pen", ""));
  // The type-specific keys follow the series' own type, else the chart's.
  const std::string& type = serieType.empty() ? chartType : serieType;
  for (const TypeKey& k : TypeKeys(type)) {
    if (k.number) ReadChartInt(m, k.key, &(this->*k.number));
    if (k.flag) ReadChartBool(m, k.key, &(this->*k.flag));
  }
  if (IsType(type, "line", "horzline") || IsType(type, "point")) {
    if (m.exists("point")) ReadPoint(m.getValueDef("point", ""));
  }
}

void TChartserieinfo::ReadText(std::string_view body, const std::string& chartType,
                               const TImageinfos& images) {
  for (const TChartBlock& block : ReadChartBlocks(body)) {
    // A "<datasource>" block with an empty body is passed over, so the present points stay instead
    // of being cleared.
    if (block.Is("<option>") && !block.body.empty()) ReadOptions(block.body, chartType, images);
    if (block.Is("<datasource>") && !block.body.empty()) dataSource.ReadText(block.body);
  }
}

void TChartserieinfo::WriteOptions(const std::string& chartType, TImageinfos& images) {
  core::TStringMap& m = *Options_;
  if (!serieType.empty()) m.setValue("serieType", serieType);
  if (!title.empty()) m.setValue("title", title);
  m.setValue("color", ChartColorText(color));
  m.setInt("palette", palette);
  m.setInt("sort", sort);
  // Hidden marks set the style alone; angle and font entries already in the map stay as they were
  // read.
  if (marksShown) {
    m.setInt("marksstyle", marksStyle);
    m.setInt("marksAngle", marksAngle);
    m.setValue("marksfont", marksFont.WriteText());
  } else {
    m.setInt("marksstyle", -1);
  }
  m.setInt("depth", depth);
  m.setValue("dark3d", BoolText(dark3d));
  // Written even when hidden, as an empty value: leaving the key out would make a reader keep its
  // default, which for the pen is visible.
  m.setValue("gradient", gradient.WriteText());
  // May add the brush's picture to images, which is why the list is not const here.
  m.setValue("brush", brush.WriteText(images));
  m.setValue("pen", pen.WriteText());
  // Written by the chart's type.
  for (const TypeKey& k : TypeKeys(chartType)) {
    if (k.number) m.setInt(k.key, this->*k.number);
    if (k.flag) m.setValue(k.key, BoolText(this->*k.flag));
  }
  // The key is written for a shown marker only, since ReadPoint takes its presence as shown.
  if (IsType(chartType, "line", "horzline") && pointShown) m.setValue("point", PointText());
}

std::string TChartserieinfo::WriteText(const std::string& chartType, TImageinfos& images) {
  std::string body;
  if (hasOptions) {
    WriteOptions(chartType, images);
    body += WriteChartBlock("<option>", ChartMapText(*Options_));
  }
  // Written even without points, unlike the options.
  body += dataSource.WriteText();
  return WriteChartBlock("<chartserie name=" + name + ">", ChartBody(body));
}

// Names are not compared, so two series may share one. The reference stays valid while the list
// grows, until Clear.
TChartserieinfo& TChartSerieInfos::Add(const std::string& name) {
  Items_.push_back(std::make_unique<TChartserieinfo>());
  Items_.back()->name = name;
  return *Items_.back();
}

}  // namespace tw::model
