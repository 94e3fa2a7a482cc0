#pragma once
// Report cells: the common base TCell, the data cell TDataCell and the base of its value holders
// TDataCellImpl. Every value is a text; the holder chosen by the data type letter converts,
// validates and formats it. The concrete holders and the fixed, bias and line cells are in
// value_kinds.h and fixed_cells.h.
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/ref.h"
#include "model/cell_formula_text.h"
#include "model/cell_rare_text.h"
#include "model/defs/style_pool.h"
#include "ui/draw/draw_types.h"

namespace tw::core {
class KeyValueIndex;
class TStringMap;
}

namespace tw::view {
class ICellCanvas;
}  // namespace tw::view

namespace tw::ui {
class IFormatedBox;
}  // namespace tw::ui

namespace tw::model {

class ICellReport;
class TDataCell;

// Set while the workspace takes query-by-example input: values are stored and shown as typed.
extern bool QueryInputMode;
// The leading ">", "=", "<", "!" and "," of a typed condition form the operator, the rest is
// the value.
void SplitConditionOperator(const std::string& text, std::string& op, std::string& value);
// Set while cell permissions are edited: data cells draw as plain text.
extern bool CellPermissionEditMode;

// A formula: its infix text and its compiled text.
struct TExp {
  std::string Zz;
  std::string Hz;
};

// A data cell's formula record: formula, calculation condition, default-value formula.
struct TCellExp {
  TCellExp() = default;
  TCellExp(const TCellExp& other);
  TCellExp& operator=(const TCellExp& other);
  TCellExp(TCellExp&&) noexcept = default;
  TCellExp& operator=(TCellExp&&) noexcept = default;
  ~TCellExp();
  // Records come from a pool of slots of their size (cell_pool.h).
  static void* operator new(size_t size);
  static void operator delete(void* exp, size_t size);

  TFormulaText Exp;
  // What a calculation reads of each formula comes first (fewer memory lines per formula).
  // Whether the calculation found the cell, at this cell binding generation, to be what its
  // own name finds in its report (results then go straight into it).
  bool StoresInPlaceAt(uint64_t generation) const { return generation == InPlaceMark_; }
  // Notes that it did. The mark is narrow: a generation past its range is not noted, and the
  // finding is made again each time rather than ever taken from an older generation.
  void MarkStoresInPlace(uint64_t generation) const {
    InPlaceMark_ = generation <= UINT32_MAX ? static_cast<uint32_t>(generation) : 0;
  }

 private:
  // 0: none (generations start at 1).
  mutable uint32_t InPlaceMark_ = 0;

 public:
  // The formula's place in its report's calculation plan (checked against the cell and the
  // text on use); none before it is planned.
  mutable uint32_t PlanSlot = UINT32_MAX;
  // Where the calculation keeps its reading of Exp.Hz() for the next evaluation (checked
  // against the text on use, so a changed formula is read again). A formula that its report's
  // calculation plan holds needs none: the room is made on the first ask.
  std::shared_ptr<const void>* KeptExp() const { return &EnsureSide().Kept; }

  // The calculation condition and the default-value formula: few formulas have them, so they
  // are kept apart (a task holds many records), made on the first EnsureCond/EnsureDefault.
  const TExp& Cond() const { return Side_ && Side_->Rare ? Side_->Rare->Cond : kNoExp; }
  const TExp& Default() const { return Side_ && Side_->Rare ? Side_->Rare->Default : kNoExp; }
  TExp& EnsureCond() { return EnsureRare().Cond; }
  TExp& EnsureDefault() { return EnsureRare().Default; }

 private:
  struct TRare {
    TExp Cond, Default;
  };
  // What few records have, behind one pointer: the record takes 24 bytes.
  struct TSide {
    std::shared_ptr<const void> Kept;
    std::unique_ptr<TRare> Rare;
  };
  static const TExp kNoExp;
  TSide& EnsureSide() const;
  TRare& EnsureRare();
  mutable std::unique_ptr<TSide> Side_;
};

// Input settings of text and memo values (keys "input.*").
struct TCellInput {
  std::string InputType;  // "code", "enum" or empty (free input)
  std::string CodeName;
  bool OnlyAcceptLeaf = false;
  uint8_t CodeIndex = 0;
  uint8_t CodeDisplayFormat = 0;
  std::string SubTreeCode;
  std::string Enums;
  bool AllowKey = false;
  bool AllowOffCode = false;
  bool AllowHandInput = false;
  int32_t CodeListBoxWidth = 0;
};

class TCell {
 public:
  TCell();
  virtual ~TCell();
  TCell(const TCell&) = delete;
  TCell& operator=(const TCell&) = delete;

  // Copies the source's stored property text, style entry and report (see cell.cpp).
  virtual void Assign(const TCell& source);
  // A new cell of the same class in its initial state, assigned from this one.
  virtual std::unique_ptr<TCell> Clone() const;
  // Draws the cell's display text into the rectangle; zoom is the drawing's vertical zoom,
  // flags the drawing-state flags.
  virtual void Draw(view::ICellCanvas& canvas, const view::TRect& rect, float zoom,
                    uint32_t flags);
  // Draws a text with the canvas's current font by the cell's text format; nothing when the
  // flags hide the content (0x2, 0x800); flag 0x2000 applies the mouse style's layout.
  virtual void DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float zoom,
                        uint32_t flags, const std::string& text);
  virtual std::string GetName() const { return {}; }
  // The owner report's name, "->", the cell's name.
  virtual std::string GetFullName() const;
  virtual std::string FormatDisplayText(const std::string& text) const { return text; }
  virtual bool HasLink() const { return false; }
  virtual std::string GetLinkUrl() const { return {}; }
  virtual void SetPropText(const std::string& text);
  virtual std::string CalcExp(const std::string& /*formula*/) { return {}; }
  virtual std::string GetPropText() const { return PropText_; }
  virtual std::string GetCellType() const = 0;
  // The text a cell shows before FormatDisplayText.
  virtual std::string GetDisplayText() const { return {}; }

  // Style reading: without style the defaults (white background, black 9-point "宋体").
  TFontRec GetFontRec() const;
  // Unpacks the style's text format over the record; without style the record stays.
  void GetTextFormat(TTextLayout& format) const;
  uint32_t GetColor() const;
  std::string GetDetailName() const;
  std::string GetNote() const;
  std::string GetPropValue(const std::string& name) const;

  // Style changing: a changed style is interned as a new pool entry, the old one released.
  void EnsureStyle();
  void SetColor(uint32_t color);
  void SetFontRec(const TFontRec& font);
  void SetTextFormat(const TTextLayout& format);
  // The cell's entry in the style pool, or none.
  TResEntry* GetStyle() const { return Style_; }
  // Takes one more reference to a pool entry (or none) and releases the old one.
  void SetStyle(TResEntry* style);

  // Links and mouse style.
  std::string GetUrl() const;
  std::string GetLinkCell() const;
  bool HasLinkCell() const { return !GetLinkCell().empty(); }
  std::string GetLinkUrlValue() const;
  bool HasLinkUrl() const { return !GetLinkUrlValue().empty(); }
  std::string GetLinkFormat() const;
  bool IsUwordLink() const;
  bool IsLinkEnabled();
  bool IsLinkCell();
  std::string GetMouseStyle() const;
  int GetLinkCursor();
  uint32_t GetLinkBkColor();
  TFontRec GetLinkFontRec();
  TTextLayout ApplyLinkLayout(TTextLayout format) const;

  uint32_t PrintColor() const { return Side_ ? Side_->PrintColor : kNoPrintColor; }
  int TabOrder() const { return Side_ ? Side_->TabOrder : kNoTabOrder; }
  // Made on first use: most cells have none, and a map per cell weighs on opening a task.
  core::TStringMap& AddProps();
  const core::TStringMap& AddProps() const;
  ICellReport* Report() const { return Report_; }
  void SetReport(ICellReport* report) { Report_ = report; }
  // The stored property text (less the keys a kind has taken out).
  const std::string& StoredPropText() const { return PropText_; }
  // The interface wrapper handed out for this cell as it is drawn; the cell keeps it so that
  // every lookup of the cell answers the same one. Copies of a cell do not share it.
  core::Ref<core::IInterface>& WrapperSlot() { return Side().WrapperSlot; }

 protected:
  // The print colour and tab order of a cell whose text sets none.
  static constexpr uint32_t kNoPrintColor = 0xFFFFFF;
  static constexpr int kNoTabOrder = -1;
  // What few cells have, kept apart so that a cell stays small (a task walks thousands of
  // them): made on first need, of the kind the cell's class makes (NewSide).
  struct TSide {
    virtual ~TSide();
    std::unique_ptr<core::TStringMap> AddProps;
    core::Ref<core::IInterface> WrapperSlot;
    uint32_t PrintColor = kNoPrintColor;
    int TabOrder = kNoTabOrder;
  };
  TSide& Side();
  TSide* FoundSide() const { return Side_.get(); }
  virtual std::unique_ptr<TSide> NewSide() const;

  // A new cell of this class as its construction leaves it.
  virtual std::unique_ptr<TCell> NewInstance() const = 0;
  // Empties the AddProps map.
  void InitProps();
  // SetPropText in two steps: the text stored as cells keep it (bare lines behind the items),
  // then the keys every cell reads, from an index that a kind also reads its own keys from.
  void StorePropText(const std::string& text);
  void ReadCellProps(core::KeyValueIndex& props);
  // ReadCellProps from the keys as a reader of the text found them (see cell.cpp).
  template <typename Keys>
  void ApplyCellProps(Keys& keys);

  TRareText PropText_;

 private:
  TResEntry* Style_ = nullptr;
  std::unique_ptr<TSide> Side_;
  ICellReport* Report_ = nullptr;
};

// A long double in the bytes its value takes (ten of its sixteen on x86), with no alignment of
// its own: a holder keeps two of them beside its small fields, so that it fits its cell's room.
class TPackedNumber {
 public:
  static constexpr size_t kBytes = LDBL_MANT_DIG == 64 ? 10 : sizeof(long double);
  long double Get() const {
    long double number = 0;
    std::memcpy(&number, Bytes_, kBytes);
    return number;
  }
  void Set(long double number) { std::memcpy(Bytes_, &number, kBytes); }
  const unsigned char* End() const { return Bytes_ + kBytes; }

 private:
  unsigned char Bytes_[kBytes] = {};
};

// Base of the value holders. The defaults here are those of a holder that has no kind.
class TDataCellImpl {
 public:
  TDataCellImpl() = default;
  virtual ~TDataCellImpl() = default;
  TDataCellImpl(const TDataCellImpl&) = delete;
  TDataCellImpl& operator=(const TDataCellImpl&) = delete;

  virtual char GetDataType() const { return ' '; }
  virtual int GetDataLen() const { return DataLen_; }
  virtual int GetDecLen() const { return 0; }
  virtual std::string GetDisplayText() const { return FormatText(AsString()); }
  virtual std::string FormatText(const std::string& value) const { return value; }
  // Checks and normalises a typed text; message is empty on success. The context is handed
  // through for callers and read by no kind.
  virtual bool Validate(std::string& text, std::string& message, const std::string& context);
  // Validate keeps the whole text, cutting none of it to the data length.
  virtual bool KeepsWhole(const std::string&) { return true; }
  // The value text of a calculated number, exactly what validating the number's 18-digit text
  // gives (empty when refused); false when this kind has no such shortcut for the number.
  virtual bool NumberToValueText(long double, std::string&) const { return false; }
  // The number the value text reads as, when that text is a fixed number text with exactly
  // these decimals (core::IsFixedNumberText); false otherwise or for kinds that keep none.
  virtual bool FixedNumber(int /*decimals*/, long double* /*number*/) const { return false; }
  // The value text is this text (AsString() == text, without the copy).
  virtual bool HoldsText(const std::string& text) const { return AsString() == text; }
  // The value text is the one NumberToValueText last gave for this very number at the current
  // decimals and data length (false when it does not know).
  virtual bool HoldsNumberText(long double /*number*/) const { return false; }
  virtual void GetInput(TCellInput& input) const { input = TCellInput(); }
  virtual void SetInput(const TCellInput&) {}
  // A new holder of the same kind with this one's settings (not its value).
  std::unique_ptr<TDataCellImpl> Clone() const;
  virtual void SetDataLen(int len) { DataLen_ = len; }
  virtual void SetDecLen(int) {}
  // Whether the number shows its thousands grouped ("1,234,567"), as the display and an export
  // both show it.
  virtual bool Havesprt() const { return false; }
  virtual bool AsBoolean() const { return false; }
  virtual long double AsFloat() const { return 0; }
  virtual int AsInteger() const { return 0; }
  virtual std::string AsString() const { return {}; }
  virtual void SetAsBoolean(bool) {}
  virtual void SetAsFloat(long double) {}
  virtual void SetAsInteger(int) {}
  virtual void SetAsString(const std::string&) {}
  // The cell's text less its own keys; kinds that keep it (TTextKeepingImpl) are copied from it.
  virtual void SetPropText(std::string&) {}
  // The keys kinds take out of their cell's text, found together with the cell's own keys.
  enum HolderKey : size_t { kHavesprt, kHolderKeys };
  // The values of the holder keys in the owner cell's text (found: the key is there).
  struct THolderKeys {
    bool found[kHolderKeys];
    std::string_view value[kHolderKeys];
  };
  // A kind that reads its keys from the owner cell's text answers true, and the keys found are
  // taken out of the stored text; for the others the cell hands the remaining text to
  // SetPropText.
  virtual bool TakeProps(const THolderKeys&) { return false; }
  virtual void GetPropText(std::string&) const {}
  virtual bool IsFileCell() const { return false; }
  // Draws the value itself; false leaves the drawing to the cell's text.
  virtual bool Draw(view::ICellCanvas&, const view::TRect&, float, uint32_t) { return false; }

  TDataCell* Owner() const { return Owner_; }
  void SetOwner(TDataCell* owner) { Owner_ = owner; }
  // The text SetPropText last kept; empty for kinds that keep none.
  virtual const std::string& StoredPropText() const;
  // Copies DataLen and decimals from another holder, then applies its kept text.
  void CopySettingsFrom(const TDataCellImpl& source);
  // The type letter of a built-in holder its cell made in its own room; 0 for any other.
  char PlacedLetter() const { return Placed_; }
  // Where the number the value text reads as ends (a calculation reading the cell asks for
  // the memory up to there).
  const void* KeptNumberEnd() const { return Number_.End() - 1; }

 protected:
  // A new holder of this kind as its construction leaves it.
  virtual std::unique_ptr<TDataCellImpl> NewInstance() const = 0;
  // The report of the owner cell, or none.
  ICellReport* OwnerReport() const;
  // SetPropText of a kind that reads its keys by TakeProps: they are read from the text and,
  // when taken, the text is left without them.
  void TakePropsFrom(std::string& text);

 private:
  TDataCell* Owner_ = nullptr;

 protected:
  int DataLen_ = 0;
  // A number kind's decimals, and the number its value text reads as with the decimals of
  // that text (kNotRead before it is worked out, -1 when the text is no fixed number): first in
  // the holder beside its type, so that a calculation reading a number cell reads one memory
  // line of it. The kinds' own fields follow the number's last byte (the holder's size is not
  // rounded up to a long double's alignment).
  static constexpr int8_t kNotRead = -2;
  uint8_t DecLen_ = 0;
  mutable int8_t FixedDecimals_ = kNotRead;

 private:
  friend class TDataCell;
  // Set by the cell that placed the holder in its room (see PlacedLetter): read beside the
  // type's other first bytes, without asking the holder.
  char Placed_ = 0;

 protected:
  mutable TPackedNumber Number_;
};

// A holder that keeps the text SetPropText was given, and reads its settings from it again when
// copied.
class TTextKeepingImpl : public TDataCellImpl {
 public:
  void SetPropText(std::string& text) override { PropText_ = text; }
  const std::string& StoredPropText() const override { return PropText_; }

 private:
  TRareText PropText_;
};

// Ends a data cell's holder: destroyed in place when its cell placed it in its room, else
// deleted.
struct THolderDelete {
  void operator()(TDataCellImpl* holder) const {
    if (holder->PlacedLetter()) holder->~TDataCellImpl();
    else delete holder;
  }
};

// Read before data cells' record-set field names are read; moved on by anything that may give
// one another (a name, field name or DBFieldName set, a data cell freed): names read at one
// count are the cells' own while it stays.
uint64_t FieldNamesCount();
void FieldNamesChanged();

class TDataCell : public TCell {
 public:
  // Bytes a holder may take to be placed inside its cell (see cell_factory.h): the largest
  // built-in holders, the number's, the text's and the logical value's.
  static constexpr size_t kHolderRoom = 80;

  TDataCell();
  // What a report's loader gives each data cell it makes.
  struct TStart {
    ICellReport* report;
    char letter;
    const std::string& name;
    int length, decimals;
    TResEntry* style;
  };
  // The cell a loader makes, in that state at once (a task opening makes thousands): as
  // TDataCell() followed by SetReport, SetDataType(letter) (raising alike),
  // SetNameAndFieldName(name), SetDataLen, SetDecLen and SetStyle.
  explicit TDataCell(const TStart& start);
  ~TDataCell() override;
  // Data cells come from a pool of slots (cell_pool.h): a task makes and frees many of them.
  static void* operator new(size_t size);
  static void operator delete(void* cell, size_t size);

  void Assign(const TCell& source) override;
  // Also copies the holder's settings (which its stored text does not hold).
  std::unique_ptr<TCell> Clone() const override;
  std::string GetName() const final { return Name_; }
  void SetPropText(const std::string& text) override;
  std::string GetPropText() const override;
  std::string GetCellType() const override;
  std::string GetDisplayText() const override;
  // A number shows with its decimals and separators wherever a value of the cell is shown
  // without its context (the rows of a list, their totals); other values come back as given.
  std::string FormatDisplayText(const std::string& text) const override;
  // The formatted box when one is made for the cell (unless flag 0x400) and the canvas is the
  // toolkit's, else the holder's own drawing, else the text.
  void DrawText(view::ICellCanvas& canvas, const view::TRect& rect, float zoom, uint32_t flags,
                const std::string& text) override;

  std::string GetValue() const;
  void SetValue(const std::string& value);
  long double GetAsFloat() const;
  int GetDataLen() const;
  int GetDecLen() const;
  void SetDataLen(int len);
  void SetDecLen(int len);
  void GetInput(TCellInput& input) const;
  // The holder's type letter; a blank without holder or when the holder raises.
  char GetDataType() const {
    if (!Holder_) return ' ';
    const char known = Holder_->PlacedLetter();
    return known ? known : AskDataType();
  }
  // Replaces the holder by a new one of that letter from the data-cell factory (which raises
  // for an unknown letter, leaving the cell without holder). Nothing when the letter is current.
  void SetDataType(char letter);
  bool IsNumeric() const;
  bool IsFileCell() const;
  uint8_t GetInputMode() const;
  // Strips Prefix and Suffix, then the holder validates and normalises the text.
  bool ValidateText(std::string& text, std::string& message, const std::string& context) const;
  // The input without prefix and suffix, validated; empty when refused.
  std::string ParseValueText(const std::string& input) const;
  // ParseValueText keeps all of the input: a text cell does not cut it to its length.
  bool KeepsWhole(const std::string& input) const;
  // ParseValueText of a calculated number's 18-digit text without writing that text; false
  // when the cell has no shortcut for the number (then the caller goes through the text).
  bool ParseValueNumber(long double number, std::string& text) const;
  // GetValue() == text, without the copy.
  bool HoldsText(const std::string& text) const {
    return Holder_ ? Holder_->HoldsText(text) : text.empty();
  }
  // ParseValueNumber would give the value text the cell holds (false when not known).
  bool HoldsNumberText(long double number) const {
    return !HasAffixes() && Holder_ && Holder_->HoldsNumberText(number);
  }
  bool IsNullAllowed() const;
  // The holder shows its number's thousands grouped (false without a holder).
  bool Havesprt() const { return Holder_ && Holder_->Havesprt(); }
  // The box of the first registered kind that accepts the holder, made on first use on the
  // desktop window; none when no kind does (remembered, not searched again).
  ui::IFormatedBox* GetFormatedBox();
  // The record-set field: DBFieldName, else the field name; a field name set with
  // FixFieldName wins over DBFieldName (which the property text still keeps).
  const std::string& GetDbFieldName() const {
    const std::string& db = Settings().DbFieldName;
    return Field_ == TField::Fixed || db.empty() ? FieldName() : db;
  }
  void FixFieldName(const std::string& name) {
    FieldNamesChanged();
    DataSide().FieldName = name;
    Field_ = TField::Fixed;
  }
  std::string GetIdText() const { return std::to_string(Id_); }

  TDataCellImpl* Holder() const { return Holder_.get(); }
  // The memory a calculation reads of the cell and its holder, for asking ahead of it: of a
  // cell it reads, or (written) of the formula cell it calculates.
  template <typename Note>
  void NoteCalcPlaces(bool written, Note note) const {
    note(&Holder_);
    if (const TDataCellImpl* holder = Holder_.get()) {
      note(holder);
      note(holder->KeptNumberEnd());
      // The lines a holder in the room spans; a smaller holder on the heap ends earlier, so
      // the addresses are made as numbers (they are only hints, never read through).
      if (written)
        for (size_t at = 64; at < kHolderRoom; at += 64)
          note(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(holder) + at));
    }
    if (!written) return;
    // The side record is read only when ValueSide_ says so: the cell's first line is not.
    note(&CellExp_);
    note(&Name_);
  }
  // Installs a holder (owned); its Owner becomes this cell.
  void SetHolder(std::unique_ptr<TDataCellImpl> holder);
  int Id() const { return Id_; }
  const std::string& Prefix() const { return ValueSettings().Prefix; }
  const std::string& Suffix() const { return ValueSettings().Suffix; }
  bool SwOption() const { return SwOption_; }
  bool IsAutoSum() const { return IsAutoSum_; }
  const TExp& AllowNullExp() const { return Settings().AllowNullExp; }
  void SetName(const std::string& name);
  // GetName without a copy: valid until the name is set again.
  const std::string& Name() const { return Name_; }
  const std::string& FieldName() const {
    return Field_ == TField::Name ? Name_ : FoundSide() ? FoundDataSide()->FieldName : kNoName;
  }
  void SetFieldName(const std::string& name) {
    FieldNamesChanged();
    DataSide().FieldName = name;
    if (Field_ == TField::Name) Field_ = TField::Own;
  }
  // SetName and SetFieldName of one name, the field name kept as the name itself (no copy)
  // until either is set again.
  void SetNameAndFieldName(const std::string& name);
  TCellExp* CellExp() const { return CellExp_.get(); }
  TCellExp& EnsureCellExp();

 protected:
  std::unique_ptr<TCell> NewInstance() const override;
  std::unique_ptr<TSide> NewSide() const override;

 private:
  // SetPropText from the keys as a reader of a text in normal form found them (see cell.cpp).
  template <typename Keys>
  void ReadDataProps(Keys& keys);
  // Settings few data cells have, kept apart (made when one is set) so that a cell stays small.
  struct TRareSettings {
    std::string Prefix, Suffix, DbFieldName;
    TExp AllowNullExp;
  };
  static const TRareSettings kNoRareSettings;
  static const std::string kNoName;
  // A data cell's side record: the rare settings, an own field name, the formatted box.
  struct TDataSide : TSide {
    TRareSettings Rare;
    std::string FieldName;
    core::Ref<ui::IFormatedBox> FormattedBox;
  };
  TDataSide& DataSide() { return static_cast<TDataSide&>(Side()); }
  TDataSide* FoundDataSide() const { return static_cast<TDataSide*>(FoundSide()); }
  // The cell's rare settings, or all of them empty.
  const TRareSettings& Settings() const {
    return FoundSide() ? FoundDataSide()->Rare : kNoRareSettings;
  }
  // The rare settings all empty again (as a cell without them has).
  void ClearRareSettings();
  // Settings() where only the prefix and suffix are read: without asking the side record
  // when it has none (ValueSide_).
  const TRareSettings& ValueSettings() const {
    return ValueSide_ ? FoundDataSide()->Rare : kNoRareSettings;
  }
  // ValueSide_ anew, after the side record's prefix, suffix or box changed.
  void NoteValueSide();
  // The formatted box, or none.
  ui::IFormatedBox* FormattedBox() const {
    return ValueSide_ ? FoundDataSide()->FormattedBox.get() : nullptr;
  }
  // GetDataType of a holder that does not know its letter beforehand.
  char AskDataType() const;
  // A new holder of the letter from the data-cell factory, the cell having none.
  void MakeHolder(char letter);
  bool HasAffixes() const {
    const TRareSettings& rare = ValueSettings();
    return !(rare.Prefix.empty() && rare.Suffix.empty());
  }
  // The input without a leading prefix and a trailing suffix.
  std::string WithoutAffixes(const std::string& input) const;

  // The built-in holders live in the cell's own room (one allocation per data cell, and none
  // to free); others, and copies, on the heap. The deleter knows which.
  // The holder's address right before the room it mostly lives in: read together, with the
  // holder's first bytes on one memory line. The members are laid out without gaps, so that a
  // cell takes no more than its fields (see the size check in cell.cpp): a task holds and walks
  // its thousands of cells again and again.
  std::unique_ptr<TDataCellImpl, THolderDelete> Holder_;
  alignas(16) unsigned char HolderRoom_[kHolderRoom];
  bool SwOption_ = true;
  // Where the field name is: the side record's (Own; set by FixFieldName: Fixed), or the
  // cell's name.
  enum class TField : unsigned char { Own, Fixed, Name };
  TField Field_ = TField::Own;
  bool IsAutoSum_ = false;
  bool FormattedBoxFailed_ : 1 = false;
  // The side record has a prefix, a suffix or a formatted box: what writing or reading a
  // value asks of it. Without, a calculation reads none of the side record nor the cell's
  // first line, where the pointer to it lies.
  bool ValueSide_ : 1 = false;
  int Id_ = 0;
  std::unique_ptr<TCellExp> CellExp_;
  std::string Name_;
};

// The cell as a data cell, or none: data cells are known by their class at once (no class
// derives from TDataCell), others go through the cast.
TDataCell* AsDataCell(TCell* cell);

}  // namespace tw::model
