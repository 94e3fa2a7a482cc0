#pragma once
// The reporting-unit images of the browsers, 16 by 16 and drawn by our own code (the program
// carries no bitmap resources): the tree's images 0 (a base unit) and 1 (a summary unit), and
// the list's state image that marks its current row.
#include <memory>

#include "ui/image_list.h"

namespace tw::view {

class TRpBbhImageList : public ui::TImageList {
 public:
  static constexpr int kBaseUnit = 0;
  static constexpr int kSummaryUnit = 1;
  TRpBbhImageList();
};

// One image: the marker of the list browser's current row.
std::unique_ptr<ui::TImageList> MakeCurrentRowImages();

}  // namespace tw::view
