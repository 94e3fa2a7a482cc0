#pragma once
// A formula cell's infix and compiled text, kept together in one block behind one pointer: a
// big task holds one per formula cell, where two strings took 64 bytes and two allocations.
// Copies share the block (it is never changed, only replaced), so a copied cell costs no text.
#include <atomic>
#include <cstdint>
#include <string_view>

namespace tw::model {

struct TExp;

class TFormulaText {
 public:
  TFormulaText() = default;
  TFormulaText(const TFormulaText& other) noexcept : Block_(other.Block_) { Hold(); }
  TFormulaText(TFormulaText&& other) noexcept : Block_(other.Block_) { other.Block_ = nullptr; }
  TFormulaText& operator=(const TFormulaText& other) noexcept;
  TFormulaText& operator=(TFormulaText&& other) noexcept;
  ~TFormulaText() { Release(); }

  // Both texts at once (Exp = {infix, compiled}).
  TFormulaText& operator=(const TExp& exp);
  void Set(std::string_view zz, std::string_view hz);
  void SetZz(std::string_view zz) { Set(zz, Hz()); }
  void SetHz(std::string_view hz) { Set(Zz(), hz); }

  std::string_view Zz() const {
    return Block_ ? std::string_view(Block_->Text() + Block_->HzLength, Block_->ZzLength)
                  : std::string_view();
  }
  std::string_view Hz() const {
    return Block_ ? std::string_view(Block_->Text(), Block_->HzLength) : std::string_view();
  }
  // Whether both are copies of one another's texts' block (a copy not set since).
  bool SharesWith(const TFormulaText& other) const { return Block_ && Block_ == other.Block_; }

 private:
  // The compiled text first, right after the lengths: what a calculation reads.
  struct TBlock {
    std::atomic<uint32_t> Users;
    uint32_t HzLength, ZzLength;
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
  };
  void Hold() const {
    if (Block_) Block_->Users.fetch_add(1, std::memory_order_relaxed);
  }
  void Release();

  TBlock* Block_ = nullptr;
};

}  // namespace tw::model
