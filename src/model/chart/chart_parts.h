#pragma once
// The small parts of a chart description, each with a reset to its defaults, a reader of its
// parameter text ("a=1;b=2") and a writer: font, pen, brush and gradient; and the images
// embedded in a chart, held as the bytes of their graphic.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

class TImageinfos;

inline constexpr uint32_t kChartBlack = 0x000000;
inline constexpr uint32_t kChartWhite = 0xFFFFFF;
inline constexpr uint32_t kChartRed = 0x0000FF;

struct TFontinfo {
  std::string name = "宋体";
  int size = 9;
  uint32_t color = kChartBlack;
  uint8_t style = 0;      // 1 bold, 2 italic, 4 underline, 8 strike-out
  uint8_t charset = 134;  // never written

  void Reset() { *this = TFontinfo(); }
  // "fn", "sz", "cl", "stl"; absent keys and bad values keep the fields.
  void ReadText(std::string_view text);
  std::string WriteText() const;
};

struct TPenInfo {
  bool shown = true;
  uint32_t color = kChartBlack;
  int width = 1;
  int style = 0;

  void Reset() { *this = TPenInfo(); }
  // An empty text is an invisible pen.
  void ReadText(std::string_view text);
  std::string WriteText() const;
};

struct TGradientinfo {
  bool shown = false;
  int balance = 0;
  int direction = 4;
  uint32_t startColor = kChartWhite;
  uint32_t endColor = kChartWhite;
  uint32_t midColor = kChartWhite;

  void Reset() { *this = TGradientinfo(); }
  // An empty text means no gradient. Colours are decimal integers.
  void ReadText(std::string_view text);
  std::string WriteText() const;
};

struct TBrushInfo {
  uint32_t color = kChartWhite;
  int style = 0;
  std::string imageName;
  std::string picture;  // the graphic's bytes; empty for none

  void Reset() { *this = TBrushInfo(); }
  // "img" names an image of the chart: the brush takes a copy of its picture.
  void ReadText(std::string_view text, const TImageinfos& images);
  // A picture that is not yet an image of the chart is added first under a new name; a brush
  // without picture writes an empty "img".
  std::string WriteText(TImageinfos& images);
};

struct TImageInfo {
  std::string name;
  std::string data;  // the graphic's bytes
};

class TImageinfos {
 public:
  int Count() const { return static_cast<int>(Items_.size()); }
  TImageInfo& Items(int index) const { return *Items_.at(static_cast<size_t>(index)); }
  // Without regard to case; none when absent.
  TImageInfo* FindByName(std::string_view name) const;
  // "img" followed by the count, then the next numbers: the first free name. Raises
  // "图片获得名字错误!" past 1000.
  std::string NewName() const;
  // Raises "图片重复:" and the name when an image of that name (any case) is there.
  TImageInfo& Add(const std::string& name, const std::string& data);
  void Clear() { Items_.clear(); }

  // Reads the "<image name=...>" blocks of an "<images>" body (hex data).
  void ReadText(std::string_view body);
  // The "<images>" block.
  std::string WriteText() const;

 private:
  std::vector<std::unique_ptr<TImageInfo>> Items_;
};

}  // namespace tw::model
