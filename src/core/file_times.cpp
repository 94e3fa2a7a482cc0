/*
 * Converts file times between the kernel's timespec and local date-times, and maps permission bits
 * and leading dots to attribute letters. Each public function first turns the system path into a
 * local one through LocalOf. The readers answer 0 or an empty text when the system call fails, and
 * the two setters ask the write gate before they change anything.
 */
#include "core/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cmath>

#include "platform/text/reach_gate.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"

namespace tw::core {
namespace {

// Trailing separators are dropped in both path forms, but a lone "/" stays, since an empty path
// would name nothing.
std::string LocalOf(std::string_view path) {
  std::string local = text::LocalPath(vcl::ExcludeTrailingPathDelimiter(path));
  while (local.size() > 1 && local.back() == '/') local.pop_back();
  return local;
}

// Nanoseconds are cut, not rounded, to milliseconds: 1999999 ns becomes 1 ms.
TDateTime FromTimespec(const timespec& ts) {
  tm local{};
  time_t secs = ts.tv_sec;
  if (!localtime_r(&secs, &local)) return 0;
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, &date)) return 0;
  int sec = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second counts as the 59th
  TryEncodeTime(local.tm_hour, local.tm_min, sec, static_cast<int>(ts.tv_nsec / 1000000), &time);
  return date + time;
}

bool ToTimespec(TDateTime value, timespec* ts) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(value, &y, &mo, &d, &h, &mi, &s, &ms);
  tm local{};
  local.tm_year = y - 1900;
  local.tm_mon = mo - 1;
  local.tm_mday = d;
  local.tm_hour = h;
  local.tm_min = mi;
  local.tm_sec = s;
  // Lets mktime decide whether daylight saving applies on that date; a fixed 0 would shift summer
  // times by an hour.
  local.tm_isdst = -1;
  time_t secs = mktime(&local);
  if (secs == static_cast<time_t>(-1)) return false;
  ts->tv_sec = secs;
  ts->tv_nsec = static_cast<long>(ms) * 1000000L;
  return true;
}

}  // namespace

TDateTime GetFileModifyTime(std::string_view fileName) {
  struct stat st;
  if (::stat(LocalOf(fileName).c_str(), &st) != 0) return 0;
  return FromTimespec(st.st_mtim);
}

bool SetFileModifyTime(std::string_view fileName, TDateTime time) {
  timespec times[2];
  times[0].tv_sec = 0;
  // The access time stays as it is; only the second element is applied.
  times[0].tv_nsec = UTIME_OMIT;
  if (!ToTimespec(time, &times[1]) || !reach::MayWrite(LocalOf(fileName))) return false;
  return ::utimensat(AT_FDCWD, LocalOf(fileName).c_str(), times, 0) == 0;
}

TDateTime GetFileCreateTime(std::string_view fileName) {
  struct statx sx;
  if (::statx(AT_FDCWD, LocalOf(fileName).c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return 0;
  // The mask tells whether the file system supplied a birth time.
  const statx_timestamp& t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime;
  timespec ts{static_cast<time_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
  return FromTimespec(ts);
}

TDateTime GetFileAccessTime(std::string_view fileName) {
  struct stat st;
  if (::stat(LocalOf(fileName).c_str(), &st) != 0) return 0;
  return FromTimespec(st.st_atim);
}

std::string GetFileAttrText(std::string_view path) {
  std::string local = LocalOf(path);
  struct stat st;
  if (local.empty() || ::stat(local.c_str(), &st) != 0) return std::string();
  std::string letters;
  size_t slash = local.rfind('/');
  std::string name = slash == std::string::npos ? local : local.substr(slash + 1);
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") letters += 'H';
  // One write bit for anybody is enough to drop the R: 0444 gives it, 0464 does not.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) letters += 'R';
  return letters;
}

bool SetFileAttrText(std::string_view path, std::string_view letters) {
  std::string local = LocalOf(path);
  struct stat st;
  if (local.empty() || ::stat(local.c_str(), &st) != 0 || !reach::MayWrite(local)) return false;
  bool readOnly = letters.find('R') != std::string_view::npos ||
                  letters.find('r') != std::string_view::npos;
  mode_t mode = st.st_mode & 07777;
  // Setting clears all three write bits, clearing gives back only the owner's: 0664 becomes 0444,
  // then 0644.
  mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return ::chmod(local.c_str(), mode) == 0;
}

}  // namespace tw::core
