#pragma once
// Small text functions on 8-bit GBK texts, called everywhere.
//
// Searches match only where a character starts: a double-byte character whose trail byte
// looks like ASCII ("乗" is 0x81 0x5C) never yields a "\" or a letter. Positions are 0-based
// and std::string::npos means "absent"; the script layer adds one where scripts see positions.
// Lengths, widths and counts are in bytes unless a function says "wide characters".
#include <cstddef>
#include <string>
#include <string_view>

namespace vcl {
class TObject;
class TStringList;
}  // namespace vcl

namespace tw::core {

// --- prefixes and suffixes (case-sensitive) ---

// True when text begins with prefix; an empty prefix gives false.
bool startWith(std::string_view text, std::string_view prefix);
// True when text ends with suffix at a character start; an empty suffix gives true.
bool endWith(std::string_view text, std::string_view suffix);
// prefix + text unless text already starts with it.
std::string ensureStartWith(std::string_view text, std::string_view prefix);
// text + suffix unless text already ends with it.
std::string ensureEndWith(std::string_view text, std::string_view suffix);
// Removes prefix once from the front, or as long as text starts with it when all is true.
std::string ensureNotStartWith(std::string_view text, std::string_view prefix, bool all = false);
// Removes suffix once from the end.
std::string ensureNotEndWith(std::string_view text, std::string_view suffix);

// --- searching and counting ---

// True when a character starts at pos (pos is not a trail byte); true at 0 and at the end.
bool IsCharStart(std::string_view text, size_t pos);

// First occurrence of part at or after from (a character start); npos when absent or part
// is empty.
size_t FindSubStr(std::string_view text, std::string_view part, size_t from = 0);
// First occurrence of the single-byte character c at or after from; npos when absent.
size_t FindCharFrom(std::string_view text, char c, size_t from = 0);
// True when part occurs in text; an empty part gives false.
bool HasSubStr(std::string_view text, std::string_view part);
// Position of the last occurrence of part; npos when absent or part is empty.
size_t LastPos(std::string_view part, std::string_view text);
// Position of the first occurrence of c; npos when absent.
size_t CharPos(std::string_view text, char c);
// Number of occurrences of c.
int CharCount(std::string_view text, char c);
// First c within the first len bytes of a raw buffer; nullptr when absent or buf is null.
// Raw buffers are searched byte by byte.
const char* FindCharInBuf(const char* buf, char c, size_t len);
// First occurrence of part (partLen bytes) in buf (bufLen bytes); nullptr when absent.
const char* FindTextInBuf(const char* buf, const char* part, size_t bufLen, size_t partLen);

// --- replacing ---

// Replaces every oldChar by newChar in place; returns the count.
int ReplaceCharInPlace(std::string* text, char oldChar, char newChar);
// Every c replaced by replacement.
std::string ReplaceCharWithStr(std::string_view text, char c, std::string_view replacement);
// Every occurrence of pattern replaced, left to right, without overlaps ("aaa", "aa", "b"
// gives "ba"). An empty pattern leaves the text as it is.
std::string ReplaceAllStr(std::string_view text, std::string_view pattern,
                          std::string_view replacement);

// --- filling, cutting and repeating ---

// The tail from pos; '' when pos is past the end.
std::string CopyFromPos(std::string_view text, size_t pos);
// The last count bytes (the whole text when count >= its length; '' for count <= 0).
std::string TailChars(std::string_view text, int count);
// Makes text exactly width bytes: a shorter one is filled on the left with fill, a longer one
// keeps its rightmost width bytes.
void PadLeftToWidth(std::string* text, int width, char fill = ' ');
// A longer length fills the new places with fill; a shorter one cuts.
void setStrLength(std::string* text, int length, char fill = ' ');
// text count times; '' for count <= 0 or an empty text.
std::string RepeatText(std::string_view text, int count);
// A copy of count bytes from start that never holds half of a double-byte character: a start
// on a trail byte moves one on (and count one less), and a lead byte at the end is left out.
std::string CopyWholeChars(std::string_view text, size_t start, int count);

// --- choices and Booleans ---

inline std::string ChooseStr(bool flag, std::string_view a, std::string_view b) {
  return std::string(flag ? a : b);
}
inline int ChooseInt(bool flag, int a, int b) { return flag ? a : b; }
inline long double ChooseFloat(bool flag, long double a, long double b) { return flag ? a : b; }
// From "yes|no": the part before the first "|" when flag is true, else the part after it.
std::string ChooseFromPair(bool flag, std::string_view pair);
// Ignoring case: "true", "1", "yes", "t" give true; "false", "0", "no", "f" give false;
// anything else (also '') gives def.
bool ParseBoolDef(std::string_view text, bool def);

// --- conversions ---

// Wide (UTF-16) text of a GBK text.
std::u16string AnsiToWide(std::string_view text);
// Number of wide characters of a GBK text.
int WideLength(std::string_view text);
// count wide characters from the 0-based wide index, returned as GBK.
std::string WideCopy(std::string_view text, size_t index, int count);
// UTF-8 bytes of a GBK text.
std::string AnsiToUtf8(std::string_view text);

// --- string lists ---

// The object of the entry whose text is name (IndexOf); nullptr when absent.
vcl::TObject* ObjectByName(const vcl::TStringList& list, std::string_view name);
// Frees every entry's object and sets it to nullptr; then clears the list when clear is set.
void FreeListObjects(vcl::TStringList* list, bool clear);

// --- wildcard matching ---

// Case-sensitive wildcard match stepping by whole characters: "?" one character, "*" any run,
// "[abc]" one of the listed characters (no ranges or negation), "\" makes the next pattern
// character literal. A "?" right after a "*" is absorbed by it.
bool strMatch(std::string_view pattern, std::string_view text);

}  // namespace tw::core
