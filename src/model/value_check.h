#pragma once
// The one check of a value entering a data cell, whatever road it takes: typing and paste in
// the views, the value commands and scripts, workbook import and data packages. Every road
// asks CheckCellValue and only reports a refusal in its own way (a box, a command error, a log
// line), so that no road lets in what another refuses nor rounds differently.
#include <optional>
#include <string>

namespace tw::model {

class TDataCell;
class ICell;

// What a value is checked against.
struct TValueShape {
  char type = ' ';          // the cell's type letter
  int dataLen = 0;          // GBK bytes of a text (0: no limit), digits and point of a number
  int decLen = 0;           // decimals the cell stores
  int shownDecimals = 0;    // decimals the task shows for the cell: where numbers round
  bool dropDecLen = false;  // "swphExcept" in rounding-balance mode: the length less the decimals
};

// The shape of a data cell in its report (the decimals the report shows for it).
TValueShape ValueShapeOf(const TDataCell& cell);
// The same through the cell interface: the decimals the cell stores are the ones shown.
TValueShape ValueShapeOf(ICell& cell);

enum class TValueEntry {
  Typed,   // typed by hand: a number with more decimals than shown is refused
  Given,   // from a paste, command, script or workbook: numbers round to the decimals
  Stored,  // a stored value in transit (a data package): checked alike, but kept as it is
};

// True when the cell takes the text; *text then becomes the value to store. Group commas ("," and
// the full-width one) are dropped from numbers; a given number is rounded to the shown decimals,
// halves away from zero (RoundedNumberText); a number must then fit the cell's length with its
// decimals; a text must fit the length in GBK bytes, whichever road it comes by (it is never
// cut here: a road that cuts by its rules says so with CutTextMessage); a given date is read as
// GuessDate reads it. An empty text is always taken.
bool CheckCellValue(const TValueShape& shape, TValueEntry entry, std::string& text);
// The value a cell stores for a text given to it (not typed); none when it refuses the text.
std::optional<std::string> GivenCellValue(const TValueShape& shape, std::string text);
// What a cell keeps of a stored value in transit (a data package): a text longer than the cell
// is cut to it on a whole character (the caller says so with CutTextMessage); anything else as
// CheckCellValue with TValueEntry::Stored takes it; none when the cell refuses it.
std::optional<std::string> KeptStoredValue(const TValueShape& shape, std::string text);

// Whether a text fits the cell's length in GBK bytes, and the text cut there on a whole
// character for the roads whose rules cut (a script's row value, a workbook import, a package).
bool TextFits(int dataLen, const std::string& text);
std::string CutToDataLen(int dataLen, const std::string& text);
// What such a road logs: the refusal of the text and the part of it the cell kept.
std::string CutTextMessage(const std::string& name, const std::string& text, const std::string& kept);

// The refusal of a value as the views word it: "表元:"<name>"的值:"<text> and what is wrong.
std::string CellValueMessage(char type, const std::string& name, const std::string& text);

// The rounding every road shares: the number of a text (exponent allowed) at decimals places,
// halves away from zero; "" for a text that is no number.
std::string RoundedNumberText(const std::string& text, int decimals);

}  // namespace tw::model
