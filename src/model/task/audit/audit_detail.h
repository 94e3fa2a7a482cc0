#pragma once
// The audit-detail table of a task: a variable-length report in which each row keeps the notes a
// user wrote for one audit failure of one reporting unit. TAuditDetail builds the row key,
// seeks, adds, fills and deletes rows; the audit managers use it to accept noted failures and
// to keep the rows' pass state in step.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/ref.h"

namespace vcl {
class TStringList;
}
namespace tw::model {

class IContextCell;
class IReport;
class IReportData2;

// An empty note as it travels in note lists: one character of code 0.
extern const std::string AuditNoteEmptyMarker;

class TAuditDetail {
 public:
  explicit TAuditDetail(core::Ref<IReport> report);
  ~TAuditDetail();
  TAuditDetail(const TAuditDetail&) = delete;
  TAuditDetail& operator=(const TAuditDetail&) = delete;

  IReport* GetReport() const;

  // While one lives, each field's length is looked up once: an audit pass keys every row by
  // the same fields, and the table's layout stays as it is meanwhile. Memos may nest.
  class TFieldMemo {
   public:
    explicit TFieldMemo(TAuditDetail& detail);
    ~TFieldMemo();
    TFieldMemo(const TFieldMemo&) = delete;
    TFieldMemo& operator=(const TFieldMemo&) = delete;

   private:
    TAuditDetail& Detail_;
  };

  // Called after every write and deletion: the owner marks the report's data changed.
  std::function<void()> OnChanged;

  // Unit key, "0" (not a total row), then RPNAME, PLANARKEY ("NULL" when empty) and AUDITTAG,
  // each fitted with blanks to its field. Raises "审核明细表,缺少字段:" + field when the report
  // lacks one of the three.
  std::string MakeKey(const std::string& bbq, const std::string& id, const std::string& type,
                      const std::string& rpName, const std::string& tag,
                      const std::string& planarKey);
  // Seeks the row of the failure; the formula is not part of the key.
  bool Locate(const std::string& bbq, const std::string& id, const std::string& type,
              const std::string& rpName, const std::string& tag, const std::string& formula,
              const std::string& planarKey);
  // False when the table holds no row of the unit for the report, so that Locate finds none
  // for any tag or key. Looked up once per unit and report while a memo lives (an audit only
  // deletes rows and writes fields outside the key; AddDetail forgets it); true without one.
  // The current row stays.
  bool MayHoldRowsOf(const std::string& bbq, const std::string& id, const std::string& type,
                     const std::string& rpName);
  // Finds or appends the row, then writes each name=value note pair (the empty marker clearing
  // the field) and posts it.
  void AddDetail(const std::string& bbq, const std::string& id, const std::string& type,
                 const std::string& rpName, const std::string& tag, const std::string& formula,
                 const std::string& planarKey, const vcl::TStringList& notes);
  void DeleteRow();  // the current row

  bool HasAuditOk();
  std::string GetAuditOk();  // trimmed; '' without the field
  void SetAuditOk(const std::string& text);
  bool HasAuditTime();
  void SetAuditTime(const std::string& text);
  void SetAuditExp(const std::string& text);
  void SetAuditInfo(const std::string& text);
  void SetRpName(const std::string& text);
  void SetAuditTag(const std::string& text);
  void SetPlanarKey(const std::string& text);
  // Writes the text cut to the field's length; nothing when the report has no such field.
  void SetFieldValue(const std::string& field, const std::string& text);

  // AUDITNOTE, AUDITNOTE1..AUDITNOTE4 that the report has, in that order, as name=value
  // (the current row's value, the empty marker for an empty one) or name=empty marker.
  void GetNotes(vcl::TStringList* list, bool withValues);
  // The same fields as name=data length.
  void GetNoteLengths(vcl::TStringList* list);
  // The field cell's "DetailName", else the display text of its column's heading in row 1;
  // '' when the field has no cell.
  std::string GetFieldCaption(const std::string& field);
  std::string FieldCellName(const std::string& field);  // '' when there is none
  // The text cut on whole characters to the field's data length (unchanged without a cell).
  std::string FitToField(const std::string& field, const std::string& text);

 private:
  core::Ref<IContextCell> FieldCell(const std::string& field);
  // The data length of the field's cell; none when the report has no cell for it.
  std::optional<int> FieldLength(const std::string& field);
  IReportData2& Data();
  // The key's lead: unit key, "0" and RPNAME fitted to its field (kept while a memo lives).
  const std::string& LeadKey(const std::string& bbq, const std::string& id,
                             const std::string& type, const std::string& rpName);
  // The length of a field of the key; raises "审核明细表,缺少字段:" + field without one.
  int KeyFieldLength(const char* field);
  std::string Fitted(const char* field, const std::string& value);

  core::Ref<IReport> Report_;
  int MemoDepth_ = 0;
  std::map<std::string, std::optional<int>, std::less<>> Lengths_;
  // Unit (bbq, id, type) and report name of the last key made under a memo, and its lead.
  std::array<std::string, 4> MemoLead_;
  bool MemoLeadKnown_ = false;
  std::string MemoLeadKey_;
  // Whether rows of the memo's lead were found (unknown until asked).
  std::optional<bool> MemoLeadHoldsRows_;
};

}  // namespace tw::model
