#pragma once
// Cell areas and formula text helpers shared by the formula engine and the model: areas such
// as A1:C3 expanded into cell names, bracketed templates expanded into one line per cell,
// enclosed spans replaced by numbered placeholders, and case-insensitive name replacement.
// Positions are 0-based; std::string::npos means "none".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::core {
class TStringMap;
}

namespace tw::engine {

// Decides whether a cell of an area is taken: report name ('' for none), 0-based row, column.
using CellFilter = std::function<bool(const std::string& report, int row, int col)>;

// Adds the cell names of an area ("C3:A1", "R->B2:B3") row by row to *list, each unless it is
// there already and unless the filter refuses it; names of another report keep "report->".
// False (nothing added) when either end is not a cell name.
bool ExpandCellRange(std::string_view area, std::vector<std::string>* list,
                     const CellFilter& filter = nullptr);

// Items separated by ",": areas are expanded, other items added as they are. When an area
// cannot be expanded the list is cleared, the remaining items are skipped and false returned.
bool ExpandCellRangeList(std::string_view text, std::vector<std::string>* list,
                         const CellFilter& filter = nullptr);

// One line per cell of a template whose bracketed parts are area lists: [A1:A3]+[B1:B2] gives
// A1+B1, A2+B2 and A3+ (a shorter list gives the empty text).
void ExpandBracketTemplate(std::string_view tmpl, std::vector<std::string>* list,
                           const CellFilter& filter = nullptr);

// Replaces every span from open to its matching close by "<@n@>", n counting from the map's
// size, and stores the text between the delimiters in the map under that name.
void ExtractEnclosedTexts(std::string_view open, std::string_view close, std::string_view text,
                          std::string* result, core::TStringMap* map);

// The placeholders "<@n@>" of ExtractEnclosedTexts replaced in one pass by element n of values
// (placeholders beyond the values stay), so a value never has its own text replaced again.
std::string FillEnclosedPlaceholders(std::string_view text, const std::vector<std::string>& values);

// The value in double quotes as formula text. The formula language has no escape for a quote
// inside a text, so quotes in the value are dropped: a value can never end the text early.
std::string QuoteFormulaText(std::string_view value);

// Position of the close that matches an open already passed, searching from start (ASCII
// case ignored); npos when there is none. Equal delimiters: the next close.
size_t FindClosingDelimiter(std::string_view open, std::string_view close, size_t start,
                            std::string_view text);

// First position at or after start where sub occurs, ASCII case ignored; npos when either
// text is empty, start lies beyond the text or there is none.
size_t PosIgnoreCase(size_t start, std::string_view sub, std::string_view text);

// Every occurrence of name (ASCII case ignored) not followed by a letter, digit or "_"
// replaced; the character before an occurrence is not examined.
std::string ReplaceNameIgnoreCase(std::string_view text, std::string_view name,
                                  std::string_view replacement);

// Pairs of single quotes that close at the end or before one of # ( ) + , ^ become double
// quotes.
std::string QuotePairsToDouble(std::string_view text);

}  // namespace tw::engine
