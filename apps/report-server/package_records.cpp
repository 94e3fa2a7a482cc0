#include "package_records.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <stdexcept>

#include "core/exception.h"
#include "core/text_loader.h"
#include "core/zlib_stream.h"
#include "server/packages/data_package_format.h"
#include "package_head.h"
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
    KeepTail(bytes);
    while (!bytes.empty()) {
      const size_t eol = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, eol);
      if (!skipping_) {
        line_.append(piece);
        // "<user" and a blank or ">" make a record tag line; only such a line is bounded.
        if (line_.size() >= 6 && !TTextLoader::IsTag(std::string_view(line_).substr(0, 6), "<user>")) {
          skipping_ = true;
          line_.clear();
        } else if (line_.size() > kLongestKeptLine) {
          throw std::runtime_error("a record line past its bound");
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
  // The last bytes of the text fed.
  const std::string& Tail() const { return tail_; }

 private:
  void KeepTail(std::string_view bytes) {
    constexpr size_t kept = PackageEnding::kTailBytes;
    if (bytes.size() >= kept) {
      tail_.assign(bytes.substr(bytes.size() - kept));
      return;
    }
    tail_.append(bytes);
    if (tail_.size() > kept) tail_.erase(0, tail_.size() - kept);
  }
  std::vector<std::string>* units_;
  std::string line_, tail_;
  bool skipping_ = false;
};

// Where the package's head block ends: the byte after its "</head>" line when that line starts
// within the first limit bytes; 0 when the package opens no head block, npos when it closes none
// there.
size_t HeadEnd(std::string_view package, size_t limit) {
  // Read as every other reading of the server reads a head (PackageHeadEnd): a key line such as
  // "</head>=x" does not close it.
  const std::optional<size_t> end = PackageHeadEnd(package, true);
  if (!end) return std::string_view::npos;
  if (*end == 0) return 0;
  // Where its closing line starts: "</head>" and its line end.
  const size_t closing = package.rfind("\n</head>", *end - 1);
  return closing != std::string_view::npos && closing < limit ? *end : std::string_view::npos;
}

// The next piece of a package's bytes, empty at its end; valid until the next call.
using NextPiece = std::function<std::string_view()>;

// A buffer of that many bytes left as it is (nothing filled in that is written over anyway).
std::unique_ptr<char[]> Buffer(size_t size) { return std::make_unique_for_overwrite<char[]>(size); }

// Inflates the zlib stream that starts with first and goes on with the next pieces into the
// lines, as far as it goes: damaged data or data past what a loader inflates end it (a loader
// then applies nothing of the package). Nothing past the stream's end is read. The text goes to
// kept too (when given) while it is within kKeptInflatedBytes; kept->whole says whether all of it
// did, the stream ending undamaged. Answers whether the stream ran to its end, its checksum right.
bool InflateInto(std::string_view first, const NextPiece& next, RecordLines& lines, InflatedBody* kept) {
  bool keeping = kept != nullptr;
  if (keeping) {
    kept->text.clear();
    // Figures inflate to a few times their compressed size: the text seldom moves as it grows.
    kept->text.reserve(std::min(kKeptInflatedBytes, first.size() * 4));
  }
  auto drop = [&] { keeping = false; };
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::runtime_error("cannot inflate");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  constexpr size_t kOut = 1 << 16;
  const std::unique_ptr<char[]> out = Buffer(kOut);
  std::string_view pending = first;
  int64_t total = 0;
  while (true) {
    if (pending.empty() && (pending = next()).empty()) break;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pending.data()));
    z.avail_in = static_cast<uInt>(std::min<size_t>(pending.size(), 1u << 30));
    const uInt offered = z.avail_in;
    z.next_out = reinterpret_cast<Bytef*>(out.get());
    z.avail_out = static_cast<uInt>(kOut);
    const int status = inflate(&z, Z_NO_FLUSH);
    pending.remove_prefix(offered - z.avail_in);
    const size_t made = kOut - z.avail_out;
    total += static_cast<int64_t>(made);
    if (total > tw::core::kMaxInflatedBytes) return drop(), false;
    lines.Feed(std::string_view(out.get(), made));
    if (keeping) {
      std::string& text = kept->text;
      if (text.size() + made > kKeptInflatedBytes) {
        drop();
      } else {
        // Grown in steps that never pass the bound, so that no more is ever asked for.
        if (text.size() + made > text.capacity())
          text.reserve(std::min(kKeptInflatedBytes, std::max(text.size() + made, 2 * text.capacity())));
        text.append(out.get(), made);
      }
    }
    if (status == Z_STREAM_END) {
      if (keeping) kept->whole = true;
      lines.EndLine();
      return true;
    }
    if (status != Z_OK && status != Z_BUF_ERROR) return drop(), false;
  }
  // The bytes end before the stream does: what came is read, and nothing of it is whole.
  lines.EndLine();
  return false;
}

// True once the first bytes tell where the head ends whatever follows them: they open no head
// block, or a "</head>" line ends within them.
bool HeadSettled(std::string_view first) {
  if (first.size() < kPackageHeadBytes) return false;  // too few to tell
  const size_t end = HeadEnd(first, kLongestKeptLine);
  return end == 0 || (end != std::string_view::npos && first[end - 1] == '\n');
}

std::vector<std::string> UnitsOf(const NextPiece& next, InflatedBody* inflated, PackageEnding* ending) {
  PackageEnding unused;
  if (!ending) ending = &unused;
  *ending = {};
  // The head is looked for in the first bytes, gathered only as far as it takes; the rest is
  // read a piece at a time.
  std::string gathered;
  std::string_view first = next();
  bool ended = first.empty();
  while (!ended && !HeadSettled(first) && first.size() < kLongestKeptLine + 16) {
    if (gathered.empty()) gathered.assign(first);  // the piece is gone at the next call
    const std::string_view more = next();
    ended = more.empty();
    gathered.append(more);
    first = gathered;
  }
  // The head's unit is read from the whole head, as a loader reads it.
  std::vector<std::string> units{PackageHeadUnit(first)};
  RecordLines lines(&units);
  size_t headEnd = HeadEnd(first, kLongestKeptLine);
  if (headEnd == std::string_view::npos) {
    // A head that never closes is no head to a loader; one that closes later than any real
    // head does is refused.
    if (first.size() >= kLongestKeptLine + 16) throw std::runtime_error("a package head past its bound");
    headEnd = 0;
    ending->headClosed = false;
  }
  tw::server::TDataPackageHead head;
  if (headEnd > 0) {
    try {
      tw::server::TPackageText text(first.substr(0, headEnd));
      tw::server::ReadPackageHead(text, &head);
    } catch (const tw::core::Exception&) {
      head = {};  // a head of another version, or none: its lines are read as they are
    }
  }
  const NextPiece rest = [&] { return ended ? std::string_view() : next(); };
  if (head.valid && head.zip) {
    ending->bodyEnded = InflateInto(first.substr(headEnd), rest, lines, inflated);
    ending->tail = lines.Tail();
    return units;
  }
  // Every record line anywhere: a merger copies the data block whole, and a loader of the
  // merged package reads each of its lines.
  lines.Feed(first);
  for (std::string_view piece; !(piece = rest()).empty();) lines.Feed(piece);
  lines.EndLine();
  ending->tail = lines.Tail();
  return units;
}

}  // namespace

std::string PackageEnding::Fault() const {
  if (!headClosed) return "数据包头没有结束";
  if (!bodyEnded) return "压缩的数据不完整或已损坏";
  return {};
}

bool PackageEnding::DataEnded() const {
  std::string_view text = tail;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  constexpr std::string_view kEnd = "</data>";
  return text.ends_with(kEnd) && (text.size() == kEnd.size() || text[text.size() - kEnd.size() - 1] == '\n');
}

std::vector<std::string> PackageUnits(std::string_view package, InflatedBody* inflated, PackageEnding* ending) {
  if (inflated) inflated->whole = false;
  // Held in memory already: read where it lies, in one piece.
  return UnitsOf([&package] { return std::exchange(package, std::string_view()); }, inflated, ending);
}

std::vector<std::string> PackageFileUnits(const std::string& path, PackageEnding* ending) {
  // Read a piece at a time: a package of parts may be far larger than what the server should
  // hold in memory.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  constexpr size_t kPiece = 1 << 16;
  const std::unique_ptr<char[]> buffer = Buffer(kPiece);
  return UnitsOf([&] {
    in.read(buffer.get(), static_cast<std::streamsize>(kPiece));
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return std::string_view(buffer.get(), static_cast<size_t>(in.gcount()));
  }, nullptr, ending);
}

}  // namespace report_server
