#include "package_records.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "core/exception.h"
#include "core/text_loader.h"
#include "core/zlib_stream.h"
#include "server/packages/data_package_format.h"
#include "store.h"

namespace report_server {
namespace {

using tw::core::TTextLoader;

// No real record tag line or package head comes near this; past it the package is refused
// rather than held whole in memory.
constexpr size_t kLongestKeptLine = 1 << 20;

// The id of every record tag line of text fed in pieces of any size, lines read as a loader
// reads them (up to LF, one CR before it dropped). Only a line that can still be a record tag
// is held; any other is skipped as it passes.
class RecordLines {
 public:
  explicit RecordLines(std::vector<std::string>* units) : units_(units) {}
  void Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const size_t eol = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, eol);
      if (!skipping_) {
        line_.append(piece);
        if (line_.size() > kLongestKeptLine) throw std::runtime_error("a record line past its bound");
        // "<user" and a blank or ">" make a record tag line.
        if (line_.size() >= 6 && !TTextLoader::IsTag(std::string_view(line_).substr(0, 6), "<user>")) {
          skipping_ = true;
          line_.clear();
        }
      }
      if (eol == std::string_view::npos) return;
      EndLine();
      bytes.remove_prefix(eol + 1);
    }
  }
  void EndLine() {
    if (!skipping_) {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      if (TTextLoader::IsTag(line_, "<user>"))
        units_->push_back(TTextLoader::GetAttr(TTextLoader::GetTagBody(line_), "id", ""));
    }
    skipping_ = false;
    line_.clear();
  }

 private:
  std::vector<std::string>* units_;
  std::string line_;
  bool skipping_ = false;
};

// Where the package's head block ends: the byte after its "</head>" line when that line starts
// within the first limit bytes; 0 when the package opens no head block, npos when it closes none
// there.
size_t HeadEnd(std::string_view package, size_t limit) {
  if (!package.starts_with("<head>\n") && !package.starts_with("<head>\r\n")) return 0;
  for (size_t at = package.find("\n</head>"); at != std::string_view::npos && at < limit;
       at = package.find("\n</head>", at + 1)) {
    size_t end = at + 8;
    if (end < package.size() && package[end] == '\r') ++end;
    if (end == package.size()) return end;
    if (package[end] == '\n') return end + 1;
  }
  return std::string_view::npos;
}

// Reads up to count more bytes of a package into buffer; 0 at its end.
using ReadMore = std::function<size_t(char* buffer, size_t count)>;

// Inflates the zlib stream that starts with first and goes on with what more reads into the
// lines, as far as it goes: damaged data or data past what a loader inflates end it (a loader
// then applies nothing of the package).
void InflateInto(std::string_view first, const ReadMore& more, RecordLines& lines) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("cannot inflate");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  std::string in(1 << 16, '\0'), out(1 << 16, '\0');
  std::string_view pending = first;
  int64_t total = 0;
  while (true) {
    if (pending.empty()) {
      const size_t got = more(in.data(), in.size());
      if (got == 0) break;
      pending = std::string_view(in.data(), got);
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pending.data()));
    z.avail_in = static_cast<uInt>(std::min<size_t>(pending.size(), 1u << 30));
    const uInt offered = z.avail_in;
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_NO_FLUSH);
    pending.remove_prefix(offered - z.avail_in);
    const size_t made = out.size() - z.avail_out;
    total += static_cast<int64_t>(made);
    if (total > tw::core::kMaxInflatedBytes) return;
    lines.Feed(std::string_view(out.data(), made));
    if (status == Z_STREAM_END) break;
    if (status != Z_OK && status != Z_BUF_ERROR) return;
  }
  lines.EndLine();
}

std::vector<std::string> UnitsOf(const ReadMore& more) {
  // The head is looked for in the first bytes; the rest is read a piece at a time.
  std::string first(kLongestKeptLine + 16, '\0');
  size_t got = 0;
  for (size_t n; got < first.size() && (n = more(first.data() + got, first.size() - got)) > 0;) got += n;
  first.resize(got);
  const bool whole = got < kLongestKeptLine + 16;
  std::vector<std::string> units{PackageHeadUnit(first.substr(0, 4096))};
  RecordLines lines(&units);
  size_t headEnd = HeadEnd(first, kLongestKeptLine);
  if (headEnd == std::string_view::npos) {
    // A head that never closes is no head to a loader; one that closes later than any real
    // head does is refused.
    if (!whole) throw std::runtime_error("a package head past its bound");
    headEnd = 0;
  }
  tw::server::TDataPackageHead head;
  if (headEnd > 0) {
    try {
      tw::server::TPackageText text(std::string_view(first).substr(0, headEnd));
      tw::server::ReadPackageHead(text, &head);
    } catch (const tw::core::Exception&) {
      head = {};  // a head of another version, or none: its lines are read as they are
    }
  }
  if (head.valid && head.zip) {
    InflateInto(std::string_view(first).substr(headEnd), more, lines);
    return units;
  }
  // Every record line anywhere: a merger copies the data block whole, and a loader of the
  // merged package reads each of its lines.
  lines.Feed(first);
  std::string piece(1 << 16, '\0');
  for (size_t n; (n = more(piece.data(), piece.size())) > 0;) lines.Feed(std::string_view(piece.data(), n));
  lines.EndLine();
  return units;
}

}  // namespace

std::vector<std::string> PackageUnits(std::string_view package) {
  return UnitsOf([&package](char* buffer, size_t count) {
    const size_t n = std::min(count, package.size());
    std::copy_n(package.data(), n, buffer);
    package.remove_prefix(n);
    return n;
  });
}

std::vector<std::string> PackageFileUnits(const std::string& path) {
  // Read a piece at a time: a package of parts may be far larger than what the server should
  // hold in memory.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return UnitsOf([&in, &path](char* buffer, size_t count) {
    in.read(buffer, static_cast<std::streamsize>(count));
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return static_cast<size_t>(in.gcount());
  });
}

}  // namespace report_server
