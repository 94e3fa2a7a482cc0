/*
 * Loads CRLF-separated name=value lines into the property map, then checks case-blind boolean
 * reads, the default for an absent name, the untouched spelling of other entries, and that the
 * accessor returns one shared map.
 */
#include "core/rp_property.h"

#include <gtest/gtest.h>

namespace tw::core {
namespace {

TEST(RpProperty, HoldsLinesOfNameValuePairsWithBooleansAsTrueOrFalse) {
  TRpProperty map;
  map.mergeStr("bandvisible.menu=false\r\nbandvisible.tools=TRUE\r\nskinversionA=3");
  EXPECT_FALSE(map.getBool("bandvisible.menu", true));
  EXPECT_TRUE(map.getBool("bandvisible.tools", false));
  EXPECT_TRUE(map.getBool("bandvisible.other", true));
  map.setbool("bandvisible.menu", true);
  EXPECT_EQ(map.tostring(), "bandvisible.menu=true\r\nbandvisible.tools=TRUE\r\nskinversionA=3");
  EXPECT_EQ(&GetRpProperty(), &GetRpProperty());
}

}  // namespace
}  // namespace tw::core
