#pragma once
// How the "Gui" unit's handlers reach controls: Self's control (raising once it is gone), a
// control parameter, script objects over controls that follow the control's life, and the
// constructor step that makes a control for a new script object.
#include <string>

#include "platform/scriptengine/host_api.h"
#include "script/units/gui/gui_control.h"

namespace tw::script {

// Self's control, alive and with its window; raises a clear error otherwise.
TGuiControl& SelfControl(const se::CallContext& call);
// A control parameter (nullptr for nil).
TGuiControl* ParamControl(const se::CallContext& call, const std::string& name);
// A script object of the class over the control that raises once the control is gone; the
// script object never frees it. nil for no control.
se::Value ControlValue(const se::CallContext& call, TGuiControl* control, const std::string& className);
// Constructor: the new script object stands for the control; it owns it unless the control has
// an owner (then the owner frees it and the script object follows it).
void AttachControl(se::CallContext& call, const TGuiControl::Ptr& control);

}  // namespace tw::script
