#pragma once
// Special data: values the server computes for a unit and period, fetched per variable-length
// report from the query service and written into the report rows the unit already holds. The
// server client lives above the model; it answers the task's requests through ISpecialDataSource.
#include <string>

namespace tw::model {

class TTask;

class ISpecialDataSource {
 public:
  virtual ~ISpecialDataSource() = default;
  // GETs the path (relative to the server address); true with the reply's payload. A failed
  // request answers false or raises an Exception that carries the reason.
  virtual bool Get(const std::string& path, std::string& payload) = 0;
};

class TSpecialDataLoader {
 public:
  TSpecialDataLoader(TTask& task, ISpecialDataSource& source) : Task_(&task), Source_(&source) {}

  // The text of "_Resource\submitloaddata.txt" of the task folder; '' without the file.
  std::string GetSubmitLoadData() const;
  // Fetches and applies the data of every report the file names. False without the file and
  // when a request failed (the other reports are still fetched; FailureMessage tells why).
  bool LoadSubmitData(const std::string& bbq, const std::string& id, const std::string& type_);
  // The request path; every value URL-encoded (GBK bytes as %XX).
  std::string QsetPath(const std::string& bbq, const std::string& id, const std::string& type_,
                       const std::string& reportName, const std::string& cells) const;
  // The reply payload; false when the request failed or the server answered "EXCEPTION" (the
  // reason goes to FailureMessage).
  bool QsetRequest(const std::string& bbq, const std::string& id, const std::string& type_,
                   const std::string& reportName, const std::string& cells, std::string& reply);
  // Writes column i of each reply row into cell i of the row with the same key; rows the
  // report does not hold are skipped.
  void ApplyQsetRows(const std::string& bbq, const std::string& id, const std::string& type_,
                     const std::string& reply, const std::string& cells,
                     const std::string& reportName);
  // The reason of the first failed request; '' while none failed.
  const std::string& FailureMessage() const { return Failure_; }

 private:
  void NoteFailure(const std::string& reason);

  TTask* Task_;
  ISpecialDataSource* Source_;
  std::string Failure_;
};

}  // namespace tw::model
