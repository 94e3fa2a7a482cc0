/*
 * Answers questions about a task's unit-code segments and evaluates its check formulas for given
 * unit values. A check passes its compiled formula to Evaluate, which substitutes the values and
 * has the information table's host compute the result; a check formula holds only when that result
 * is exactly "T". The format and table are borrowed from the task, so each path checks the life
 * watch before using them.
 */
#include "model/wrappers/userid_format.h"

#include <algorithm>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "model/defs/codes/code_text.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/report.h"
#include "model/report/report_host.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// Compiled formulas are lists of items divided by this character.
constexpr char kItemSep = '\x01';

// The item separator would split a value into items of its own: it never goes in.
std::string LiteralSafe(const std::string& value) {
  std::string out;
  for (char c : value)
    if (c != kItemSep) out += c;
  return out;
}

bool IsTextLiteral(std::string_view item) {
  // The size test comes first because front and back need a non-empty view; it also keeps a lone
  // quote from counting as a literal.
  return item.size() >= 2 && item.front() == '"' && item.back() == '"';
}

}  // namespace

std::string SubstituteUnitValues(const std::string& compiled, const std::string& id,
                                 const std::string& upid, const std::string& btype) {
  // Named locals, because the table below holds only views into them and they must last through
  // the loop.
  const std::string safeId = LiteralSafe(id), safeUpid = LiteralSafe(upid),
                    safeBtype = LiteralSafe(btype);
  const std::vector<std::pair<std::string_view, std::string_view>> values{
      {"@Id", safeId}, {"@UpId", safeUpid}, {"@Btype", safeBtype}};
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t end = compiled.find(kItemSep, start);
    // With id 01, the items @Id, = and "x@Id" become "01", = and "x01". For the last item end is
    // npos, which takes the rest of the text.
    const std::string_view item =
        std::string_view(compiled).substr(start, end == std::string::npos ? end : end - start);
    if (IsTextLiteral(item)) {
      out += FillPlaceholders(item, values, true);
    } else {
      // Outside literals only a complete item matches: @Id is replaced, @Id1 stays as it is.
      const auto whole = std::find_if(values.begin(), values.end(), [&](const auto& v) {
        return text::AnsiSameText(item, v.first);
      });
      if (whole != values.end()) {
        out += '"' + std::string(whole->second) + '"';
      } else {
        out.append(item);
      }
    }
    // Leaving before the separator is added keeps the item count unchanged; an empty formula stays
    // empty.
    if (end == std::string::npos) break;
    out += kItemSep;
    start = end + 1;
  }
  return out;
}

TRpUseridFormat::TRpUseridFormat(const TIDFormat& format, TReport* xxb, TLifeWatch life)
    : core::TMyInterfacedObject(true), Format_(&format), Xxb_(xxb), Life_(std::move(life)) {}

TRpUseridFormat::~TRpUseridFormat() = default;

const TIDFormat& TRpUseridFormat::Format() {
  Life_.Check(kLifeTask);
  return *Format_;
}

const TIDSectionFormat& TRpUseridFormat::Segment(int i) {
  const TIDFormat& format = Format();
  if (i < 0 || static_cast<size_t>(i) >= format.sections.size())
    throw core::Exception("单位代码段号超出范围:" + std::to_string(i));
  return format.sections[static_cast<size_t>(i)];
}

std::string TRpUseridFormat::Evaluate(const std::string& compiled, const std::string& id,
                                      const std::string& btype, const std::string& upid) {
  Life_.Check(kLifeTask);
  // Without a table the result is empty, so a check whose formula is set fails instead of passing.
  if (!Xxb_) return {};
  return Xxb_->Host().EvaluateCompiled(*Xxb_, SubstituteUnitValues(compiled, id, upid, btype));
}

// Read from the format's own field, while Segment checks indexes against the sections list.
int TRpUseridFormat::count() { return Format().count; }
int TRpUseridFormat::getLength(int i) { return Segment(i).len; }
std::string TRpUseridFormat::getCode(int i) { return Segment(i).code; }
bool TRpUseridFormat::isIDc(int i) { return Segment(i).isidc; }
std::string TRpUseridFormat::GetSegmentName(int i) { return Segment(i).note; }

// An index out of range gives false here, where Segment would raise. With 3 segments only 0 and 1
// can give true.
bool TRpUseridFormat::IsSegmentType2(int i) {
  const TIDFormat& format = Format();
  // The last segment never counts.
  if (i < 0 || static_cast<size_t>(i) + 1 >= format.sections.size()) return false;
  return format.sections[static_cast<size_t>(i)].kind == kSegmentExpression;
}

std::string TRpUseridFormat::GetSegmentText(const std::string& btype, const std::string& upid,
                                            int i) {
  const TIDSectionFormat& segment = Segment(i);
  if (segment.defaulthz.empty()) return {};
  // defaulthz is evaluated as stored, without compiling. No unit code is known at this point, so
  // @Id becomes an empty text.
  return Evaluate(segment.defaulthz, "", btype, upid);
}

std::string TRpUseridFormat::CheckSegment(const std::string& btype, const std::string& upid,
                                          int i) {
  const TIDSectionFormat& segment = Segment(i);
  // The table must be tested here because compiling goes through its host before Evaluate is
  // reached.
  if (segment.exp.empty() || !Xxb_) return {};
  // Unlike defaulthz, exp is source text and is compiled on each call; a formula that compiles to
  // nothing gives the same empty answer as no formula.
  const std::string compiled = Xxb_->Host().CompileExp(*Xxb_, segment.exp);
  if (compiled.empty()) return {};
  return core::DequoteText(Evaluate(compiled, "", btype, upid), '"');
}

bool TRpUseridFormat::checkUseridValid(const std::string& userid, const std::string& btype,
                                       const std::string& /*username*/,
                                       const std::string& upid, std::string* errormsg) {
  const TIDFormat& format = Format();
  // No formula means every code is valid, and the message is cleared; a passed formula sets it to
  // "OK" instead.
  if (format.useridAuditHz.empty()) {
    if (errormsg) errormsg->clear();
    return true;
  }
  if (Evaluate(format.useridAuditHz, userid, btype, upid) == "T") {
    if (errormsg) *errormsg = "OK";
    return true;
  }
  // The format's own note is preferred; without one the message shows the formula text.
  if (errormsg)
    *errormsg = format.useridAuditNote.empty()
                    ? "单位代码不符合公式:" + format.useridAuditZz
                    : format.useridAuditNote;
  return false;
}

// Differs from checkUseridValid in its message: success leaves errormsg untouched, and failure
// appends after a line break, keeping text already there.
bool TRpUseridFormat::checkUpidValid(const std::string& userid, const std::string& btype,
                                     const std::string& /*username*/, const std::string& upid,
                                     std::string* errormsg) {
  const TIDFormat& format = Format();
  if (format.upidAuditHz.empty() || Evaluate(format.upidAuditHz, userid, btype, upid) == "T")
    return true;
  if (errormsg) {
    const std::string message = format.upidAuditNote.empty()
                                    ? "上级单位代码不符合公式:" + format.upidAuditZz
                                    : format.upidAuditNote;
    *errormsg += "\r\n" + message;
  }
  return false;
}

void TRpUseridFormat::isBaseUser(const std::string& userid, bool* b) {
  const TIDFormat& format = Format();
  // Without a formula *b is not written, so the caller must set it beforehand to the answer it
  // wants in that case.
  if (format.baseConditionHz.empty()) return;
  // Only the unit code is supplied; @UpId and @Btype in this formula become empty texts.
  const bool base = Evaluate(format.baseConditionHz, userid, "", "") == "T";
  if (b) *b = base;
}

bool TRpUseridFormat::allowEditUpid() { return Format().upidAllowEdit; }
std::string TRpUseridFormat::getUseridNote() { return Format().useridAuditNote; }
bool TRpUseridFormat::IsFormatDefined() { return Format().count > 0; }

}  // namespace tw::model
