#pragma once
// TRpUseridFormat: the task's unit-code format as IUseridFormat. It answers questions about
// the code segments and runs the unit-code, parent-code and base-unit checks by putting the
// unit's values into the task's check formulas and evaluating them for the reporting-unit
// information table. A new one is made at every ITask.getUseridFormat.
#include <string>

#include "core/interfaced_object.h"
#include "model/api/task_interfaces.h"
#include "model/wrappers/wrapper_life.h"

namespace tw::model {

struct TIDFormat;
struct TIDSectionFormat;

// The compiled formula with "@Id", "@UpId" and "@Btype" (any letter case) replaced by the
// values, in one pass, as formula text literals: inside a text literal the value is written
// into the literal, a whole item that is a name becomes a text literal of the value. A value
// can neither end its literal nor add items, and a value holding a name is not replaced again.
std::string SubstituteUnitValues(const std::string& compiled, const std::string& id,
                                 const std::string& upid, const std::string& btype);

class TRpUseridFormat : public core::TMyInterfacedObject, public IUseridFormat {
 public:
  // format: the task's format settings; xxb: the information table whose formulas evaluate
  // the checks (none: every formula gives an empty result). Both belong to the task that
  // life watches.
  TRpUseridFormat(const TIDFormat& format, TReport* xxb, TLifeWatch life);
  ~TRpUseridFormat() override;

  int count() override;
  int getLength(int i) override;
  std::string getCode(int i) override;
  bool isIDc(int i) override;
  bool IsSegmentType2(int i) override;
  std::string GetSegmentName(int i) override;
  std::string GetSegmentText(const std::string& btype, const std::string& upid, int i) override;
  std::string CheckSegment(const std::string& btype, const std::string& upid, int i) override;
  bool checkUseridValid(const std::string& userid, const std::string& btype,
                        const std::string& username, const std::string& upid,
                        std::string* errormsg) override;
  bool checkUpidValid(const std::string& userid, const std::string& btype,
                      const std::string& username, const std::string& upid,
                      std::string* errormsg) override;
  void isBaseUser(const std::string& userid, bool* b) override;
  bool allowEditUpid() override;
  std::string getUseridNote() override;
  bool IsFormatDefined() override;
  void ReservedProc17() override {}

 private:
  const TIDFormat& Format();
  // Segment i; raises "单位代码段号超出范围:" + i for an index outside the segments.
  const TIDSectionFormat& Segment(int i);
  // The result text of a compiled formula with the unit's values put in.
  std::string Evaluate(const std::string& compiled, const std::string& id,
                       const std::string& btype, const std::string& upid);

  const TIDFormat* Format_;
  TReport* Xxb_;
  TLifeWatch Life_;
};

}  // namespace tw::model
