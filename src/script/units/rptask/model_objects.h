#pragma once
// Script objects over the model's interfaces. The script object's native is the wrapper that
// implements the interface (TRpTaskWraper, TRpReportWraper, ...), and the script object holds a
// counted reference to it for as long as it lives: once the task is closed the wrapper is still
// there and every call raises the wrappers' "...已关闭，接口不能再使用" instead of touching
// freed model objects. Each wrap makes a new script object; two over one model object share
// the wrapper.
#include <string>

#include "core/ref.h"
#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/value.h"

namespace tw::script {

// A script object of the named class over wrapper, keeping keep counted; nil when either is
// missing. An unknown class raises as FindScriptClass.
se::Value NewCountedObject(const se::CallContext& call, void* wrapper,
                           core::Ref<core::IInterface> keep, const std::string& className);

// The interface's implementing object (a Wrapper) as a script object of the class; nil for a
// nil interface.
template <class Wrapper, class I>
se::Value NewModelObject(const se::CallContext& call, const core::Ref<I>& intf,
                         const std::string& className) {
  Wrapper* wrapper = intf ? dynamic_cast<Wrapper*>(intf->GetImplementingObject()) : nullptr;
  return NewCountedObject(call, wrapper, intf, className);
}

// A script object's native Wrapper back as its interface; an empty reference for nil.
template <class I, class Wrapper>
core::Ref<I> ModelParam(const se::CallContext& call, const std::string& name) {
  return core::Ref<I>(static_cast<Wrapper*>(call.ParamObject(name)));
}

}  // namespace tw::script
