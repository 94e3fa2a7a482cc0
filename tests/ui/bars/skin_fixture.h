#pragma once
// A small skin made by the tests: main configuration, cool bar file, tool bar file, menus,
// bitmap strips, a picture band and an address list, under a temporary root.
#include <string>

#include "support/temp_root.h"

namespace tw::ui {

class SkinTest : public testing::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The skin folder in system form ("C:\skin\"), with a trailing separator.
  static constexpr const char* kSkinFolder = "c:\\skin\\";
  // The cool bar file named by the skin's main configuration, resolved against its folder.
  std::string CoolBarFile() const;
  // A strip of count square images of size pixels; image i is filled with colours[i] inside a
  // one-pixel frame of the mask colour (magenta) when framed.
  void WriteStrip(const std::string& relative, int size, const unsigned* colours, int count,
                  bool framed = true) const;
};

// The colours of the normal, hot (from image_disable) and disabled (from image_hot) strips.
inline constexpr unsigned kNormalColours[] = {0x2060C0, 0x20A040, 0xC08020, 0x8040A0};
inline constexpr unsigned kHotColours[] = {0x40C0FF, 0x40FF80, 0xFFC040, 0xC080FF};
inline constexpr unsigned kGreyColours[] = {0x808080, 0x909090, 0xA0A0A0, 0xB0B0B0};

}  // namespace tw::ui
