#pragma once
// The message of the tw::core::Exception a call raises, for tests that compare messages.
#include <string>

#include "core/exception.h"

namespace tw::testing {

// '' when fn raises nothing.
template <class Fn>
std::string RaisedMessage(Fn fn) {
  try {
    fn();
  } catch (const core::Exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace tw::testing
