/*
 * Keeps one process-wide reference in a function-local static, built on first use; the setter
 * replaces it and the getter copies it.
 */
#include "model/defs/codes/server_code_mgr.h"

#include <utility>

namespace tw::model {
namespace {

core::Ref<IServerCodeMgr>& Slot() {
  static core::Ref<IServerCodeMgr> slot;
  return slot;
}

}  // namespace

void SetServerCodeMgr(core::Ref<IServerCodeMgr> mgr) { Slot() = std::move(mgr); }

core::Ref<IServerCodeMgr> GetRegisteredServerCodeMgr() { return Slot(); }

}  // namespace tw::model
