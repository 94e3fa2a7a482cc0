#include "package_reports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "core/exception.h"
#include "package_head.h"
#include "package_records.h"
#include "server/packages/data_package_format.h"
#include "server/packages/latest_reports.h"
#include "server_files.h"

namespace report_server {
namespace {

// Whether the bytes hold the whole head: they open no head block, or its "</head>" line ends
// within them.
bool HeadWithin(std::string_view bytes) { return PackageHeadEnd(bytes, false).has_value(); }

// Inflates the compressed body a piece at a time, as far as its structure reaches.
std::optional<std::vector<std::string>> InflatedStructure(std::string_view body, bool whole, bool* more) {
  // One inflater and one buffer a thread, reset for each package: a start reads many packages
  // one after the other, and asks for no memory for each.
  struct Inflater {
    z_stream z{};
    bool ready = false;
    std::string text;
    ~Inflater() {
      if (ready) inflateEnd(&z);
    }
  };
  thread_local Inflater inflater;
  if (!inflater.ready) {
    if (inflateInit(&inflater.z) != Z_OK) throw std::runtime_error("cannot inflate");
    inflater.ready = true;
  } else if (inflateReset(&inflater.z) != Z_OK) {
    throw std::runtime_error("cannot inflate");
  }
  z_stream& z = inflater.z;
  std::string& text = inflater.text;
  if (text.capacity() > kLongestPackageHead) std::string().swap(text);  // no large buffer is kept
  text.clear();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  z.avail_in = static_cast<uInt>(std::min<size_t>(body.size(), 1u << 30));
  while (true) {
    // The structure comes first and is short beside the data: the text grows in steps as large
    // as what it holds, so that little past the structure is inflated and it is read again only
    // a few times.
    const size_t used = text.size(), step = std::clamp<size_t>(used, 1 << 10, 1 << 16);
    text.resize(used + step);  // filled by inflate; what it does not fill is cut again
    z.next_out = reinterpret_cast<Bytef*>(text.data() + used);
    z.avail_out = static_cast<uInt>(step);
    const int status = inflate(&z, Z_NO_FLUSH);
    text.resize(used + step - z.avail_out);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      throw tw::core::Exception(tw::server::kBadPackageMessage);
    const bool ended = status == Z_STREAM_END || (z.avail_in == 0 && whole && z.avail_out != 0);
    bool short_ = false;
    std::optional<std::vector<std::string>> names = tw::server::StructureReports(text, ended, &short_);
    if (!short_) return names;
    if (ended || text.size() > tw::core::kMaxInflatedBytes) throw tw::core::Exception(tw::server::kBadPackageMessage);
    if (z.avail_in == 0 && z.avail_out != 0) {
      *more = true;  // the bytes given end before the structure does
      return std::nullopt;
    }
  }
}

// The reports the structure of the package (or of its first bytes, unless whole) lists; nothing
// when it has no structure block (*more false) or the bytes end too soon (*more set).
std::optional<std::vector<std::string>> ListedReports(std::string_view bytes, bool whole, bool* more) {
  *more = false;
  if (!whole && !HeadWithin(bytes)) {
    *more = true;
    return std::nullopt;
  }
  tw::server::TPackageText text(bytes);
  tw::server::TDataPackageHead head;
  tw::server::ReadPackageHead(text, &head);
  if (head.zip) return InflatedStructure(text.Rest(), whole, more);
  return tw::server::StructureReports(text.Rest(), whole, more);
}

// The reports the units' data carry, the whole package read.
std::optional<std::vector<std::string>> DataReports(std::string_view package) {
  return tw::server::ReadPackageReportNames(package, kReportsReadBytes).carried;
}

// The names of one list that the other lacks.
std::vector<std::string> Missing(const std::vector<std::string>& from, const std::vector<std::string>& in) {
  std::vector<std::string> missing;
  for (const std::string& name : from)
    if (std::find(in.begin(), in.end(), name) == in.end()) missing.push_back(name);
  return missing;
}

}  // namespace

PackageReportsRead ReadPackageReports(std::string_view package, const InflatedBody* inflated) {
  PackageReportsRead read;
  if (package.size() > kReportsReadBytes) return read;
  tw::server::PackageReportNames names;
  try {
    names = inflated && inflated->whole ? tw::server::ReadInflatedReportNames(package, inflated->text)
                                        : tw::server::ReadPackageReportNames(package, kReportsReadBytes);
  } catch (const tw::core::Exception& e) {
    read.fault = e.what();
    return read;
  }
  if (names.listed) {
    read.unlisted = Missing(names.carried, *names.listed);
    read.uncarried = Missing(*names.listed, names.carried);
  }
  read.reports = std::move(names.carried);
  return read;
}

PackageOutline FilePackageOutline(const std::string& path, std::string* whole) {
  // Read by the descriptor: a start reads many small packages, each opened, sized and read with
  // as few calls as it takes.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  struct Close {
    int fd;
    ~Close() { close(fd); }
  } closing{fd};
  struct stat st {};
  const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const size_t size = sized ? static_cast<size_t>(st.st_size) : 0;
  std::string bytes;
  bool ended = false;
  // The first bytes hold the head and structure of nearly every package: more are read only
  // while they end too soon.
  auto readMore = [&](size_t count) {
    const size_t had = bytes.size();
    bytes.resize(had + count);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = read(fd, bytes.data() + had + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw std::runtime_error("cannot read " + path);
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(had + done);
    ended = done < count;
  };
  // No more than the file holds, so that a start over many small packages asks for no large
  // buffers again and again.
  readMore(sized ? std::min<size_t>(size + 1, 1 << 16) : 1 << 16);
  PackageOutline outline;
  struct GiveWhole {
    std::string& bytes;
    const bool& ended;
    std::string* whole;
    ~GiveWhole() {
      if (whole && ended) *whole = std::move(bytes);
    }
  } give{bytes, ended, whole};
  while (!ended && !HeadWithin(bytes) && bytes.size() <= kLongestPackageHead) readMore(bytes.size());
  // A head not closed within its bound names nothing, and no loader reads the package.
  if (!ended && !HeadWithin(bytes)) return outline;
  outline.headKeys = PackageHeadKeys(bytes);
  try {
    while (true) {
      bool more = false;
      std::optional<std::vector<std::string>> listed = ListedReports(bytes, ended, &more);
      if (listed) {
        outline.reports = std::move(listed);
        return outline;
      }
      if (!more) break;
      if (bytes.size() > kReportsReadBytes) return outline;
      readMore(bytes.size());
    }
    // No structure block: the units' data tell.
    while (!ended && bytes.size() <= kReportsReadBytes) readMore(bytes.size());
    if (bytes.size() <= kReportsReadBytes) outline.reports = DataReports(bytes);
  } catch (const tw::core::Exception&) {
  }
  return outline;
}

}  // namespace report_server
