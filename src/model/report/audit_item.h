#pragma once
// Audit items as a report keeps them: one audit rule with its formula, its two sides, note,
// information details and further attributes, and the list that owns the items of a report
// with lookup by audit tag. The report file reads and writes them; the audit engine evaluates
// them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tw::core {
class TStringMap;
}

namespace tw::model {

class TAuditItemList;

class TAuditItem {
 public:
  TAuditItem();
  ~TAuditItem();
  TAuditItem(const TAuditItem&) = delete;
  TAuditItem& operator=(const TAuditItem&) = delete;

  const std::string& AuditTag() const { return AuditTag_; }
  // Stores a changed tag and sets the tag group to its leading ASCII letters.
  void SetAuditTag(const std::string& tag);
  const std::string& TagGroup() const { return TagGroup_; }

  std::string zz;  // the condition as written
  std::string hz;  // its compiled form
  std::string note;
  uint8_t kind = 0;  // 0 logical, 1 reasonableness
  int level = 0;
  bool inform = true;
  bool interrow = false;
  std::string lzz, rzz;  // the two sides as written
  std::string lhz, rhz;  // and compiled
  std::string refcells;
  bool canEditAuditNote = false;
  std::string lastupdate;
  std::string exphash;  // sub-items only

  // Information details: name=value pairs separated by ";".
  core::TStringMap& InfoDetail() { return *InfoDetail_; }
  const core::TStringMap& InfoDetail() const { return *InfoDetail_; }
  // Further attributes under upper-cased names (the audit-note texts).
  core::TStringMap& Extras() { return *Extras_; }
  const core::TStringMap& Extras() const { return *Extras_; }
  // The expanded instances of a batch item, owned.
  TAuditItemList& SubItems() { return *SubItems_; }
  const TAuditItemList& SubItems() const { return *SubItems_; }

 private:
  std::string AuditTag_;
  std::string TagGroup_;
  std::unique_ptr<core::TStringMap> InfoDetail_;
  std::unique_ptr<core::TStringMap> Extras_;
  std::unique_ptr<TAuditItemList> SubItems_;
};

// Items in order; an item added with noFree stays its caller's, every other item is owned.
// Tags compare without regard to case; lookups find the first of equal tags.
class TAuditItemList {
 public:
  TAuditItemList();
  ~TAuditItemList();
  TAuditItemList(const TAuditItemList&) = delete;
  TAuditItemList& operator=(const TAuditItemList&) = delete;

  // Appends the item (owned) and answers its index.
  int Add(std::unique_ptr<TAuditItem> item);
  // Appends an item the list does not own (the "nofree" mark) and answers its index.
  int AddUnowned(TAuditItem* item);
  int Count() const { return static_cast<int>(Items_.size()); }
  // The item at index; nullptr outside the list.
  TAuditItem* GetItem(int index) const;
  int IndexOfTag(const std::string& tag) const;  // -1 when none
  TAuditItem* FindByTag(const std::string& tag) const;
  // Frees an owned item and removes the entry; nothing outside the list.
  void Delete(int index);
  void Clear();

 private:
  struct Entry {
    TAuditItem* item = nullptr;
    std::unique_ptr<TAuditItem> owned;  // empty for an item the list does not own
  };
  std::vector<Entry> Items_;
};

}  // namespace tw::model
