/*
 * Hands the script-unit registry one factory for each unit class, so that the registry can create
 * units itself.
 */
#include "script/units/register_units.h"

#include <memory>

#include "script/script_units.h"
#include "script/units/classes_unit.h"
#include "script/units/com_unit.h"
#include "script/units/graphics_unit.h"
#include "script/units/exclasses/exclasses_unit.h"
#include "script/units/gui/event_unit.h"
#include "script/units/gui/gui_unit.h"
#include "script/units/rptask/rptask_unit.h"
#include "script/units/system_unit.h"

namespace tw::script {

// The factory captures nothing and makes a new unit on each call, owned by whoever receives the
// pointer.
template <typename T>
static void Register(TScriptUnitMgr& manager) {
  manager.RegisterFactory([] { return std::make_unique<T>(); });
}

void RegisterScriptUnits() {
  // The initialiser of a local static runs once, even with concurrent callers; later calls add no
  // second set of factories.
  static const bool registered = [] {
    TScriptUnitMgr& manager = GetScriptUnitMgr();
    Register<TScriptUnit_Classes>(manager);
    Register<TScriptUnit_Com>(manager);
    Register<TScriptUnit_EventClass>(manager);
    Register<TScriptUnit_Graphics>(manager);
    Register<TScriptUnit_GUI>(manager);
    Register<TScriptUnit_rpTask>(manager);
    Register<TScriptUnit_SYSTEM>(manager);
    Register<TScriptUnit_ADO>(manager);
    return true;
  }();
  (void)registered;
}

}  // namespace tw::script
