#include "model/wrappers/wrapper_life.h"

#include <gtest/gtest.h>

#include <optional>

namespace tw::model {
namespace {

// Watches taken before and after the token ends, and watches that outlive the token: each reads
// alive exactly while the token has not ended, and its anchor expires with it.
TEST(LifeTokenTest, WatchesReadGoneOnceTheTokenEnds) {
  struct Case {
    bool watchBefore, watchAfter, destroyInsteadOfEnd;
  };
  const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                        {true, true, false},   {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.watchBefore << c.watchAfter << c.destroyInsteadOfEnd);
    std::optional<TLifeToken> token(std::in_place);
    EXPECT_TRUE(token->Alive());
    std::optional<TLifeWatch> before;
    if (c.watchBefore) {
      before = token->Watch();
      EXPECT_TRUE(before->Alive());
      EXPECT_FALSE(before->Anchor().expired());
      EXPECT_NO_THROW(before->Check("x"));
    }
    if (c.destroyInsteadOfEnd) {
      token.reset();
    } else {
      token->End();
      EXPECT_FALSE(token->Alive());
    }
    if (before) {
      EXPECT_FALSE(before->Alive());
      EXPECT_TRUE(before->Anchor().expired());
      EXPECT_ANY_THROW(before->Check("x"));
    }
    if (c.watchAfter) {
      const TLifeWatch after = token->Watch();
      EXPECT_FALSE(after.Alive());
      EXPECT_TRUE(after.Anchor().expired());
      EXPECT_ANY_THROW(after.Check("x"));
    }
  }
  EXPECT_FALSE(TLifeWatch().Alive());
}

}  // namespace
}  // namespace tw::model
