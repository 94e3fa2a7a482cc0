/*
 * Keeps an audit item's tag group in step with its tag and manages a list that mixes owned and
 * borrowed items. Each list entry pairs a plain pointer, which the lookups read, with an owning
 * pointer that stays empty for a borrowed item. Clear works through Delete, so erasing an entry
 * frees just what the list owns.
 */
#include "model/report/audit_item.h"

#include "core/string_map.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
}  // namespace

TAuditItem::TAuditItem()
    : InfoDetail_(std::make_unique<core::TStringMap>(";", "=")),
      Extras_(std::make_unique<core::TStringMap>("\r\n", "=")),
      SubItems_(std::make_unique<TAuditItemList>()) {}

// Defined here because the owning pointers need the full TStringMap, which the header only
// declares.
TAuditItem::~TAuditItem() = default;

void TAuditItem::SetAuditTag(const std::string& tag) {
  if (tag == AuditTag_) return;
  AuditTag_ = tag;
  // "AB12" gives the group "AB"; a tag that starts with a digit gives an empty group.
  size_t n = 0;
  while (n < tag.size() && IsAsciiLetter(tag[n])) ++n;
  TagGroup_ = tag.substr(0, n);
}

TAuditItemList::TAuditItemList() = default;

TAuditItemList::~TAuditItemList() { Clear(); }

int TAuditItemList::Add(std::unique_ptr<TAuditItem> item) {
  // Read before the move below empties item.
  TAuditItem* raw = item.get();
  Items_.push_back({raw, std::move(item)});
  return Count() - 1;
}

int TAuditItemList::AddUnowned(TAuditItem* item) {
  Items_.push_back({item, nullptr});
  return Count() - 1;
}

TAuditItem* TAuditItemList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return Items_[static_cast<size_t>(index)].item;
}

int TAuditItemList::IndexOfTag(const std::string& tag) const {
  for (int i = 0; i < Count(); ++i)
    if (text::AnsiSameText(Items_[static_cast<size_t>(i)].item->AuditTag(), tag)) return i;
  return -1;
}

TAuditItem* TAuditItemList::FindByTag(const std::string& tag) const {
  // A missing tag gives -1, which GetItem turns into nullptr.
  return GetItem(IndexOfTag(tag));
}

void TAuditItemList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  Items_.erase(Items_.begin() + index);
}

void TAuditItemList::Clear() {
  while (!Items_.empty()) Delete(0);
}

}  // namespace tw::model
