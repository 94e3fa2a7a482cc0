#pragma once
// Report periods: thirteen period kinds, each with an eight-character value (year part, second
// part, third part; "-" where a kind uses no part). Validity, display text, shifting by N
// periods, the due period of the current date or of a given date, and the period object of a
// task (`TRpBbq`), which for the custom kind asks the task's expressions instead of the rules.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tw::model {

// Period kinds. Scripts see 0..10 as their period-type enumeration.
enum BbqKind : int {
  kBbqYear = 0,
  kBbqMonth = 1,
  kBbqQuarter = 2,
  kBbqHalfYear = 3,
  kBbqHalfMonth = 4,
  kBbqTenDays = 5,
  kBbqWeek = 6,
  kBbqDay = 7,
  kBbqAny = 8,
  kBbqFiveDays = 9,
  kBbqYearWeek = 10,
  kBbqCustom = 11,
  kBbqThirteenMonth = 12,
};
inline constexpr int kBbqKindCount = 13;

// The user text of a kind ("年报", "月报", ...); '' for a kind outside 0..12.
std::string BbqKindName(int kind);

// The script enumeration member of a kind 0..10 ("Pro_Type_year" ...); '' for other kinds.
std::string BbqTypeMemberName(int kind);

// A local date and hour, as the due-period rules read the clock.
struct PeriodClockTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
};

// The clock the due period of "now" reads. Tests pin it; an empty function restores the
// system's local clock.
void SetPeriodClock(std::function<PeriodClockTime()> clock);
PeriodClockTime PeriodClockNow();

// True when the value fits the kind by the built-in rules; never raises.
bool IsValidBbqText(std::string_view value, int kind);

// Display text of a value; '' when the value is not eight characters long, the value
// unchanged when its parts do not fit the kind's display rule.
std::string BbqDisplayText(std::string_view value, int kind);

// The value shifted by n periods of the kind (negative: backwards); '' for an invalid value
// (and, for the yearly kind, a year before 0).
std::string ShiftBbqText(std::string_view value, int kind, int n);

// The due period of the clock's current date and hour.
std::string IdealBbqOfNow(int kind);

// The due period of a date text "yyyymmdd" optionally followed by the hour "hh"; '' when the
// first eight characters are not three runs of digits. Digits that form no calendar date raise
// tw::core::Exception.
std::string GetIdealBbqOf(std::string_view dateText, int kind);

// ShiftBbqText for the kinds 0..10, as scripts call it.
std::string OffsetBBQ(std::string_view baseBbq, int kind, int offset = 1);

// Week numbers. Week of the year: whole days since 1 January, div 7, plus 1 (every year has 53
// such weeks). Week of the month: (day - 1) div 7 + 1.
int YearWeekOf(int year, int month, int day);
int YearWeekCount(int year);
int MonthWeekOf(int year, int month, int day);

// Weeks of a month counted by Wednesdays: 5 when the month has five Wednesdays, else 4.
int MonthWeekCount(int year, int month);

// One week back or forward in the week-of-month count (kind 6); updates the three values.
void PrevMonthWeek(int& year, int& month, int& week);
void NextMonthWeek(int& year, int& month, int& week);

// n weeks forward (n > 0) or back (n < 0) in the week-of-year count (kind 10).
void AddYearWeeks(int& year, int& week, int n);

// What the period object needs of its task: the task's period kind, its properties and the
// evaluation of a compiled expression against the task's information-table report. The model
// supplies an adapter over its task; the adapter holds the task for as long as it lives.
class PeriodTask {
 public:
  virtual ~PeriodTask();
  virtual int BbqKind() const = 0;
  virtual std::string Property(const std::string& name) const = 0;
  // Evaluates a compiled expression; the text that comes back is used as it is.
  virtual std::string CalcExpression(const std::string& compiledExp) const = 0;
};

// The period object of one task. For every kind but the custom kind (11) it forwards to the
// free functions; for the custom kind it evaluates the task's four expressions.
class TRpBbq {
 public:
  TRpBbq();
  ~TRpBbq();
  TRpBbq(const TRpBbq&) = delete;
  TRpBbq& operator=(const TRpBbq&) = delete;

  // Keeps the task; for a task of the custom kind reads the expression properties
  // "GetPreBbq_hz", "GetNextBbq_hz", "GetDisplayBbq_hz" and "GetIdealBbq_hz" once.
  void SetTask(std::shared_ptr<PeriodTask> task);
  const std::shared_ptr<PeriodTask>& Task() const { return task_; }

  std::string GetDisplayBbq(std::string_view value, int kind) const;
  std::string GetIdealBbq(int kind) const;
  std::string GetNextBbq(std::string_view value, int kind) const;
  std::string GetPreBbq(std::string_view value, int kind) const;
  bool IsValidBbq(std::string_view value, int kind) const;
  std::string ShiftBbq(std::string_view value, int kind, int n) const;

 private:
  std::string Evaluate(const std::string& exp) const;
  std::string EvaluateWithValue(const std::string& exp, std::string_view value) const;

  std::shared_ptr<PeriodTask> task_;
  std::string preExp_;
  std::string nextExp_;
  std::string displayExp_;
  std::string idealExp_;
};

}  // namespace tw::model
