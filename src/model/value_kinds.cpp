/*
 * Gives each kind of data cell (text, memo, number, integer, date, time, logic) its own way to
 * check, store and show a value. Validate rewrites and judges a text without storing it,
 * SetAsString normalises and stores it, and FormatText turns a value into what is shown. While the
 * owner report takes query input, a cell may hold a condition instead of a value, so most
 * normalising and formatting is skipped. The number holder also caches the last number it turned
 * into text and the number its value reads as; SetValueText stores a new text and brings both
 * caches in line.
 */
#include "model/value_kinds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/cell_report.h"
#include "core/date8_text.h"
#include "core/date_guess.h"
#include "core/date_text.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "core/text_loader.h"
#include "model/defs/report_records.h"
#include "model/number_display.h"
#include "model/prop_text.h"
#include "model/query_form.h"
#include "model/value_check.h"
#include "model/report/unit_adjust.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

const char* const kInvalidNumber = "不合法的数字";
const char* const kInvalidCode = "不合法的代码组的值:";

// Removes every "," and every full-width comma "，", stepping over whole characters.
std::string RemoveCommas(const std::string& text, bool fullWidth) {
  static const std::string kFullComma = "，";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const size_t n = text::CharLengthAt(text, i);
    if (n == 1 && text[i] == ',') {
      ++i;
      continue;
    }
    // Only CheckNumberText asks for this. The SetAsString methods pass false, so a full-width
    // comma stays in the text, which then counts as no number and is stored unformatted.
    if (fullWidth && n == 2 && text.compare(i, 2, kFullComma) == 0) {
      i += 2;
      continue;
    }
    out.append(text, i, n);
    i += n;
  }
  return out;
}

// A fixed number text with its integer digits grouped by three with ",".
std::string GroupThousands(const std::string& fixed) {
  // For "-1234567.89" start is 1, end is 8 and digits is 7. Commas go in before positions 2 and 5,
  // where 6 and 3 digits remain, giving "-1,234,567.89". The test i > start keeps a comma from
  // leading when the digits are a multiple of three.
  const size_t start = (!fixed.empty() && fixed[0] == '-') ? 1 : 0;
  size_t end = fixed.find('.');
  if (end == std::string::npos) end = fixed.size();
  const size_t digits = end - start;
  if (digits <= 3) return fixed;
  std::string out;
  out.reserve(fixed.size() + (digits - 1) / 3);
  out.append(fixed, 0, start);
  for (size_t i = start; i < end; ++i) {
    if (i > start && (end - i) % 3 == 0) out += ',';
    out += fixed[i];
  }
  out.append(fixed, end, std::string::npos);
  return out;
}

bool NumberFitsDataLen(const std::string& text, int dataLen) {
  const int len = static_cast<int>(text.size());
  // A minus sign may go one over: at length 5 both "12.50" and "-12.50" fit, "123.40" does not.
  return len <= dataLen || (!text.empty() && text[0] == '-' && len <= dataLen + 1);
}

// The key is taken out of the stored text (the holder writes it back itself, so a second save
// puts it where the first did); true when its value is not "false" (any case), also when absent.
bool ReadHavesprt(const TDataCellImpl::THolderKeys& keys) {
  return !keys.found[TDataCellImpl::kHavesprt] ||
         !text::AnsiSameAscii(keys.value[TDataCellImpl::kHavesprt], "false");
}

}  // namespace

// The return value is the verdict, not the message: a text that is no number sets the message, but
// a number too long for the cell returns false with the message empty. At length 5 and two
// decimals, "123.4" is refused and text comes back as "123.40".
bool CheckNumberText(std::string& text, int decimals, int dataLen, std::string& message) {
  message.clear();
  text = RemoveCommas(TrimText(text), true);
  if (text.empty()) return true;
  if (!core::isFltStr(text)) {
    message = kInvalidNumber;
    return false;
  }
  TValueShape shape;
  shape.type = 'N';
  shape.dataLen = dataLen;
  shape.decLen = shape.shownDecimals = decimals;
  if (CheckCellValue(shape, TValueEntry::Given, text)) return true;
  text = RoundedNumberText(text, std::max(decimals, 0));  // what was refused, as the cell would hold it
  return false;
}

// ---- C ----

TStrCell::TStrCell() = default;
TStrCell::~TStrCell() = default;

std::unique_ptr<TDataCellImpl> TStrCell::NewInstance() const {
  return std::make_unique<TStrCell>();
}

std::string TStrCell::CutToDataLen(const std::string& text) const {
  // A data length of 0 means no limit, as for memo values: a text cell whose definition gives
  // no length keeps what it is given instead of dropping every text.
  return model::CutToDataLen(DataLen_, text);
}

// A group is returned only when Input_ is set. FormatText, CheckCode and ParseCodes rely on that
// when they use Input_ without testing it.
ICodeGroup* TStrCell::FindCodeGroup() const {
  if (!Input_ || Input_->Input.InputType != "code") return nullptr;
  ICellReport* report = OwnerReport();
  return report ? report->FindCodeGroup(Input_->Input.CodeName) : nullptr;
}

bool TStrCell::IsMultiChoice() const {
  const TCellEditInfo* info = EditInfo();
  // In these two modes the value is a list of codes joined by ",", which FormatText and ParseCodes
  // take piece by piece.
  return info && (info->inputMode == 1 || info->inputMode == 3);
}

bool TStrCell::CheckCode(ICodeGroup& group, const std::string& typed,
                         const std::string& code) const {
  // A typed text that names no code parses to empty; it must fail rather than be stored as an
  // empty value without a word.
  if (code.empty() && !typed.empty()) return false;
  // With OnlyAcceptLeaf the group judges even an empty code; otherwise an empty code passes.
  if (Input_->Input.OnlyAcceptLeaf) return group.IsLeafNode(code);
  return code.empty() || group.indexOf(code) != -1;
}

void TStrCell::SetAsString(const std::string& value) {
  // A query condition may be longer than a value of the cell, so it is not cut.
  Value_ = InQueryInput(OwnerReport()) ? value : CutToDataLen(value);
}

std::string TStrCell::FormatText(const std::string& value) const {
  if (InQueryInput(OwnerReport())) return value;
  ICodeGroup* group = FindCodeGroup();
  if (!group) return value;
  const int column = Input_->Input.CodeIndex, mode = Input_->Input.CodeDisplayFormat;
  if (!IsMultiChoice()) return group->FormatCodeText(value, column, mode);
  std::vector<std::string> pieces;
  core::CutStrToList(value, ",", &pieces);
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += ",";
    out += group->FormatCodeText(pieces[i], column, mode);
  }
  return out;
}

bool TStrCell::Validate(std::string& text, std::string& message, const std::string&) {
  const bool ok = ParseCodes(text, message);
  // Cut after parsing, because the length applies to the codes and not to the names typed for
  // them; a refused text is cut too.
  text = CutToDataLen(text);
  return ok;
}

// Tells whether Validate would cut the text, working on a copy so that the caller's text stays.
bool TStrCell::KeepsWhole(const std::string& text) {
  std::string parsed = text, message;
  ParseCodes(parsed, message);
  return model::TextFits(GetDataLen(), parsed);
}

bool TStrCell::ParseCodes(std::string& text, std::string& message) const {
  message.clear();
  const std::string typed = text;
  if (ICodeGroup* group = FindCodeGroup()) {
    const int column = Input_->Input.CodeIndex, mode = Input_->Input.CodeDisplayFormat;
    const bool allowOff = Input_->Input.AllowOffCode;
    if (!IsMultiChoice()) {
      text = group->ParseCodeText(text, column, mode);
      // With AllowOffCode a text that matches no code is kept as typed, and CheckCode is not
      // asked.
      if (text.empty() && allowOff) text = typed;
      if (!allowOff && !CheckCode(*group, typed, text)) message = kInvalidCode + (text.empty() ? typed : text);
    } else {
      std::vector<std::string> pieces;
      core::CutStrToList(typed, ",", &pieces);
      bool failed = false;
      for (std::string& piece : pieces) {
        // The first refused piece ends the parsing and the rest stay as typed. If the second of
        // "A,x,B" names no code, text becomes the code of A, an empty piece and "B", while the
        // message quotes the whole typed text.
        if (failed) break;
        std::string parsed = group->ParseCodeText(piece, column, mode);
        if (parsed.empty() && allowOff) parsed = piece;
        if (!allowOff && !CheckCode(*group, piece, parsed)) {
          message = kInvalidCode + typed;
          failed = true;
        }
        piece = parsed;
      }
      text.clear();
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) text += ",";
        text += pieces[i];
      }
    }
  }
  return message.empty();
}

void TStrCell::GetInput(TCellInput& input) const { input = Input_ ? Input_->Input : TCellInput(); }

void TStrCell::SetInput(const TCellInput& input) {
  if (!Input_) Input_ = std::make_unique<TInputSettings>();
  Input_->Input = input;
}

void TStrCell::SetPropText(std::string& text) {
  const std::string type = core::GetSepValue(text, "input.type", "");
  // Without a type the present settings stay as they are.
  if (type.empty()) return;
  auto get = [&](const char* name) { return core::GetSepValue(text, name, ""); };
  auto getInt = [&](const char* name, int def) {
    int value = def;
    return core::TryParseInt(get(name), &value) ? value : def;
  };
  TCellInput input;
  input.InputType = type;
  input.CodeName = core::UnescapeAttrValue(get("input.CodeName"));
  input.OnlyAcceptLeaf = get("input.onlyAcceptLeaf") == "true";
  input.CodeIndex = static_cast<uint8_t>(getInt("input.codeIndex", 0));
  input.CodeDisplayFormat = static_cast<uint8_t>(getInt("input.codeDisplayFormat", 0));
  input.SubTreeCode = get("input.SubTreeCode");
  input.Enums = core::UnescapeAttrValue(get("input.enums"));
  // A code name allows keys whatever the property says.
  input.AllowKey = !input.CodeName.empty() || get("input.allowkey") == "true";
  input.AllowOffCode = get("input.allowOffCode") == "true";
  std::string handInput;
  // Unlike the other switches, this one is on when its key is absent.
  input.AllowHandInput =
      !core::loadValue(text, "input.allowHandInput", &handInput) || handInput == "true";
  input.CodeListBoxWidth = getInt("input.codeListBoxWidth", 0);
  SetInput(input);
  // Must follow SetInput, which creates Input_ when there is none.
  if (!input.CodeName.empty()) ReadCellEditInfo(&text, Input_->EditInfo, false);
}

// ---- M ----

std::unique_ptr<TDataCellImpl> TMemoCell::NewInstance() const {
  return std::make_unique<TMemoCell>();
}

bool TMemoCell::Validate(std::string&, std::string& message, const std::string&) {
  message.clear();
  return true;
}

// ---- N ----

std::unique_ptr<TDataCellImpl> TFltCell::NewInstance() const {
  return std::make_unique<TFltCell>();
}

int TFltCell::ShownDecimals() const {
  ICellReport* report = OwnerReport();
  // A cell without an owner or report falls back on its own decimals.
  return report && Owner() ? report->GetCellDecimals(*Owner()) : DecLen_;
}

bool TFltCell::Validate(std::string& text, std::string& message, const std::string&) {
  return CheckNumberText(text, ShownDecimals(), DataLen_, message);
}

namespace {

// Within these bounds the 18-digit text has no exponent and reads back as a number with the
// same 18 digits, so fixing the number itself gives the text validating that text gives.
bool FixesAsNumber(long double number) {
  const long double size = std::fabs(number);
  return std::isfinite(number) && (size == 0 || (size >= 1e-4L && size < 1e17L));
}

}  // namespace

bool TFltCell::MemoHolds(long double number, int decimals) const {
  if (MemoDecimals_ != decimals || MemoLen_ != DataLen_) return false;
  const long double memo = MemoNumber_.Get();
  // Zero and minus zero compare equal, so the sign bits are compared as well. Decimals and length
  // are part of the match, since a change of either can change the text.
  return number == memo && std::signbit(number) == std::signbit(memo);
}

namespace {

// The value text of a number at the decimals, empty when longer than the data length.
void NumberValueText(long double number, int decimals, int dataLen, std::string& text) {
  core::WriteFixedText(text, number, decimals);
  if (!NumberFitsDataLen(text, dataLen)) text.clear();
}

}  // namespace

std::string TFltCell::MemoText() const {
  std::string text;
  // The memo keeps the number and not its text, which is built again here; negative decimals give
  // an empty text.
  if (MemoDecimals_ >= 0) NumberValueText(MemoNumber_.Get(), MemoDecimals_, MemoLen_, text);
  return text;
}

bool TFltCell::MemoInValue() const {
  // Worked out once after each change of the value, as comparing means building the memo's text;
  // SetValueText sets it back to Unknown.
  if (MemoInValue_ == TMemoIn::Unknown)
    MemoInValue_ = MemoText() == Value_ ? TMemoIn::Value : TMemoIn::Elsewhere;
  return MemoInValue_ == TMemoIn::Value;
}

std::optional<TNumberFixing> NumberFixingOf(const TDataCell& cell) {
  const auto* holder = dynamic_cast<const TFltCell*>(cell.Holder());
  // None for other holders and for cells with a prefix or suffix. The result carries the decimals
  // and length of this moment, so it must be taken again when either changes.
  if (!holder || !cell.Prefix().empty() || !cell.Suffix().empty()) return std::nullopt;
  return TNumberFixing{holder->ShownDecimals(), holder->GetDataLen()};
}

// False leaves text untouched, and the caller must go another way for that number. True with an
// empty text means that the number is longer than the data length.
bool FixNumberText(long double number, const TNumberFixing& fixing, std::string& text) {
  if (!FixesAsNumber(number)) return false;
  NumberValueText(number, fixing.Decimals, fixing.DataLen, text);
  return true;
}

bool TFltCell::HoldsNumberText(long double number) const {
  // The cheap tests come first, because MemoInValue may have to build a text.
  return FixesAsNumber(number) && MemoHolds(number, ShownDecimals()) && MemoInValue();
}

bool TFltCell::NumberToValueText(long double number, std::string& text) const {
  if (!FixesAsNumber(number)) return false;
  const int decimals = ShownDecimals();
  if (MemoHolds(number, decimals)) {
    // Reads the cached state directly: asking MemoInValue() could build the text once to compare
    // and again to return.
    text = MemoInValue_ == TMemoIn::Value ? Value_ : MemoText();
    return true;
  }
  NumberValueText(number, decimals, DataLen_, text);
  // The memo's fields are one and two bytes wide. A larger figure would be truncated there and
  // could match wrongly later, so it is not remembered.
  if (decimals >= 0 && decimals <= 127 && DataLen_ >= INT16_MIN && DataLen_ <= INT16_MAX) {
    MemoDecimals_ = static_cast<int8_t>(decimals);
    MemoLen_ = static_cast<int16_t>(DataLen_);
    MemoNumber_.Set(number);
    MemoInValue_ = text == Value_ ? TMemoIn::Value : TMemoIn::Elsewhere;
  }
  return true;
}

// Both caches describe the former text. The memo's number stays valid, as it depends only on
// decimals and length; just its relation to Value_ has to be found again. A change of Value_ that
// bypassed this method would leave FixedNumber and HoldsNumberText answering for the old text.
void TFltCell::SetValueText(std::string text) {
  Value_ = std::move(text);
  FixedDecimals_ = kNotRead;
  MemoInValue_ = TMemoIn::Unknown;
}

bool TFltCell::FixedNumber(int decimals, long double* number) const {
  if (FixedDecimals_ == kNotRead) {
    const size_t point = Value_.find('.');
    const size_t places = point == std::string::npos ? 0 : Value_.size() - point - 1;
    // Set before reading, so that a text that is no fixed number is remembered as such and not
    // read again.
    FixedDecimals_ = -1;
    long double read = 0;
    if (places <= 18 && core::IsFixedNumberText(Value_, static_cast<int>(places)) &&
        core::TryParseFloat(Value_, &read)) {
      FixedDecimals_ = static_cast<int8_t>(places);
      Number_.Set(read);
    }
  }
  // "12.50" is kept as two places and 12.5: asked for 2 decimals it gives the number, asked for 1
  // it gives false. The test for negative decimals keeps a request for -1 from matching the mark
  // for unreadable text.
  if (decimals < 0 || FixedDecimals_ != decimals) return false;
  *number = Number_.Get();
  return true;
}

void TFltCell::SetAsString(const std::string& value) {
  if (!InQueryInput(OwnerReport()) && core::IsFixedNumberText(value, ShownDecimals())) {
    SetValueText(value);  // what fixing the number it reads as would write
    return;
  }
  std::string text = TrimText(RemoveCommas(value, false));
  // A condition, or a text that is no number, is stored trimmed and without commas instead of
  // being refused; judging is left to Validate. At two decimals "1,234.5" goes on to be stored as
  // "1234.50".
  if (InQueryInput(OwnerReport()) || !core::isFltStr(text)) {
    SetValueText(std::move(text));
    return;
  }
  SetValueText(core::FloatToFixedText(core::ParseFloatDef(text, 0), ShownDecimals()));
}

long double TFltCell::AsFloat() const { return core::ParseFloatDef(Value_, 0); }

// nearbyintl follows the current rounding mode, by default halves to even, so 2.5 gives 2.
int TFltCell::AsInteger() const { return static_cast<int>(nearbyintl(AsFloat())); }

// Not rounded to the shown decimals, unlike SetAsString.
void TFltCell::SetAsFloat(long double value) { SetValueText(core::FloatToPlainText(18, value)); }

void TFltCell::SetAsInteger(int value) { SetValueText(std::to_string(value)); }

std::string TFltCell::FormatText(const std::string& value) const {
  ICellReport* report = OwnerReport();
  if (InQueryInput(report)) return value;
  int decimals = ShownDecimals();
  // The report's property is read last: most reports have no balance.
  if (report && Owner() && report->GetBalanceFlag() && report->GetUnitDecimals() != -1 &&
      report->NeedAdjust()) {
    // Only a cell with unit adjustment takes the unit's decimals; the others keep the shown ones.
    if (CellHasUnitAdjust(*Owner())) decimals = report->GetUnitDecimals();
  }
  return NumberDisplayText(value, decimals, DataLen_, Havesprt_);
}

void TFltCell::SetPropText(std::string& text) { TakePropsFrom(text); }

bool TFltCell::TakeProps(const THolderKeys& keys) {
  Havesprt_ = ReadHavesprt(keys);
  return true;
}

void TFltCell::GetPropText(std::string& text) const {
  core::SetSepValue(&text, "Havesprt", Havesprt_ ? "true" : "false", "");
}

// ---- I ----

std::unique_ptr<TDataCellImpl> TIntCell::NewInstance() const {
  return std::make_unique<TIntCell>();
}

bool TIntCell::Validate(std::string& text, std::string& message, const std::string&) {
  // Checked as a number without decimals, so "12.5" is rounded to "13" and not refused.
  return CheckNumberText(text, 0, DataLen_, message);
}

void TIntCell::SetAsString(const std::string& value) {
  const std::string text = TrimText(RemoveCommas(value, false));
  int number = 0;
  // A text that cannot be read as an int is kept as it stands, and AsInteger then gives 0 for it.
  if (InQueryInput(OwnerReport()) || !core::TryParseInt(text, &number)) {
    Value_ = text;
    return;
  }
  Value_ = std::to_string(number);
}

int TIntCell::AsInteger() const {
  int number = 0;
  return core::TryParseInt(Value_, &number) ? number : 0;
}

void TIntCell::SetAsFloat(long double value) {
  // Kept whole beyond the 32-bit range: the text holds the rounded number.
  Value_ = std::to_string(static_cast<long long>(nearbyintl(value)));
}

std::string TIntCell::FormatText(const std::string& value) const {
  if (InQueryInput(OwnerReport()) || !core::isFltStr(value) || DataLen_ < 1) return value;
  std::string fixed = core::FloatToFixedText(core::ParseFloatDef(value, 0), 0);
  // Grouped before padding, so the commas count towards the width: "1234567" at length 10 becomes
  // "1,234,567" with one blank in front.
  if (Havesprt_) fixed = GroupThousands(fixed);
  // The data length is a minimum width: shorter numbers are padded, longer ones keep every digit.
  if (fixed.size() < static_cast<size_t>(DataLen_)) fixed.insert(0, DataLen_ - fixed.size(), ' ');
  return fixed;
}

void TIntCell::SetPropText(std::string& text) { TakePropsFrom(text); }

bool TIntCell::TakeProps(const THolderKeys& keys) {
  Havesprt_ = ReadHavesprt(keys);
  return true;
}

void TIntCell::GetPropText(std::string& text) const {
  // Only "false" is written, since ReadHavesprt takes an absent key as true.
  if (!Havesprt_) core::SetSepValue(&text, "Havesprt", "false", "");
}

// ---- D ----

namespace {
// The stored DateFormat is an index into this list, so the order must stay, and a new pattern also
// needs the upper bound in TDateCell::SetPropText raised.
const char* const kDatePatterns[] = {"YYYY年MM月DD日", "YYYY年MM月", "MM月DD日", "YYYY-MM-DD",
                                     "YYYY.MM.DD",     "MM-DD-YYYY", "MM/DD/YYYY"};
}

std::unique_ptr<TDataCellImpl> TDateCell::NewInstance() const {
  return std::make_unique<TDateCell>();
}

void TDateCell::SetAsString(const std::string& value) {
  if (!InQueryInput(OwnerReport())) {
    Value_ = core::DateTextToYmd(value);
    return;
  }
  // A typed condition: its operator stays in front of the date, which alone is normalised.
  std::string op, date;
  SplitConditionOperator(value, op, date);
  Value_ = op + core::DateTextToYmd(date);
}

bool TDateCell::Validate(std::string& text, std::string& message, const std::string&) {
  message.clear();
  // Nothing is refused: a text that GuessDate cannot read comes back empty.
  text = core::GuessDate(text);
  return true;
}

std::string TDateCell::FormatText(const std::string& value) const {
  if (InQueryInput(OwnerReport())) return value;
  if (value.empty()) return {};
  return core::FormatDate8(value, kDatePatterns[DateFormat_]);
}

void TDateCell::SetPropText(std::string& text) {
  int format = 0;
  // A missing, unreadable or out-of-range format becomes 0, which keeps the index FormatText uses
  // inside the list.
  if (!core::TryParseInt(core::GetSepValue(text, "DateFormat", ""), &format) || format < 0 ||
      format > 6)
    format = 0;
  DateFormat_ = format;
}

// ---- T ----

std::unique_ptr<TDataCellImpl> TTimeCell::NewInstance() const {
  return std::make_unique<TTimeCell>();
}

std::string TTimeCell::FormatText(const std::string& value) const {
  if (InQueryInput(OwnerReport())) return value;
  if (value.empty()) return {};
  return core::TimeToChineseText(value);
}

// ---- L ----

namespace {
// A one-digit LogicFormat picks a pair by its position, so the order is part of the stored format.
const char* const kLogicPairs[] = {"是,否", "真,假", "正确,错误", "√,×", "yes,no"};
// The pairs as texts, and no pair, for the holders to point at.
const std::string kLogicPairTexts[] = {kLogicPairs[0], kLogicPairs[1], kLogicPairs[2],
                                       kLogicPairs[3], kLogicPairs[4]};
// Initialised at compile time, so it can be referred to even while other globals are still being
// set up.
constinit const std::string kNoLogicPair;

// The pair's number for a holder to keep: 1 and on for the pairs, 0 for none.
uint8_t LogicPairNumber(const std::string& pair) {
  // The number is the index plus one, "真,假" giving 2, and LogicFormat takes the one off again.
  for (uint8_t i = 0; i < std::size(kLogicPairTexts); ++i)
    if (kLogicPairTexts[i] == pair) return i + 1;
  return 0;
}

// True when text is a beginning of format made of whole characters of it.
bool IsWholeCharPrefix(const std::string& format, const std::string& text) {
  if (text.size() > format.size() || format.compare(0, text.size(), text) != 0) return false;
  // The byte after the prefix must not be the second half of a character, so the first byte of "是"
  // alone does not count as "是". An empty text would pass, but Validate deals with it earlier.
  return text.size() == format.size() || !text::IsTrailByteAt(format, text.size());
}
}  // namespace

// The stored value is the single letter "T" or "F".
TBoolCell::TBoolCell() { DataLen_ = 1; }

const std::string& TBoolCell::LogicFormat() const {
  return LogicPair_ ? kLogicPairTexts[LogicPair_ - 1] : kNoLogicPair;
}
TBoolCell::~TBoolCell() = default;

std::unique_ptr<TDataCellImpl> TBoolCell::NewInstance() const {
  return std::make_unique<TBoolCell>();
}

std::string TBoolCell::NormaliseLogicFormat(const std::string& format) {
  if (format.size() == 1 && format[0] >= '0' && format[0] <= '9') {
    const int n = format[0] - '0';
    // "3" gives "√,×"; 5 to 9 fall back to the first pair.
    return kLogicPairs[n <= 4 ? n : 0];
  }
  // Whole pairs are tried before first bytes: "正确,错误" shares its first byte with "真,假", which
  // stands earlier in the list and would otherwise win.
  for (const char* pair : kLogicPairs)
    if (format == pair) return format;
  // Matched by the first byte only, so "正,反" becomes "真,假" (both begin with byte D5):
  // stored task definitions have always been shown this way.
  if (!format.empty()) {
    for (const char* pair : kLogicPairs)
      if (pair[0] == format[0]) return pair;
  }
  return kLogicPairs[0];
}

void TBoolCell::SetPropText(std::string& text) {
  std::string format = core::GetSepValue(text, "LogicFormat", "");
  if (format.empty()) format = kLogicPairs[0];
  // NormaliseLogicFormat returns one of the listed pairs for whatever it is given, so the number
  // is 1 to 5 after this.
  LogicPair_ = LogicPairNumber(NormaliseLogicFormat(format));
  ReadCellEditInfo(&text, EditInfo_, false);
}

bool TBoolCell::Validate(std::string& text, std::string& message, const std::string&) {
  message.clear();
  if (text.empty()) return true;
  if (LogicFormat().empty()) {
    text = text[0] == 'T' ? "T" : "F";
  } else {
    // Whatever is neither "T" nor a beginning of the pair becomes "F". With "yes,no", "y" and
    // "yes" give "T", while "no" and an unknown word give "F".
    text = (text == "T" || IsWholeCharPrefix(LogicFormat(), text)) ? "T" : "F";
  }
  return true;
}

void TBoolCell::SetAsString(const std::string& value) {
  std::string text = value;
  if (!InQueryInput(OwnerReport())) {
    std::string message;
    // The message can be dropped, as Validate accepts every text here.
    Validate(text, message, std::string());
  }
  Value_ = text;
}

std::string TBoolCell::FormatText(const std::string& value) const {
  if (InQueryInput(OwnerReport()) || value.empty() || LogicFormat().empty()) return value;
  if (value == "T") return core::TextBefore(LogicFormat() + ",", ",");
  if (value == "F") return core::TextAfter(LogicFormat(), ",");
  // Neither letter, so it is shown as it is.
  return value;
}

void TBoolCell::GetInput(TCellInput& input) const {
  if ((EditInfo_ && EditInfo_->inputMode != 0) || LogicFormat().empty()) {
    input = TCellInput();
    return;
  }
  input.InputType = "enum";
  input.Enums.clear();
  // Turns "是,否" into two lines. Going byte by byte cannot split a character, because the second
  // byte of a GBK character is never a comma.
  for (char c : LogicFormat()) {
    if (c == ',') input.Enums += "\r\n";
    else input.Enums += c;
  }
  input.AllowKey = false;
}

}  // namespace tw::model
