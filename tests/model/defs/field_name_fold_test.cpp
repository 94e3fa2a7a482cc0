// Field names fold to upper case exactly as AnsiUpperCase folds them: every length around the
// word sizes, the letters' neighbours, bytes above 0x7F anywhere (GBK pairs whose trail byte
// looks like a letter), written elsewhere or over the name itself, nothing outside it touched.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model/defs/dataset.h"
#include "platform/text/gbk.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

std::string RandomName(std::mt19937& random) {
  static const std::string kBytes = std::string("azAZmM09_`{@[\x7F ") + std::string(1, '\0');
  const size_t length = random() % 41;
  std::string name;
  const bool gbk = random() % 4 == 0;
  while (name.size() < length) {
    const unsigned pick = random() % 10;
    if (gbk && pick == 0) {
      name += static_cast<char>(0x81 + random() % 0x7E);             // lead byte
      name += "aZ\x40\x5C\x7E\x80\xFE"[random() % 7];                 // trail byte
    } else if (pick < 4) {
      name += static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26);
    } else {
      name += kBytes[random() % kBytes.size()];
    }
  }
  return name;
}

TEST(FieldNameFold, NamesFoldAsAnsiUpperCaseFoldsThem) {
  std::mt19937 random(11);
  for (int i = 0; i < 60000; ++i) {
    const std::string name = RandomName(random);
    const std::string expected = text::AnsiUpperCase(name);
    ASSERT_EQ(expected.size(), name.size());
    std::string out(name.size() + 16, '#');
    FoldFieldName(out.data() + 8, name);
    ASSERT_EQ(out.substr(8, name.size()), expected) << testing::ShowGbk(name);
    ASSERT_EQ(out.substr(0, 8) + out.substr(8 + name.size()), std::string(16, '#'));
    std::string inPlace = "<" + name + ">";
    FoldFieldName(inPlace.data() + 1, std::string_view(inPlace.data() + 1, name.size()));
    ASSERT_EQ(inPlace, "<" + expected + ">") << testing::ShowGbk(name);
    ASSERT_EQ(UpperFieldName(name), expected);
  }
}

}  // namespace
}  // namespace tw::model
