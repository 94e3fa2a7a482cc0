// Context function routines: most hand their arguments, in call order, with their index to the
// provider; BBQ/T, TC, HIS and HIS1 do part of the work themselves.
#include <utility>

#include "core/number_text.h"
#include "formula/function_routines.h"
#include "formula/routine_args.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

constexpr int kAllArguments = -1;

// Argument counts of the functions the provider computes; the routine of a function calls the
// provider with the index listed here (ID uses USERID's, NAME uses USERNAME's).
constexpr std::pair<int, int> kPassing[] = {
    {80, 2},  {83, 2},  {84, 0},  {85, 0},  {86, 0},  {87, 0},  {89, 3},  {90, 1},
    {91, 1},  {98, 1},  {101, 3}, {102, 5}, {103, 0}, {104, 0}, {107, 3}, {117, 2},
    {120, 0}, {121, 0}, {122, kAllArguments}, {124, 0}, {125, 1}, {126, 2}, {130, 4},
    {131, 1}, {132, 5}, {135, 1}, {136, 1}, {137, 1}, {138, 1}, {139, 1}, {141, 0},
    {143, 3}, {144, 4}, {145, 4}, {148, 3}, {149, 1}, {150, 1}, {152, kAllArguments},
    {153, 2}};

ICalcExp& ProviderOf(TCalcExp& calc) {
  if (!calc.Provider) throw core::Exception("No provider");
  return *calc.Provider;
}

int PassingCount(int index) {
  for (auto [i, count] : kPassing) {
    if (i == index) return count;
  }
  return 0;
}

// The first count arguments in call order (all of them for kAllArguments).
TExpParams CallOrder(const TExpParams& args, int count) {
  size_t n = count == kAllArguments ? args.size() : static_cast<size_t>(count);
  TExpParams out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(const_cast<TDataRec*>(CallArg(args, i)));
  return out;
}

void Pass(TCalcExp& calc, TDataRec* r, const TExpParams& args, int index) {
  TExpParams call = CallOrder(args, PassingCount(index));
  ProviderOf(calc).CallFunction(index, call, r);
}

template <int Index>
void Passing(TCalcExp& calc, TDataRec* r, const TExpParams& args) {
  Pass(calc, r, args, Index);
}

void TaskCell(TCalcExp& calc, TDataRec* r, const TExpParams& args) {
  Pass(calc, r, args, 102);
  std::string s;
  if (r->Kind != dkEmpty && r->Kind != dkError && GetDataRecText(r, &s)) SetDataRecString(r, s);
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// TC: the provider answers; a reference to another task (":cell@TASK:...") is recorded while
// the evaluator collects references.
void CallTc(TCalcExp& calc, TDataRec* r, const TExpParams& call) {
  ProviderOf(calc).CallFunction(108, call, r);
  if (!calc.CollectReferences || call.empty()) return;
  std::string a;
  if (!TextOf(call[0], &a)) return;
  size_t first = a.find(':');
  if (first == std::string::npos || !Trimmed(std::string_view(a).substr(0, first)).empty()) return;
  size_t second = a.find(':', first + 1);
  std::string middle = a.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                        : second - first - 1);
  size_t at = middle.find('@');
  if (at == std::string::npos) return;
  calc.References.insert(text::AnsiUpperCase(middle.substr(at + 1)) + "->" + middle.substr(0, at));
}

void Tc(TCalcExp& calc, TDataRec* r, const TExpParams& args) {
  CallTc(calc, r, CallOrder(args, 3));
}

TDataRec* TextValue(TCalcExp& calc, const std::string& s) {
  TDataRec* v = calc.NewValue();
  SetDataRecString(v, s);
  return v;
}

// TC with the texts ":report:cell", the offset and the empty text.
void HistoryOf(TCalcExp& calc, TDataRec* r, const std::string& ref, const std::string& offset) {
  std::string report = calc.DefaultReport;
  std::string cell = ref;
  size_t arrow = ref.find("->");
  if (arrow != std::string::npos) {
    report = ref.substr(0, arrow);
    cell = ref.substr(arrow + 2);
  }
  TExpParams call = {TextValue(calc, ":" + report + ":" + cell), TextValue(calc, offset),
                     TextValue(calc, std::string())};
  CallTc(calc, r, call);
}

void His(TCalcExp& calc, TDataRec* r, const TExpParams& args) {
  std::string ref;
  if (!TextOf(CallArg(args, 0), &ref)) return SetDataRecError(r), void();
  const TDataRec* n = CallArg(args, 1);
  HistoryOf(calc, r, ref, "@-" + core::FloatToPlainText(18, FloatOf(n)));
}

// HIS1 reads the reference from the text its first argument holds; a number holds none, so
// the reference is then the default report with an empty cell name.
void His1(TCalcExp& calc, TDataRec* r, const TExpParams& args) {
  const TDataRec* first = CallArg(args, 0);
  std::string ref = first->Kind == dkText ? first->TextValue : std::string();
  std::string offset;
  if (!TextOf(CallArg(args, 1), &offset)) return SetDataRecError(r), void();
  HistoryOf(calc, r, ref, offset);
}

// BBQ and T: parts of the current period; other parts are asked with the code 800.
void PeriodPart(TCalcExp& calc, TDataRec* r, const TExpParams& args) {
  ProviderOf(calc).CallFunction(106, TExpParams(), r);
  if (r->Kind != dkText) return;
  const TDataRec* nv = CallArg(args, 0);
  int32_t n = 0;
  if (nv->Kind != dkEmpty && !GetDataRecInt(nv, &n)) return SetDataRecError(r), void();
  std::string period = r->TextValue;
  auto part = [&period](size_t from, size_t count) {
    return from < period.size() ? period.substr(from, count) : std::string();
  };
  switch (n) {
    case 1: SetDataRecString(r, part(0, 4)); break;
    case 2: SetDataRecString(r, part(4, 2)); break;
    case 3: SetDataRecString(r, part(6, 2)); break;
    default: {
      *r = TDataRec();
      TExpParams call = {const_cast<TDataRec*>(nv)};
      ProviderOf(calc).CallFunction(kPeriodPartFunction, call, r);
    }
  }
}

template <int... Indexes>
void BindPassing(RoutineTable& table, std::integer_sequence<int, Indexes...>) {
  ((table[Indexes] = Passing<Indexes>), ...);
}

}  // namespace

void BindContextFunctions(RoutineTable& table) {
  BindPassing(table, std::integer_sequence<int, 80, 83, 84, 85, 86, 87, 89, 90, 91, 98, 101,
                                           103, 104, 107, 117, 120, 121, 122, 124, 125, 126,
                                           130, 131, 132, 135, 136, 137, 138, 139, 141, 143,
                                           144, 145, 148, 149, 150, 152, 153>());
  table[102] = TaskCell;
  table[108] = Tc;
  table[110] = table[85];  // ID
  table[111] = table[86];  // NAME
  table[106] = PeriodPart;  // BBQ
  table[109] = PeriodPart;  // T
  table[115] = His;
  table[116] = His1;
}

}  // namespace tw::engine
