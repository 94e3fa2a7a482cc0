#include "model/cell_factory.h"

#include "core/exception.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/fixed_cells.h"
#include "model/value_kinds.h"
#include "platform/text/gbk.h"

namespace tw::model {

bool TCellFactory::AddCreator(std::shared_ptr<ICellCreator> creator) {
  Creators_.push_back(std::move(creator));
  return true;
}

std::unique_ptr<TCell> TCellFactory::CreateCell(const std::string& typeWord,
                                                 const std::string& second) const {
  for (const auto& creator : Creators_)
    if (auto cell = creator->CreateCell(typeWord, second)) return cell;
  if (typeWord.empty()) return std::make_unique<TFixCell>();
  if (typeWord.size() == 1) return std::make_unique<TDataCell>();
  if (text::AnsiSameText(typeWord, "bias")) return std::make_unique<TBiasCell>();
  if (text::AnsiSameText(typeWord, "line")) return std::make_unique<TLineCell>();
  return nullptr;
}

bool TDataCellFactory::AddCreator(TDataCellCreator creator) {
  Creators_.push_back(std::move(creator));
  return true;
}

std::unique_ptr<TDataCellImpl> TDataCellFactory::CreateHolder(char letter, TDataCell& cell) const {
  for (const auto& creator : Creators_)
    if (auto holder = creator(letter, cell)) return holder;
  switch (letter) {
    case 'C': return std::make_unique<TStrCell>();
    case 'D': return std::make_unique<TDateCell>();
    case 'I': return std::make_unique<TIntCell>();
    case 'L': return std::make_unique<TBoolCell>();
    case 'M': return std::make_unique<TMemoCell>();
    case 'N': return std::make_unique<TFltCell>();
    case 'T': return std::make_unique<TTimeCell>();
    default: break;
  }
  throw core::Exception(std::string("can not create data cell,type:") + letter);
}

TDataCellFactory& GetDataCellFactory() {
  // The file cells are the model's own: a task with picture or attachment cells loads without
  // the views.
  static TDataCellFactory factory = [] {
    TDataCellFactory made;
    made.AddCreator([](char letter, TDataCell&) { return CreateSpecialDataCell(letter); });
    return made;
  }();
  return factory;
}

}  // namespace tw::model
