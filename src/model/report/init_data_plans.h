#pragma once
// The ranges of a report's initial-data plans as the cell colouring asks for them.
namespace tw::model {

class TContextCell;
class TReport;

// The cell's area overlaps the range of some plan of kind "basicurl" (an empty range text covers
// the whole grid; a range whose ends are no cell names counts for no cell).
bool IsInBasicUrlPlanArea(const TReport& report, const TContextCell& cell);

}  // namespace tw::model
