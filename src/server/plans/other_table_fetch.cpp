/*
 * Fills a grid with source rows for a plan, from another task through the command host or from a
 * report of the same task. Fetch chooses the way, and both ways end in AddSourceRow, which names
 * each row by its key cells. Values are in the order of fetch.cells, whose entries may begin with
 * "*" to mark a key cell; the mark is stripped by Plain wherever a field name is needed.
 */
#include "server/plans/other_table_fetch.h"

#include <cstdio>
#include <exception>

#include "core/exception.h"
#include "core/memo_grid.h"
#include "core/text_loader.h"
#include "engine/calc/task_calc_engine.h"
#include "engine/calc/task_exp_provider.h"
#include "model/defs/dataset.h"
#include "model/defs/task_vocabulary.h"
#include "model/task/calc/task_engine.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::server {

namespace {

// The length every field of a text data set has.
constexpr int kTextFieldLength = 100;

std::string Plain(const std::string& cell) { return !cell.empty() && cell.front() == '*' ? cell.substr(1) : cell; }

// The message counts from one, so index 0 is shown as field 1. Text too long for the buffer is cut
// by snprintf.
std::string MissingField(size_t index, const std::string& name) {
  char text[512];
  std::snprintf(text, sizeof text, "获取源数据中第%d个需要初始化的字段%s的值时出错，找不到该字段！",
                static_cast<int>(index + 1), name.c_str());
  return text;
}

// One source row: the values of the cells in order (a key cell's padded or cut on a whole
// character to the field's length when it has one), named by the key values joined.
void AddSourceRow(const std::vector<std::string>& cells, const std::vector<std::string>& values,
                  const std::vector<int>& lengths, core::TMemoGrid& grid) {
  // The values are copied first because key cells are fitted to their length in the row itself, so
  // the stored value and its part of the key are identical. A length of zero leaves the value as
  // it is.
  std::string key;
  std::vector<std::string> row = values;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].empty() || cells[i].front() != '*') continue;
    if (lengths[i] > 0) row[i] = model::FitToWidth(row[i], lengths[i], ' ');
    key += row[i];
  }
  const int index = grid.AddRow(key);
  vcl::TStringList& fields = grid.GetRow(index)->Fields();
  for (const std::string& value : row) fields.Add(value);
}

}  // namespace

void TRpGetplanaroutCells::Fetch(const TPlanFetch& fetch, core::TMemoGrid& grid) {
  // Cleared before anything can fail, so an early return leaves an empty grid and no rows of an
  // earlier fetch.
  grid.Clear();
  if (!fetch.task) return;
  // A single blank counts as no other task, just like an empty name.
  if (!fetch.otherTask.empty() && fetch.otherTask != " ") FetchFromServer(fetch, grid);
  else ReadLocally(fetch, grid);
}

// Asks the host for the rows as text, one row per line with tab-separated columns in the order of
// the cells. An unknown related task, a lacking host, an empty reply or one starting with
// "EXCEPTION " leaves the grid empty without a message.
void TRpGetplanaroutCells::FetchFromServer(const TPlanFetch& fetch, core::TMemoGrid& grid) {
  const model::TRelTaskInfo* related = fetch.task->FindRelationTask(fetch.otherTask);
  model::ITaskCommandHost* host = fetch.task->CommandHost();
  if (!related || !host) return;
  std::string cells;
  for (const std::string& cell : fetch.cells) cells += (cells.empty() ? "" : ",") + Plain(cell);
  // Escaping keeps a character such as "&" inside a value from being read as the start of the next
  // parameter.
  auto value = [](const std::string& text) { return core::EscapeQueryValue(text); };
  try {
    const std::string reply = host->Execute(
        "listserverData client/listdata.do?taskid=" + value(related->guid + "." + related->majorVersion) +
        "&rpt=" + value(fetch.report) + "&cells=" + value(cells) + "&bbq=" + value(fetch.period) +
        "&bbh=" + value(fetch.unitId) + "&btype=" + value(fetch.unitType));
    if (reply.empty() || reply.rfind("EXCEPTION ", 0) == 0) return;
    const std::vector<int> lengths(fetch.cells.size(), kTextFieldLength);
    size_t pos = 0;
    while (pos < reply.size()) {
      size_t end = reply.find("\r\n", pos);
      // The last line may come without a line break; it then runs to the end of the reply, and the
      // next position lies past the end and stops the loop.
      if (end == std::string::npos) end = reply.size();
      const std::string line = reply.substr(pos, end - pos);
      pos = end + 2;
      std::vector<std::string> columns;
      // Blank columns are kept so that positions still match the cells: "a", tab, tab, "b" gives
      // three columns with an empty one in the middle.
      for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        columns.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      // Reports the first cell that has no column: two columns for three cells name the third. The
      // exception is caught below and shown, and rows added before it stay in the grid.
      for (size_t i = columns.size(); i < fetch.cells.size(); ++i)
        throw core::Exception(MissingField(i, Plain(fetch.cells[i])));
      // Columns beyond the number of cells are dropped.
      columns.resize(fetch.cells.size());
      AddSourceRow(fetch.cells, columns, lengths, grid);
    }
  } catch (const core::Exception& e) {
    ui::ShowErrorText("跨任务取数出错：\r\n" + e.message());
  }
}

// Reads the rows from the report's own data set. An unknown report gives no rows. Unlike the
// server way, an exception for a missing field is not caught here and goes to the caller.
void TRpGetplanaroutCells::ReadLocally(const TPlanFetch& fetch, core::TMemoGrid& grid) {
  model::TTask& task = *fetch.task;
  model::TReportProxy* entry = task.FindReportProxy(fetch.report, false);
  if (!entry) return;
  // A planar report has its data requested for the unit before the rows are read; if that raises a
  // core::Exception, the error is shown and the fetch ends.
  if (entry->IsPlanar()) {
    try {
      if (auto* engine = dynamic_cast<engine::TTaskCalcEngine*>(&task.Engine()))
        engine->Provider().RequestReportData(*entry, fetch.period, fetch.unitType, fetch.unitId);
    } catch (const core::Exception& e) {
      ui::ShowErrorText("can not find data :\r\nbbq=" + fetch.period + "\r\nuserid=" + fetch.unitId +
                        "\r\nbtype=" + fetch.unitType + "\r\nError Message:\r\n" + e.message());
      return;
    }
  }
  model::IDataset* rows = entry->Dataset().get();
  if (!rows) return;
  std::vector<int> lengths;
  const int recNo = rows->GetRecNo();
  // Puts the data set back on its earlier record on every way out, including exceptions, since the
  // data set belongs to the report and is not a private copy.
  struct Back {
    model::IDataset* rows;
    int recNo;
    ~Back() {
      if (recNo > 0) rows->SetRecNo(recNo);
    }
  } back{rows, recNo};
  const std::string key = task.MakeBbhKey(fetch.period, fetch.unitId, fetch.unitType) + "0";
  const bool select = !fetch.selection.empty() && fetch.selection != " ";
  for (bool found = rows->Seek(key); found; found = rows->SeekNext(key)) {
    // Rows whose OPTION begins with "1" are left out before the selection is evaluated.
    if (rows->GetStringByName("OPTION").rfind("1", 0) == 0) continue;
    if (select) {
      const int here = rows->GetRecNo();
      const std::string result = entry->CalcPostfix(fetch.selection);
      // Evaluating the selection may move the data set, and SeekNext has to go on from this row,
      // so the record is set back first. A row is taken only when the result is "t" or "true" in
      // any letter case.
      rows->SetRecNo(here);
      if (!text::AnsiSameText(result, "t") && !text::AnsiSameText(result, "true")) continue;
    }
    // The fields are looked up at the first row taken: a missing one ends the fetch.
    for (size_t i = lengths.size(); i < fetch.cells.size(); ++i) {
      model::TFieldInfo info;
      if (!rows->GetMetaData()->getFieldInfoByName(Plain(fetch.cells[i]), &info))
        throw core::Exception(MissingField(i, Plain(fetch.cells[i])));
      lengths.push_back(info.size);
    }
    std::vector<std::string> values;
    for (const std::string& cell : fetch.cells) values.push_back(rows->GetStringByName(Plain(cell)));
    AddSourceRow(fetch.cells, values, lengths, grid);
  }
}

}  // namespace tw::server
