#pragma once
// TDatePick: the date or time picker the default cell editor shows over D and T cells. Dates
// travel as "yyyymmdd", times as "hh:mm:ss".
#include <cstdint>
#include <string>

#include "ui/window.h"

namespace tw::view {

class TDatePick : public ui::TWindow {
 public:
  TDatePick(win::HWND parent, bool timeMode);

  bool IsTimeMode() const { return TimeMode_; }
  // The picker's date as year, two-digit month and day without separators.
  std::string GetDateText() const;
  // Non-digits are dropped; year = digits 1-4, month 5-6, day 7-8, each part that is missing
  // or no number taking today's. The time of day stays; an impossible date changes nothing.
  void SetDateText(const std::string& text);
  std::string GetTimeText() const;
  // An 8-character text gives hours (1-2), minutes (4-5) and seconds (7-8), a part that is no
  // number counting 0; any other length gives 00:00:00. The date stays.
  void SetTimeText(const std::string& text);
  uint32_t Color() const { return Color_; }
  void SetColor(uint32_t color) { Color_ = color; }
  // Opens the calendar, as a click on the picker's button does.
  void DropDown();

  void WndProc(ui::TMessage& message) override;

 protected:
  void GetWindowClassName(std::string& name) override;

 private:
  bool TimeMode_;
  uint32_t Color_ = 0xFFFFFF;
};

}  // namespace tw::view
