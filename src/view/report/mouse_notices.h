#pragma once
// The queued mouse notices of a report view: a point in logical coordinates, the view and a
// text map of name=value pairs. Notices of one kind at one point with the same map merge while
// they wait.
#include <memory>
#include <string>

#include "core/interfaced_object.h"
#include "core/listeners.h"

namespace tw::core {
class TStringMap;
}

namespace tw::view {

class TReportView;

class TMouseNotify : public core::TMyInterfacedObject, public core::IAsynNotifyInfo {
 public:
  TMouseNotify(int x, int y, TReportView* view);
  ~TMouseNotify() override;
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  // "x,y," and the map's text.
  std::string GetText() override;
  bool CanMerge() override { return true; }

  int X() const { return x_; }
  int Y() const { return y_; }
  TReportView* View() const { return view_; }
  // Pairs name=value separated by CR LF.
  core::TStringMap& Map() { return *map_; }

 private:
  int x_, y_;
  TReportView* view_;
  std::unique_ptr<core::TStringMap> map_;
};

// Posted after mouse moves (key 1) with the selection's sum when asked.
class TMouseOverCellNotify : public TMouseNotify {
 public:
  using TMouseNotify::TMouseNotify;
};

// Posted after clicks (key 2) with "bk".
class TClickCellNotify : public TMouseNotify {
 public:
  using TMouseNotify::TMouseNotify;
};

}  // namespace tw::view
