#pragma once
// The value holders of data cells for the type letters C, M, N, I, D, T and L.
#include <memory>
#include <optional>
#include <string>

#include "model/cell.h"

namespace tw::model {

struct TCellEditInfo;

// C: a text, cut to the data length; may be chosen from a code group or an enumeration.
class TStrCell : public TDataCellImpl {
 public:
  TStrCell();
  ~TStrCell() override;
  char GetDataType() const override { return 'C'; }
  std::string FormatText(const std::string& value) const override;
  bool Validate(std::string& text, std::string& message, const std::string& context) override;
  bool KeepsWhole(const std::string& text) override;
  void GetInput(TCellInput& input) const override;
  void SetInput(const TCellInput& input) override;
  std::string AsString() const override { return Value_; }
  void SetAsString(const std::string& value) override;
  void SetPropText(std::string& text) override;

  const TCellEditInfo* EditInfo() const { return Input_ ? Input_->EditInfo.get() : nullptr; }
  const TCellInput* Input() const { return Input_ ? &Input_->Input : nullptr; }

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;
  // The text cut to the data length (0 means no limit), never splitting a double-byte character.
  std::string CutToDataLen(const std::string& text) const;
  // The code group of the input settings when the owner report knows it.
  class ICodeGroup* FindCodeGroup() const;
  bool IsMultiChoice() const;
  bool CheckCode(ICodeGroup& group, const std::string& typed, const std::string& code) const;
  // Validate up to the cut to the data length: the codes of a code input parsed and checked.
  bool ParseCodes(std::string& text, std::string& message) const;

  // The input settings and, for a code input, its edit settings: few cells have them, and
  // one pointer lets the holder fit its cell's room.
  struct TInputSettings {
    TCellInput Input;
    std::unique_ptr<TCellEditInfo> EditInfo;
  };
  std::string Value_;
  std::unique_ptr<TInputSettings> Input_;
};

// M: a memo; no length limit, every text accepted.
class TMemoCell : public TStrCell {
 public:
  char GetDataType() const override { return 'M'; }
  int GetDataLen() const override { return 0; }
  bool Validate(std::string& text, std::string& message, const std::string& context) override;
  void SetAsString(const std::string& value) override { Value_ = value; }

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;
};

// N: a number with decimals, optionally shown with thousands separators.
class TFltCell : public TDataCellImpl {
 public:
  char GetDataType() const override { return 'N'; }
  int GetDecLen() const override { return DecLen_; }
  void SetDecLen(int len) override { DecLen_ = static_cast<uint8_t>(len); }
  std::string FormatText(const std::string& value) const override;
  bool Validate(std::string& text, std::string& message, const std::string& context) override;
  bool NumberToValueText(long double number, std::string& text) const override;
  bool FixedNumber(int decimals, long double* number) const override;
  bool HoldsText(const std::string& text) const override { return Value_ == text; }
  bool HoldsNumberText(long double number) const override;
  std::string AsString() const override { return Value_; }
  void SetAsString(const std::string& value) override;
  long double AsFloat() const override;
  int AsInteger() const override;
  void SetAsFloat(long double value) override;
  void SetAsInteger(int value) override;
  void SetPropText(std::string& text) override;
  bool TakeProps(const THolderKeys& keys) override;
  void GetPropText(std::string& text) const override;
  bool Havesprt() const override { return Havesprt_; }
  // Decimals shown: the task's rule for the owner cell, else the holder's own.
  int ShownDecimals() const;

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;

 private:
  // The memo is of this number at these decimals and the current data length.
  bool MemoHolds(long double number, int decimals) const;
  // The text the memo is of (none before the first), and whether it is the value text
  // (worked out anew when not known).
  std::string MemoText() const;
  bool MemoInValue() const;
  void SetValueText(std::string text);
  // The small fields first, right behind the base's number: the holder has no gaps and fits
  // its cell's room.
  // The number, decimals and data length NumberToValueText last gave a text for (a
  // calculation writes the same result again and again). The text itself is not kept: it is
  // most often the value text, and whether it is is noted (MemoInValue_). A data length
  // beyond MemoLen_'s range is not noted (the memo then holds nothing).
  mutable int8_t MemoDecimals_ = -1;
  bool Havesprt_ = false;
  enum class TMemoIn : uint8_t { Unknown, Value, Elsewhere };
  mutable TMemoIn MemoInValue_ = TMemoIn::Unknown;
  mutable int16_t MemoLen_ = 0;
  mutable TPackedNumber MemoNumber_;
  // Value_ read as a number is kept beside it (Number_, FixedDecimals_ of the holder base),
  // worked out on first need.
  std::string Value_;
};

// I: an integer, shown right-aligned in the data length.
class TIntCell : public TDataCellImpl {
 public:
  char GetDataType() const override { return 'I'; }
  std::string FormatText(const std::string& value) const override;
  bool Validate(std::string& text, std::string& message, const std::string& context) override;
  std::string AsString() const override { return Value_; }
  void SetAsString(const std::string& value) override;
  long double AsFloat() const override { return AsInteger(); }
  int AsInteger() const override;
  void SetAsFloat(long double value) override;
  void SetAsInteger(int value) override { Value_ = std::to_string(value); }
  void SetPropText(std::string& text) override;
  bool TakeProps(const THolderKeys& keys) override;
  void GetPropText(std::string& text) const override;
  bool Havesprt() const override { return Havesprt_; }

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;

 private:
  std::string Value_;
  bool Havesprt_ = false;
};

// D: a date stored as yyyymmdd, shown by one of seven patterns.
class TDateCell : public TDataCellImpl {
 public:
  char GetDataType() const override { return 'D'; }
  int GetDataLen() const override { return 8; }
  std::string FormatText(const std::string& value) const override;
  bool Validate(std::string& text, std::string& message, const std::string& context) override;
  std::string AsString() const override { return Value_; }
  void SetAsString(const std::string& value) override;
  void SetPropText(std::string& text) override;
  int DateFormat() const { return DateFormat_; }

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;

 private:
  std::string Value_;
  int DateFormat_ = 0;
};

// T: a time hh:nn:ss, stored as given.
class TTimeCell : public TTextKeepingImpl {
 public:
  char GetDataType() const override { return 'T'; }
  int GetDataLen() const override { return 8; }
  std::string FormatText(const std::string& value) const override;
  std::string AsString() const override { return Value_; }
  void SetAsString(const std::string& value) override { Value_ = value; }

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;

 private:
  std::string Value_;
};

// L: a logical value "T", "F" or empty, shown by a pair of words.
class TBoolCell : public TDataCellImpl {
 public:
  TBoolCell();
  ~TBoolCell() override;
  char GetDataType() const override { return 'L'; }
  int GetDataLen() const override { return 1; }
  std::string FormatText(const std::string& value) const override;
  bool Validate(std::string& text, std::string& message, const std::string& context) override;
  void GetInput(TCellInput& input) const override;
  std::string AsString() const override { return Value_; }
  void SetAsString(const std::string& value) override;
  bool AsBoolean() const override { return Value_ == "T"; }
  void SetAsBoolean(bool value) override { Value_ = value ? "T" : "F"; }
  void SetPropText(std::string& text) override;

  const std::string& LogicFormat() const;
  const TCellEditInfo* EditInfo() const { return EditInfo_.get(); }
  // A logic format made one of the built-in word pairs (see value_kinds.cpp).
  static std::string NormaliseLogicFormat(const std::string& format);

 protected:
  std::unique_ptr<TDataCellImpl> NewInstance() const override;

 private:
  // One of the built-in word pairs by its number from 1 (see NormaliseLogicFormat), or 0 for
  // none before any text is read; first, right behind the base's number, so that the holder
  // fits its cell's room.
  uint8_t LogicPair_ = 0;
  std::unique_ptr<TCellEditInfo> EditInfo_;
  std::string Value_;
};

// The number check of N and I: commas removed, the number written with the decimals; false
// with "不合法的数字" for a text that is no number, false with an empty message for a number
// longer than the data length (a leading "-" not counted).
bool CheckNumberText(std::string& text, int decimals, int dataLen, std::string& message);

// How ParseValueNumber fixes a calculated number for a cell: at the decimals the cell shows,
// within its data length. None for a cell that has no such shortcut (another kind, or a prefix
// or suffix). A walk that writes many numbers for one cell takes it once.
struct TNumberFixing {
  int Decimals = 0;
  int DataLen = 0;
};
std::optional<TNumberFixing> NumberFixingOf(const TDataCell& cell);
// The value text ParseValueNumber gives for the number so fixed (empty when too long); false
// where it gives none (the number is then written through its display text).
bool FixNumberText(long double number, const TNumberFixing& fixing, std::string& text);

}  // namespace tw::model
