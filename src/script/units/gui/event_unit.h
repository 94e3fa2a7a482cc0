#pragma once
// The script unit "Event": TAddBBqDlg, TRegDlg and TAddUserDlg, through which a script reads and
// changes the dialog states that program code hands it (event_dialogs.h). The classes have no
// constructors; an instance that wraps no state raises a clear error.
#include "script/script_units.h"

namespace tw::script {

class TScriptUnit_EventClass : public TScriptUnit {
 public:
  TScriptUnit_EventClass();
};

}  // namespace tw::script
