/*
 * Builds, shares and frees the text blocks. A change of text makes a new block and leaves the old
 * one as it was, so copies sharing it keep their texts. A copy adds one to the block's count, a
 * move carries the count over, and Release takes one off and frees the block with its last holder.
 */
#include "model/cell_formula_text.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "model/cell.h"

namespace tw::model {

TFormulaText& TFormulaText::operator=(const TFormulaText& other) noexcept {
  other.Hold();  // first: the other may be this one
  Release();
  Block_ = other.Block_;
  return *this;
}

TFormulaText& TFormulaText::operator=(TFormulaText&& other) noexcept {
  // Without this test a move onto itself would release its own text.
  if (this != &other) {
    Release();
    Block_ = other.Block_;
    other.Block_ = nullptr;
  }
  return *this;
}

TFormulaText& TFormulaText::operator=(const TExp& exp) {
  Set(exp.Zz, exp.Hz);
  return *this;
}

void TFormulaText::Set(std::string_view zz, std::string_view hz) {
  if (zz.size() > std::numeric_limits<uint32_t>::max() - hz.size())
    throw std::length_error("formula text too long");
  TBlock* block = nullptr;
  if (!zz.empty() || !hz.empty()) {
    // Made before the old block goes: zz or hz may be views into it (SetZz, SetHz).
    block = new (::operator new(sizeof(TBlock) + hz.size() + zz.size())) TBlock{};
    block->Users.store(1, std::memory_order_relaxed);
    block->HzLength = static_cast<uint32_t>(hz.size());
    block->ZzLength = static_cast<uint32_t>(zz.size());
    // Compiled text first, no terminators: hz "ab" and zz "x+y" lie as "abx+y", lengths 2 and 3.
    char* text = reinterpret_cast<char*>(block + 1);
    if (!hz.empty()) std::memcpy(text, hz.data(), hz.size());
    if (!zz.empty()) std::memcpy(text + hz.size(), zz.data(), zz.size());
  }
  Release();
  Block_ = block;
}

void TFormulaText::Release() {
  if (Block_ && Block_->Users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Block_->~TBlock();
    ::operator delete(Block_);
  }
  Block_ = nullptr;
}

}  // namespace tw::model
