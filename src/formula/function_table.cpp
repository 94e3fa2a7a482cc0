/*
 * Keeps the formula functions as one array of short texts, each a name, an argument word and a
 * result word parted by single blanks, and answers lookups from it. A function's index is its
 * place in the array. FindFunction goes from a name to the index; the other lookups go from the
 * index back to the parts, through the range check in FunctionEntry. The views they return point
 * into string literals and stay valid for the whole run.
 */
#include "formula/function_table.h"

#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

// The order matters: IF must stay at index 15, which ReadExpToken looks for as the token "15", and
// routines are bound by the same indexes. An entry put in or taken out in the middle renumbers all
// that follow. There must be kFunctionCount texts; with fewer, the last slots would be null and
// could not be read as a string_view.
constexpr const char* kEntries[kFunctionCount] = {
    "SUM N. N",          "AVE N. N",        "MAX N. N",         "MIN N. N",
    "POWER NN N",        "SQRT N N",        "LOG NN N",         "LN N N",
    "LEFT IC C",         "RIGHT IC C",      "MID IIC C",        "FIND CC I",
    "SEARCH CC I",       "TODAY @ D",       "BLANK * L",        "IF **L *",
    "SIN N N",           "COS N N",         "TAN N N",          "ASIN N N",
    "SINH N N",          "ASINH N N",       "DEGREES N N",      "RADIANS N N",
    "C II I",            "EXP N N",         "FACT I I",         "INT N I",
    "EVEN N I",          "ODD N I",         "MOD II I",         "PI @ N",
    "PRODUCT N. N",      "RAND @ N",        "SIGN N I",         "ROUND IN N",
    "TRUNC IN N",        "DATE III D",      "STRTODATE C D",    "DATETOSTR D C",
    "NOW @ C",           "DAYS DD I",       "YEAR D I",         "MONTH D I",
    "DAY D I",           "WEEKDAY D I",     "DXDATE D C",       "AVEIF CN. N",
    "SUMIF LNC N",       "COUNTIF LC I",    "STDEV N. N",       "AVEDEV N. N",
    "VAR N. N",          "DAVE ICCCC N",    "DSUM ICCCC N",     "DCOUNT ICCC I",
    "DMAX ICCCC N",      "DMIN ICCCC N",    "DSTDEV ICCCC N",   "DVAR ICCCC N",
    "DPRODUCT ICCCC N",  "DGETVAL ICCCC *", "CHAR I C",         "CODE C I",
    "CLEAN C C",         "TRIM C C",        "STRCAT C. C",      "LEN C I",
    "LOWER C C",         "UPPER C C",       "REPLACE IICC C",   "SUBSTITUTE CCC C",
    "REPT IC C",         "FORMAT NC C",     "VALUE C N",        "SAME CC L",
    "RMBDX N C",         "AND L. L",        "OR L. L",          "SELF @ *",
    "PCELL CC C",        "PAGES @ I",       "JIDU D I",         "CODESTR CC C",
    "UPID @ C",          "USERID @ C",      "USERNAME @ C",     "ISHZ @ L",
    "IDC C L",           "CODESTRN ICC C",  "GETHJH C N",       "ISFILLED C L",
    "PNODE @ L",         "ABS N N",         "ASNUM * N",        "ASDATE * D",
    "ASBOOL * L",        "ASINT * I",       "L_ID I C",         "SVAL @ C",
    "WILDMATCH CC L",    "D2EX_CELL IIC C", "TASK_CELL CCCCC C", "CHECKTAG @ L",
    "UPIDEXIST @ L",     "GENIDC IC C",     "BBQ I C",          "RANK ICN I",
    "TC CCC N",          "T I C",           "ID @ C",           "NAME @ C",
    "STR I C",           "JSY C L",         "JDY C C",          "HIS NC N",
    "HIS1 CN N",         "PC IC N",         "MT CC L",          "NUMUPPER N C",
    "DATASET @ C",       "LNAME @ C",       "SCRIPTEXP *. C",   "TXT CC M",
    "THISRPT @ C",       "LOGININF I C",    "FINDCODE CC C",    "ASSTR * C",
    "IN CC L",           "WOFM D I",        "OFFSETCODESTR IICC C", "ISUPID C L",
    "QS CCCCC C",        "_N . I",          "_S *. N",          "PMI C I",
    "PMN C N",           "PMC C C",         "PMD C D",          "PML C L",
    "STRCOUNT CC I",     "ISPLANARXJ @ L",  "PLANAR CC* N",     "SUMCHILD CCC N",
    "CODEISPARENT LCCC L", "CODEISCHILD LCCC L", "PDY C C",      "IDCARD C C",
    "CUSTOMPV CCC C",    "UINF C C",        "VFIELD C C",       "IDCHECK CC C",
    "W *.C C",           "OD C* C",
};

// Drops one word and its blank per round, then cuts at the next blank: Word(10, 1) turns "MID IIC
// C" into "IIC C" and gives "IIC". The last word has no blank after it and is taken to the end. An
// index out of range gives an empty view.
std::string_view Word(int index, int word) {
  std::string_view entry = FunctionEntry(index);
  for (int i = 0; i < word; ++i) {
    size_t blank = entry.find(' ');
    if (blank == std::string_view::npos) return {};
    entry.remove_prefix(blank + 1);
  }
  return entry.substr(0, entry.find(' '));
}

}  // namespace

std::string_view FunctionEntry(int index) {
  // Also takes the -1 that FindFunction gives for an unknown name.
  if (index < 0 || index >= kFunctionCount) return {};
  return kEntries[index];
}

std::string_view FunctionName(int index) { return Word(index, 0); }

std::string_view FunctionArgLetters(int index) { return Word(index, 1); }

char FunctionResultLetter(int index) {
  std::string_view result = Word(index, 2);
  // A blank stands for no result word, since an empty view has no first character to read.
  return result.empty() ? ' ' : result[0];
}

int FindFunction(std::string_view name) {
  // The name and one blank must begin the entry, so a name never matches a longer one.
  std::string key = text::AnsiUpperCase(name) + ' ';
  // The first match wins. "if" becomes the key "IF " and gives 15; an empty name becomes a lone
  // blank, which begins no entry, and gives -1.
  for (int i = 0; i < kFunctionCount; ++i) {
    if (std::string_view(kEntries[i]).starts_with(key)) return i;
  }
  return -1;
}

}  // namespace tw::engine
