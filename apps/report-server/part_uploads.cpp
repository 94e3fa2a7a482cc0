/*
 * Takes in packages sent in parts, as files under the root's uploads folder, and hands each on as
 * one joined file. Upload stores a part and tells which are lacking, Join checks the parts against
 * the stored head and puts them together, and TakeJoinedFile renames the result out of the guid's
 * reach. How far a package has come is told by the files that exist, so each of these steps holds
 * one mutex from its first look at them to its last change. Kept replies lie apart from that, in
 * replies_.
 */
#include "part_uploads.h"

#include <algorithm>
#include <filesystem>
#include <vector>
#include <set>

#include "leftovers.h"
#include "random_ids.h"
#include "server_files.h"

namespace report_server {
namespace fs = std::filesystem;
namespace {

// A whole decimal of at most 18 digits; -1 for anything else.
long long Number(const std::string& text) {
  // A long long holds any number of 18 digits, so std::stoll cannot overflow here. A sign or a
  // blank also gives -1, which lets callers refuse bad text with a plain range test.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stoll(text);
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The head of a package as its first part gave it: "<total> <totalSize>".
std::string HeadText(long long total, long long totalSize) {
  return std::to_string(total) + " " + std::to_string(totalSize);
}

// The name a kept reply is found by.
const char* RequestName(PartUploads::Asked asked) { return asked == PartUploads::Asked::kJoin ? "join" : "take"; }

}  // namespace

// Reads CR LF lines up to "<data>" and takes the bytes after it by count, so the data may hold
// line breaks itself. Unknown names are skipped, and a number missing or unreadable is -1, which
// for the size refuses the file.
std::optional<PartFileContent> ParsePartFile(const std::string& bytes) {
  PartFileContent part;
  size_t pos = 0;
  bool inHead = false;
  while (pos < bytes.size()) {
    size_t eol = bytes.find("\r\n", pos);
    if (eol == std::string::npos) return std::nullopt;
    std::string line = bytes.substr(pos, eol - pos);
    pos = eol + 2;
    if (line == "<head>") inHead = true;
    else if (line == "</head>") inHead = false;
    else if (line == "<data>") break;
    else if (inHead) {
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = Lower(line.substr(0, eq)), value = line.substr(eq + 1);
      if (name == "guid") part.guid = value;
      else if (name == "index") part.index = Number(value);
      else if (name == "size") part.size = Number(value);
      else if (name == "total") part.total = Number(value);
      else if (name == "totalsize") part.totalSize = Number(value);
    }
  }
  // The sign is tested first, as a negative size would turn into a huge unsigned one. pos never
  // passes the end of bytes, so the subtraction cannot wrap.
  if (part.size < 0 || bytes.size() - pos < static_cast<size_t>(part.size)) return std::nullopt;
  part.data = bytes.substr(pos, static_cast<size_t>(part.size));
  return part;
}

PartUploads::PartUploads(std::string root) : root_(std::move(root)) {}

// Join moves the owner file out of the parts folder, and parts sent anew can stand beside a joined
// file, so both places are asked. Each owner file found must agree and at least one must exist; an
// empty owner owns nothing.
bool PartUploads::Owns(const std::string& owner, const std::string& guid) const {
  const fs::path uploads = fs::path(root_) / "uploads";
  bool told = false;
  for (const fs::path& file : {uploads / guid / "owner", uploads / (guid + ".owner")}) {
    if (!fs::exists(file)) continue;
    if (ReadFile(file) != owner) return false;
    told = true;
  }
  return told && !owner.empty();
}

void PartUploads::MakeRoomFor(const std::string& owner) {
  // Held packages of the owner by when they began, oldest first.
  std::vector<std::pair<fs::file_time_type, std::string>> held;
  std::error_code error;
  for (fs::directory_iterator it(fs::path(root_) / "uploads", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // A joined package is found by its ".owner" file, whose six-letter ending is cut off below to
    // get the guid back.
    const bool folder = it->is_directory(), joined = name.ends_with(".owner");
    if (!folder && !joined) continue;
    const fs::path file = folder ? it->path() / "owner" : it->path();
    std::error_code ignored;
    if (ReadFile(file) == owner) held.emplace_back(fs::last_write_time(file, ignored), folder ? name : name.substr(0, name.size() - 6));
  }
  std::sort(held.begin(), held.end());
  // Leaves room for one more: with 8 held and a bound of 8 the oldest goes, with 7 none does.
  // Adding on the left avoids subtracting from an unsigned size.
  for (size_t i = 0; i + kMaxOpenPerAccount <= held.size(); ++i) {
    std::error_code ignored;
    const fs::path uploads = fs::path(root_) / "uploads";
    fs::remove_all(uploads / held[i].second, ignored);
    fs::remove(uploads / (held[i].second + ".pkg"), ignored);
    fs::remove(uploads / (held[i].second + ".owner"), ignored);
  }
}

// Checks the request's numbers, then the part file against them, before anything on disk changes.
// The answer counts the files found, so a part sent twice counts once.
PartUploads::Answer PartUploads::Upload(const std::string& owner, const std::string& guid, const std::string& indexText,
                                        const std::string& totalText,
                                        const std::string& totalSizeText,
                                        const std::string& partFile, long long loseIndex) {
  // The index is a number from here on: "007" names part 7, stored and counted as 7.
  const long long index = Number(indexText), total = Number(totalText), totalSize = Number(totalSizeText);
  if (!IsGuid(guid) || total < 1 || total > kMaxParts || totalSize < 0 || totalSize > kMaxBytes ||
      index < 0 || index >= total)
    return {false, {}, "分包信息不正确!"};
  std::optional<PartFileContent> part = ParsePartFile(partFile);
  if (!part || part->guid != guid || part->index != index || part->total != total ||
      part->totalSize != totalSize || part->size > totalSize)
    return {false, {}, "分包文件格式错误!"};
  // Parts sent anew under the guid make a package of their own: what was answered for its
  // earlier one no longer stands.
  replies_.Forget(owner, guid);
  std::lock_guard<std::mutex> lock(mutex_);
  const fs::path folder = fs::path(root_) / "uploads" / guid;
  const bool joined = fs::exists(fs::path(root_) / "uploads" / (guid + ".owner"));
  if (fs::is_directory(folder) || joined) {
    // Another account's guid names nothing it may add to.
    if (!Owns(owner, guid)) return {false, {}, "分包信息不正确!"};
  } else {
    // Reached only by a guid with neither parts nor a joined file, so a further part of a known
    // package pushes no other out.
    MakeRoomFor(owner);
  }
  fs::create_directories(folder);
  // Written ahead of the head and the parts, because Owns turns down a folder in which no owner is
  // named.
  if (!fs::is_regular_file(folder / "owner")) WriteFileAtomic(folder / "owner", owner);
  // Every part of a package must tell the same whole.
  const fs::path head = folder / "head";
  // The first part fixes the head and later ones must give the same text: after "3 2500", a part
  // telling 4 parts is refused.
  if (!fs::is_regular_file(head)) WriteFileAtomic(head, HeadText(total, totalSize));
  else if (ReadFile(head) != HeadText(total, totalSize)) return {false, {}, "分包信息不正确!"};
  const std::string name = std::to_string(index);
  const fs::path lost = folder / (name + ".lost");
  // The empty ".lost" file marks that the loss has happened: the first arrival stores no data and
  // is reported lacking, the next finds the mark and is stored.
  if (index == loseIndex && !fs::is_regular_file(lost)) WriteFileAtomic(lost, "");
  else WriteFileAtomicUnsynced(folder / name, part->data);
  std::string lacking;
  int held = 0;
  // With a total of 4 and parts 0 and 2 on disk, this gives 2 held and "1,3" lacking.
  for (long long i = 0; i < total; ++i) {
    if (fs::is_regular_file(folder / std::to_string(i))) ++held;
    else lacking += (lacking.empty() ? "" : ",") + std::to_string(i);
  }
  return {true, {{"success", std::to_string(held)}, {"guid", guid}, {"lackpkgindexs", lacking}}, {}};
}

PartUploads::Answer PartUploads::Join(const std::string& owner, const std::string& guid) {
  if (!IsGuid(guid)) return {false, {}, "分包信息不正确!"};
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Owns(owner, guid)) return {true, {{"guid", guid}, {"status", "EXCEPTION"}, {"msg", "分包不全,无法合并!"}}, {}};
  const fs::path folder = fs::path(root_) / "uploads" / guid;
  const fs::path joined = fs::path(root_) / "uploads" / (guid + ".pkg");
  // A join sent again finds the joined file and succeeds without needing the parts, which are gone
  // by then.
  if (fs::is_regular_file(joined)) return {true, {{"guid", guid}, {"status", "COMBINED"}}, {}};
  const std::string head = ReadFile(folder / "head");
  const size_t blank = head.find(' ');
  // A head without a blank gives -1, which the test of total below treats as a package with parts
  // missing.
  const long long total = blank == std::string::npos ? -1 : Number(head.substr(0, blank));
  const long long totalSize = blank == std::string::npos ? -1 : Number(head.substr(blank + 1));
  // The parts are streamed into the joined file, which is written beside and renamed.
  std::vector<fs::path> parts;
  long long size = 0;
  // Goes in index order, which is the order the bytes are joined in, and stops at the first gap or
  // once the size passes the whole. Parts of 1000, 1000 and 500 bytes satisfy the head "3 2500".
  for (long long i = 0; i < total && size <= totalSize; ++i) {
    const fs::path part = folder / std::to_string(i);
    if (!fs::is_regular_file(part)) break;
    std::error_code error;
    const auto bytes = fs::file_size(part, error);
    if (error) break;
    parts.push_back(part);
    size += static_cast<long long>(bytes);
  }
  std::error_code ignored;
  if (total < 1 || static_cast<long long>(parts.size()) != total || size != totalSize) {
    fs::remove_all(folder, ignored);
    return {true, {{"guid", guid}, {"status", "EXCEPTION"}, {"msg", "分包不全,无法合并!"}}, {}};
  }
  // The parts go last, after the joined file stands and the owner file has moved. Between these
  // steps an owner file exists in one place or the other, so Owns still knows the package.
  JoinFilesAtomic(joined, parts);
  fs::rename(folder / "owner", fs::path(root_) / "uploads" / (guid + ".owner"));
  fs::remove_all(folder, ignored);
  return {true,
          {{"guid", guid}, {"status", "COMBINED"}, {"max", std::to_string(total)},
           {"pos", std::to_string(total)}, {"log", "合并完成"}},
          {}};
}

// The answer is "CANCEL" even for a guid that is malformed, unknown or another account's; nothing
// is removed then.
PartUploads::Answer PartUploads::Cancel(const std::string& owner, const std::string& guid) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (IsGuid(guid) && Owns(owner, guid)) {
    std::error_code ignored;
    fs::remove_all(fs::path(root_) / "uploads" / guid, ignored);
    fs::remove(fs::path(root_) / "uploads" / (guid + ".pkg"), ignored);
    fs::remove(fs::path(root_) / "uploads" / (guid + ".owner"), ignored);
  }
  return {true, {{"guid", guid}, {"status", "CANCEL"}}, {}};
}

std::optional<std::string> PartUploads::TakeJoinedFile(const std::string& owner, const std::string& guid) {
  if (!IsGuid(guid)) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  const fs::path uploads = fs::path(root_) / "uploads";
  const fs::path joined = uploads / (guid + ".pkg");
  if (!fs::is_regular_file(joined) || !Owns(owner, guid)) return std::nullopt;
  // A hidden name: swept with the other leftovers when a server stops before moving it on.
  const fs::path taken = uploads / (".taken-" + RandomHex(16));
  // Done under the lock, so of two requests taking the same guid one gets the file and the other
  // finds no ".pkg".
  fs::rename(joined, taken);
  std::error_code ignored;
  // Taken now: no sweep of old leftovers removes it while the caller works on it.
  fs::last_write_time(taken, fs::file_time_type::clock::now(), ignored);
  fs::remove(uploads / (guid + ".owner"), ignored);
  return taken.string();
}

// Reads and removes the file without the lock, which works because its new name is known to this
// call alone.
std::optional<std::string> PartUploads::TakeJoined(const std::string& owner, const std::string& guid) {
  std::optional<std::string> taken = TakeJoinedFile(owner, guid);
  if (!taken) return std::nullopt;
  std::string bytes = ReadFile(*taken);
  fs::remove(*taken);
  return bytes;
}

void PartUploads::KeepReply(const std::string& owner, const std::string& guid, Asked asked, std::string reply) {
  // The request's name is part of the key, so a join sent again is not answered with the reply to
  // the take.
  replies_.Keep(owner, guid, RequestName(asked), std::move(reply));
}

std::optional<std::string> PartUploads::KeptReply(const std::string& owner, const std::string& guid, Asked asked) {
  return replies_.Find(owner, guid, RequestName(asked));
}

int PartUploads::Sweep(long long maxAgeSeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The filter accepts every name, so age alone decides, for parts, joined files and taken ones
  // alike.
  return RemoveOlderThan(fs::path(root_) / "uploads", maxAgeSeconds, [](const std::string&) { return true; });
}

}  // namespace report_server
