/*
 * Turns a call through a dead watch into a named exception.
 */
#include "model/wrappers/wrapper_life.h"

#include "core/exception.h"

namespace tw::model {

void TLifeWatch::Check(const char* what) const {
  if (!Alive()) throw core::Exception(std::string(what) + "已关闭，接口不能再使用");
}

}  // namespace tw::model
