#pragma once
// The two cell factories: report cells from a type word (one per task) and value holders from a
// data type letter (one per process). Registered creators are asked first, in registration
// order; the built-in kinds are the fallback.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

class TCell;
class TDataCell;
class TDataCellImpl;

// Makes cells of the kinds it knows; none for any other type word.
class ICellCreator {
 public:
  virtual ~ICellCreator() = default;
  virtual std::unique_ptr<TCell> CreateCell(const std::string& typeWord,
                                            const std::string& second) = 0;
  // False for a creator that never answers a one-letter type word: the factory then makes
  // data cells without asking it (a task opening makes thousands).
  virtual bool MakesDataCells() const { return true; }
};

class TCellFactory {
 public:
  // Appends the creator (no check for duplicates); always true.
  bool AddCreator(std::shared_ptr<ICellCreator> creator);
  // The first creator's cell, else the built-in kind: empty word a fixed cell, one character a
  // data cell without holder, "bias" and "line" (any case) their cells; none otherwise.
  std::unique_ptr<TCell> CreateCell(const std::string& typeWord, const std::string& second) const;
  // A one-letter type word always gets the built-in data cell (no creator may answer one).
  bool MakesBuiltInDataCells() const { return !DataCellCreators_; }

 private:
  std::vector<std::shared_ptr<ICellCreator>> Creators_;
  // Some creator may answer a one-letter type word.
  bool DataCellCreators_ = false;
};

// A creator function: a new holder for the letter, or none.
using TDataCellCreator = std::function<std::unique_ptr<TDataCellImpl>(char letter, TDataCell& cell)>;

class TDataCellFactory {
 public:
  // Appends the function (no check for duplicates); always true. A creator that answers only
  // some letters names them (none: it is asked for every letter), and is not asked for others.
  bool AddCreator(TDataCellCreator creator, std::string_view letters = {});
  // The first creator's holder, else the built-in holder of the letter (C, D, I, L, M, N, T;
  // A and G once their module has registered). Raises "can not create data cell,type:" plus the
  // letter for a letter nobody knows. The caller sets the holder's owner.
  std::unique_ptr<TDataCellImpl> CreateHolder(char letter, TDataCell& cell) const;
  // CreateHolder, with a built-in holder that fits into size bytes made in room (answered; the
  // caller destroys it without freeing); any other holder goes to *made (and none is answered).
  TDataCellImpl* CreateHolderIn(char letter, TDataCell& cell, void* room, size_t size,
                                std::unique_ptr<TDataCellImpl>* made) const {
    const auto byte = static_cast<unsigned char>(letter);
    if ((Asked_[byte >> 6] & (uint64_t{1} << (byte & 63))) && AskCreators(letter, cell, made))
      return nullptr;
    return MakeBuiltInHolder(letter, room, size, made);
  }

 private:
  // The first creator's holder into *made; false when none answers.
  bool AskCreators(char letter, TDataCell& cell, std::unique_ptr<TDataCellImpl>* made) const;
  // CreateHolderIn of the built-in holders.
  static TDataCellImpl* MakeBuiltInHolder(char letter, void* room, size_t size,
                                          std::unique_ptr<TDataCellImpl>* made);

  struct TCreator {
    TDataCellCreator make;
    std::string letters;  // empty: any
  };
  std::vector<TCreator> Creators_;
  // Per letter byte: some creator may answer it.
  uint64_t Asked_[4] = {};
};

// The process-wide data-cell factory, made on first use.
TDataCellFactory& GetDataCellFactory();

}  // namespace tw::model
