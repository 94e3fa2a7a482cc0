#pragma once
// What a report prepares once its task has loaded it: the batch audit items spread over their
// sub-items, and the background picture.
namespace tw::model {

class TReport;

// The audit manager expands the batch items, an array expression ("[A1:A3]") of a batch text
// giving one line per cell of the areas (only cells where a cell begins, in this report or the
// report the area names). The background picture is read from the task folder's "_Resource"
// when its name stays inside that folder and the file exists; otherwise it stays unloaded.
void PrepareReportAfterLoad(TReport& report);

}  // namespace tw::model
