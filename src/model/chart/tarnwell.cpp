/*
 * Turns one chart, and the list of a report's charts, into tag markup and back. Reading resets a
 * chart and then hands each block to the member that parses it, while writing collects the
 * members' blocks again in a fixed order. Options_ lives on between a read and the next write, so
 * keys without a field of their own are written back. The list owns its charts; a chart keeps a
 * plain pointer to its list and uses it to keep names distinct and to get new ones.
 */
#include "model/chart/tarnwell.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/chart/chart_names.h"
#include "model/chart/chart_text.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"

namespace tw::model {

TTarnwellInfo::TTarnwellInfo(TTarnwellList* owner)
    : Owner_(owner), Options_(std::make_unique<core::TStringMap>("\r\n", "=")) {}

// Defined here because the header only forward-declares TStringMap, and unique_ptr needs the
// complete type to delete it.
TTarnwellInfo::~TTarnwellInfo() = default;

// These values repeat the member initialisers in the header; the two have to change together, or a
// reread chart starts differently from a new one.
void TTarnwellInfo::Reset() {
  Options_->clear();
  chartTheme = 0;
  ownerRpfName.clear();
  linkToCell.clear();
  color = kChartWhite;
  multiBarStyle = 1;
  multiPie = 0;
  serieType = "bar";
  series.Clear();
  axes.Reset();
  titles.Reset();
  legend.Reset();
  option3d.Reset();
  images.Clear();
}

void TTarnwellInfo::SetName(const std::string& name) {
  if (text::AnsiSameText(name, Name_)) return;
  if (Owner_) {
    TTarnwellInfo* other = Owner_->FindByName(name);
    if (other && other != this) throw core::Exception("统计图名字已经存在" + name);
  }
  Name_ = name;
}

void TTarnwellInfo::ReadText(std::string_view text) {
  Reset();
  ReadBlocks(text);
}

void TTarnwellInfo::ReadBlocks(std::string_view text) {
  for (const TChartBlock& block : ReadChartBlocks(text)) {
    if (block.Is("<tarnwell>")) {
      std::string name = core::TTextLoader::GetAttr(block.Attrs(), "name", "");
      // A block without a name renames a chart that has a list to a fresh name; a chart without a
      // list keeps the name it has.
      if (name.empty() && Owner_) name = Owner_->NewName();
      if (!name.empty()) SetName(name);
      ReadBlocks(block.body);
    } else if (block.Is("<option>")) {
      ReadOption(block.body);
    } else if (block.Is("<images>")) {
      images.ReadText(block.body);
    } else if (block.Is("<chartseries>")) {
      // Series are read with serieType and images as they stand now, so the option and images
      // blocks have to come first, as WriteText puts them.
      ReadSeries(block.body);
    } else if (block.Is("<axises>")) {
      axes.ReadText(block.tagLine, block.body);
    } else if (block.Is("<titles>")) {
      titles.ReadText(block.body);
    } else if (block.Is("<legend>")) {
      legend.ReadText(block.body);
    } else if (block.Is("<3D>")) {
      option3d.ReadText(block.body);
    }
  }
}

void TTarnwellInfo::ReadOption(std::string_view body) {
  core::TStringMap& m = *Options_;
  ReadChartMap(m, body);
  auto intOrZero = [&m](const char* key, int* value) {
    // Just a key that is present replaces the field, so multiBarStyle keeps its 1 from Reset when
    // the key is absent.
    if (m.exists(key)) *value = m.getInt(key, 0);
  };
  intOrZero("charttheme", &chartTheme);
  intOrZero("multibarstyle", &multiBarStyle);
  intOrZero("multipie", &multiPie);
  ReadChartText(m, "ownerRpfname", &ownerRpfName);
  ReadChartText(m, "linktocell", &linkToCell);
  ReadChartColor(m, "color", &color);
  // An option block without serieType leaves it empty; "bar" from Reset survives only when there
  // is no option block.
  serieType = m.getValueDef("serieType", "");
}

void TTarnwellInfo::ReadSeries(std::string_view body) {
  series.Clear();
  for (const TChartBlock& block : ReadChartBlocks(body)) {
    // An "<option>" directly in the series list is recognised and ignored.
    if (!block.Is("<chartserie>") || block.body.empty()) continue;
    std::string name;
    core::LoadParam(block.Attrs(), "name", &name);
    series.Add(name).ReadText(block.body, serieType, images);
  }
}

std::string TTarnwellInfo::WriteText() {
  // Writes into the chart's own map, so saving also brings Options() up to date with the fields.
  core::TStringMap& m = *Options_;
  m.setInt("charttheme", chartTheme);
  m.setValue("ownerRpfname", ownerRpfName);
  m.setValue("linktocell", linkToCell);
  m.setValue("color", ChartColorText(color));
  m.setInt("multibarstyle", multiBarStyle);
  m.setInt("multipie", multiPie);
  m.setValue("serieType", serieType);
  // Series first: a brush may add an image, and the images are written before the series.
  std::string seriesText;
  for (int i = 0; i < series.Count(); ++i)
    seriesText += series.Items(i).WriteText(serieType, images);
  std::string body = WriteChartBlock("<option>", ChartMapText(m), false);
  body += images.WriteText();
  body += WriteChartBlock("<chartseries>", ChartBody(seriesText));
  body += axes.WriteText();
  body += titles.WriteText();
  body += legend.WriteText();
  body += option3d.WriteText();
  return WriteChartBlock("<tarnwell name=" + Name_ + ">", ChartBody(body));
}

std::string TTarnwellInfo::WriteTrimmedText() {
  std::string text = WriteText();
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out += TrimText(std::string_view(text).substr(start, end - start));
    out += "\r\n";
    // Steps over the CR LF. For a last line without one, end is the text size and this ends the
    // loop.
    start = end + 2;
  }
  return out;
}

void TTarnwellInfo::Assign(TTarnwellInfo& other) {
  if (&other == this) return;
  // The description is copied, the name stays: two charts of a list never share one.
  std::string body;
  // The blocks hold their own strings, so they outlive the temporary text. WriteText may add brush
  // images to the other chart.
  for (const TChartBlock& block : ReadChartBlocks(other.WriteText()))
    if (block.Is("<tarnwell>")) body = block.body;
  ReadText(body);
}

TTarnwellList::TTarnwellList() = default;
TTarnwellList::~TTarnwellList() = default;

void TTarnwellList::ReadText(std::string_view text) {
  Clear();
  for (const TChartBlock& block : ReadChartBlocks(text)) {
    if (block.Is("<tarnwells>")) {
      // The whole block was given: its content holds the charts.
      ReadText(block.body);
      return;
    }
    if (!block.Is("<tarnwell>") || block.body.empty()) continue;
    // The chart knows its list before it joins it, so SetName and NewName check against the charts
    // already read. A repeated name raises here and leaves those earlier charts in the list.
    auto chart = std::make_unique<TTarnwellInfo>(this);
    std::string name;
    if (core::LoadParam(block.Attrs(), "name", &name)) chart->SetName(name);
    if (chart->Name().empty()) chart->SetName(NewName());
    chart->ReadText(block.body);
    Add(std::move(chart));
  }
}

std::string TTarnwellList::WriteText() {
  if (Items_.empty()) return {};
  std::string body;
  for (auto& chart : Items_) body += chart->WriteText();
  return WriteChartBlock("<tarnwells>", ChartBody(body));
}

TTarnwellInfo* TTarnwellList::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Items_[static_cast<size_t>(index)].get();
}

int TTarnwellList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (text::AnsiSameText(Items_[static_cast<size_t>(i)]->Name(), name)) return i;
  return -1;
}

TTarnwellInfo* TTarnwellList::FindByName(std::string_view name) const {
  // An absent name gives -1, which Items turns into nullptr.
  return Items(IndexOfName(name));
}

int TTarnwellList::Add(std::unique_ptr<TTarnwellInfo> chart) {
  // The chart must not be null. When this raises, the chart is destroyed with the parameter.
  if (FindByName(chart->Name())) throw core::Exception("有相同名字的统计图存在!");
  chart->SetOwner(this);
  Items_.push_back(std::move(chart));
  return Count() - 1;
}

void TTarnwellList::Delete(int index) {
  // Destroys the chart, so pointers to it dangle, and later charts move down by one index.
  if (index >= 0 && index < Count()) Items_.erase(Items_.begin() + index);
}

std::string TTarnwellList::NewName() const {
  return FirstFreeName("tarnwell", Count(), "错误的统计图名字!",
                       [this](const std::string& n) { return FindByName(n) != nullptr; });
}

}  // namespace tw::model
