#pragma once
// TEMPORARY local stand-in for core text helpers not yet on main. Not to be landed.
#include <string>
#include <string_view>
#include <vector>
#include <map>
#include <memory>

namespace tw::core {
bool loadValue(std::string_view s, std::string_view name, std::string* v,
               std::string_view sep = "\r\n", std::string_view equal = "=");
void setValue(std::string* s, std::string_view name, std::string_view v,
              std::string_view sep = "\r\n", std::string_view equal = "=");
std::string ExtractValue(std::string* s, std::string_view name, std::string_view sep = "\r\n",
                         std::string_view equal = "=");
std::string GetSepValue(std::string_view s, std::string_view name, std::string_view spec);
void SetSepValue(std::string* s, std::string_view name, std::string_view v,
                 std::string_view spec);
bool LoadIntValue(std::string_view s, std::string_view name, int* v,
                  std::string_view sep = "\r\n", std::string_view equal = "=");
std::string GetParam(std::string_view s, std::string_view name);
std::string EscapeAttrValue(std::string_view s);
std::string UnescapeAttrValue(std::string_view s);
bool TryParseInt(std::string_view s, int* v);
std::string FloatToFixedText(long double value, int decimals, int precision = 18);
std::string FloatToGeneralText(long double value, int precision);
bool isIntStr(std::string_view s);
bool isFltStr(std::string_view s);
long double ParseFloatDef(std::string_view s, long double def);
int ParseIntRoundDef(std::string_view s, int def);
std::string FloatToPlainText(int precision, long double v);
std::string ExpToPlainNumber(std::string_view s);
std::string CopyWholeChars(std::string_view s, size_t start, int count);
std::string TextBefore(std::string_view s, std::string_view sep);
std::string TextAfter(std::string_view s, std::string_view sep);
void CutStrToList(std::string_view s, std::string_view sep, std::vector<std::string>* list);
std::string GuessDate(std::string_view s);
std::string DateTextToYmd(std::string_view s);
std::string FormatDate8(std::string_view date, std::string_view pattern);
std::string TimeToChineseText(std::string_view time);
int HexTextToInt(std::string_view s);
std::string Trim(std::string_view s);
void PadLeftToWidth(std::string* text, int width, char fill = ' ');

class TStringMap {
 public:
  TStringMap(std::string sitem, std::string sequal) : sitem_(sitem), sequal_(sequal) {}
  void mergeStr(std::string_view text);
  std::string getValue(std::string_view name) const;
  int count() const { return (int)items_.size(); }
 private:
  std::string sitem_, sequal_;
  std::vector<std::pair<std::string, std::string>> items_;
};
}  // namespace tw::core

// TEMPORARY: cell edit information until the definition records are on main.
#include <cstdint>
namespace tw::model {
struct TCellEditInfo {
  uint8_t inputMode = 0;
  std::vector<uint8_t> buttonArrange;
  bool onlyShowChecked = false;
};
void ReadCellEditInfo(std::string* text, std::unique_ptr<TCellEditInfo>& info, bool extract);
}  // namespace tw::model
