/*
 * Turns a script and an opened workbook into the values an import works with. OpenFirst reads the
 * workbook, evaluates the definitions, fills in a missing unit, and reads the [id] mappings and
 * the sections. The order matters: expressions use the workbook and its file name, "$id" uses the
 * unit code, and MapId and MapBtype need the finished map. OpenNext repeats the workbook, the
 * definitions and the mapping, and relies on the map and sections OpenFirst left. A failed
 * evaluation or a missing keyword ends the reading with an exception.
 */
#include "output/excel/excel_script_item.h"

#include <algorithm>

#include "core/cell_code.h"
#include "core/exception.h"
#include "core/strfunc.h"
#include "model/api/task_interfaces.h"
#include "output/excel/excel_script_check.h"
#include "output/excel/excel_script_text.h"
#include "output/excel/export_excel.h"
#include "output/excel/import_pace.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"
#include "platform/xls/workbook_reader.h"

namespace tw::output {
namespace {

std::string Lower(const std::string& s) { return text::AnsiLowerCase(s); }

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The text after the first "=", trimmed.
std::string ValueAfterEquals(const std::string& line) {
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : TrimText(line.substr(eq + 1));
}

}  // namespace

// Trims and drops lines as the validation does, so later code can look at a line's first character
// without testing for an empty one.
std::vector<std::string> NonBlankLines(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (!TrimText(line).empty()) kept.push_back(TrimText(line));
  return kept;
}

int64_t TReport2Sheet::IndexOfReportCell(const std::string& name) const {
  // A report cell beyond the shorter side has no workbook cell: with five report cells and three
  // workbook cells, position 3 answers -1.
  const int64_t at = reportCells.IndexOf(name);
  return at < PairCount() ? at : -1;
}

// kept_ is built from the member task_, as the parameter has been moved from by then. This relies
// on task_ being declared before kept_.
TExcelScriptItem::TExcelScriptItem(core::Ref<model::ITask> task) : task_(std::move(task)), kept_(task_) {}
TExcelScriptItem::~TExcelScriptItem() = default;

void TExcelScriptItem::OpenWorkbook(const std::string& fileName) {
  // The names below are set only after the reading has succeeded, so a workbook that cannot be
  // read leaves the previous book and names in place.
  book_ = xls::ReadWorkbook(fileName, [this](double done) {
    if (pace_ != nullptr) pace_->Reading(done);
  });
  fileName_ = fileName;
  baseName_ = fileName.substr(text::FileNameStart(fileName));
  // Only the last extension goes: "2024.01.xlsx" becomes "2024.01". A name whose only dot comes
  // first is kept whole.
  const size_t dot = baseName_.rfind('.');
  if (dot != std::string::npos && dot > 0) baseName_.resize(dot);
}

// For "{a", "b}", "[task]" the loop stops at 1, the step past the comment gives 2, and the answer
// is 3. An unclosed comment runs past the end and is caught by the range test. That test also
// guarantees the three definition lines EvalDefinitions reads.
size_t TExcelScriptItem::DefinitionsStart(const std::vector<std::string>& lines) const {
  size_t i = 0;
  if (!lines.empty() && lines[0][0] == '{') {
    while (i < lines.size() && lines[i].back() != '}') ++i;
    ++i;
  }
  // The reading agrees with the validation: a script without "[task]" here is refused.
  if (i >= lines.size() || !text::AnsiSameText(lines[i], "[task]") || i + 3 >= lines.size())
    throw core::Exception("缺少关键字 [task]");
  return i + 1;
}

std::string TExcelScriptItem::WithExcelRef(std::string_view text) {
  std::string unclear;
  std::string replaced = ReplaceExcelRef(&book_, text, &unclear);
  if (!unclear.empty()) LogUnclearSheet(unclear, "未取其中表元的值");
  return replaced;
}

void TExcelScriptItem::EvalTaskItem(const std::string& item, const std::string& line) {
  const size_t eq = item.find('=');
  const std::string name = Lower(TrimText(item.substr(0, eq)));
  std::string expression = eq == std::string::npos ? std::string() : TrimText(item.substr(eq + 1));
  // The rule is stored before "$fn" is replaced, so that PeriodOfName can apply it to other file
  // names.
  if (name == "bbq") bbqRule_ = expression;
  expression = WithExcelRef(ReplaceTokenNoCase(expression, "$fn", baseName_));
  std::string result = EvalScriptExpression(*task_, expression);
  if (result == "ERR") throw core::Exception("计算" + line + "时，发生错误！");
  // An empty period means the task's current one; the other values may stay empty here, and
  // ApplyUnitDefaults fills in unit and type.
  if (result.empty() && name == "bbq") result = task_->getCurrentBbq();
  result = TrimText(result);
  if (name == "bbq") bbq = result;
  else if (name == "userid") userid = result;
  else if (name == "btype") btype = result;
  else if (name == "username") username = result;
  else if (name == "overwrite") overwrite = result;
  else if (name == "acceptinvis") acceptinvis = result;
}

// Replays the stored rule with another file name but against the open workbook. Unlike
// WithExcelRef it logs no unclear sheet name, as this is only a trial.
std::string TExcelScriptItem::PeriodOfName(const std::string& baseName) const {
  std::string period =
      TrimText(EvalScriptExpression(*task_, ReplaceExcelRef(&book_, ReplaceTokenNoCase(bbqRule_, "$fn", baseName))));
  core::setStrLength(&period, 8, '-');
  return period;
}

std::string TExcelScriptItem::TakenNames() const {
  std::string period = task_->getCurrentBbq();
  // Drops the filling at the end: "202401--" becomes "202401".
  period.erase(period.find_last_not_of('-') + 1);
  std::string names;
  for (const std::string& name : {period, ProposedWorkbookName(*task_)})
    if (!bbqRule_.empty() && text::AnsiSameText(PeriodOfName(name), task_->getCurrentBbq()))
      names += (names.empty() ? "" : "、") + name + ".xlsx";
  return names;
}

void TExcelScriptItem::EvalDefinitions(const std::vector<std::string>& lines, size_t first) {
  // Cleared first so that no value of the previous workbook survives a script line that leaves it
  // out. The overwrite and acceptinvis options are not reset.
  bbq.clear(), userid.clear(), btype.clear(), username.clear();
  for (size_t k = first; k < first + 3; ++k) {
    for (const std::string& item : SplitTrimmed(lines[k], ';')) EvalTaskItem(item, lines[k]);
  }
}

// Fallbacks in order: the current unit with its type, if the caller allows it, then the registered
// unit. For the latter a type from the script is kept; otherwise it is "0" for rtBase and "9" for
// the rest. A type still empty at the end becomes "0".
void TExcelScriptItem::ApplyUnitDefaults(bool fromCurrentUnit) {
  if (userid.empty() && fromCurrentUnit) {
    const model::TBbh unit = task_->getBbh();
    userid = unit.id;
    btype = unit.type_;
  }
  if (userid.empty()) {
    userid = task_->getRegId();
    if (btype.empty()) btype = task_->getRegType() == model::TTaskRegType::rtBase ? "0" : "9";
  }
  if (btype.empty()) btype = "0";
}

void TExcelScriptItem::ReadIdLine(const std::string& line) {
  const size_t eq = line.find('=');
  const std::string left = TrimText(line.substr(0, eq));
  const std::string right = ValueAfterEquals(line);
  if (text::AnsiSameText(left, "$id")) {
    const std::string expression = WithExcelRef(ReplaceTokenNoCase(right, "$userid", userid));
    const std::string result = EvalScriptExpression(*task_, expression);
    if (result == "ERR") throw core::Exception("计算" + line + "时，发生错误！");
    // The result becomes the task code of the open workbook's own unit code, so userid must be
    // settled before this line is read.
    AddIdMap(userid, result);
  } else if (text::AnsiSameText(left, "$idfile")) {
    LoadIdFile(right);
  } else {
    // The script writes the task code first, the map is keyed by the workbook code: "101=A7" is
    // stored as A7 to 101.
    AddIdMap(right, left);
  }
}

// Expects *i on a header and leaves it on the next header or at the end. Stepping over the header
// first is what keeps the caller's loop moving.
void TExcelScriptItem::ReadSection(const std::vector<std::string>& lines, size_t* i) {
  const std::string& header = lines[*i];
  const std::string inner = header.size() >= 2 ? header.substr(1, header.size() - 2) : std::string();
  const size_t eq = inner.find('=');
  auto section = std::make_unique<TReport2Sheet>();
  section->reportName = TrimText(inner.substr(0, eq));
  section->sheet = eq == std::string::npos ? std::string() : TrimText(inner.substr(eq + 1));
  for (++*i; *i < lines.size() && lines[*i][0] != '['; ++*i) {
    const std::string& line = lines[*i];
    const std::string lower = Lower(line);
    const std::string rest = ValueAfterEquals(line);
    if (StartsWith(lower, "horz=")) {
      section->horizontal = text::AnsiSameText(rest, "true");
    } else if (StartsWith(lower, "line=")) {
      // Text that is empty or no integer counts as 0.
      section->line = IsIntegerText(rest) && !rest.empty() ? std::stoi(rest) : 0;
    } else if (StartsWith(lower, "filter=")) {
      section->filter = Lower(rest);
    } else if (StartsWith(lower, "keyrowcol=")) {
      section->keyTerms = rest;
    } else if (StartsWith(lower, "overwrite=")) {
      section->overwrite = !text::AnsiSameText(rest, "false");
      // Marks that the section has an overwrite setting of its own; only the text "false" switches
      // overwriting off, while "horz=" needs "true" to switch on.
      section->overwriteInherited = false;
    } else {
      const size_t at = line.find('=');
      // Both sides are added line by line, so the same position in the two lists forms a pair.
      section->reportCells.Add(line.substr(0, at));
      if (at != std::string::npos) section->excelCells.Add(line.substr(at + 1));
    }
  }
  sections_.push_back(std::move(section));
}

void TExcelScriptItem::OpenFirst(const std::string& fileName, const std::vector<std::string>& rawLines) {
  const std::vector<std::string> lines = NonBlankLines(rawLines);
  OpenWorkbook(fileName);
  const size_t first = DefinitionsStart(lines);
  EvalDefinitions(lines, first);
  ApplyUnitDefaults(true);
  // Between the three definitions and "[id]" only the two options are picked up. Their text is
  // taken as written, not evaluated.
  size_t i = first + 3;
  for (; i < lines.size() && !text::AnsiSameText(lines[i], "[id]"); ++i) {
    const std::string lower = Lower(lines[i]);
    if (lower.find("overwrite=") != std::string::npos) overwrite = ValueAfterEquals(lines[i]);
    else if (lower.find("acceptinvis=") != std::string::npos) acceptinvis = ValueAfterEquals(lines[i]);
  }
  if (i == lines.size()) throw core::Exception("缺少关键字 [id]");
  for (++i; i < lines.size() && lines[i][0] != '['; ++i) ReadIdLine(lines[i]);
  // userid keeps the workbook's code, since it is the key for both look-ups; the task's code goes
  // to mappedId.
  mappedId = MapId(userid);
  btype = MapBtype(userid, btype);
  sections_.clear();
  while (i < lines.size()) ReadSection(lines, &i);
}

void TExcelScriptItem::OpenNext(const std::string& fileName, const std::vector<std::string>& rawLines) {
  const std::vector<std::string> lines = NonBlankLines(rawLines);
  OpenWorkbook(fileName);
  EvalDefinitions(lines, DefinitionsStart(lines));
  // A further workbook that names no unit falls back to the registered unit, not to the current
  // one.
  ApplyUnitDefaults(false);
  mappedId = MapId(userid);
  btype = MapBtype(userid, btype);
}

void TExcelScriptItem::AddIdMap(const std::string& workbookCode, const std::string& taskCode,
                                const std::string& type) {
  // The key is upper-cased here and in both look-ups; all three must agree or codes would be
  // missed.
  const std::string key = text::AnsiUpperCase(workbookCode);
  auto it = idMap_.find(key);
  if (it == idMap_.end()) {
    idMap_[key] = {taskCode.empty() ? workbookCode : taskCode, type};
  } else {
    it->second.taskCode = taskCode;
    // A repeated code takes the later task code but keeps its known type when none is given: type
    // "9" outlasts a second entry without one.
    if (!type.empty()) it->second.type = type;
  }
}

std::string TExcelScriptItem::MapId(const std::string& code) const {
  auto it = idMap_.find(text::AnsiUpperCase(code));
  // A code without an entry stands for itself.
  return it == idMap_.end() ? code : it->second.taskCode;
}

std::string TExcelScriptItem::MapBtype(const std::string& code, const std::string& type) const {
  auto it = idMap_.find(text::AnsiUpperCase(code));
  return it != idMap_.end() && !it->second.type.empty() ? it->second.type : type;
}

void TExcelScriptItem::LoadIdFile(const std::string& name) {
  // The name comes from the task's script: it is looked for only in the task folder's
  // "_Resource" folder.
  std::string bare = name;
  while (!bare.empty() && text::IsPathDelimiter(bare.front())) bare.erase(0, 1);
  std::string dir = task_->getTaskdir();
  // The separator is removed because the next line adds its own.
  if (!dir.empty() && text::IsPathDelimiter(dir.back())) dir.pop_back();
  const std::optional<std::string> file = text::ConfineName(dir + "\\_Resource", bare);
  if (!file || !vcl::FileExists(*file)) return;
  vcl::TStringList list;
  list.LoadFromFile(*file);
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& line = list[i];
    const size_t eq = line.find('=');
    std::string left = eq == std::string::npos ? std::string() : line.substr(0, eq);
    const std::string right = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    std::string type;
    // The type follows the last comma on the left: "101,9=A7" maps A7 to code "101" with type "9".
    const size_t comma = left.rfind(',');
    if (comma != std::string::npos) {
      type = left.substr(comma + 1);
      left = TrimText(left.substr(0, comma));
    }
    // Skips lines without "=" as well, since their right side was left empty; an empty workbook
    // code would otherwise become a key.
    if (!right.empty()) AddIdMap(right, left, type);
  }
}

}  // namespace tw::output
