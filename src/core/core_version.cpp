#include "core/exception.h"
// The core library's sources are listed in CMakeLists.txt; this unit keeps the library
// non-empty while the text helpers are added.
namespace tw::core {
const char* const kCoreLibrary = "tw_core";
}
