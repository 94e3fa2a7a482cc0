#pragma once
// Tags that name the process which made a file, so that a later start can tell a file left by a
// process that ended from one that a living process still writes, on this machine or on another
// sharing the folder: "<8 hex digits>-<process id>-<its start time>-<machine><boot>-<space>", the
// start time in clock ticks after the boot, machine, boot and space 8 hex digits each (a hash of
// the machine's id with its host name, of the boot's id, and of the process number space). A
// process number alone names nobody: after a restart of the machine, or in a container started
// again, the same number is another process; in another container of the same machine, boot and
// host name it is a number of another space.
#include <string>
#include <string_view>

namespace vcl {

// A tag that keeps temporary names apart and names this process. The new file beside a target is
// ".<name>.<tag>.tmp"; a process killed while writing leaves it, and TagOfEndedProcess tells such
// leftovers at the next start.
std::string OwnedTempTag();
// True when tag names a process that has ended: on this machine, one of an earlier boot (where the
// machine has an id), one of this process's number space whose number is gone or is another
// process's now (its start time differs). Never for this process, never for a process of another
// machine or of another number space (their own starts judge them). A tag of an earlier version
// names no space ("<…>-<machine><boot>"): ended only by an earlier boot. One that names only
// "<8 hex digits>-<process id>" (older still, or a temporary file's name): ended when that number
// is unused, or when what it tags was written before this machine booted (writtenAt, seconds since
// 1970; 0: not known). When the system does not answer, the process counts as living.
// judged, when given: whether this process could judge the tag at all (false for another machine's,
// another number space's, an unreadable one): what is kept for such a holder is bounded otherwise.
bool TagOfEndedProcess(std::string_view tag, long long writtenAt = 0, bool* judged = nullptr);
// True for the name (without folder) of a new file beside another whose process has ended.
bool IsBesideFileOfEndedProcess(std::string_view name);

}  // namespace vcl
