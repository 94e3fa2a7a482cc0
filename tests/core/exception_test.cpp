/*
 * Checks that IsCancel recognises the exception RaiseCancel throws and rejects one with another
 * message.
 */
#include "core/exception.h"

#include <gtest/gtest.h>

namespace tw::core {

TEST(ExceptionTest, CancelIsRecognisedByMessage) {
  try {
    RaiseCancel();
  } catch (const Exception& e) {
    EXPECT_TRUE(IsCancel(e));
  }
  EXPECT_FALSE(IsCancel(Exception("数据已改变是否需要上报?")));
}

}  // namespace tw::core
