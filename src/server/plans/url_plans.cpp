/*
 * Fills reports with rows asked from a data source through the task's command host. Both plans
 * follow the same path: the mapping is parsed, its sources go into the request, the reply is split
 * into rows of columns, and each target takes its value from the reply column its source stands
 * for. TinitplaDataPlan_URL adds or overwrites rows of a "planar" report and posts them one by
 * one, with an optional key check. TinitBasicDataPlan_URL writes into a rectangle of fixed cells
 * and posts once at the end. ParseMapping has to run before the request, because the request lists
 * the parsed sources.
 */
#include "server/plans/url_plans.h"

#include <exception>

#include "core/cell_code.h"
#include "core/date_text.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/strfunc.h"
#include "core/text_loader.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/task_vocabulary.h"
#include "model/prop_text.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "ui/dialogs/choice_box.h"

namespace tw::server {

namespace {

// The items of one side of a mapping, ranges expanded; *keys gets whether each was marked "*".
void ReadMappingItems(const std::string& text, std::vector<std::string>* items,
                      std::vector<bool>* keys) {
  std::vector<std::string> pieces;
  core::CutStrToList(text, ",", &pieces);
  for (std::string piece : pieces) {
    piece = model::TrimText(piece);
    // The mark is taken off before the range is expanded and then given to each of its columns, so
    // "*A:C" yields A, B and C, all three marked.
    const bool key = !piece.empty() && piece.front() == '*';
    if (key) piece.erase(0, 1);
    const size_t colon = piece.find(':');
    std::vector<std::string> names;
    if (colon == std::string::npos) names.push_back(piece);
    else core::ListColumnLetters(piece.substr(0, colon), piece.substr(colon + 1), &names);
    for (const std::string& name : names) {
      items->push_back(name);
      keys->push_back(key);
    }
  }
}

// The reply as rows of columns: a new server's lines end at the separator token, an old
// server's reply is unescaped whole and split at CR LF; every value is unescaped and trimmed.
std::vector<std::vector<std::string>> ReplyRows(const std::string& reply, bool newServer) {
  // A new server's text is split before unescaping, so characters that unescaping brings out
  // inside a value cannot split it. An old server's text has to be unescaped first to show its
  // line breaks and TABs.
  const std::string text = newServer ? reply : core::UnescapeAttrValue(reply);
  const std::string separator = newServer ? kQsLineSeparator : "\r\n";
  std::vector<std::vector<std::string>> rows;
  size_t pos = 0;
  // A separator at the very end adds no row, but an empty line between two separators gives a row
  // with one empty column.
  while (pos < text.size()) {
    size_t end = text.find(separator, pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + separator.size();
    std::vector<std::string> columns;
    size_t start = 0;
    // Empty columns are kept so that positions hold: "a", TAB, TAB, "b" gives three columns, the
    // middle one empty.
    while (true) {
      const size_t tab = line.find('\t', start);
      columns.push_back(model::TrimText(core::UnescapeAttrValue(
          line.substr(start, tab == std::string::npos ? std::string::npos : tab - start))));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(columns));
  }
  return rows;
}

// Sends the plan's "client/qset.do" request through the task's host; '' without a host.
std::string AskDataSource(const TinitplaDataPlan& plan, const std::string& dataSource,
                          const std::string& period, const std::string& unitId,
                          const std::string& unitType, const std::string& options,
                          const std::vector<std::string>& sources, bool quoteOptions) {
  // The plan must have a report; both Execute methods check this before calling.
  const core::Ref<model::ITask> task = plan.Report()->getTask();
  model::TTask* object = task ? task->GetTaskObject() : nullptr;
  model::ITaskCommandHost* host = object ? object->CommandHost() : nullptr;
  if (!host) return {};
  std::string zbs;
  // Repeated sources are sent as often as they occur, so the list keeps the positions that
  // SourceColumns refers to.
  for (const std::string& source : sources) zbs += (zbs.empty() ? "" : ",") + source;
  // Every value is escaped for the request layer: none can end its pair or add another.
  auto value = [](const std::string& text) { return core::EscapeQueryValue(text); };
  // Escaped before the optional quotes are put around it, so the quotes themselves go out plain.
  const std::string option = value(options);
  std::string query = "client/qset.do?cls=" + value(dataSource) + "&taskid=" +
                      value(task->getGuid() + "." + task->getMajorVersion()) + "&bbqtype=" +
                      std::to_string(static_cast<int>(task->getBbqtype()) & 0x7F) + "&bbq=" +
                      value(period) + "&bbhid=" + value(unitId) + "&btype=" + value(unitType) +
                      "&option=" + (quoteOptions ? "\"" + option + "\"" : option) + "&zbs=" +
                      value(zbs);
  // Only a new server is told the separator, the same token at which ReplyRows cuts its reply.
  if (plan.IsNewServer()) query += std::string("&sep=") + kQsLineSeparator;
  return host->Execute("QS " + query);
}

// The empty text also covers AskDataSource finding no task or host.
bool Failed(const std::string& reply) { return reply.empty() || reply.rfind("EXCEPTION ", 0) == 0; }

// The code group of a cell with code input; none for other cells.
model::TCode* CodeGroupOf(model::IReport& report, model::IContextCell& cell) {
  if (!cell.isCodeInput()) return nullptr;
  const core::Ref<model::ITask> task = report.getTask();
  model::TCodeDictionary* codes = task ? task->getCodeMgr() : nullptr;
  return codes ? codes->findCode(cell.getProperty("code")) : nullptr;
}

// A value that is no code of the group but the text of one becomes that code.
std::string CodeOfText(const model::TCode& group, const std::string& value) {
  // The code test comes first, so a value that is both a code and the text of another code stays
  // as it is. A value that is neither is returned unchanged.
  if (group.FindCodeIndex(value) != -1) return value;
  const std::string code = group.GetCodeByText(value, 0);
  return code.empty() ? value : code;
}

// "合计" with blanks, TABs and line breaks removed and full-width brackets made plain.
bool IsTotalText(std::string value) {
  for (const char* from : {"（", "）"}) {
    const std::string to = std::string(from) == "（" ? "(" : ")";
    for (size_t at = value.find(from); at != std::string::npos; at = value.find(from, at))
      value.replace(at, std::string(from).size(), to);
  }
  std::string kept;
  for (char c : value)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') kept += c;
  // The whole remaining text must match: "合 计" passes, "合计数" does not.
  return kept == "合计";
}

int ColumnOfTarget(const TUrlMapping& mapping, size_t i) {
  // A position beyond the targets, or a target whose letters give no column, falls back to the
  // position itself.
  const int col = i < mapping.Targets.size() ? core::LettersToColIndex(mapping.Targets[i]) : -1;
  return col < 0 ? static_cast<int>(i) : col;
}

// The reply column target i reads: its source's first occurrence (i without sources).
size_t ReplyColumnOf(const TUrlMapping& mapping, size_t i) {
  return i < mapping.SourceColumns.size() ? static_cast<size_t>(mapping.SourceColumns[i]) : i;
}

}  // namespace

TUrlMapping ParseUrlMapping(const std::string& mapping) {
  TUrlMapping parsed;
  const size_t eq = mapping.find('=');
  // Without "=" the result stays empty, and both plans then match reply columns to report columns
  // by position.
  if (eq == std::string::npos) return parsed;
  ReadMappingItems(mapping.substr(0, eq), &parsed.Targets, &parsed.KeyTargets);
  std::vector<bool> unused;
  // A "*" on the source side is stripped like one on the target side, but its mark is dropped.
  ReadMappingItems(mapping.substr(eq + 1), &parsed.Sources, &unused);
  // Maps each source to the index where its name first occurs: for "A,B,C=X,Y,X" the columns are
  // 0, 1, 0, so target C reads the same reply column as A. The inner loop ends at i at the latest,
  // where the name equals itself.
  for (size_t i = 0; i < parsed.Sources.size(); ++i) {
    size_t first = 0;
    while (parsed.Sources[first] != parsed.Sources[i]) ++first;
    parsed.SourceColumns.push_back(static_cast<int>(first));
  }
  return parsed;
}

// ---- URL

void TinitplaDataPlan_URL::WriteOwnKeys(std::string& text) const {
  core::setValue(&text, "datasource", DataSource);
  core::setValue(&text, "options", OptionText);
  core::setValue(&text, "mapping", Mapping);
  core::setValue(&text, "IsBiSource", IsBiSource);
}

void TinitplaDataPlan_URL::ReadOwnKeys(const std::string& text) {
  core::KeyValueIndex index(text);
  DataSource = index.Value("datasource");
  OptionText = index.Value("options");
  Mapping = index.Value("mapping");
  IsBiSource = index.Value("IsBiSource");
}

// Run at each Execute, so a Mapping changed between runs takes effect.
void TinitplaDataPlan_URL::ParseMapping() { Parsed = ParseUrlMapping(Mapping); }

int TinitplaDataPlan_URL::Execute(const std::string& period, const std::string& unitId,
                                  const std::string& unitName, const std::string& unitType) {
  if (!ServesUnitType(unitType) || !Report() || Report()->getType() != "planar") return 0;
  model::IReport& report = *Report();
  const core::Ref<model::IReportData2> data = report.getData2();
  if (!data) return 0;
  // Reset for each run, since WriteRow marks only the first total row of a run.
  totalRowSet_ = false;
  ParseMapping();
  const std::string reply = AskDataSource(*this, DataSource, period, unitId, unitType,
                                          EvaluateParams(OptionText), Parsed.Sources, true);
  if (Failed(reply)) return 0;
  const core::Ref<model::IReportDraw> draw = report.getDraw();
  std::vector<std::string> keyCells;
  // Without "TRUE" the key list stays empty, no row counts as a duplicate and each reply row is
  // added.
  if (text::AnsiUpperCase(report.getProperty("D2KeyUnique")) == "TRUE")
    core::CutStrToList(report.getProperty("D2KeyCells"), ",", &keyCells);
  // The task exists here: without one AskDataSource returns an empty reply, and the method has
  // already ended.
  const std::string unitKey = report.getTask()->MakeBbhKey(period, unitId, unitType) + "0";
  // Both variables live outside the row loop, so an answer given with "以后不再询问" also decides the
  // later duplicates.
  bool ask = true;
  enum { kNone, kOverwrite, kSkip } choice = kNone;
  int count = 0;
  for (const std::vector<std::string>& row : ReplyRows(reply, IsNewServer())) {
    const size_t width = Parsed.Targets.empty() ? static_cast<size_t>(report.getDataCellCount())
                                                : Parsed.Targets.size();
    // The smaller of the expected width and the columns received; for 5 targets and a row of 3
    // columns, WriteRow handles 3.
    const int n = static_cast<int>(std::min(width, row.size()));
    bool duplicate = false;
    std::string key = unitKey;
    if (!keyCells.empty()) {
      for (const std::string& name : keyCells) {
        model::TRpDataCellInfo info;
        const core::Ref<model::IContextCell> cell = draw->getContextCellByName(name);
        if (!report.getDataCellInfoByName(name, &info) || !cell) throw core::Exception("没找到关键字");
        // Finds which target fills the key cell's column, because the reply's columns follow the
        // mapping and not the sheet. Without targets the sheet column is the position.
        size_t target = 0;
        const std::string letters = core::ColIndexToLetters(cell->getCol());
        while (target < Parsed.Targets.size() && !text::AnsiSameText(Parsed.Targets[target], letters))
          ++target;
        if (Parsed.Targets.empty()) target = static_cast<size_t>(cell->getCol());
        const size_t column = ReplyColumnOf(Parsed, target);
        std::string value = column < row.size() ? row[column] : std::string();
        if (value.empty()) throw core::Exception("关键字表元的值不能为空!");
        // WriteRow stores the code in place of its text, so the key has to be built from the code
        // as well to find such a row.
        if (model::TCode* group = CodeGroupOf(report, *cell)) value = CodeOfText(*group, value);
        // Key parts have a fixed width taken from the cell's data length, so their order and
        // lengths must agree with the stored keys Seek compares.
        key += model::FitToWidth(value, info.dataLen, ' ');
      }
      duplicate = data->Seek(key);
    }
    if (duplicate && ask) {
      const int answer = ui::ShowChoiceBox(
          "您要初始化的数据：\"" + model::TrimText(key) + "\"已存在，请选择如何处理这行数据？", "请确定",
          "以后不再询问", "覆盖\r\n忽略\r\n取消");
      // Cancelling leaves by exception; rows of this run posted before it are not undone here.
      if (ui::ChoiceCancelled(answer, 4)) throw core::Exception("cancel");
      choice = (answer & 1) ? kOverwrite : kSkip;
      if (answer & ui::kChoiceCheck1) ask = false;
    }
    if (duplicate && choice == kSkip) continue;
    // A duplicate has an answer by now, as ask starts out true, so only new rows are added. For an
    // overwrite, no row is added and WriteRow works on the row Seek found.
    if (!duplicate || choice == kNone) data->addBbh(period, unitId, unitType, unitName);
    WriteRow(row, n);
    // Overwritten rows count as well; skipped ones do not.
    ++count;
  }
  return count;
}

// Writes to the row the data object currently stands on, so the caller must have added or found it
// first. The first n targets are filled, the row is posted, and only then is the addition
// announced.
void TinitplaDataPlan_URL::WriteRow(const std::vector<std::string>& row, int n) {
  model::IReport& report = *Report();
  const core::Ref<model::IReportData2> data = report.getData2();
  const core::Ref<model::IReportDraw> draw = report.getDraw();
  const core::Ref<model::IReportDraw2> draw2 = report.getDraw2();
  const int dataRow = draw2 ? draw2->getDataRow() : -1;
  const std::string codeCell = report.getProperty("CodeCell");
  const bool autoSum = report.getPropertyBool("Automultisum");
  for (int i = 0; i < n; ++i) {
    const int col = ColumnOfTarget(Parsed, static_cast<size_t>(i));
    // A target outside the drawn columns or the data fields is passed over, and the rest of the
    // row is still written.
    if (col >= draw->getColCount() || col >= data->getFieldCount()) continue;
    const core::Ref<model::IContextCell> cell = draw->getContextCell(dataRow, col);
    if (!cell) continue;
    const size_t column = ReplyColumnOf(Parsed, static_cast<size_t>(i));
    // A mapped column the reply row lacks writes an empty value.
    std::string value = column < row.size() ? row[column] : std::string();
    if (model::TCode* group = CodeGroupOf(report, *cell)) {
      const bool isCodeCell = text::AnsiSameText(cell->getname(), codeCell);
      // Tested before the value is turned into a code, while the text is still as received. Only
      // the report's CodeCell can mark the total row, and later total rows in the same run get no
      // mark.
      if (isCodeCell && !totalRowSet_ && IsTotalText(value)) {
        data->setHjTag("1");
        totalRowSet_ = true;
      }
      value = CodeOfText(*group, value);
      // With "Automultisum" on, a row whose CodeCell holds a known code that is not a leaf gets
      // option "1".
      if (group->FindCodeIndex(value) != -1 && isCodeCell && autoSum && !group->IsLeafNode(value))
        data->setOption("1");
    } else if (cell->getDataType() == 'D') {
      // Reached only by cells without a code group, so a code value is not reformatted as a date.
      value = core::DateTextToYmd(value);
    }
    data->setStringByIndex(col, value);
  }
  data->post(true);
  NotifyRowAdded();
}

// ---- basic URL

void TinitBasicDataPlan_URL::WriteOwnKeys(std::string& text) const {
  core::setValue(&text, "datasource", DataSource);
  core::setValue(&text, "options", OptionText);
  core::setValue(&text, "mapping", Mapping);
  core::setValue(&text, "rect", Rect);
  core::setValue(&text, "IsBiSource", IsBiSource);
}

void TinitBasicDataPlan_URL::ReadOwnKeys(const std::string& text) {
  core::KeyValueIndex index(text);
  DataSource = index.Value("datasource");
  OptionText = index.Value("options");
  Rect = index.Value("rect");
  Mapping = index.Value("mapping");
  IsBiSource = index.Value("IsBiSource");
}

void TinitBasicDataPlan_URL::ParseMapping() {
  // "B2:D5" gives the corners B2 and D5. Without a colon both stay empty, and Execute then uses
  // the whole sheet.
  const size_t colon = Rect.find(':');
  FirstCell = colon == std::string::npos ? std::string() : Rect.substr(0, colon);
  LastCell = colon == std::string::npos ? std::string() : Rect.substr(colon + 1);
  Parsed = ParseUrlMapping(Mapping);
}

int TinitBasicDataPlan_URL::Execute(const std::string& period, const std::string& unitId,
                                    const std::string& unitName, const std::string& unitType) {
  if (!ServesUnitType(unitType) || !Report()) return 0;
  model::IReport& report = *Report();
  const core::Ref<model::IReportData> data = report.getData();
  if (!data) return 0;
  // The unit's record is found or added before the request is sent, so it is there even when the
  // reply fails and 0 is returned.
  if (!data->seekBbh(period, unitId, unitType)) data->addBbh(period, unitId, unitType, unitName);
  ParseMapping();
  const std::string reply = AskDataSource(*this, DataSource, period, unitId, unitType,
                                          EvaluateParams(OptionText), Parsed.Sources, false);
  if (Failed(reply)) return 0;
  const core::Ref<model::IReportDraw> draw = report.getDraw();
  int firstRow = 0, firstCol = 0;
  // The defaults cover the whole sheet. Each corner replaces its part only if its name can be
  // read, so one usable corner is enough to limit that side.
  int lastRow = draw->getRowCount() - 1, lastCol = draw->getColCount() - 1;
  int row = 0, col = 0;
  if (!FirstCell.empty() && core::GetRowColByCellName(FirstCell, &row, &col)) {
    firstRow = row;
    firstCol = col;
  }
  if (!LastCell.empty() && core::GetRowColByCellName(LastCell, &row, &col)) {
    lastRow = row;
    lastCol = col;
  }
  const core::Ref<model::ITask> task = report.getTask();
  // In the task's Xxb report, the cell named by "UserNameCell" is stored under "username" instead
  // of its cell name.
  const bool isXxb = task && task->getXxb() && text::AnsiSameText(task->getXxb()->getName(), report.getName());
  const std::string userNameCell = task ? task->getProperty("UserNameCell") : std::string();
  int written = 0;
  for (const std::vector<std::string>& line : ReplyRows(reply, IsNewServer())) {
    // Reply line k goes to sheet row firstRow + k, and lines that would fall below lastRow are
    // dropped.
    const int r = firstRow + written;
    if (r > lastRow) break;
    const size_t width = Parsed.Targets.empty() ? static_cast<size_t>(draw->getColCount())
                                                : Parsed.Targets.size();
    for (size_t j = 0; j < width; ++j) {
      // Without targets, columns count from the rectangle's left edge: with firstCol 1, the third
      // value goes to column 3. With targets, the letters name sheet columns directly and firstCol
      // is not added.
      const int c = Parsed.Targets.empty() || j >= Parsed.Targets.size()
                        ? firstCol + static_cast<int>(j)
                        : ColumnOfTarget(Parsed, j);
      // Targets may come in any order, so one beyond the right edge does not end the line.
      if (c > lastCol) continue;
      const core::Ref<model::IContextCell> cell = draw->getContextCell(r, c);
      // A cell is written only from its own row and column; a position for which the sheet returns
      // a cell placed elsewhere is skipped.
      if (!cell || !cell->isDataCell() || cell->getRow() != r || cell->getCol() != c) continue;
      std::string name = core::GetCellNameByRowCol(r, c);
      if (isXxb && text::AnsiSameText(name, userNameCell)) name = "username";
      try {
        size_t column = j;
        if (!Parsed.Sources.empty()) {
          // With sources given, a target without a source or a reply line that is too short is an
          // error. Without sources, a short line just leaves the remaining cells untouched.
          if (j >= Parsed.Sources.size()) throw core::Exception("指标对应关系超出范围,请检查取数设置是否正确");
          column = ReplyColumnOf(Parsed, j);
        }
        if (column >= line.size()) {
          if (!Parsed.Sources.empty()) throw core::Exception("指标对应关系超出范围,请检查取数设置是否正确");
          continue;
        }
        std::string value = line[column];
        if (model::TCode* group = CodeGroupOf(report, *cell)) value = CodeOfText(*group, value);
        data->setStringByName(name, value);
      } catch (const std::exception& e) {
        // Adds the report and cell to errors raised above and to those from storing the value. It
        // leaves before the final post.
        throw core::Exception("报表:" + report.getName() + ",表元:" + name + "," + e.what());
      }
    }
    // Counts each line used, even one that filled no cell, so that lines and sheet rows stay in
    // step.
    ++written;
  }
  data->post(true);
  return written;
}

}  // namespace tw::server
