#pragma once
// The whole calculation of the open unit, which she may stop: a stopped one is said as stopped,
// and the unit's figures are calculated again before they are sent.
#include "core/progress.h"
#include "host/commander/base_commander.h"

namespace tw::host {

// Calculates every report of the open unit; answers false when she stopped it, the unit noted as
// not calculated to its end (a finished calculation clears the note). Other errors go on.
bool CalculateWhole(TRpBaseCommander& c, core::IProgress* progress);
// Says that the calculation stopped and what that leaves undone.
void TellCalculationStopped();
// Before the open unit's figures are sent: a calculation she stopped is run again to its end
// first. False, said, when she stops that one too: nothing is then sent.
bool CalculatedBeforeSend(TRpBaseCommander& c);

}  // namespace tw::host
