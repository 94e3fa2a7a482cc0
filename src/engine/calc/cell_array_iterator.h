#pragma once
// The cell names of an area of a report ("A1:B2", "R2->A1:R2->B3"), as the formula functions
// over areas read them: row by row, left to right, each data cell once.
#include <string>
#include <string_view>
#include <vector>

#include "core/interfaced_object.h"
#include "core/iterator.h"

namespace tw::model {
class TDataCell;
class TReport;
}  // namespace tw::model

namespace tw::engine {

// The names of the data cells of an area: a prefix selects that report (the given one when
// there is none or no report has that name); cells of another report keep "report->". Raises
// core::Exception "非法表元数组格式！(" + area + ")" for two different prefixes or a corner that
// is no cell name.
std::vector<std::string> CellArrayNames(model::TReport& report, const std::string& area);

// A reference split as SplitCellReference splits it ("report->cell"; no report without "->"),
// as parts of the reference.
void SplitReferenceParts(std::string_view reference, std::string_view* report,
                         std::string_view* cell);

// A data cell of an area: where the area has its top left corner, and its own name.
struct TAreaCell {
  model::TDataCell* Cell = nullptr;
  int Row = 0, Col = 0;
  std::string Name;
};
// The cells whose names CellArrayNames lists, in that order (cells is cleared first); gives the
// report they are in. Raises as CellArrayNames.
model::TReport* ListAreaCells(model::TReport& report, const std::string& area,
                              std::vector<TAreaCell>* cells);

// An iterator over those names; Next hands out a pointer to the current name, valid until the
// next call.
class TCellArrayIterator : public core::TMyInterfacedObject, public core::IIterator {
 public:
  TCellArrayIterator(model::TReport& report, const std::string& area)
      : core::TMyInterfacedObject(true), Names_(CellArrayNames(report, area)) {}
  bool HasNext() override { return Position_ < Names_.size(); }
  void* Next() override;

 private:
  std::vector<std::string> Names_;
  size_t Position_ = 0;
  std::string Current_;
};

}  // namespace tw::engine
