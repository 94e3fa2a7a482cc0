#pragma once
// Chart descriptions: TTarnwellInfo holds one chart (options, series, axes, titles, legend, 3-D
// view, embedded images) and TTarnwellList the charts of a report, read from and written to the
// report file's "<tarnwells>" block. The views hand a description to the chart control as its
// text with every line trimmed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/chart/chart_layout.h"
#include "model/chart/chart_parts.h"
#include "model/chart/chart_series.h"

namespace tw::core {
class TStringMap;
}

namespace tw::model {

class TTarnwellList;

class TTarnwellInfo {
 public:
  // owner: the list the chart belongs to (for its names), or none.
  explicit TTarnwellInfo(TTarnwellList* owner = nullptr);
  ~TTarnwellInfo();
  TTarnwellInfo(const TTarnwellInfo&) = delete;
  TTarnwellInfo& operator=(const TTarnwellInfo&) = delete;

  // Every default back; the name and the owning list stay.
  void Reset();
  // Reset, then the blocks of a chart's body (or of a whole "<tarnwell>" block, whose name is
  // taken). Raises "图片重复:" for an image name met twice.
  void ReadText(std::string_view text);
  // The "<tarnwell name=...>" block; brush pictures not yet among the images are added first.
  std::string WriteText();
  // The same with every line trimmed, as the chart control takes it.
  std::string WriteTrimmedText();
  // Reads the other chart's description; the name stays.
  void Assign(TTarnwellInfo& other);

  const std::string& Name() const { return Name_; }
  // A name equal to the current one (any case) changes nothing; a name another chart of the
  // list has raises "统计图名字已经存在" and the name.
  void SetName(const std::string& name);
  TTarnwellList* Owner() const { return Owner_; }
  void SetOwner(TTarnwellList* owner) { Owner_ = owner; }

  core::TStringMap& Options() { return *Options_; }
  int chartTheme = 0;
  std::string ownerRpfName;
  std::string linkToCell;  // the cell the chart belongs to
  uint32_t color = kChartWhite;
  int multiBarStyle = 1;
  int multiPie = 0;
  std::string serieType = "bar";
  TChartSerieInfos series;
  TAxisInfos axes;
  TTitleInfos titles;
  TLengendinfo legend;
  TOption3dInfo option3d;
  TImageinfos images;

 private:
  void ReadBlocks(std::string_view text);
  void ReadOption(std::string_view body);
  void ReadSeries(std::string_view body);

  std::string Name_;
  TTarnwellList* Owner_;
  std::unique_ptr<core::TStringMap> Options_;
};

class TTarnwellList {
 public:
  TTarnwellList();
  ~TTarnwellList();
  TTarnwellList(const TTarnwellList&) = delete;
  TTarnwellList& operator=(const TTarnwellList&) = delete;

  // Replaces every chart by those of the text (a "<tarnwells>" block or its content): each
  // "<tarnwell>" block with a body, named by its "name" or a new name.
  void ReadText(std::string_view text);
  // The "<tarnwells>" block with every chart; '' for an empty list.
  std::string WriteText();

  int Count() const { return static_cast<int>(Items_.size()); }
  // Chart i, or none outside the list.
  TTarnwellInfo* Items(int index) const;
  // Names compare without regard to case; -1 / none when absent.
  int IndexOfName(std::string_view name) const;
  TTarnwellInfo* FindByName(std::string_view name) const;
  // Takes the chart, appends it and answers its index; a chart whose name another chart has
  // raises "有相同名字的统计图存在!".
  int Add(std::unique_ptr<TTarnwellInfo> chart);
  void Delete(int index);
  void Clear() { Items_.clear(); }
  // "tarnwell" followed by the count, then the next numbers: the first free name. Raises
  // "错误的统计图名字!" past 1000.
  std::string NewName() const;

 private:
  std::vector<std::unique_ptr<TTarnwellInfo>> Items_;
};

}  // namespace tw::model
