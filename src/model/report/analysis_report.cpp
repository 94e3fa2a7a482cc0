/*
 * Maps a report type word to a new report that the caller owns, or to null for any other word.
 */
#include "model/report/analysis_report.h"

namespace tw::model {

std::unique_ptr<TDataReport> MakeAnalysisReport(const std::string& typeWord) {
  if (typeWord == kViewReportType) return std::make_unique<TAnalysisReport_view>();
  if (typeWord == kFormatCalReportType) return std::make_unique<TAnalysisReport_FormatCal>();
  return nullptr;
}

}  // namespace tw::model
