#pragma once
// What the audit managers of the engine ask of the task that owns the audited report: the
// close-audit gate, the audit-detail table, the current unit and the task's calculation items.
// The task implements it; a report whose host is not a task audits without these services.
#include <string>

namespace tw::model {

class TAuditDetail;

class IAuditTaskServices {
 public:
  virtual ~IAuditTaskServices() = default;
  // The task's close-audit condition holds: every check passes unevaluated.
  virtual bool IsAuditClosed() = 0;
  // The task's audit-detail table, or none.
  virtual TAuditDetail* GetAuditDetail() = 0;
  // The current unit: report period, unit code, unit type.
  virtual void CurrentUnit(std::string* bbq, std::string* id, std::string* type) = 0;
  // The compiled formula of the task's calculation item of that name ('' when none).
  virtual std::string CalcItemCompiled(const std::string& name) = 0;
};

}  // namespace tw::model
