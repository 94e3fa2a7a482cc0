// A formula's value worked out from its tokens: the evaluator, and the functions it calls by
// their family (formula_parts.h).
#include "platform/xls/formula_value.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/text/gbk.h"
#include "platform/text/gbk_case.h"
#include "platform/xls/biff_records.h"
#include "platform/xls/formula_functions.h"
#include "platform/xls/formula_parts.h"
#include "platform/xls/formula_token_codes.h"
#include "platform/xls/gbk_cell_text.h"

namespace xls {
namespace formula {
namespace {

// IF(condition, then[, else]): the branch the condition picks where it is known, else a kind
// both branches share.
FormulaValue If(Args args) {
  if (args.size() < 2) return Unknown(Kind::kUnknown);
  const FormulaValue otherwise = args.size() > 2 ? args[2] : KnownNumber(Kind::kBool, 0);
  const FormulaValue& condition = args[0];
  if (IsError(condition)) return condition;
  if (condition.known && (condition.kind == Kind::kNumber || condition.kind == Kind::kBool || condition.kind == Kind::kEmpty))
    return Disputed(condition.number != 0 ? args[1] : otherwise, condition.disputed);
  return args[1].kind == otherwise.kind ? Unknown(otherwise.kind) : Unknown(Kind::kUnknown);
}

// IFERROR(value, otherwise): the value, or where it is an error the other.
FormulaValue IfError(const FormulaValue& value, const FormulaValue& otherwise) {
  if (value.known && value.kind == Kind::kError) return Disputed(otherwise, value.disputed);
  if (value.known && value.kind != Kind::kArea) return value.kind == Kind::kEmpty ? KnownNumber(Kind::kNumber, 0) : value;
  return value.kind == otherwise.kind ? Unknown(otherwise.kind) : Unknown(Kind::kUnknown);
}

// A function later Excels added: its name first among the arguments.
FormulaValue Later(Args args) {
  if (args.size() == 3 && args[0].kind == Kind::kFunction && text::AnsiSameText(args[0].text, "_xlfn.IFERROR"))
    return IfError(args[1], args[2]);
  return Unknown(Kind::kUnknown);
}

// A function's value; the lookups read the cells they find through cell (the arguments' storage
// may move then: they are copied before).
FormulaValue Call(const Function& f, Args args, const Context& context) {
  switch (f.result) {
    case Fn::kChoose: return Choose(args);
    case Fn::kIndex: return Index(args, context.sources.cell);
    case Fn::kLater: return Later(args);
    case Fn::kVLookup: case Fn::kHLookup: return Lookup(args, f.result == Fn::kVLookup, context);
    case Fn::kMatch: return Match(args, context);
    case Fn::kFound: return Unknown(Kind::kUnknown);
    case Fn::kNumber: return Unknown(Kind::kNumber);
    case Fn::kSum: return Sum(args, context.sources);
    case Fn::kBool: return Unknown(Kind::kBool);
    case Fn::kText: return Unknown(Kind::kText);
    case Fn::kIf: return If(args);
    case Fn::kConcatenate: return Join(args, &context.sources.textBudget);
    case Fn::kUpper:
    case Fn::kLower: {
      FormulaValue joined = Join(args, &context.sources.textBudget);
      if (joined.known && joined.kind == Kind::kText)
        joined.text = f.result == Fn::kUpper ? text::GbkUpperCase(joined.text, &joined.replaced)
                                             : text::GbkLowerCase(joined.text, &joined.replaced);
      return joined;
    }
  }
  return Unknown(Kind::kUnknown);
}


// The evaluation of one formula's (or name's) tokens. It never runs another inside it: a cell
// or a name not worked out yet is asked for (FormulaSources::needs), and the formula worked out
// again once it is. Its operands are kept on one stack per thread, so no evaluation allocates.
class Evaluator {
 public:
  Evaluator(std::string_view tokens, const FormulaCell& at, FormulaSources& sources)
      : tokens_(tokens), at_(at), cell_(sources.cell), context_{sources, at.sheet}, stack_(SharedStack()) {
    stack_.clear();
  }

  FormulaValue Run() {
    try {
      BiffFields f(tokens_);
      size_t& steps = context_.sources.steps;
      while (f.Left() > 0) {
        if (steps == 0) return Unknown(Kind::kUnknown);
        --steps;
        if (!Step(f)) return Unknown(Kind::kUnknown);
      }
    } catch (const BiffError&) {
      return Unknown(Kind::kUnknown);
    }
    return stack_.size() == 1 ? std::move(stack_.back()) : Unknown(Kind::kUnknown);
  }

 private:
  static std::vector<FormulaValue>& SharedStack() {
    thread_local std::vector<FormulaValue> stack;
    return stack;
  }

  // Replaces the top count operands by what op makes of them.
  template <class Op>
  bool Apply(size_t count, const Op& op) {
    if (stack_.size() < count) return false;
    FormulaValue result = op(Args(stack_.data() + stack_.size() - count, count));
    stack_.resize(stack_.size() - count);
    stack_.push_back(std::move(result));
    return true;
  }

  bool Step(BiffFields& f) {
    const uint8_t token = f.U8();
    // Tokens from 0x20 on come in three classes (reference, value, array) of the same meaning.
    const uint8_t base = token >= 0x20 ? static_cast<uint8_t>((token & 0x1F) | 0x20) : token;
    if (base >= kAdd && base <= kPower)
      return Apply(2, [base](const auto& args) { return Arithmetic(base - kAdd, args[0], args[1]); });
    if (base >= kLess && base <= kNotEqual)
      return Apply(2, [base](const auto& args) { return Compare(base - kLess, args[0], args[1]); });
    switch (base) {
      case kConcat: return Apply(2, [this](const auto& args) { return Join(args, &context_.sources.textBudget); });
      case kArray:
        f.Skip(7);
        stack_.push_back(Unknown(Kind::kUnknown));
        return true;
      case kUnaryPlus: case kUnaryPlus + 1: case kPercent:
        return Apply(1, [base](const auto& args) { return Unary(base, args[0], kUnaryPlus, kPercent); });
      case kParen: return true;
      case kMissing: stack_.push_back(Known(Kind::kEmpty)); return true;
      case kStr: {
        GbkCellText text = GbkOfWide(f.String(true));
        stack_.push_back(KnownText(std::move(text.text), text.replaced));
        return true;
      }
      case kAttr: {
        const uint8_t options = f.U8();
        const uint16_t count = f.U16();
        if ((options & kAttrChoose) != 0) f.Skip((count + 1u) * 2u);
        if ((options & kAttrSum) != 0)
          return Apply(1, [this](const auto& args) { return Sum(args, context_.sources); });
        return true;
      }
      case kBoolean: stack_.push_back(KnownNumber(Kind::kBool, f.U8() != 0 ? 1 : 0)); return true;
      case kInt: stack_.push_back(KnownNumber(Kind::kNumber, f.U16())); return true;
      case kNum: stack_.push_back(KnownNumber(Kind::kNumber, f.F64())); return true;
      case kFunc: {
        const Function* fn = FindFunction(f.U16());
        if (fn == nullptr || fn->args < 0) return false;
        return Apply(static_cast<size_t>(fn->args), [&](const auto& args) { return Call(*fn, args, context_); });
      }
      case kFuncVar: {
        const uint8_t count = f.U8() & 0x7F;
        const Function* fn = FindFunction(f.U16() & 0x7FFF);
        // Another function's value is not known, nor its kind.
        if (fn == nullptr) return Apply(count, [](const auto&) { return Unknown(Kind::kUnknown); });
        return Apply(count, [&](const auto& args) { return Call(*fn, args, context_); });
      }
      case kRef: case kRefN: {
        const auto [row, col] = Place(f, base == kRefN);
        stack_.push_back(cell_(-1, row, col));
        stack_.back().referenced = true;
        return true;
      }
      case kRef3d: {
        const int sheetRef = f.U16();
        const auto [row, col] = Place(f, at_.shared);
        stack_.push_back(cell_(sheetRef, row, col));
        stack_.back().referenced = true;
        return true;
      }
      case kArea: case kAreaN: return PushArea(f, -1, base == kAreaN);
      case kArea3d: {
        const int sheetRef = f.U16();
        return PushArea(f, sheetRef, at_.shared);
      }
      case kName: {
        const uint16_t number = f.U16();
        f.U16();
        stack_.push_back(ValueOfName(number));
        return true;
      }
      // Other books' names give values not known here.
      case kNameX:
        f.Skip(OperandBytes(base));
        stack_.push_back(Unknown(Kind::kUnknown));
        return true;
      case kErr: stack_.push_back(Error(ErrorShown(f.U8()))); return true;
      case kRefErr: case kAreaErr: case kRefErr3d: case kAreaErr3d:
        f.Skip(OperandBytes(base));
        stack_.push_back(Error("#REF!"));
        return true;
    }
    return false;
  }

  // What a name the book defines stands for: the value of its tokens (a cell, an area), or the
  // function of a later Excel it names.
  FormulaValue ValueOfName(uint16_t number) {
    const std::vector<DefinedName>& names = context_.sources.names;
    if (number == 0 || number > names.size()) return Unknown(Kind::kUnknown);
    const DefinedName& name = names[number - 1u];
    if (name.name.rfind("_xlfn.", 0) == 0) {
      FormulaValue function = Known(Kind::kFunction);
      function.text = name.name;
      return function;
    }
    // A name is worked out once for each sheet that uses it, one with a relative reference
    // (数据!$D1) or built on a name that has one once for each cell, whose row and column it
    // moves with. One not worked out yet is asked for; one that comes back to itself has no
    // value the producers agree on (Excel leaves 0 and warns, LibreOffice shows an error).
    const bool relative = IsRelativeName(number, 0);
    const NameUse use{number, at_.sheet, relative ? at_.row : -1, relative ? at_.col : -1};
    const auto value = context_.sources.nameValues.find(use);
    if (value != context_.sources.nameValues.end()) return value->second ? *value->second : Unknown(Kind::kUnknown);
    std::vector<FormulaNeed>& needs = context_.sources.needs;
    if (needs.empty() || !needs.back().name || !(needs.back().use == use)) needs.push_back(FormulaNeed{true, 0, use});
    return Unknown(Kind::kUnknown);
  }

  // Whether the name of that number moves with the cell that uses it: its tokens hold a relative
  // reference or a name that does (one met again on its own way, or nested too deep, counts as
  // relative: it is worked out for each cell, which is never wrong).
  bool IsRelativeName(uint16_t number, int depth) {
    std::vector<int8_t>& relative = context_.sources.relativeNames;
    const std::vector<DefinedName>& names = context_.sources.names;
    if (number == 0 || number > names.size()) return false;
    relative.resize(names.size(), -1);
    int8_t& known = relative[number - 1u];
    if (known == 2 || depth >= kMaxFormulaDepth) return true;  // under way
    if (known >= 0) return known == 1;
    known = 2;
    const bool moves = HasRelativeReference(names[number - 1u].tokens,
                                            [&](uint16_t other) { return IsRelativeName(other, depth + 1); });
    relative[number - 1u] = moves ? 1 : 0;
    return moves;
  }

  // The place a reference names from its row field and its column field (which marks whether
  // each is relative): as written, or where relative in tokens shared by cells, offsets from the
  // cell worked out.
  std::pair<int, int> Place(uint16_t rowField, uint16_t colField, bool offsets) const {
    int row = rowField, col = colField & 0x00FF;
    if (offsets && (colField & 0x8000) != 0) row = (at_.row + static_cast<int16_t>(rowField)) & 0xFFFF;
    if (offsets && (colField & 0x4000) != 0) col = (at_.col + static_cast<int8_t>(colField & 0x00FF)) & 0x00FF;
    return {row, col};
  }
  std::pair<int, int> Place(BiffFields& f, bool offsets) const {
    const uint16_t rowField = f.U16();
    return Place(rowField, f.U16(), offsets);
  }

  bool PushArea(BiffFields& f, int sheetRef, bool offsets) {
    const uint16_t firstRow = f.U16(), lastRow = f.U16(), firstCol = f.U16(), lastCol = f.U16();
    FormulaValue area = Known(Kind::kArea);
    area.sheetRef = sheetRef;
    std::tie(area.firstRow, area.firstCol) = Place(firstRow, firstCol, offsets);
    std::tie(area.lastRow, area.lastCol) = Place(lastRow, lastCol, offsets);
    if (area.lastRow < area.firstRow || area.lastCol < area.firstCol) return false;
    stack_.push_back(std::move(area));
    return true;
  }

  std::string_view tokens_;
  FormulaCell at_;
  const CellValueLookup& cell_;
  Context context_;
  std::vector<FormulaValue>& stack_;
};


}  // namespace
}  // namespace formula

using namespace formula;

FormulaValue ValueOfCell(const Workbook& book, const Sheet& sheet, int row, int col, CellMark mark) {
  const Cell* cell = sheet.At(row, col);
  if (cell == nullptr) return Known(Kind::kEmpty);
  switch (cell->kind) {
    case Cell::Kind::kText:
      if (mark == CellMark::kError) {
        FormulaValue error = Known(Kind::kError);
        error.text = cell->text;
        return error;
      }
      return KnownText(cell->text, cell->note == CellNote::kReplacedChars);
    case Cell::Kind::kNumber: {
      static constexpr std::string_view kBoolean = kBooleanNumberFormat;  // compared by its size first
      const bool boolean = book.GetFormat(cell->format).numberFormat == kBoolean;
      return KnownNumber(boolean ? Kind::kBool : Kind::kNumber, cell->number);
    }
    case Cell::Kind::kEmpty: break;
  }
  // A formula without a result, a formula's empty text, or a cell never filled (left of one that is).
  if (cell->note == CellNote::kNoResult) return Unknown(Kind::kUnknown);
  return mark == CellMark::kEmptyText ? KnownText("", false) : Known(Kind::kEmpty);
}

FormulaValue EvaluateFormula(std::string_view tokens, const FormulaCell& at, FormulaSources& sources) {
  return Evaluator(tokens, at, sources).Run();
}

FormulaValue EvaluateName(const NameUse& use, FormulaSources& sources) {
  if (use.name < 1 || static_cast<size_t>(use.name) > sources.names.size()) return Unknown(Kind::kUnknown);
  // A name's relative references are offsets from the cell that uses it.
  const FormulaCell at{use.sheet, std::max(use.row, 0), std::max(use.col, 0), true};
  return Evaluator(sources.names[static_cast<size_t>(use.name) - 1].tokens, at, sources).Run();
}

const char* ErrorCodeText(uint8_t code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
  }
  return nullptr;
}

}  // namespace xls
