#pragma once
// The lock document of several operators, as the lock processor of a task receives it:
//
//   <lockinfo>
//     <operator id="1" name="..." lockall="0">
//       <R1 locked="1" lcells="A1,B2" unlcells=""/>
//     </operator>
//   </lockinfo>
//
// Each operator child element is named by a report. TLockInfoTextParser reads the GBK text
// into TLockOperator objects. Documents with a document type declaration are refused, so no
// entity of any size is ever expanded.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

// The report entries of one operator.
class TTaskLockInfo {
 public:
  struct TReportLockInfo {
    std::string reportName;
    std::string locked;
    std::string lcells;    // locked cells
    std::string unlcells;  // unlocked cells
  };

  int Count() const { return static_cast<int>(reports_.size()); }
  // nullptr outside the list.
  const TReportLockInfo* Item(int index) const;
  void Add(TReportLockInfo entry) { reports_.push_back(std::move(entry)); }

 private:
  std::vector<TReportLockInfo> reports_;
};

struct TLockOperator {
  std::string id;
  std::string name;
  std::string lockall;
  TTaskLockInfo taskLockInfo;
};

class TLockInfoTextParser {
 public:
  // Parses at once. An empty text gives no operators; a text that is no XML document (or has a
  // document type declaration) raises core::Exception "无法生成xml文档对象！". Operators
  // without id or name are dropped.
  explicit TLockInfoTextParser(std::string_view text);
  ~TLockInfoTextParser();
  TLockInfoTextParser(const TLockInfoTextParser&) = delete;
  TLockInfoTextParser& operator=(const TLockInfoTextParser&) = delete;

  int OperatorCount() const { return static_cast<int>(operators_.size()); }
  // nullptr outside the list.
  const TLockOperator* OperatorAt(int index) const;
  // The first operator of that id, nullptr when none.
  const TLockOperator* FindOperator(std::string_view id) const;

 private:
  std::vector<std::unique_ptr<TLockOperator>> operators_;  // in document order
};

}  // namespace tw::model
