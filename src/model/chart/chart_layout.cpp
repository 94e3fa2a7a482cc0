/*
 * Reads and writes the layout part of a chart's text: axes, titles, legend and 3D options. The
 * group classes split their body into tagged blocks and hand each to the members whose Tag
 * matches; a member then looks up its keys in a BodyMap, so line order inside a block does not
 * matter. Keys and blocks that are absent mostly leave the fields as they were, so Reset has to
 * come before ReadText where defaults are wanted.
 */
#include "model/chart/chart_layout.h"

#include "core/key_value.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/chart/chart_text.h"
#include "model/prop_text.h"

namespace tw::model {

namespace {

const char* BoolText(bool b) { return b ? "true" : "false"; }

// The key=value lines of a block body.
class BodyMap : public core::TStringMap {
 public:
  explicit BodyMap(std::string_view body) : core::TStringMap("\r\n", "=") { mergeStr(body); }
};

void Put(std::string* body, std::string_view name, std::string_view value) {
  core::setValue(body, name, value);
}
void Put(std::string* body, std::string_view name, int value) {
  core::setValue(body, name, std::to_string(value));
}

// An absent key leaves the font untouched, while a key with an empty value is still passed to the
// font's own reader.
void ReadFont(const core::TStringMap& map, std::string_view key, TFontinfo* font) {
  if (map.exists(key)) font->ReadText(map.getValueDef(key, ""));
}

}  // namespace

const char* TAxisInfo::Tag() const {
  static const char* kTags[] = {"<leftaxis>", "<rightaxis>", "<topaxis>", "<bottomaxis>"};
  // Kind_ is the index, so the order of the tags has to follow the numbers of the kinds.
  return kTags[Kind_];
}

void TAxisInfo::Reset() {
  bool vertical = Kind_ == kLeft || Kind_ == kRight;
  // By default only the left and bottom axes show. Kind_ itself is not reset, as it ties the
  // object to its tag.
  visible = Kind_ == kLeft || Kind_ == kBottom;
  titleShown = false;
  title.clear();
  titleAngle = vertical ? 0 : 90;
  titleSize = 0;
  titleFont.Reset();
  titleCharSpace = 0;
  labelsShown = true;
  labelsStyle = labelsAngle = labelsSize = 0;
  labelsFont.Reset();
  labelsCharSpace = 0;
  labelsMultiline = false;
  labelsMinSeparation = vertical ? 20 : 0;
}

void TAxisInfo::ReadText(std::string_view tagLine, std::string_view body) {
  // An axis written visible carries no attribute and reads back visible.
  visible = core::TTextLoader::GetAttr(core::TTextLoader::GetTagBody(tagLine), "visible",
                                       "true") == "true";
  // A hidden axis is written with an empty body, so there is nothing more to read; its other
  // fields keep their values.
  if (!visible) return;
  BodyMap m(body);
  ReadChartText(m, "title", &title);
  // A title of blanks is kept in the field but not shown, and its angle, size and font are then
  // not read.
  titleShown = !TrimText(title).empty();
  if (titleShown) {
    ReadChartInt(m, "titleAngle", &titleAngle);
    ReadChartInt(m, "titlesize", &titleSize);
    ReadFont(m, "titlefont", &titleFont);
    ReadChartInt(m, "titlecharspace", &titleCharSpace);
  }
  labelsShown = true;
  // The "lables" spelling is part of the stored text. WriteText uses the same keys, so changing
  // one side alone would lose the setting on the next read.
  ReadChartInt(m, "axislablesStyle", &labelsStyle);
  ReadChartInt(m, "lablesAngle", &labelsAngle);
  ReadChartInt(m, "lablesSize", &labelsSize);
  ReadFont(m, "lablesFont", &labelsFont);
  ReadChartInt(m, "lablescharSpace", &labelsCharSpace);
  ReadChartBool(m, "lablesMultiline", &labelsMultiline);
  ReadChartInt(m, "lablesMinSeparation", &labelsMinSeparation);
}

std::string TAxisInfo::WriteText() const {
  std::string tag = Tag();
  if (!visible) {
    // Goes in before the closing bracket: "<leftaxis>" becomes "<leftaxis visible=false>". A
    // visible axis gets no attribute, which ReadText takes as true.
    tag.insert(tag.size() - 1, " visible=false");
    return WriteChartBlock(tag, "");
  }
  std::string body;
  if (!title.empty()) {
    Put(&body, "title", title);
    Put(&body, "titleAngle", titleAngle);
    Put(&body, "titlesize", titleSize);
    Put(&body, "titlefont", titleFont.WriteText());
    Put(&body, "titlecharspace", titleCharSpace);
  }
  Put(&body, "axislablesStyle", labelsStyle);
  Put(&body, "lablesAngle", labelsAngle);
  Put(&body, "lablesSize", labelsSize);
  Put(&body, "lablesFont", labelsFont.WriteText());
  Put(&body, "lablescharSpace", labelsCharSpace);
  Put(&body, "lablesMultiline", BoolText(labelsMultiline));
  Put(&body, "lablesMinSeparation", labelsMinSeparation);
  return WriteChartBlock(tag, body);
}

void TAxisInfos::Reset() {
  for (TAxisInfo& axis : Axes_) axis.Reset();
  written = true;
  behind = true;
}

void TAxisInfos::ReadText(std::string_view tagLine, std::string_view body) {
  // A missing attribute reads as false here, although Reset sets true; WriteText therefore always
  // writes it out.
  behind = core::TTextLoader::GetAttr(core::TTextLoader::GetTagBody(tagLine), "behind", "") ==
           "true";
  // An axis without a block in the body keeps its present state, and blocks with an unknown tag
  // are passed over.
  for (const TChartBlock& block : ReadChartBlocks(body))
    for (TAxisInfo& axis : Axes_)
      if (block.Is(axis.Tag())) axis.ReadText(block.tagLine, block.body);
}

std::string TAxisInfos::WriteText() const {
  std::string body;
  for (int kind : {TAxisInfo::kLeft, TAxisInfo::kRight, TAxisInfo::kTop, TAxisInfo::kBottom})
    body += Axis(kind).WriteText();
  return WriteChartBlock(std::string("<axises behind=") + BoolText(behind) + ">",
                         ChartBody(body));
}

const char* TTitleInfo::Tag() const {
  static const char* kTags[] = {"<maintitle>", "<subtitle>", "<foottitle>", "<subfoottitle>"};
  return kTags[kind];
}

void TTitleInfo::Reset() {
  shown = false;
  font.Reset();
  text.clear();
}

void TTitleInfo::ReadText(std::string_view body) {
  BodyMap m(body);
  ReadChartText(m, "text", &text);
  ReadFont(m, "titlefont", &font);
  // Being shown follows from the text alone. Unlike an axis title, the text is not trimmed here,
  // so blanks count as a title.
  shown = !text.empty();
}

std::string TTitleInfo::WriteText() const {
  // A title without text writes no block at all.
  if (text.empty()) return {};
  std::string body;
  Put(&body, "text", text);
  Put(&body, "titlefont", font.WriteText());
  return WriteChartBlock(Tag(), body);
}

TTitleInfos::TTitleInfos() {
  // The kind is the title's index and picks its tag, so it is set once here and Reset leaves it
  // alone.
  for (int i = 0; i < 4; ++i) Titles_[static_cast<size_t>(i)].kind = i;
}

void TTitleInfos::Reset() {
  for (TTitleInfo& t : Titles_) t.Reset();
}

void TTitleInfos::ReadText(std::string_view body) {
  for (const TChartBlock& block : ReadChartBlocks(body))
    for (TTitleInfo& t : Titles_)
      if (block.Is(t.Tag())) t.ReadText(block.body);
}

std::string TTitleInfos::WriteText() const {
  std::string body;
  for (const TTitleInfo& t : Titles_) body += t.WriteText();
  return WriteChartBlock("<titles>", ChartBody(body));
}

void TLengendinfo::ReadText(std::string_view body) {
  BodyMap m(body);
  // Read into a copy so that the hidden mark does not overwrite the position: with position 2,
  // "positionstyle=-1" hides the legend and position stays 2. A missing key does not hide it.
  int pos = position;
  ReadChartInt(m, "positionstyle", &pos);
  if (m.exists("positionstyle") && pos < 0) {
    shown = false;
    return;
  }
  shown = true;
  position = pos;
  ReadChartInt(m, "legendstyle", &legendStyle);
  ReadChartInt(m, "legendbuttonstyle", &legendButtonStyle);
  ReadChartInt(m, "legendtextstyle", &legendTextStyle);
  ReadChartText(m, "legendtitle", &legendTitle);
  ReadFont(m, "legendfont", &font);
}

std::string TLengendinfo::WriteText() const {
  std::string body;
  if (!shown) {
    // Any negative value would read back as hidden. The legend's other settings are not written,
    // so they do not survive saving while it is hidden.
    Put(&body, "positionstyle", -1);
    return WriteChartBlock("<legend>", body);
  }
  Put(&body, "positionstyle", position);
  Put(&body, "legendstyle", legendStyle);
  Put(&body, "legendbuttonstyle", legendButtonStyle);
  Put(&body, "legendtextstyle", legendTextStyle);
  Put(&body, "legendtitle", legendTitle);
  Put(&body, "legendfont", font.WriteText());
  return WriteChartBlock("<legend>", body);
}

void TOption3dInfo::ReadText(std::string_view body) {
  BodyMap m(body);
  ReadChartInt(m, "view3drate", &view3dRate);
  // The rate doubles as the switch: 0 or less turns 3D off and the remaining keys are skipped.
  // Without the key, the rate already held decides.
  on = view3dRate > 0;
  if (!on) return;
  ReadChartBool(m, "isorthogonal", &isOrthogonal);
  ReadChartInt(m, "orthogonalAngle", &orthogonalAngle);
  ReadChartInt(m, "zoomrate", &zoomRate);
  ReadChartInt(m, "zoomtextrate", &zoomTextRate);
  ReadChartBool(m, "rotate", &rotate);
}

std::string TOption3dInfo::WriteText() const {
  // With 3D off no block is written at all, so a reader gets the off state from its own defaults
  // and not from this text.
  if (!on) return {};
  std::string body;
  Put(&body, "isorthogonal", BoolText(isOrthogonal));
  Put(&body, "orthogonalAngle", orthogonalAngle);
  Put(&body, "view3drate", view3dRate);
  Put(&body, "zoomrate", zoomRate);
  Put(&body, "zoomtextrate", zoomTextRate);
  Put(&body, "rotate", BoolText(rotate));
  return WriteChartBlock("<3D>", body);
}

}  // namespace tw::model
