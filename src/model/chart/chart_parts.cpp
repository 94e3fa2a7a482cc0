/*
 * Turns the small parts of a chart into "a=1;b=2" parameter text and back, and keeps the embedded
 * images as named byte strings. Numbers and colours whose key is absent or unreadable keep their
 * value, so a caller that wants defaults resets the part first. Brushes tie the parts to the image
 * list: reading one copies a picture out of the list, so the images must be read earlier, and
 * writing one may add a picture, so the "<images>" block must be written later.
 */
#include "model/chart/chart_parts.h"

#include "core/key_value.h"
#include "core/number_text.h"
#include "core/text_loader.h"
#include "model/chart/chart_names.h"
#include "model/chart/chart_text.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

void ParamInt(std::string_view text, const char* key, int* value) {
  std::string v;
  int n = 0;
  if (core::LoadParam(text, key, &v) && core::TryParseInt(v, &n)) *value = n;
}

void ParamColor(std::string_view text, const char* key, uint32_t* value) {
  std::string v;
  if (core::LoadParam(text, key, &v)) ParseChartColor(v, value);
}

// For colours kept as signed decimals. The field itself seeds n, so an absent key casts back to
// the same colour.
void ParamDecimalColor(std::string_view text, const char* key, uint32_t* value) {
  int n = static_cast<int>(*value);
  ParamInt(text, key, &n);
  *value = static_cast<uint32_t>(n);
}

}  // namespace

void TFontinfo::ReadText(std::string_view text) {
  core::LoadParam(text, "fn", &name);
  ParamInt(text, "sz", &size);
  ParamColor(text, "cl", &color);
  int s = style;
  ParamInt(text, "stl", &s);
  // The number is parsed as an int and cut to its low byte: 257 would become 1.
  style = static_cast<uint8_t>(s);
}

std::string TFontinfo::WriteText() const {
  std::string s;
  core::PutParam(&s, "fn", name);
  core::PutParam(&s, "sz", std::to_string(size));
  core::PutParam(&s, "cl", ChartColorText(color));
  core::PutParam(&s, "stl", std::to_string(style));
  return s;
}

void TPenInfo::ReadText(std::string_view text) {
  // An empty text changes this flag alone; colour, width and style keep their former values.
  shown = !text.empty();
  if (!shown) return;
  ParamColor(text, "cl", &color);
  ParamInt(text, "w", &width);
  ParamInt(text, "stl", &style);
}

std::string TPenInfo::WriteText() const {
  if (!shown) return {};
  std::string s;
  core::PutParam(&s, "cl", ChartColorText(color));
  core::PutParam(&s, "w", std::to_string(width));
  core::PutParam(&s, "stl", std::to_string(style));
  return s;
}

void TGradientinfo::ReadText(std::string_view text) {
  shown = !text.empty();
  if (!shown) return;
  ParamInt(text, "balance", &balance);
  ParamInt(text, "direction", &direction);
  ParamDecimalColor(text, "scl", &startColor);
  ParamDecimalColor(text, "ecl", &endColor);
  ParamDecimalColor(text, "mcl", &midColor);
}

std::string TGradientinfo::WriteText() const {
  if (!shown) return {};
  std::string s;
  core::PutParam(&s, "balance", std::to_string(balance));
  core::PutParam(&s, "direction", std::to_string(direction));
  // Signed, because the reader parses into an int: 0xFFFFFF gives 16777215, and 0xFF000005 gives
  // -16777211.
  core::PutParam(&s, "scl", std::to_string(static_cast<int32_t>(startColor)));
  core::PutParam(&s, "ecl", std::to_string(static_cast<int32_t>(endColor)));
  core::PutParam(&s, "mcl", std::to_string(static_cast<int32_t>(midColor)));
  return s;
}

void TBrushInfo::ReadText(std::string_view text, const TImageinfos& images) {
  ParamColor(text, "cl", &color);
  ParamInt(text, "stl", &style);
  std::string img;
  // Without the key, name and picture both stay. A name the list does not hold is kept but empties
  // the picture, and the next WriteText then clears the name as well.
  if (core::LoadParam(text, "img", &img)) {
    imageName = img;
    const TImageInfo* image = img.empty() ? nullptr : images.FindByName(img);
    picture = image ? image->data : std::string();
  }
}

std::string TBrushInfo::WriteText(TImageinfos& images) {
  if (picture.empty()) {
    imageName.clear();
  } else {
    const TImageInfo* image = imageName.empty() ? nullptr : images.FindByName(imageName);
    // The name is reused while its image still holds the same bytes. The list is searched by name
    // and not by content.
    if (!image || image->data != picture) imageName = images.Add(images.NewName(), picture).name;
  }
  std::string s;
  core::PutParam(&s, "cl", ChartColorText(color));
  core::PutParam(&s, "stl", std::to_string(style));
  core::PutParam(&s, "img", imageName);
  return s;
}

TImageInfo* TImageinfos::FindByName(std::string_view name) const {
  for (const auto& image : Items_)
    if (text::AnsiSameText(image->name, name)) return image.get();
  return nullptr;
}

std::string TImageinfos::NewName() const {
  // With two images "a" and "img2" the search starts at "img2", finds it taken and returns "img3".
  return FirstFreeName("img", Count(), "图片获得名字错误!",
                       [this](const std::string& n) { return FindByName(n) != nullptr; });
}

TImageInfo& TImageinfos::Add(const std::string& name, const std::string& data) {
  if (FindByName(name)) throw core::Exception("图片重复:" + name);
  // Each image has its own allocation, so references to it survive growth of the list and end with
  // Clear.
  Items_.push_back(std::make_unique<TImageInfo>(TImageInfo{name, data}));
  return *Items_.back();
}

// Appends to the list without clearing it. A repeated name raises from Add, and the images read
// before it stay.
void TImageinfos::ReadText(std::string_view body) {
  for (const TChartBlock& block : ReadChartBlocks(body)) {
    if (!block.Is("<image>") || block.body.empty()) continue;
    std::string name;
    core::LoadParam(block.Attrs(), "name", &name);
    Add(name, core::hexToStr(block.body));
  }
}

std::string TImageinfos::WriteText() const {
  std::string body;
  for (const auto& image : Items_)
    body += WriteChartBlock("<image name=" + image->name + ">", core::strToHex(image->data));
  return WriteChartBlock("<images>", ChartBody(body));
}

}  // namespace tw::model
