#pragma once
// The colour plan of a report drawing: colours by cell kind and the switches that say which
// kinds the views colour. The report file's "ColorPlan" option fills it.
#include <array>
#include <cstdint>

namespace tw::model {

// Colour slots, in the order the plan's option names them.
enum TColorPlanSlot : int {
  kPlanNumColor = 0, kPlanLogicCell, kPlanCharCell, kPlanDateCell, kPlanFixCell,
  kPlanInFormExp, kPlanOutFormExp, kPlanQsExp, kPlanExtra1, kPlanExtra2, kPlanButtonFace
};

struct TColorPlan {
  std::array<uint32_t, 11> Colors{0xFFFF80, 0xFFFF80, 0x99FF80, 0xFFFFFF, 0xE4FFBF, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xE4FFBF, 0xFFFFFF, 0xFF00000F};
  bool InFormExpCustom = false;
  bool OutFormExpCustom = false;
  bool QsExpCustom = false;
  uint8_t DataCellMode = 3;
  uint8_t FixCellMode = 3;
  bool NeedFormulaBg = true;
  uint32_t Further1 = 0;
  uint32_t Further2 = 0xFFFFFF;
  bool operator==(const TColorPlan&) const = default;

  // Formula cells get their formula colours.
  bool AsksFormulaColors() const { return NeedFormulaBg; }
  // Editable data cells get the diagonal hatch: data-cell mode bit 0x2.
  bool MarksEditableCells() const { return (DataCellMode & 0x2) != 0; }
};

}  // namespace tw::model
