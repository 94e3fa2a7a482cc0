#pragma once
// Registers the factories of the script units with the script-unit registry, once, in their
// fixed order: "Classes", "COM", "Event", "Graphics", "Gui", "RpTask", "Rpsystem", "ExClasses".
namespace tw::script {

void RegisterScriptUnits();

}  // namespace tw::script
