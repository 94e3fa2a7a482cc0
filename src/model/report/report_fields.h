#pragma once
// Report helpers over cell and field names: DB field names and cell names converted both ways,
// required cells, file cells and their detail fields, the areas of
// chart points and the captions of the data type letters.
#include <string>
#include <vector>

namespace tw::model {

class TDataCell;
class TReport;

// The name of the data cell with that DB field name; '' for none.
std::string GetCellNameByDbFieldName(const TReport& report, const std::string& fieldName);
// Comma-separated field names to cell names (with withReport as "NAME->cell"); unknown and
// empty pieces are dropped.
std::string DbFieldNamesToCellNames(const TReport& report, const std::string& fieldNames,
                                    bool withReport);
// Comma-separated cell references to DB field names; pieces of other reports stay as written,
// pieces of this report that name no data cell are dropped.
std::string CellNamesToDbFieldNames(TReport& report, const std::string& references);

// The first required data cell (empty not allowed, not shown as a virtual cell) that is empty;
// none when every required cell has a value.
TDataCell* FindRequiredEmptyCell(TReport& report);
// False with the empty cell's name and detail name put out; true with the outs untouched.
bool CheckRequiredCells(TReport& report, std::string& cellName, std::string& detailName);

// Some data cell is an attachment ("A") or picture ("G") cell.
bool HasFileCells(const TReport& report);
// The "detailfield" settings of the attachment and picture cells, each once (any case).
void CollectDetailFields(const TReport& report, std::vector<std::string>& fields);

// "[col,row]:[col,row]" to "NAME->cell" references, column by column; an empty part stands for
// the last column or row, a negative row counts back from the last. A malformed area raises
// "不合法参数:<area>!" with raiseOnError, else gives ''.
std::string ExpandChartArea(TReport& report, const std::string& area, bool raiseOnError);

// The caption of a data type letter; other letters leave text as it is.
void GetDataTypeCaption(char letter, std::string& text);

}  // namespace tw::model
