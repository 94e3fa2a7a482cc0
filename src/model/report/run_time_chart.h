#pragma once
// The run-time form of a report's chart description: the dynamic points over cell areas made
// into single points, and every point's value read from the cell it names. The report's own
// descriptions stay as they are; the run-time forms belong to the caller.
#include <string>

namespace tw::model {

class TReport;
class TTarnwellInfo;

// The target becomes a copy of the description (its name stays); then in every series each
// dynamic point gives one point per non-empty reference of its "zbs" area ("text" the reference
// of the same place in its "texts" area), and every point whose "zb" names a data cell of this
// or another report shown by the drawings takes that cell's value when it is not empty.
void MakeRunTimeChart(TReport& report, TTarnwellInfo& description, TTarnwellInfo& target);
// The run-time form of the description as the chart text (named like the description).
std::string GetRunTimeChartText(TReport& report, TTarnwellInfo& description);

}  // namespace tw::model
