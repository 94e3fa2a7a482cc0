#pragma once
// The dialog in which the user chooses how the unit's figures are balanced: load the last
// balance result (offered only when the unit has one), balance again through the server, or
// only round locally.
#include <string>

namespace tw::engine {

// Control identifiers of the dialog (named "TFRMBALANCEWAY" to the answer provider).
inline constexpr int kBalanceWayLoad = 101;
inline constexpr int kBalanceWayGet = 102;
inline constexpr int kBalanceWayRound = 103;

// "LOAD", "ROUNDBALANCE" or "ROUND" for the confirmed choice; empty when cancelled.
std::string SelectBalanceWay(bool hasUnitData);

}  // namespace tw::engine
