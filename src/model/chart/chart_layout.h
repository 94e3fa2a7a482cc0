#pragma once
// The frame of a chart: its four axes, four titles, the legend and the 3-D view, each with its
// defaults, a reader of its block and a writer.
#include <array>
#include <string>
#include <string_view>

#include "model/chart/chart_parts.h"

namespace tw::model {

class TAxisInfo {
 public:
  enum Kind { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };
  explicit TAxisInfo(int kind) : Kind_(kind) { Reset(); }
  void Reset();
  // The block: its tag line (for "visible") and body.
  void ReadText(std::string_view tagLine, std::string_view body);
  std::string WriteText() const;
  int Kind() const { return Kind_; }
  // "<leftaxis>", "<rightaxis>", "<topaxis>" or "<bottomaxis>".
  const char* Tag() const;

  bool visible = true;
  bool titleShown = false;
  std::string title;
  int titleAngle = 0;
  int titleSize = 0;
  TFontinfo titleFont;
  int titleCharSpace = 0;
  bool labelsShown = true;
  int labelsStyle = 0;
  int labelsAngle = 0;
  int labelsSize = 0;
  TFontinfo labelsFont;
  int labelsCharSpace = 0;
  bool labelsMultiline = false;
  int labelsMinSeparation = 0;

 private:
  int Kind_;
};

class TAxisInfos {
 public:
  void Reset();
  void ReadText(std::string_view tagLine, std::string_view body);
  std::string WriteText() const;
  TAxisInfo& Axis(int kind) { return Axes_.at(static_cast<size_t>(kind)); }
  const TAxisInfo& Axis(int kind) const { return Axes_.at(static_cast<size_t>(kind)); }
  bool written = true;
  bool behind = true;

 private:
  std::array<TAxisInfo, 4> Axes_{TAxisInfo(0), TAxisInfo(1), TAxisInfo(2), TAxisInfo(3)};
};

struct TTitleInfo {
  int kind = 0;  // 0 main, 1 sub, 2 foot, 3 sub-foot
  bool shown = false;
  TFontinfo font;
  std::string text;
  void Reset();
  void ReadText(std::string_view body);
  std::string WriteText() const;
  const char* Tag() const;
};

class TTitleInfos {
 public:
  TTitleInfos();
  void Reset();
  void ReadText(std::string_view body);
  std::string WriteText() const;
  TTitleInfo& Title(int kind) { return Titles_.at(static_cast<size_t>(kind)); }

 private:
  std::array<TTitleInfo, 4> Titles_;
};

struct TLengendinfo {
  bool shown = true;
  int legendStyle = 0;
  int legendButtonStyle = 0;
  int legendTextStyle = 0;
  int position = 1;
  std::string legendTitle;
  TFontinfo font;
  void Reset() { *this = TLengendinfo(); }
  // A negative "positionstyle" hides the legend and the other keys are not read.
  void ReadText(std::string_view body);
  std::string WriteText() const;
};

struct TOption3dInfo {
  bool on = false;
  bool isOrthogonal = true;
  int orthogonalAngle = 45;
  int view3dRate = 0;
  int zoomRate = 100;
  int zoomTextRate = 100;
  bool rotate = false;
  void Reset() { *this = TOption3dInfo(); }
  // "view3drate" above 0 turns the view on; off, nothing else is read.
  void ReadText(std::string_view body);
  // The "<3D>" block, '' when the view is off.
  std::string WriteText() const;
};

}  // namespace tw::model
