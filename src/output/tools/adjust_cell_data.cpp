/*
 * Turns one adjustment formula into an expression for each named cell by text substitution alone,
 * and leaves the arithmetic to the calculation event. Formula, names and event must be set before
 * Execute. BuildExpression expands a plain number first, then "self()", then "$".
 */
#include "output/tools/adjust_cell_data.h"

#include <cctype>

#include "core/cell_code.h"
#include "core/key_value.h"
#include "core/number_text.h"

namespace tw::output {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Lead bytes of GBK's two-byte characters; the byte after one may look like an ASCII letter, so
// both are passed over together.
bool IsLeadByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x81 && b <= 0xFE;
}

// Every "self()" in any letter case replaced; a GBK character's trail byte never starts a match.
std::string ReplaceSelf(const std::string& text, const std::string& cellName) {
  static constexpr char kSelf[] = "self()";
  constexpr size_t kLen = sizeof(kSelf) - 1;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool match = i + kLen <= text.size();
    for (size_t k = 0; match && k < kLen; ++k)
      match = std::tolower(static_cast<unsigned char>(text[i + k])) == kSelf[k];
    if (match) {
      out += cellName;
      i += kLen;
      continue;
    }
    // A lead byte at the very end is copied alone, so nothing is read past the text.
    const size_t step = IsLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    out.append(text, i, step);
    i += step;
  }
  return out;
}

}  // namespace

void TAdjustCellData::SetCellNamesText(const std::string& text) {
  cellNames_.clear();
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  core::CutStrToList(plain, "\n", &cellNames_);
}

std::string TAdjustCellData::BuildExpression(const std::string& cellName, const std::string& formula) {
  if (formula.empty()) return {};
  // For cell C3, "10000" becomes "self()/10000" and then "C3/10000".
  std::string text = core::isFltStr(formula) ? "self()/" + formula : formula;
  text = ReplaceSelf(text, cellName);
  int row = 0, col = 0;
  core::GetRowColByCellName(cellName, &row, &col);
  // GetRowColByCellName counts rows from 0, cell names from 1.
  const std::string rowText = std::to_string(row + 1);
  const std::string colText = core::ColIndexToLetters(col);
  bool afterLetter = false;  // the character before i is a whole ASCII letter
  for (size_t i = 0; i < text.size();) {
    if (IsLeadByte(text[i]) && i + 1 < text.size()) {
      i += 2;
      afterLetter = false;
      continue;
    }
    if (text[i] != '$') {
      afterLetter = IsAsciiLetter(text[i]);
      ++i;
      continue;
    }
    // For C8, "C$-@-1D$" becomes "C8-@-1D8". The index jumps past the inserted text, so that is
    // not scanned again.
    if (afterLetter) {
      text.replace(i, 1, rowText);
      i += rowText.size();
      afterLetter = false;
    } else if (i + 1 < text.size() && IsDigit(text[i + 1])) {
      // For C3, "$5" becomes "C5".
      text.replace(i, 1, colText);
      i += colText.size();
      afterLetter = true;
    } else {
      // A "$" with neither a letter before nor a digit after it stays as it is.
      ++i;
      afterLetter = false;
    }
  }
  return text;
}

void TAdjustCellData::Execute() {
  results_.clear();
  for (const std::string& name : cellNames_) {
    std::string result;
    if (OnCalculate) OnCalculate(*this, BuildExpression(name, formula_), result);
    // Pushed even when there is no event or no value, so results keep matching the names by
    // position.
    results_.push_back(result);
  }
}

}  // namespace tw::output
