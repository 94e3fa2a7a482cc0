#include "server/packages/latest_reports.h"

#include <algorithm>
#include <set>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/text_loader.h"
#include "server/packages/data_package_format.h"

namespace tw::server {

namespace {

using core::TTextLoader;

[[noreturn]] void Malformed() { throw core::Exception(kBadPackageMessage); }
// The text ends where more of an element must follow: the package was cut.
[[noreturn]] void Cut() { throw core::Exception(kPackageNotWholeMessage); }

// Report names compare without regard to the case of their ASCII letters, as the loader's do.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

std::string Attr(std::string_view line, std::string_view name) {
  return TTextLoader::GetAttr(TTextLoader::TagBodyView(line), name, "");
}

// A structure entry: its text from "<report" to "</report>" with both, and whether each cell it
// lists holds a file (types A and G).
struct Entry {
  std::string text;
  std::map<std::string, bool> fileCells;
};

// One package read: its structure entries, and its units with the text of each report element.
struct Read {
  std::vector<std::string> order;  // report names (upper-cased) as the data block gives them
  std::map<std::string, Entry> entries;
  bool structure = false;          // a structure block came before the data
  std::vector<std::string> listed; // the names it lists, in its order
  bool texts = true;               // each element's text is kept (else only its name)
  struct Unit {
    std::string key, tag;
    std::map<std::string, std::string> reports;
  };
  std::vector<Unit> units;
};

void ReadStructure(TPackageText& text, Read* read) {
  read->structure = true;
  std::string line;
  while (true) {
    if (!text.ReadLine(&line)) Cut();
    if (line == "</structure>") return;
    if (!TTextLoader::IsTag(line, "<report>")) continue;
    const std::string name = NameKey(Attr(line, "name"));
    if (std::find(read->listed.begin(), read->listed.end(), name) == read->listed.end()) read->listed.push_back(name);
    Entry entry;
    entry.text = line + "\r\n";
    std::string keys;
    while (true) {
      if (!text.ReadLine(&line)) Cut();
      entry.text += line + "\r\n";
      if (line == "</report>") break;
      keys += line + "\r\n";
    }
    std::string cells;
    core::loadValue(keys, "cells", &cells);
    for (size_t at = 0; at < cells.size();) {
      size_t end = cells.find(',', at);
      if (end == std::string::npos) end = cells.size();
      const std::string_view cell = std::string_view(cells).substr(at, end - at);
      const size_t slash = cell.find('/');
      if (slash != std::string_view::npos && slash + 1 < cell.size())
        entry.fileCells[NameKey(cell.substr(0, slash))] = cell[slash + 1] == 'A' || cell[slash + 1] == 'G';
      at = end + 1;
    }
    read->entries[name] = std::move(entry);
  }
}

// Passes over the cell elements of a fixed report up to its "</report>"; a cell's content is
// taken by its length as the loader takes it (a file cell's only when it has content).
void SkipCells(TPackageText& text, const Entry* entry) {
  std::string line;
  while (true) {
    if (!text.ReadLine(&line)) Cut();
    if (line == "</report>") return;
    if (!TTextLoader::IsTag(line, "<cell>")) continue;
    const std::string attrs = TTextLoader::GetTagBody(line);
    const std::string name = TTextLoader::GetAttr(attrs, "name", "");
    const std::string lengthText = TTextLoader::GetAttr(attrs, "length", "");
    long long length = -1;
    if (!lengthText.empty() && lengthText.find_first_not_of("0123456789") == std::string::npos && lengthText.size() < 19)
      length = std::stoll(lengthText);
    const std::string hasContent = NameKey(TTextLoader::GetAttr(attrs, "hascontent", ""));
    bool fileCell = false;
    if (entry && entry->fileCells.count(NameKey(name))) fileCell = entry->fileCells.at(NameKey(name));
    else fileCell = !hasContent.empty();
    std::string bytes;
    const bool sized = !name.empty() && length >= 0 && (!fileCell || hasContent == "TRUE");
    if (sized && !text.ReadBytes(static_cast<size_t>(length), &bytes)) Cut();
    if (!text.SkipTo("</cell>")) Cut();
  }
}

// Passes over the lines read as TPackageText::ReadLineCrLf reads them (up to CR LF) up to and
// including the line equal to endLine, without reading each; false when there is none. A line
// starts at the text's start and after each CR LF, so endLine is looked for there alone.
bool SkipToCrLfLine(TPackageText& text, std::string_view endLine) {
  const std::string_view rest = text.Rest();
  for (size_t at = rest.find(endLine); at != std::string_view::npos; at = rest.find(endLine, at + 1)) {
    if (at != 0 && (at < 2 || rest[at - 2] != '\r' || rest[at - 1] != '\n')) continue;
    const size_t end = at + endLine.size();
    if (end == rest.size() || rest.substr(end).starts_with("\r\n")) {
      text.SetPosition(text.Position() + std::min(end + 2, rest.size()));
      return true;
    }
  }
  return false;
}

// The report element whose tag line was just read, to its end.
void SkipReport(TPackageText& text, const std::string& line, const Read& read) {
  const std::string type = Attr(line, "type");
  std::string row;
  if (type == "xxb" || type == "basic") {
    if (!text.ReadLineCrLf(&row)) Cut();
    const auto entry = read.entries.find(NameKey(Attr(line, "name")));
    SkipCells(text, entry == read.entries.end() ? nullptr : &entry->second);
  } else if (type == "planar") {
    if (!SkipToCrLfLine(text, "</report>")) Cut();
  } else {
    Malformed();
  }
}

// The unit elements of the data block; body is the text the cursor reads.
void ReadData(TPackageText& text, std::string_view body, const TDataPackageHead& head, Read* read) {
  std::string line;
  while (true) {
    if (!text.ReadLine(&line)) Cut();
    if (line == "</data>") return;
    if (!TTextLoader::IsTag(line, "<user>")) continue;
    Read::Unit unit;
    unit.tag = line;
    std::string bbq = Attr(line, "bbq"), type = Attr(line, "type");
    if (bbq.empty() || bbq == "--------") bbq = head.bbq;
    unit.key = Attr(line, "id") + "\t" + (type.empty() ? "0" : type) + "\t" + bbq;
    while (true) {
      const size_t start = text.Position();
      if (!text.ReadLine(&line)) Cut();
      if (line == "</user>") break;
      if (!TTextLoader::IsTag(line, "<report>")) continue;
      SkipReport(text, line, *read);
      const std::string name = NameKey(Attr(line, "name"));
      if (std::find(read->order.begin(), read->order.end(), name) == read->order.end()) read->order.push_back(name);
      std::string& element = unit.reports[name];
      if (read->texts) element.assign(body.substr(start, text.Position() - start));
    }
    read->units.push_back(std::move(unit));
  }
}

// Reads a whole package: the blocks before the data block (the structure among them), then the
// data block. The bytes of body read, up to the data block's end line and its line end.
size_t ReadPackage(std::string_view body, const TDataPackageHead& head, Read* read) {
  TPackageText text(body);
  std::string line;
  while (text.ReadLine(&line)) {
    if (line == "<data>") {
      ReadData(text, body, head, read);
      return text.Position();
    }
    if (line == "<structure>") ReadStructure(text, read);
    else if (TTextLoader::IsStartTag(line) && !TTextLoader::IsEmptyTag(line) && !text.SkipTo(TTextLoader::MakeEndTag(line)))
      Cut();
  }
  Cut();
}

}  // namespace

std::optional<std::vector<std::string>> StructureReports(std::string_view body, bool whole, bool* more) {
  *more = false;
  size_t at = 0;
  // The next line up to LF (a CR before it dropped); a last line without LF only when the text
  // is whole.
  auto next = [&](std::string_view* line) {
    if (at >= body.size()) return false;
    size_t eol = body.find('\n', at);
    if (eol == std::string_view::npos && !whole) return false;
    if (eol == std::string_view::npos) eol = body.size();
    size_t end = eol;
    if (end > at && body[end - 1] == '\r') --end;
    *line = body.substr(at, end - at);
    at = eol + 1;
    return true;
  };
  // Past the end of what is there: more is needed, or the text is no package.
  auto ran = [&]() -> std::optional<std::vector<std::string>> {
    if (whole) Malformed();
    *more = true;
    return std::nullopt;
  };
  std::vector<std::string> names;
  bool structure = false;
  std::string_view line;
  while (next(&line)) {
    if (line == "<data>") {
      if (!structure) return std::nullopt;
      return names;
    }
    if (line == "<structure>") {
      structure = true;
      while (true) {
        if (!next(&line)) return ran();
        if (line == "</structure>") break;
        if (!TTextLoader::IsTag(line, "<report>")) continue;
        const std::string name = NameKey(Attr(line, "name"));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        do {
          if (!next(&line)) return ran();
        } while (line != "</report>");
      }
    } else if (TTextLoader::IsStartTag(line) && !TTextLoader::IsEmptyTag(line)) {
      const std::string end = TTextLoader::MakeEndTag(line);
      do {
        if (!next(&line)) return ran();
      } while (line != end);
    }
  }
  return ran();
}

namespace {

// The names of a package whose head was read, from its text after the head.
PackageReportNames NamesOf(std::string_view body, const TDataPackageHead& head) {
  Read read;
  read.texts = false;  // only the names are asked for
  ReadPackage(body, head, &read);
  PackageReportNames names;
  if (read.structure) names.listed = std::move(read.listed);
  names.carried = std::move(read.order);
  return names;
}

}  // namespace

PackageReportNames ReadPackageReportNames(std::string_view package, size_t maxBytes) {
  TPackageText text(package);
  TDataPackageHead head;
  ReadPackageHead(text, &head);
  if (!head.zip) return NamesOf(text.Rest(), head);
  return NamesOf(InflateForMerge(text.Rest(), maxBytes + 1, true), head);
}

PackageReportNames ReadInflatedReportNames(std::string_view package, std::string_view inflated) {
  TPackageText text(package);
  TDataPackageHead head;
  ReadPackageHead(text, &head);
  return NamesOf(head.zip ? inflated : text.Rest(), head);
}

void TLatestReports::Add(std::string_view package) {
  TPackageText text(package);
  TDataPackageHead head;
  ReadPackageHead(text, &head);
  const std::string inflated = head.zip ? InflateForMerge(text.Rest(), maxBytes_ + 1, true) : std::string();
  Read read;
  const size_t body = ReadPackage(head.zip ? std::string_view(inflated) : text.Rest(), head, &read);
  read_ = head.zip ? std::string_view::npos : package.size() - text.Rest().size() + body;
  if (added_++ == 0) {
    validHead_ = head.valid;
    head_ = head.text;
  }
  // The reports this package is the newest to carry, placed after the report that comes before
  // them here (the first package gives the order; an older one fills in what it alone carries).
  std::set<std::string> taken;
  size_t at = 0;
  for (const std::string& name : read.order) {
    const auto known = std::find(order_.begin(), order_.end(), name);
    if (known != order_.end()) {
      at = static_cast<size_t>(known - order_.begin()) + 1;
      continue;
    }
    order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(at++), name);
    taken.insert(name);
    if (const auto entry = read.entries.find(name); entry != read.entries.end())
      structures_[name] = std::move(entry->second.text);
  }
  if (added_ > 1 && !taken.empty()) olderTaken_ = true;
  for (Read::Unit& unit : read.units) {
    if (keep_ && !keep_(unit.key.substr(0, unit.key.find('\t')))) {
      leftOut_ = true;
      continue;
    }
    // The first package's units all stay; an older one's only with a report taken from it.
    if (added_ > 1 && std::none_of(unit.reports.begin(), unit.reports.end(),
                                   [&](const auto& report) { return taken.count(report.first) > 0; }))
      continue;
    auto [place, fresh] = units_.try_emplace(unit.key);
    if (fresh) {
      unitOrder_.push_back(unit.key);
      place->second.tag = unit.tag;
    }
    for (auto& [name, element] : unit.reports) {
      if (!taken.count(name)) continue;
      kept_ += element.size();
      if (kept_ > maxBytes_) throw core::Exception(kMergedTooLargeMessage);
      place->second.reports[name] = std::move(element);
    }
  }
}

std::string TLatestReports::Finish(const std::string& latestIdentity) const {
  if (!added_) return {};
  std::string out;
  if (validHead_) {
    std::string head = head_;
    core::setValue(&head, "format", "txt");
    core::setValue(&head, "bbhcount", std::to_string(unitOrder_.size()));
    core::setValue(&head, kLatestPackageKey, latestIdentity);
    out = "<head>\r\n" + head + (head.ends_with("\r\n") ? "" : "\r\n") + "</head>\r\n";
  }
  if (!structures_.empty()) {
    out += "<structure>\r\n";
    for (const std::string& name : order_)
      if (const auto entry = structures_.find(name); entry != structures_.end()) out += entry->second;
    out += "</structure>\r\n";
  }
  out += "<data>\r\n";
  for (const std::string& key : unitOrder_) {
    const Unit& unit = units_.at(key);
    out += unit.tag + "\r\n";
    for (const std::string& name : order_)
      if (const auto report = unit.reports.find(name); report != unit.reports.end()) out += report->second;
    out += "</user>\r\n";
  }
  return out + "</data>\r\n";
}

}  // namespace tw::server
