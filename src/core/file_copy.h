#pragma once
// A block-wise file copy that reports progress and can be cancelled.
#include <string_view>

namespace tw::core {

class IProgress;

// Copies source to target in 512 KiB blocks. False when the source is missing, when the target
// exists and overwrite is off, or when the copy fails or is cancelled (the failure is shown on
// the progress, not raised). Raises "目标文件：%s已存在" when the target exists and
// failIfExists is set, and the disk-space message when the target's disk is too small.
// The target appears only once complete: a failed or cancelled copy leaves the source and no
// partial target. The source is deleted after a complete copy when deleteSource is set.
// progress may be null: the copy then runs without display and cannot be cancelled.
bool CopyFileWithProgress(std::string_view source, std::string_view target, IProgress* progress,
                          bool deleteSource, bool overwrite, bool failIfExists);

// The pauses that let a display show each block and the finished state (50 ms and 1 s); tests
// set them to 0.
void SetCopyFilePauses(int blockMs, int doneMs);

}  // namespace tw::core
