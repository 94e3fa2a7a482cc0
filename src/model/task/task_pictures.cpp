// Files a task shows besides its reports: the filling notes, the picture cache that picture and
// attachment cells draw from, and the pictures of empty picture and attachment cells.
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/system_functions.h"
#include "model/task/task.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "platform/vcl/string_list.h"
#include "platform/win/picture.h"

namespace tw::model {

// Creates the note folder when it is missing, so even a mere query can touch the disk. The first
// match that exists is returned, or an empty text.
std::string TTask::GetFillingNoteFile() {
  const std::string folder = TaskDir + "\\_resource\\Note\\";
  core::ForceDir(folder);
  vcl::TStringList found;
  core::FindFiles(folder, "填报说明.*", found);
  for (int i = 0; i < found.Count(); ++i)
    if (vcl::FileExists(found[i])) return found[i];
  return {};
}

// Loads or reloads one file. Missing, empty or unreadable files change nothing, so an older
// picture under the same path survives a failed reload. A successful reload frees the old picture,
// and pointers handed out for that path become invalid.
void TTask::CachePicture(const std::string& path) {
  if (path.empty() || !vcl::FileExists(path) || core::GetPathSize(path) == 0) return;
  if (!PictureCache_) PictureCache_ = std::make_unique<TPictureCache>();
  win::Picture loaded = win::LoadPictureFile(text::LocalPath(path));
  if (loaded.kind == win::PictureKind::None) return;
  auto& slot = (*PictureCache_)[path];
  // The picture's own resources are released here; replacing the unique_ptr alone would only
  // delete the record.
  if (slot) win::FreePicture(*slot);
  slot = std::make_unique<win::Picture>(loaded);
}

bool TTask::IsPictureCached(const std::string& path) const {
  return PictureCache_ && PictureCache_->count(path) > 0;
}

const win::Picture* TTask::GetCachedPicture(const std::string& path) const {
  if (!PictureCache_) return nullptr;
  auto it = PictureCache_->find(path);
  return it == PictureCache_->end() ? nullptr : it->second.get();
}

// The index follows the container's order, so adding or removing a picture can shift it.
const win::Picture* TTask::GetCachedPictureAt(int index) const {
  if (!PictureCache_ || index < 0 || index >= static_cast<int>(PictureCache_->size()))
    return nullptr;
  return std::next(PictureCache_->begin(), index)->second.get();
}

// -1 means that no cache was made yet or that it was freed; 0 means a cache that has become empty.
int TTask::GetCachedPictureCount() const {
  return PictureCache_ ? static_cast<int>(PictureCache_->size()) : -1;
}

bool TTask::RemoveCachedPicture(const std::string& path) {
  if (!PictureCache_) return false;
  auto it = PictureCache_->find(path);
  if (it == PictureCache_->end()) return false;
  if (it->second) win::FreePicture(*it->second);
  PictureCache_->erase(it);
  return true;
}

// Each picture is released before the container goes, and pointers from the getters end here. The
// next CachePicture starts a new cache.
void TTask::FreePictureCache() {
  if (!PictureCache_) return;
  for (auto& [path, picture] : *PictureCache_)
    if (picture) win::FreePicture(*picture);
  PictureCache_.reset();
}

// The two pictures lie beside the program module; types other than 'G' and 'A' have none.
std::string TTask::GetEmptyCellPictureFile(char type) {
  const char* name = type == 'G' ? "addimage.jpg" : type == 'A' ? "addattach.jpg" : nullptr;
  if (!name) return {};
  return vcl::IncludeTrailingPathDelimiter(vcl::ExtractFilePath(core::GetModuleFilePath())) +
         name;
}

const win::Picture* TTask::GetEmptyCellPicture(char type) {
  const std::string path = GetEmptyCellPictureFile(type);
  return path.empty() ? nullptr : CachedCellPicture(path);
}

// Loads on first demand only, so a file changed later is not noticed until CachePicture is called
// for it. A file that failed to load is not remembered and is tried again on each call; the result
// is then null.
const win::Picture* TTask::CachedCellPicture(const std::string& path) {
  if (!IsPictureCached(path)) CachePicture(path);
  return GetCachedPicture(path);
}

void TTask::RequestCellFile(const std::string& requestValues, const std::string& fileKey,
                            const std::string& reportName) {
  if (OnRequestCellFile) OnRequestCellFile(requestValues, fileKey, reportName);
}

void TTask::RequestCellFile(const std::string& fileKey, const std::string& reportName) {
  RequestCellFile(MakeBbhKey(CurrentBbq, CurrentBbh.id, CurrentBbh.type_), fileKey, reportName);
}

}  // namespace tw::model
