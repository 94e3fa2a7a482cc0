/*
 * Looks functions up by number or by name, scanning small constant tables from the start. The
 * table of names here and kFunctions in the header are separate and do not cover the same numbers,
 * so a hit in one says nothing about the other: 8 has a name but no Function entry, while 255 has
 * an entry but no name.
 */
#include "platform/xls/formula_functions.h"

#include <string_view>
#include <utility>

namespace xls {
namespace formula {
namespace {

// The names of the functions a formula's text shows, by their number in the tokens.
constexpr std::pair<int, const char*> kFunctionNames[] = {
      {0, "COUNT"},      {1, "IF"},          {2, "ISNA"},       {3, "ISERROR"},     {4, "SUM"},        {5, "AVERAGE"},
      {6, "MIN"},        {7, "MAX"},         {8, "ROW"},        {9, "COLUMN"},      {10, "NA"},        {13, "DOLLAR"},
      {14, "FIXED"},     {19, "PI"},         {20, "SQRT"},      {24, "ABS"},        {25, "INT"},       {26, "SIGN"},
      {27, "ROUND"},     {28, "LOOKUP"},     {29, "INDEX"},     {30, "REPT"},       {31, "MID"},       {32, "LEN"},
      {33, "VALUE"},     {34, "TRUE"},       {35, "FALSE"},     {36, "AND"},        {37, "OR"},        {38, "NOT"},
      {39, "MOD"},       {48, "TEXT"},       {63, "RAND"},      {64, "MATCH"},      {65, "DATE"},      {74, "NOW"},
      {100, "CHOOSE"},   {101, "HLOOKUP"},   {102, "VLOOKUP"},  {111, "CHAR"},      {112, "LOWER"},    {113, "UPPER"},
      {114, "PROPER"},   {115, "LEFT"},      {116, "RIGHT"},    {117, "EXACT"},     {118, "TRIM"},     {119, "REPLACE"},
      {120, "SUBSTITUTE"}, {124, "FIND"},    {127, "ISTEXT"},   {128, "ISNUMBER"},  {129, "ISBLANK"},  {130, "T"},
      {162, "CLEAN"},    {169, "COUNTA"},    {212, "ROUNDUP"},  {213, "ROUNDDOWN"}, {219, "ADDRESS"},  {221, "TODAY"},
      {228, "SUMPRODUCT"}, {336, "CONCATENATE"}, {345, "SUMIF"}, {346, "COUNTIF"},
};

}  // namespace

// The pointer refers to an element of a constant table, so it stays valid for the whole run and is
// not to be freed.
const Function* FindFunction(int number) {
  for (const Function& f : kFunctions)
    if (f.number == number) return &f;
  return nullptr;
}
const char* FunctionName(int number) {
  for (const auto& [n, name] : kFunctionNames)
    if (n == number) return name;
  return nullptr;
}
}  // namespace formula

// The match is exact and case-sensitive: "SUM" gives 4, "sum" gives -1. Zero is a real result
// (COUNT), so test for a negative number to detect failure.
int FunctionNumber(std::string_view name) {
  for (const auto& [number, known] : formula::kFunctionNames)
    if (name == known) return number;
  return -1;
}

}  // namespace xls
