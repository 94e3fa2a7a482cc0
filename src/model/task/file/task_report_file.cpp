/*
 * Connects the general report loader and saver with the report's entry in a task; each override
 * handles what the task supplies and leaves the rest to the base. The print sections are parsed on
 * load and built anew on save, so both sides must use the same tags and the same IsPlanar answer.
 * The entry is held by pointer and must outlive both.
 */
#include "model/task/file/task_report_file.h"

#include "model/defs/print_options.h"
#include "model/report/report.h"

namespace tw::model {

std::unique_ptr<TReport> TTaskReportLoader::MakeReport(const std::string& typeWord) {
  if (std::unique_ptr<TReport> report = Entry_->MakeTaskReport(typeWord)) return report;
  return TReportLoader::MakeReport(typeWord);
}

void TTaskReportLoader::KeepSection(const std::string& line, std::string_view content) {
  if (line == "<print>") {
    ReadPrintOption(content, Entry_->IsPlanar(), Report().PrintOption);
  } else if (line == "<insertprint>") {
    ReadInsertPrintOption(content, Report().InsertPrintOption);
  } else {
    // The entry gets the areas, and the base still receives the block, so it is not withheld from
    // the base as the print sections are.
    if (line == "<fxqs>") Entry_->ReadAnalysisAreas(std::string(content));
    TReportLoader::KeepSection(line, content);
  }
}

void TTaskReportSaver::GetHeadInfo(std::string* headText, TReportHeadInfo* info) {
  // The base goes first because it fills the whole structure; called later, it could overwrite the
  // entry's values.
  TReportSaver::GetHeadInfo(headText, info);
  info->type = Entry_->GetRptType();
  info->name = Entry_->GetRptName();
  info->caption = Entry_->GetCaption();
  info->alias = Entry_->GetAlias();
  info->group = Entry_->GetGroup();
}

void TTaskReportSaver::WriteExtraSections() {
  WriteLine("<print>");
  WriteLine(WritePrintOption(Report().PrintOption, Entry_->IsPlanar()));
  WriteLine("</print>");
  WriteLine("");
  WriteLine("<insertprint>");
  WriteLine(WriteInsertPrintOption(Report().InsertPrintOption));
  WriteText("</insertprint>");
  TReportSaver::WriteExtraSections();
}

}  // namespace tw::model
