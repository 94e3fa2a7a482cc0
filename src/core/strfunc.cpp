/*
 * Searches, cuts, pads, replaces, converts and matches texts held as GBK bytes. Positions and
 * lengths are byte counts, except in the Wide functions, which count UTF-16 units. A trail byte
 * can have the value of an ASCII letter or of a backslash, so most searches step from character to
 * character through CharLengthAt, and IsCharStart checks a position reached in another way.
 * FindSubStr carries replacing, last-position search and the star of the wildcard matcher. Two
 * helpers at the end work on the objects attached to a string list.
 */
#include "core/strfunc.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/text/encoding.h"
#include "platform/text/gbk.h"
#include "platform/vcl/string_list.h"

namespace tw::core {

namespace {

// Bytes outside A to Z stay as they are, independent of the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// A byte below 0x40 is never the second half of a double-byte character, so wherever it
// occurs a character starts: a plain byte search finds the same place as a character walk.
bool NeverTrailByte(char c) { return static_cast<unsigned char>(c) < 0x40; }

// Byte search for the short separators texts are cut with; the items between them are mostly
// a few bytes long, where a plain loop beats memchr and memcmp calls.
size_t FindBytes(std::string_view text, std::string_view part, size_t from) {
  // The part must be non-empty and no longer than the text, or this subtraction wraps around;
  // FindSubStr checks both before calling. A start beyond last simply finds nothing.
  const size_t last = text.size() - part.size();
  const char first = part[0];
  for (size_t i = from; i <= last; ++i) {
    if (text[i] != first) continue;
    size_t k = 1;
    while (k < part.size() && text[i + k] == part[k]) ++k;
    if (k == part.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool IsCharStart(std::string_view s, size_t pos) {
  // The text's end counts as a boundary, so callers may pass a position one past the last byte.
  if (pos == 0 || pos >= s.size()) return true;
  // The run of lead-range bytes before pos starts on a character start (the byte before it can
  // end no double-byte character half-way), and inside the run bytes pair up. An odd run leaves
  // a lead byte right before pos, which takes s[pos] only when that is a trail byte.
  size_t j = pos;
  while (j > 0 && text::IsLeadByte(static_cast<unsigned char>(s[j - 1]))) --j;
  // For the bytes B0 A1 41, position 1 has a run of one before it and A1 is a trail byte, so it is
  // no start; position 2 has a run of two, which pair up, so it is one.
  return (pos - j) % 2 == 0 || !text::IsTrailByte(static_cast<unsigned char>(s[pos]));
}

bool startWith(std::string_view text, std::string_view prefix) {
  // An empty prefix must answer false: the loop in ensureNotStartWith would otherwise remove
  // nothing for ever. Offset 0 is a character start by itself, so no further check is needed.
  return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

bool endWith(std::string_view text, std::string_view suffix) {
  if (suffix.empty()) return true;
  if (suffix.size() > text.size()) return false;
  size_t at = text.size() - suffix.size();
  // Equal bytes are not enough: in 81 5C the last byte looks like a backslash but is the second
  // half of a character. Without the check ensureEndWith would leave out a backslash that is
  // needed.
  return text.substr(at) == suffix && IsCharStart(text, at);
}

std::string ensureStartWith(std::string_view text, std::string_view prefix) {
  if (prefix.empty() || startWith(text, prefix)) return std::string(text);
  std::string out(prefix);
  out += text;
  return out;
}

std::string ensureEndWith(std::string_view text, std::string_view suffix) {
  std::string out(text);
  if (!endWith(text, suffix)) out += suffix;
  return out;
}

std::string ensureNotStartWith(std::string_view text, std::string_view prefix, bool all) {
  if (startWith(text, prefix)) {
    text.remove_prefix(prefix.size());
    while (all && startWith(text, prefix)) text.remove_prefix(prefix.size());
  }
  return std::string(text);
}

std::string ensureNotEndWith(std::string_view text, std::string_view suffix) {
  // Removes one occurrence at most: "a;;" without ";" is "a;".
  if (!suffix.empty() && endWith(text, suffix)) text.remove_suffix(suffix.size());
  return std::string(text);
}

size_t FindSubStr(std::string_view text, std::string_view part, size_t from) {
  if (part.empty() || part.size() > text.size()) return std::string_view::npos;
  // The walk below starts at from and trusts it to be a character start; from the middle of a
  // character it would pair the bytes wrongly. This shortcut does not depend on that.
  if (NeverTrailByte(part[0])) return FindBytes(text, part, from);
  const size_t last = text.size() - part.size();
  const char first = part[0];
  for (size_t i = from; i <= last;) {
    if (text[i] == first && std::memcmp(text.data() + i, part.data(), part.size()) == 0)
      return i;
    // Stepping by whole characters keeps a match from starting on a trail byte.
    i += text::CharLengthAt(text, i);
  }
  return std::string_view::npos;
}

size_t FindCharFrom(std::string_view text, char c, size_t from) {
  if (NeverTrailByte(c)) return text.find(c, from);
  for (size_t i = from; i < text.size(); i += text::CharLengthAt(text, i))
    if (text[i] == c) return i;
  return std::string_view::npos;
}

bool HasSubStr(std::string_view text, std::string_view part) {
  return FindSubStr(text, part) != std::string_view::npos;
}

size_t LastPos(std::string_view part, std::string_view text) {
  size_t found = std::string_view::npos;
  // Goes on one character behind each hit, not behind the whole part, so overlapping places count:
  // "aa" in "aaa" is found at 0 and then at 1, and 1 is returned.
  for (size_t at = FindSubStr(text, part); at != std::string_view::npos;
       at = FindSubStr(text, part, at + text::CharLengthAt(text, at)))
    found = at;
  return found;
}

size_t CharPos(std::string_view text, char c) { return FindCharFrom(text, c); }

int CharCount(std::string_view text, char c) {
  int n = 0;
  // Trail bytes are stepped over: 81 5C 5C holds one backslash, not two.
  for (size_t i = 0; i < text.size(); i += text::CharLengthAt(text, i))
    if (text[i] == c) ++n;
  return n;
}

const char* FindCharInBuf(const char* buf, char c, size_t len) {
  if (!buf) return nullptr;
  // A plain byte search over exactly len bytes: a NUL does not stop it, and a trail byte equal to
  // c is a hit.
  return static_cast<const char*>(std::memchr(buf, c, len));
}

const char* FindTextInBuf(const char* buf, const char* part, size_t bufLen, size_t partLen) {
  if (!buf || !part || partLen == 0 || partLen > bufLen) return nullptr;
  // One past the last place where the part still fits: with 10 and 3 bytes the starts are 0 to 7
  // and end is buf + 8. This keeps memcmp inside the buffer.
  const char* end = buf + (bufLen - partLen) + 1;
  for (const char* p = buf; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, part[0], end - p));
    if (!p) return nullptr;
    if (std::memcmp(p, part, partLen) == 0) return p;
  }
  return nullptr;
}

int ReplaceCharInPlace(std::string* text, char oldChar, char newChar) {
  int n = 0;
  std::string& s = *text;
  // The step is measured after the replacement, so newChar has to be a single-byte character; a
  // lead byte there would swallow the byte behind it.
  for (size_t i = 0; i < s.size(); i += text::CharLengthAt(s, i)) {
    if (s[i] == oldChar) {
      s[i] = newChar;
      ++n;
    }
  }
  return n;
}

std::string ReplaceCharWithStr(std::string_view text, char c, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = text::CharLengthAt(text, i);
    // Only single-byte characters are compared; a double-byte one is copied whole, even if one of
    // its bytes equals c.
    if (n == 1 && text[i] == c)
      out += replacement;
    else
      out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string ReplaceAllStr(std::string_view text, std::string_view pattern,
                          std::string_view replacement) {
  if (pattern.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  for (size_t at = FindSubStr(text, pattern); at != std::string_view::npos;
       at = FindSubStr(text, pattern, done)) {
    out.append(text.substr(done, at - done));
    out.append(replacement);
    // The search resumes behind the pattern in the source text, so a replacement that contains the
    // pattern is not replaced again. "aaa" with "aa" to "b" gives "ba".
    done = at + pattern.size();
  }
  out.append(text.substr(done));
  return out;
}

std::string CopyFromPos(std::string_view text, size_t pos) {
  // substr throws for a position beyond the end, hence the check.
  return pos >= text.size() ? std::string() : std::string(text.substr(pos));
}

std::string TailChars(std::string_view text, int count) {
  if (count <= 0) return std::string();
  size_t n = static_cast<size_t>(count);
  // Counts bytes, so the result can begin with the second half of a double-byte character.
  return n >= text.size() ? std::string(text) : std::string(text.substr(text.size() - n));
}

void PadLeftToWidth(std::string* text, int width, char fill) {
  if (width <= 0) {
    text->clear();
    return;
  }
  size_t w = static_cast<size_t>(width);
  // The right end is what survives: with width 3 and fill '0', "7" becomes "007" and "12345"
  // becomes "345".
  if (text->size() < w)
    text->insert(0, w - text->size(), fill);
  else if (text->size() > w)
    text->erase(0, text->size() - w);
}

void setStrLength(std::string* text, int length, char fill) {
  // Cuts or fills at the right end; a length of zero or less empties the text.
  text->resize(length > 0 ? static_cast<size_t>(length) : 0, fill);
}

std::string RepeatText(std::string_view text, int count) {
  std::string out;
  // Must come before reserve, where a negative count would turn into a huge size.
  if (count <= 0 || text.empty()) return out;
  out.reserve(text.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string CopyWholeChars(std::string_view text, size_t start, int count) {
  if (count <= 0 || start >= text.size()) return std::string();
  // A start on a trail byte moves to the next character, and the skipped byte is charged to count
  // so that the end stays put. For 61 B0 A1 62, start 2 and count 2 give just 62.
  if (!IsCharStart(text, start)) {
    ++start;
    --count;
    if (count <= 0 || start >= text.size()) return std::string();
  }
  size_t n = std::min(static_cast<size_t>(count), text.size() - start);
  // n is at least 1 here, so last cannot wrap. For 61 B0 A1 62, start 0 and count 2 put last on
  // B0, which is then dropped, leaving 61.
  size_t last = start + n - 1;
  // A last byte that starts a double-byte character would leave its trail byte behind.
  if (text::CharLengthAt(text, last) == 2 && IsCharStart(text, last)) --n;
  return std::string(text.substr(start, n));
}

std::string ChooseFromPair(bool flag, std::string_view pair) {
  // The bar's byte value can also be a trail byte, so the search goes by characters. Only the
  // first bar divides: "a|b|c" gives "a" or "b|c". Without a bar the whole text stands for true
  // and "" for false.
  size_t bar = FindCharFrom(pair, '|');
  if (bar == std::string_view::npos) return flag ? std::string(pair) : std::string();
  return std::string(flag ? pair.substr(0, bar) : pair.substr(bar + 1));
}

bool ParseBoolDef(std::string_view text, bool def) {
  // The whole text must match, ignoring ASCII case; blanks are not trimmed, so " true" and "" both
  // give the default.
  for (const char* t : {"true", "1", "yes", "t"})
    if (SameAsciiText(text, t)) return true;
  for (const char* f : {"false", "0", "no", "f"})
    if (SameAsciiText(text, f)) return false;
  return def;
}

std::u16string AnsiToWide(std::string_view text) { return text::GbkToWide(text); }

int WideLength(std::string_view text) { return static_cast<int>(text::GbkToWide(text).size()); }

std::string WideCopy(std::string_view text, size_t index, int count) {
  // index and count apply to the UTF-16 form, with index from 0, so a double-byte character is not
  // split. A count past the end is cut by substr.
  std::u16string wide = text::GbkToWide(text);
  if (count <= 0 || index >= wide.size()) return std::string();
  return text::WideToGbk(std::u16string_view(wide).substr(index, static_cast<size_t>(count)));
}

std::string AnsiToUtf8(std::string_view text) { return text::GbkToUtf8(text); }

vcl::TObject* ObjectByName(const vcl::TStringList& list, std::string_view name) {
  int i = list.IndexOf(name);
  // nullptr means either that the name is not in the list or that its entry has no object.
  return i < 0 ? nullptr : list.Objects(i);
}

void FreeListObjects(vcl::TStringList* list, bool clear) {
  // Each object may be attached to one entry only: a second entry would still point to it after it
  // was freed. Without clear the names remain, with null objects.
  for (int i = 0; i < list->Count(); ++i) {
    vcl::TObject* object = list->Objects(i);
    if (!object) continue;
    if (list->OwnsObjects()) {
      list->PutObject(i, nullptr);  // an owning list frees the object it replaces
    } else {
      // The list will not free this object, so owned does, at the end of the block and after the
      // entry has been set to null.
      std::unique_ptr<vcl::TObject> owned(object);
      list->PutObject(i, nullptr);
    }
  }
  if (clear) list->Clear();
}

namespace {

// Pattern and text walked together; pi and ti are character starts.
class WildcardMatcher {
 public:
  // Only views are kept, so both strings must outlive the matcher.
  WildcardMatcher(std::string_view pattern, std::string_view text) : p_(pattern), t_(text) {}

  // Handles one pattern element per pass and hands over to MatchStar at a star, which calls back
  // for the rest. pi must be a character start because "[" and the backslash have byte values that
  // also occur as trail bytes.
  bool MatchFrom(size_t pi, size_t ti) const {
    while (pi < p_.size()) {
      char c = p_[pi];
      if (c == '*') return MatchStar(pi, ti);
      // Stars were handled above, and what remains needs a character, so a used-up text fails
      // here.
      if (ti >= t_.size()) return false;
      std::string_view tc = t_.substr(ti, text::CharLengthAt(t_, ti));
      if (c == '?') {
        pi += 1;
      } else if (c == '[') {
        if (!MatchSet(&pi, tc)) return false;
      } else {
        // A backslash makes the next character literal; as the pattern's last byte it stands for
        // itself.
        if (c == '\\' && pi + 1 < p_.size()) ++pi;
        std::string_view pc = p_.substr(pi, text::CharLengthAt(p_, pi));
        if (pc != tc) return false;
        pi += pc.size();
      }
      ti += tc.size();
    }
    // The whole text has to be used up: "ab" does not match "abc".
    return ti == t_.size();
  }

 private:
  bool MatchStar(size_t pi, size_t ti) const {
    while (pi < p_.size() && (p_[pi] == '*' || p_[pi] == '?')) ++pi;
    // Nothing follows the star, so it takes the rest of the text, even an empty rest.
    if (pi == p_.size()) return true;
    std::string run;
    size_t after = pi;
    // Collects the literal text up to the next wildcard, with escapes resolved, so that FindSubStr
    // can jump to the candidates. For "*ab*" and "xaab" the run "ab" is found at 2 and matching
    // goes on at offset 4 with the last star.
    while (after < p_.size() && p_[after] != '*' && p_[after] != '?' && p_[after] != '[') {
      if (p_[after] == '\\' && after + 1 < p_.size()) ++after;
      size_t n = text::CharLengthAt(p_, after);
      run.append(p_.substr(after, n));
      after += n;
    }
    if (!run.empty()) {
      // An early hit may fail further on, so later ones are tried too, one character on each time.
      for (size_t at = FindSubStr(t_, run, ti); at != std::string_view::npos;
           at = FindSubStr(t_, run, at + text::CharLengthAt(t_, at)))
        if (MatchFrom(after, at + run.size())) return true;
      return false;
    }
    // Reached only when a "[" follows the star: there is no literal to search for, so the set is
    // tried at each character. The end check comes after the try, so CharLengthAt is not asked
    // about a position past the text.
    for (size_t k = ti;; k += text::CharLengthAt(t_, k)) {
      if (MatchFrom(pi, k)) return true;
      if (k >= t_.size()) return false;
    }
  }

  // The set starts at *pi ("["); on return *pi is behind its "]" (or the pattern's end).
  bool MatchSet(size_t* pi, std::string_view tc) const {
    bool hit = false;
    size_t i = *pi + 1;
    // Members are single characters, without ranges, negation or escapes: "[a-c]" accepts "a", "-"
    // and "c". A "]" right after the "[" closes an empty set, which matches nothing.
    while (i < p_.size() && p_[i] != ']') {
      size_t n = text::CharLengthAt(p_, i);
      if (p_.substr(i, n) == tc) hit = true;
      i += n;
    }
    *pi = i < p_.size() ? i + 1 : i;
    return hit;
  }

  std::string_view p_;
  std::string_view t_;
};

}  // namespace

bool strMatch(std::string_view pattern, std::string_view text) {
  return WildcardMatcher(pattern, text).MatchFrom(0, 0);
}

}  // namespace tw::core
