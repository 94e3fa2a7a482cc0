#pragma once
// The workspace-wide query mode of the command QBE: the reports take conditions instead of
// data until it ends.
namespace tw::host {

class TRpBaseCommander;

// Ends the query mode ("QBE end") when it is on, so that typed conditions are never submitted
// or saved as data; raises what the end raises.
void EndQueryModeFirst(TRpBaseCommander& c);

}  // namespace tw::host
