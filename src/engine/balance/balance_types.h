#pragma once
// What the rounding balance passes around: the balance settings of a task, the way a task balance
// asks its host for balanced data, and the two callbacks through which the engine talks upward.
#include <cstdint>
#include <functional>
#include <string>

namespace tw::core {
class IProgress;
}

namespace tw::model {
class IReport;
class ITask;
}  // namespace tw::model

namespace tw::engine {

// The balance settings of a task. AdjustRate divides the figures (a rate of 10000 shows yuan as
// ten-thousands of yuan); the last three travel with the record for the server's balancing.
struct TRoundBalanceOption {
  std::string AdjustToUnit;  // unit code the figures go to; sent to the host as "adjusttounit"
  double AdjustRate = 0;
  int ReserveredDec = 0;     // decimals kept by rounding
  std::string Adjuststr;     // unit head text shown while balanced
  bool NeedBalanceInBalance = false;
  int BalanceDegree = 0;
  int MarginDistributeMethod = 0;
};

// What a data request asks of the host. Select: when the unit already has balance data the user
// chooses the way (else that data is loaded). ReportMissing: a unit without balance data ends the
// request with a message. Actions: kBalanceGet and/or kBalanceCheck.
inline constexpr uint8_t kBalanceGet = 1;
inline constexpr uint8_t kBalanceCheck = 2;
struct TBalanceRequestMode {
  bool Select = true;
  bool ReportMissing = false;
  uint8_t Actions = kBalanceGet | kBalanceCheck;
};

// Codes of the report callback.
enum TRptBalanceStep : uint8_t {
  kBalanceCopyPrepared = 0,
  kReportRounded = 1,
  kBalanceStarted = 2,
  kAdjustApplied = 3,
  kOwnDataRestored = 4,
};

// Told about every step of a report's balance (the host refreshes views, collects changed
// reports).
using TRptBalanceCallback = std::function<void(model::IReport* report, TRptBalanceStep step)>;
// A data request to the host: the command word, the progress (may be nullptr) and the parameter
// text, which carries the request in and the answer out.
using TBalanceDataRequest = std::function<void(model::ITask* task, const std::string& command,
                                               core::IProgress* progress, std::string& params)>;

}  // namespace tw::engine
