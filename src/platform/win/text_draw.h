#pragma once
// Text on a DC with its selected font (GBK texts, drawn through pango as UTF-8).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace win {

// Fixed metrics make layout arithmetic exact in tests: with h the font's pixel height, a
// single-byte character is h/2 wide, a double-byte one h wide, and a line is h high. Glyphs are
// still drawn with the real font, each in its fixed cell.
void SetFixedFontMetrics(bool fixed);
bool FixedFontMetrics();

BOOL TextOut(HDC dc, int x, int y, const char* text, int length);
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text,
                int length, const int* dx);
// Answers the height of the text drawn (or measured with DT_CALCRECT, which sets the rect).
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
int GetTextFace(HDC dc, int size, char* face);
// The font families text is drawn with (every face name maps to one of them).
std::vector<std::string> FontFamilies();

// A line cut to fit width with "..." after it (DT_END_ELLIPSIS): the longest start of whole
// characters that, with the dots, measures within width. The measure is the line's font's.
std::string EllipsisLine(const std::string& line, int width, const std::function<int(const std::string&)>& measure);

// A caption without its '&' marks ("&&" is a plain '&'); *mark: where its access key ("&Y")
// stands in it, npos for none.
std::string StripPrefix(const std::string& caption, size_t* mark = nullptr);
// The access key of a caption, upper case ("打开(&O)" gives 'O'); 0 for none.
char AccessKey(const std::string& caption);

// Length -1 in the calls above means "up to the terminating zero".
inline int TextLength(const char* text, int length) {
  return length >= 0 ? length : static_cast<int>(std::string_view(text ? text : "").size());
}

}  // namespace win
