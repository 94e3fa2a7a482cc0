#pragma once
// The series of a chart: options (kept in a map so that unknown keys survive), marks, colours,
// the type-specific settings of line, bar and pie series, and the data source of points and
// dynamic points.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/chart/chart_parts.h"

namespace tw::core {
class TStringMap;
}

namespace tw::model {

class TPointInfo {
 public:
  TPointInfo();
  ~TPointInfo();
  uint32_t color = kChartWhite;
  std::string text, value, zb;
  core::TStringMap& Options() { return *Options_; }
  void ReadText(std::string_view body);
  std::string WriteText();

 private:
  std::unique_ptr<core::TStringMap> Options_;
};

struct TDynamicPointInfo {
  std::string zbs, texts;
  void ReadText(std::string_view body);
  std::string WriteText() const;
};

// Points and dynamic points in their order.
class TDataSource {
 public:
  struct Item {
    std::unique_ptr<TPointInfo> point;           // one of the two is set
    std::unique_ptr<TDynamicPointInfo> dynamic;
  };
  int Count() const { return static_cast<int>(Items_.size()); }
  Item& Items(int index) { return Items_.at(static_cast<size_t>(index)); }
  void Clear() { Items_.clear(); }
  TPointInfo& AddPoint();
  TDynamicPointInfo& AddDynamicPoint();
  // A new point before the item at index (at the end for the count).
  TPointInfo& InsertPoint(int index);
  void Delete(int index) { Items_.erase(Items_.begin() + index); }
  // Replaces the items by the "<point>" and "<dynamicpoint>" blocks with a body.
  void ReadText(std::string_view body);
  std::string WriteText();

 private:
  std::vector<Item> Items_;
};

class TChartserieinfo {
 public:
  TChartserieinfo();
  ~TChartserieinfo();
  void Reset();
  // The series block's body. chartType is the chart's series type, used when the series has
  // none of its own.
  void ReadText(std::string_view body, const std::string& chartType, const TImageinfos& images);
  // The "<chartserie name=...>" block; the type-specific keys follow the chart's type.
  std::string WriteText(const std::string& chartType, TImageinfos& images);

  core::TStringMap& Options() { return *Options_; }
  std::string name;
  std::string serieType;
  std::string title;
  bool hasOptions = false;
  uint32_t color = kChartRed;
  int palette = 0;
  int sort = 0;
  bool marksShown = true;
  int marksStyle = 0;
  int marksAngle = 0;
  TFontinfo marksFont;
  int depth = 5;
  bool dark3d = true;
  TDataSource dataSource;
  TGradientinfo gradient;
  TBrushInfo brush;
  TPenInfo pen;
  int barStyle = 0;
  int barWidthPercent = 75;
  int horzRadius = 0, vertRadius = 0;
  int totalAngle = 360;
  int rotation = 0;  // "ratation"
  bool usePattern = false;
  int explodeBiggest = 0;
  int explode = 0;
  int height3d = 0;
  bool stairs = false;
  bool pointShown = false;
  int pointStyle = 0, pointWidth = 4, pointHeight = 4;

 private:
  void ReadOptions(std::string_view body, const std::string& chartType,
                   const TImageinfos& images);
  void WriteOptions(const std::string& chartType, TImageinfos& images);
  void ReadPoint(const std::string& text);
  std::string PointText() const;

  std::unique_ptr<core::TStringMap> Options_;
};

class TChartSerieInfos {
 public:
  int Count() const { return static_cast<int>(Items_.size()); }
  TChartserieinfo& Items(int index) const { return *Items_.at(static_cast<size_t>(index)); }
  TChartserieinfo& Add(const std::string& name);
  void Clear() { Items_.clear(); }

 private:
  std::vector<std::unique_ptr<TChartserieinfo>> Items_;
};

}  // namespace tw::model
