/*
 * Brings server-computed values for one unit and period into rows that the task's reports already
 * hold. LoadSubmitData drives the work: it reads the task's list of reports and fields, turns the
 * fields into cell names, sends the request and passes a non-empty reply on to be applied. Reply
 * columns are matched to cells by position, so the same cell list must serve the request and the
 * writing. A failed request ends only that report's turn.
 */
#include "model/task/data/special_data.h"

#include <vector>

#include "core/file_funcs.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "core/net_functions.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/defs/task_vocabulary.h"
#include "model/defs/txt_dataset.h"
#include "model/prop_text.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"

namespace tw::model {
namespace {

// The key part of a reply row: the row's values of the report's key cells, in order, each as
// wide as its cell, up to the first key cell the list does not hold.
std::string ReplyRowKeyPart(TReport2& report, const std::vector<std::string>& cells,
                            TTxtDataset& reply) {
  std::string part;
  for (const std::string& keyCell : report.KeyCells) {
    int column = -1;
    // The search runs on after a match, so a cell listed twice takes its last column.
    for (size_t i = 0; i < cells.size(); ++i)
      if (text::AnsiSameText(cells[i], keyCell)) column = static_cast<int>(i);
    // Stopping keeps the parts in key order; skipping the cell would put the next one's value in
    // its place.
    if (column < 0 || column >= reply.getFieldCount()) break;
    const TDataCell* cell = report.FindDataCell(keyCell);
    // Fixed widths make each later part start where the index expects it: with widths 4 and 3, "A"
    // and "7" give "A   7  ".
    part += FitToWidth(reply.GetStringByIndex(column), cell ? cell->GetDataLen() : 0, ' ');
  }
  return part;
}

}  // namespace

std::string TSpecialDataLoader::GetSubmitLoadData() const {
  const std::string file = Task_->TaskDir + "\\_Resource\\submitloaddata.txt";
  return vcl::FileExists(file) ? core::file2str(file) : std::string();
}

std::string TSpecialDataLoader::QsetPath(const std::string& bbq, const std::string& id,
                                         const std::string& type_,
                                         const std::string& reportName,
                                         const std::string& cells) const {
  using core::UrlParamsEncode;
  // The quotes belong to the option value and are encoded with it: for report R1 the text before
  // encoding is "rpt=R1", quotes included.
  return "client/qset.do?cls=" + UrlParamsEncode("$rpt") + "&taskid=" +
         UrlParamsEncode(Task_->GetTaskId()) + "&bbqtype=" + std::to_string(Task_->BbqType) +
         "&bbq=" + UrlParamsEncode(bbq) + "&bbhid=" + UrlParamsEncode(id) +
         "&btype=" + UrlParamsEncode(type_) + "&option=" +
         UrlParamsEncode("\"rpt=" + reportName + "\"") + "&zbs=" + UrlParamsEncode(cells);
}

bool TSpecialDataLoader::QsetRequest(const std::string& bbq, const std::string& id,
                                     const std::string& type_, const std::string& reportName,
                                     const std::string& cells, std::string& reply) {
  reply.clear();
  try {
    if (!Source_->Get(QsetPath(bbq, id, type_, reportName, cells), reply)) {
      reply.clear();
      NoteFailure("failed to queryServerObject!");
      return false;
    }
  } catch (const std::exception& e) {
    // Whatever Get left in reply is dropped, and the exception becomes a false answer, so
    // LoadSubmitData can go on to the next report.
    reply.clear();
    NoteFailure(e.what());
    return false;
  }
  // Only the start of the reply is tested, so the word further on in the data does no harm. After
  // an "EXCEPTION" answer reply still holds the server's text, unlike after a failed request.
  if (reply.rfind("EXCEPTION", 0) != 0) return true;
  // The server's reason follows the word: "EXCEPTION <message>".
  NoteFailure(TrimText(reply.substr(9)));
  return false;
}

void TSpecialDataLoader::NoteFailure(const std::string& reason) {
  // An empty Failure_ means that nothing failed, so an empty reason is stored as "EXCEPTION". The
  // text is not reset between calls: a loader used for several units keeps the first reason of
  // them all.
  if (Failure_.empty()) Failure_ = reason.empty() ? "EXCEPTION" : reason;
}

void TSpecialDataLoader::ApplyQsetRows(const std::string& bbq, const std::string& id,
                                       const std::string& type_, const std::string& reply,
                                       const std::string& cells, const std::string& reportName) {
  TReportProxy* proxy = Task_->FindReportProxy(reportName);
  if (!proxy) return;
  auto* report = dynamic_cast<TReport2*>(proxy->GetReport());
  const core::Ref<IDataset>& rows = proxy->Dataset();
  if (!report || !rows) return;
  core::Ref<TTxtDataset> table(new TTxtDataset(reply, "\t", "\r\n"));
  std::vector<std::string> names;
  core::CutStrToList(cells, ",", &names);
  // The "0" stands for ISHJ, which follows BBQ+USERID+BTYPE in the index of a variable-length
  // report, so total rows ("1") are not matched.
  const std::string prefix = Task_->MakeBbhKey(bbq, id, type_) + "0";
  // Seek needs this tag, as the key is built in its field order.
  rows->setTag("MAININDEX");
  for (table->First(); !table->Eof(); table->Next()) {
    const std::string part = ReplyRowKeyPart(*report, names, *table);
    // Without a key part the seek would carry the unit prefix alone, which names no particular
    // row.
    if (part.empty()) continue;
    std::string key = prefix + part;
    // The key ends at its first zero byte.
    if (const size_t nul = key.find('\0'); nul != std::string::npos) key.resize(nul);
    if (!rows->Seek(key)) continue;
    const int columns = table->getFieldCount();
    // The shorter of list and row sets the limit: with three cells and two columns the third cell
    // keeps its value.
    for (int i = 0; i < static_cast<int>(names.size()) && i < columns; ++i)
      if (const TDataCell* cell = report->FindDataCell(names[i]))
        rows->SetStringByName(cell->GetDbFieldName(), table->GetStringByIndex(i));
    rows->Post(true);
  }
}

bool TSpecialDataLoader::LoadSubmitData(const std::string& bbq, const std::string& id,
                                        const std::string& type_) {
  const std::string text = GetSubmitLoadData();
  if (text.empty()) return false;
  // "R1=F1,F2;R2=*F3" asks for F1 and F2 of R1 and, once the star is dropped, F3 of R2.
  core::TStringMap map(";", "=");
  map.mergeStr(text);
  bool allFetched = true;
  for (int i = 0; i < map.count(); ++i) {
    const std::string reportName = map.getValueName(i);
    TReportProxy* proxy = Task_->FindReportProxy(reportName);
    TReport* report = proxy ? proxy->GetReport() : nullptr;
    // A name without a report is passed over and does not count as a failure.
    if (!report) continue;
    std::string list = map.getValue(i);
    std::erase(list, '*');
    std::vector<std::string> fields;
    core::CutStrToList(list, ",", &fields);
    std::string cells;
    // Fields unknown to the report drop out here, before the request, so column positions count
    // only the cells found.
    for (const std::string& field : fields)
      if (const TDataCell* cell = report->FindCellByDbFieldName(text::AnsiUpperCase(field)))
        cells += (cells.empty() ? "" : ",") + cell->GetName();
    std::string reply;
    if (!QsetRequest(bbq, id, type_, reportName, cells, reply)) {
      allFetched = false;
      continue;
    }
    // An empty reply is a success with nothing to write.
    if (!reply.empty()) ApplyQsetRows(bbq, id, type_, reply, cells, reportName);
  }
  return allFetched;
}

}  // namespace tw::model
