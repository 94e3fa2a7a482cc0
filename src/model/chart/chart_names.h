#pragma once
// The name generator the chart list and the image list share.
#include <string>

#include "core/exception.h"

namespace tw::model {

// prefix followed by N for N = count, count + 1, ...: the first name that taken answers false
// for; raises message when N passes 1000.
template <class Taken>
std::string FirstFreeName(const char* prefix, int count, const char* message, Taken taken) {
  for (int n = count; n <= 1000; ++n) {
    std::string name = prefix + std::to_string(n);
    if (!taken(name)) return name;
  }
  throw core::Exception(message);
}

}  // namespace tw::model
