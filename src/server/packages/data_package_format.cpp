/*
 * Writes and reads the pieces of the package text, from single attributes and values up to whole
 * packages, and merges several packages into one. Values are escaped before they are quoted and
 * read back in the opposite order, so the two sides must change together. TPackageText is the
 * shared cursor: ReadPackageHead moves it past the head, and what remains is the body, compressed
 * or plain. TDataPackageMerger inflates each body if needed and collects its units, and Finish
 * writes them under the first package's head and structure.
 */
#include "server/packages/data_package_format.h"

#include <zlib.h>

#include <algorithm>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/text_loader.h"
#include "core/zlib_stream.h"
#include "platform/vcl/string_stream.h"

namespace tw::server {

// Only the last four characters count, in either case, so a full path works as well as a bare
// name.
bool IsStructureFileName(std::string_view fileName) {
  if (fileName.size() < 4) return false;
  std::string_view ext = fileName.substr(fileName.size() - 4);
  return ext[0] == '.' && (ext[1] == 'S' || ext[1] == 's') && (ext[2] == 'D' || ext[2] == 'd') &&
         (ext[3] == 'T' || ext[3] == 't');
}

std::string PackageKeyLine(std::string_view key, std::string_view value) {
  std::string line;
  core::setValue(&line, key, value);
  line += "\r\n";
  return line;
}

// The item is built on its own and then appended, so a name already present in attrs is not
// replaced but appears twice.
void AddPackageAttr(std::string* attrs, std::string_view name, std::string_view value) {
  std::string item;
  core::SetSepValue(&item, name, value, core::kAttrSpec);
  *attrs += ' ';
  *attrs += item;
}

// "a=1;;b" gives " a=1 b": empty items vanish, and an item without "=" is copied bare, with no
// quoting.
std::string StoredValueToAttrs(std::string_view stored) {
  std::vector<std::string> items;
  core::SplitToArray(&items, stored, ";");
  std::string attrs;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    size_t eq = item.find('=');
    if (eq == std::string::npos) attrs += " " + item;
    else AddPackageAttr(&attrs, std::string_view(item).substr(0, eq), std::string_view(item).substr(eq + 1));
  }
  return attrs;
}

// The text ` a=1 b="x y"` gives "a=1;b=x y". Runs of blanks count as one separator.
std::string AttrsToStoredValue(std::string_view attrs) {
  std::string stored;
  size_t pos = 0;
  while (pos < attrs.size()) {
    if (attrs[pos] == ' ') {
      ++pos;
      continue;
    }
    size_t end = attrs.find(' ', pos);
    size_t eq = attrs.find('=', pos);
    std::string item;
    // The "=" must come before the next blank; otherwise it belongs to a later item, and the
    // current one is a bare word.
    if (eq != std::string_view::npos && (end == std::string_view::npos || eq < end) &&
        core::IsQuotedAt(attrs, eq + 1, '"')) {
      std::string value;
      // A quoted value may hold blanks, so the item's end comes from the quote reader and not from
      // the blank found above.
      end = core::ReadQuotedText(attrs, eq + 1, attrs.size(), '"', &value);
      item = std::string(attrs.substr(pos, eq - pos)) + "=" + value;
    } else {
      if (end == std::string_view::npos) end = attrs.size();
      item = std::string(attrs.substr(pos, end - pos));
    }
    if (!stored.empty()) stored += ';';
    stored += item;
    pos = end;
  }
  return stored;
}

namespace {

// Bytes that the attribute escaping rewrites (codes 0-32 and "\"), or that force quoting.
bool IsPlainValue(std::string_view value) {
  for (char c : value) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 32 || c == '\\' || c == '"' || c == ',') return false;
  }
  return true;
}

}  // namespace

// "12" becomes "12," and "a,b" becomes "\"a,b\"," while an empty value leaves just the comma, so
// the positions of later values hold.
void AppendPackageValue(std::string* line, std::string_view value) {
  // Most values are numbers and plain words: they go as they are. A lone lead byte at the end
  // is escaped by the attribute escaping, so such a value takes the long way.
  if (IsPlainValue(value) && !core::EndsInLoneLeadByte(value)) {
    *line += value;
    *line += ',';
    return;
  }
  // Quoting is decided on the escaped text, since that is what the line will carry.
  std::string escaped = core::EscapeAttrValue(value);
  if (escaped.find_first_of("\",") == std::string::npos) *line += escaped;
  else *line += core::QuoteText(escaped, '"');
  *line += ',';
}

void SplitPackageValues(std::string_view line, std::vector<std::string>* fields) {
  fields->clear();
  size_t cursor = 0;
  while (cursor != std::string::npos && cursor < line.size()) {
    size_t comma = line.find(',', cursor);
    // This looks only as far as the first comma. For a quoted "a,b" the piece already contains the
    // opening quote, so the field takes the slow path and its inner comma is kept.
    std::string_view plain = line.substr(cursor, comma == std::string_view::npos ? std::string_view::npos : comma - cursor);
    if (plain.find_first_of("\\\"") == std::string_view::npos) {
      // Nothing quoted or escaped: the field is the text up to the comma.
      fields->emplace_back(plain);
      // The line "12,,x," gives "12", "" and "x"; the cursor then equals the line's size and the
      // loop ends.
      cursor = comma == std::string_view::npos ? std::string::npos : comma + 1;
      continue;
    }
    // Quotes come off first, then escapes, the reverse of AppendPackageValue.
    fields->push_back(core::UnescapeAttrValue(core::NextQuotedField(line, &cursor, ',', '"')));
  }
}

std::string DeflatePackageBytes(std::string_view bytes) {
  // compressBound gives the worst-case size, so one call is enough. compress2 puts the real length
  // into size, and the string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw core::Exception("zlib: compression failed");
  out.resize(size);
  return out;
}

namespace {

// The inflated bytes; whole (when given) tells whether the zlib stream's end was read.
std::string Inflated(std::string_view bytes, size_t maxBytes, bool* pastLimit, bool* whole) {
  // The buffer starts at four times the input, at least 65536 bytes but no more than maxBytes,
  // plus one. The spare byte leaves room for the read that finds the end when the output is
  // exactly maxBytes, without doubling the buffer.
  vcl::TStringStream source(bytes);
  std::string out(std::min(std::max<size_t>(bytes.size() * 4, 1 << 16), maxBytes) + 1, '\0');
  size_t used = 0;
  try {
    core::TZDecompressionStream inflater(source, static_cast<int64_t>(maxBytes));
    while (true) {
      if (used == out.size()) out.resize(out.size() * 2);
      // Each read is capped at 1 GiB so that the length fits an int.
      int n = inflater.Read(out.data() + used,
                            static_cast<int>(std::min<size_t>(out.size() - used, 1u << 30)));
      if (n <= 0) break;
      used += static_cast<size_t>(n);
    }
    if (whole) *whole = inflater.Ended();
  } catch (const core::Exception& e) {
    // The limit is told from damage by the exception's text alone, so the inflater must keep
    // raising kInflateLimitMessage. Passing the limit gives kBadPackageMessage even when a whole
    // body was asked for.
    const bool past = std::string_view(e.what()) == core::kInflateLimitMessage;
    if (pastLimit) *pastLimit = past;
    throw core::Exception(whole && !past ? kPackageNotWholeMessage : kBadPackageMessage);
  }
  out.resize(used);
  return out;
}

}  // namespace

std::string InflatePackageBytes(std::string_view bytes, size_t maxBytes, bool* pastLimit) {
  return Inflated(bytes, maxBytes, pastLimit, nullptr);
}

// Data that merely stop early do not raise in Inflated, so the end of the stream is tested here.
std::string InflateWholePackageBytes(std::string_view bytes, size_t maxBytes) {
  bool ended = false;
  std::string out = Inflated(bytes, maxBytes, nullptr, &ended);
  if (!ended) throw core::Exception(kPackageNotWholeMessage);
  return out;
}

bool TPackageText::ReadLine(std::string* line) {
  if (AtEnd()) return false;
  size_t eol = text_.find('\n', pos_);
  size_t end = eol == std::string_view::npos ? text_.size() : eol;
  // For "ab\r\ncd" the LF is at 3, the line is "ab" and the cursor moves to 4. The test against
  // pos_ keeps an empty line from looking at the byte before it.
  size_t cut = end > pos_ && text_[end - 1] == '\r' ? end - 1 : end;
  line->assign(text_.data() + pos_, cut - pos_);
  pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
  return true;
}

bool TPackageText::ReadLineCrLf(std::string* line) {
  if (AtEnd()) return false;
  size_t eol = text_.find("\r\n", pos_);
  size_t end = eol == std::string_view::npos ? text_.size() : eol;
  line->assign(text_.data() + pos_, end - pos_);
  pos_ = eol == std::string_view::npos ? text_.size() : eol + 2;
  return true;
}

bool TPackageText::ReadBytes(size_t count, std::string* bytes) {
  // Comparing with what remains, and not adding count to pos_, keeps a huge count from wrapping.
  // It relies on pos_ being at most the text's size.
  if (text_.size() - pos_ < count) return false;
  bytes->assign(text_.data() + pos_, count);
  pos_ += count;
  return true;
}

// endLine is given without its line end, as ReadLine returns lines. When it is not found, the
// cursor is left at the end of the text.
bool TPackageText::SkipTo(std::string_view endLine) {
  std::string line;
  while (ReadLine(&line))
    if (line == endLine) return true;
  return false;
}

void ReadPackageHead(TPackageText& text, TDataPackageHead* head) {
  *head = TDataPackageHead();
  size_t start = text.Position();
  std::string line;
  bool read = text.ReadLine(&line);
  if (read && line == "<head>") {
    std::string keys;
    bool closed = false;
    while (text.ReadLine(&line)) {
      if (line == "</head>") {
        closed = true;
        break;
      }
      keys += line + "\r\n";
    }
    if (!closed) throw core::Exception(kPackageNotWholeMessage);
    std::string id;
    core::loadValue(keys, "ID", &id);
    if (id == kDataPackageId) {
      std::string version, format;
      core::loadValue(keys, "version", &version);
      // The version is checked before valid is set, and it must match as text: "3" is refused as
      // well.
      if (version != kDataPackageVersion) throw core::Exception("数据包版本不正确!");
      core::loadValue(keys, "format", &format);
      head->valid = true;
      head->zip = format == "zip";
      core::loadValue(keys, "guid", &head->guid);
      core::loadValue(keys, "majorVersion", &head->majorVersion);
      core::loadValue(keys, "caption", &head->caption);
      core::loadValue(keys, "userid", &head->userid);
      core::loadValue(keys, "username", &head->username);
      core::loadValue(keys, "upid", &head->upid);
      core::loadValue(keys, "bbq", &head->bbq);
      head->text = keys;
      return;
    }
  }
  // No valid head: the data block must follow the lines read.
  if (!text.ReadLine(&line) || line != "<data>") throw core::Exception(kBadPackageMessage);
  // A head block with another identifier is thereby left for the caller, whose text still starts
  // with it.
  text.SetPosition(start);
}

namespace {

// The text between the line open and the line close (both CR LF lines), the first pair; false
// when either is missing.
bool Block(std::string_view body, std::string_view open, std::string_view close,
           std::string_view* inside) {
  const size_t start = body.find(open);
  if (start == std::string_view::npos) return false;
  const size_t from = start + open.size();
  // The last closing line counts, so the same text inside the block does not end it early. A
  // closing line that stands before the opening one makes no block.
  const size_t end = body.rfind(close);
  if (end == std::string_view::npos || end < from) return false;
  *inside = body.substr(from, end - from);
  return true;
}

}  // namespace

// Inflated sets pastLimit before it raises, which lets the handler swap the message for that case
// only; other failures, including the cut body raised here, pass unchanged.
std::string InflateForMerge(std::string_view bytes, size_t maxBytes, bool whole) {
  bool pastLimit = false;
  try {
    bool ended = false;
    std::string out = Inflated(bytes, maxBytes, &pastLimit, whole ? &ended : nullptr);
    if (whole && !ended) throw core::Exception(kPackageNotWholeMessage);
    return out;
  } catch (const core::Exception&) {
    if (pastLimit) throw core::Exception(kMergedTooLargeMessage);
    throw;
  }
}

// All checks come before the first change to a member, so a package that is refused leaves the
// units merged so far as they were.
void TDataPackageMerger::Add(std::string_view package) {
  TPackageText text(package);
  TDataPackageHead read;
  ReadPackageHead(text, &read);
  // This cannot wrap, because the size check below keeps units_ within maxBytes_. With a limit of
  // 100 and 60 bytes held, 40 are left.
  const size_t left = maxBytes_ - units_.size();
  const std::string inflated = read.zip ? InflateForMerge(text.Rest(), left + 1) : std::string();
  const std::string_view body = read.zip ? std::string_view(inflated) : text.Rest();
  std::string_view data;
  if (!Block(body, "<data>\r\n", "</data>\r\n", &data)) throw core::Exception(kBadPackageMessage);
  if (data.size() > left) throw core::Exception(kMergedTooLargeMessage);
  // Only the first package gives head and structure. Later units are written under that structure
  // without comparison, so the packages must share one cell layout.
  if (added_ == 0) {
    head_ = read.valid ? read.text : std::string();
    std::string_view kept;
    if (Block(body, "<structure>\r\n", "</structure>\r\n", &kept))
      structure_ = "<structure>\r\n" + std::string(kept) + "</structure>\r\n";
  }
  ++added_;
  // A "<user " counts only at the start of a line; the same text inside a value is passed over.
  for (size_t at = data.find("<user "); at != std::string_view::npos; at = data.find("<user ", at + 1))
    if (at == 0 || data[at - 1] == '\n') ++count_;
  units_ += data;
}

std::string TDataPackageMerger::Finish() const {
  if (added_ == 0) return {};
  std::string out;
  if (!head_.empty()) {
    std::string head = head_;
    // The units are held inflated, so the head must no longer say "zip". Two packages with 3 and 4
    // units give a "bbhcount" of 7. The work is done on a copy, so Finish can be called again
    // after further Adds.
    core::setValue(&head, "format", "txt");
    core::setValue(&head, "bbhcount", std::to_string(count_));
    if (added_ > 1) core::ExtractValue(&head, kLatestPackageKey, "\r\n");
    out = "<head>\r\n" + head + (head.ends_with("\r\n") ? "" : "\r\n") + "</head>\r\n";
  }
  return out + structure_ + "<data>\r\n" + units_ + "</data>\r\n";
}

// The units keep the order of the list, and an empty list gives an empty text.
std::string MergeDataPackages(const std::vector<std::string>& packages) {
  TDataPackageMerger merger;
  for (const std::string& package : packages) merger.Add(package);
  return merger.Finish();
}

}  // namespace tw::server
