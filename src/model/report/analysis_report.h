#pragma once
// The analysis reports of a task: forms whose cells show figures gathered or formatted from the
// task's data reports. A view ("RpType_View") and a formatted calculation ("RPType_FormatCal")
// load, save and show their cells like a fixed form; their values live in their own cells.
#include <memory>
#include <string>

#include "model/report/data_report.h"

namespace tw::model {

inline constexpr const char* kViewReportType = "RpType_View";
inline constexpr const char* kFormatCalReportType = "RPType_FormatCal";

class TAnalysisReport : public TDataReport {
 protected:
  explicit TAnalysisReport(std::string type) : TDataReport(std::move(type)) {}
};

class TAnalysisReport_view : public TAnalysisReport {
 public:
  TAnalysisReport_view() : TAnalysisReport(kViewReportType) {}
};

class TAnalysisReport_FormatCal : public TAnalysisReport {
 public:
  TAnalysisReport_FormatCal() : TAnalysisReport(kFormatCalReportType) {}
};

// The analysis report of a type word (compared exactly); none for any other word.
std::unique_ptr<TDataReport> MakeAnalysisReport(const std::string& typeWord);

}  // namespace tw::model
