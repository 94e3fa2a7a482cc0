#include "model/cell_factory.h"

#include <new>

#include "core/exception.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/fixed_cells.h"
#include "model/value_kinds.h"
#include "platform/text/gbk.h"

namespace tw::model {

bool TCellFactory::AddCreator(std::shared_ptr<ICellCreator> creator) {
  DataCellCreators_ = DataCellCreators_ || creator->MakesDataCells();
  Creators_.push_back(std::move(creator));
  return true;
}

std::unique_ptr<TCell> TCellFactory::CreateCell(const std::string& typeWord,
                                                 const std::string& second) const {
  // No creator would answer: the built-in data cell, without the walk.
  if (typeWord.size() == 1 && !DataCellCreators_) return std::make_unique<TDataCell>();
  for (const auto& creator : Creators_)
    if (auto cell = creator->CreateCell(typeWord, second)) return cell;
  if (typeWord.empty()) return std::make_unique<TFixCell>();
  if (typeWord.size() == 1) return std::make_unique<TDataCell>();
  if (text::AnsiSameText(typeWord, "bias")) return std::make_unique<TBiasCell>();
  if (text::AnsiSameText(typeWord, "line")) return std::make_unique<TLineCell>();
  return nullptr;
}

bool TDataCellFactory::AddCreator(TDataCellCreator creator, std::string_view letters) {
  if (letters.empty())
    for (uint64_t& asked : Asked_) asked = ~uint64_t{0};
  for (char letter : letters) {
    const auto byte = static_cast<unsigned char>(letter);
    Asked_[byte >> 6] |= uint64_t{1} << (byte & 63);
  }
  Creators_.push_back({std::move(creator), std::string(letters)});
  return true;
}

namespace {

// A holder of kind H in the room when it fits there, else on the heap. Every member of a
// holder has its initialiser, so the room needs no zeroing first.
template <typename H>
TDataCellImpl* MakeHolder(void* room, size_t size, std::unique_ptr<TDataCellImpl>* made) {
  if (room && sizeof(H) <= size && alignof(H) <= 16) return new (room) H;
  *made = std::make_unique<H>();
  return nullptr;
}

}  // namespace

// Every built-in holder fits the room on the usual 64-bit build, and so makes no allocation.
#if defined(__x86_64__) && defined(__GLIBCXX__) && _GLIBCXX_USE_CXX11_ABI
static_assert(sizeof(TStrCell) <= TDataCell::kHolderRoom && sizeof(TMemoCell) <= TDataCell::kHolderRoom &&
              sizeof(TFltCell) <= TDataCell::kHolderRoom && sizeof(TIntCell) <= TDataCell::kHolderRoom &&
              sizeof(TDateCell) <= TDataCell::kHolderRoom && sizeof(TTimeCell) <= TDataCell::kHolderRoom &&
              sizeof(TBoolCell) <= TDataCell::kHolderRoom);
#endif

// The built-in holder of the letter (see MakeHolder); raises for a letter without one.
TDataCellImpl* TDataCellFactory::MakeBuiltInHolder(char letter, void* room, size_t size,
                                                   std::unique_ptr<TDataCellImpl>* made) {
  switch (letter) {
    case 'C': return MakeHolder<TStrCell>(room, size, made);
    case 'D': return MakeHolder<TDateCell>(room, size, made);
    case 'I': return MakeHolder<TIntCell>(room, size, made);
    case 'L': return MakeHolder<TBoolCell>(room, size, made);
    case 'M': return MakeHolder<TMemoCell>(room, size, made);
    case 'N': return MakeHolder<TFltCell>(room, size, made);
    case 'T': return MakeHolder<TTimeCell>(room, size, made);
    default: break;
  }
  throw core::Exception(std::string("can not create data cell,type:") + letter);
}

std::unique_ptr<TDataCellImpl> TDataCellFactory::CreateHolder(char letter, TDataCell& cell) const {
  std::unique_ptr<TDataCellImpl> made;
  CreateHolderIn(letter, cell, nullptr, 0, &made);
  return made;
}

bool TDataCellFactory::AskCreators(char letter, TDataCell& cell,
                                   std::unique_ptr<TDataCellImpl>* made) const {
  for (const TCreator& creator : Creators_)
    if ((creator.letters.empty() || creator.letters.find(letter) != std::string::npos) &&
        (*made = creator.make(letter, cell)))
      return true;
  return false;
}

TDataCellFactory& GetDataCellFactory() {
  // The file cells are the model's own: a task with picture or attachment cells loads without
  // the views.
  static TDataCellFactory factory = [] {
    TDataCellFactory made;
    made.AddCreator([](char letter, TDataCell&) { return CreateSpecialDataCell(letter); },
                    kSpecialDataCellLetters);
    return made;
  }();
  return factory;
}

}  // namespace tw::model
