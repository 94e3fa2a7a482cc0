/*
 * Finds the live control behind a script call and wraps controls as script objects, where an
 * object either holds the control itself or keeps a bare pointer watched through a weak reference.
 */
#include "script/units/gui/gui_objects.h"

#include "platform/scriptengine/errors.h"
#include "script/units/native_access.h"
#include "script/units/script_values.h"

namespace tw::script {

TGuiControl& SelfControl(const se::CallContext& call) {
  TGuiControl& control = SelfNative<TGuiControl>(call);
  control.CheckAlive();
  control.SyncItems();
  control.SyncLines();
  return control;
}

TGuiControl* ParamControl(const se::CallContext& call, const std::string& name) {
  TGuiControl* control = ParamNative<TGuiControl>(call, name);
  if (control) control->CheckAlive();
  return control;
}

se::Value ControlValue(const se::CallContext& call, TGuiControl* control, const std::string& className) {
  if (!control) return se::Value::Object(nullptr);
  se::ObjectData life;
  life.alive = control->weak_from_this();
  life.watched = true;
  return NewExternalObjectValue(call, control, className, &life);
}

void AttachControl(se::CallContext& call, const TGuiControl::Ptr& control) {
  // Only an ownerless control is handed over as a shared pointer; for an owned one that would keep
  // it past its owner.
  if (!control->Owner()) {
    call.SetOwnedExternal(control);
    return;
  }
  call.SetExternal(control.get());
  se::ObjectData* self = call.SelfObject();
  self->alive = control->weak_from_this();
  self->watched = true;
}

}  // namespace tw::script
