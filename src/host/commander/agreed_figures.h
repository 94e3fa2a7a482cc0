#pragma once
// What the server last gave or took of each unit's figures: a digest of every data report's
// figures of the unit, kept per task, data set, period and unit when a download loaded them or a
// submission was accepted. Whether a unit's figures are unsubmitted is their digest now against
// that record; no flag of another road (another unit opened, a list cleared) enters it. A unit
// with no record holds figures the server never gave or took: any it holds are unsubmitted.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ref.h"

namespace tw::model {
class IDataset;
class IMetaData;
class TReport;
class TReportProxy;
class TMemTabDataSet;
class TTask;
}

namespace tw::host {

// A unit of a task and data set, as the record keeps it.
struct TFiguresUnit {
  std::string task, dataset, bbq, id, type;
  std::string Key() const { return task + "\t" + dataset + "\t" + bbq + "\t" + id + "\t" + type; }
};

// Digests of units' figures kept from one judgement to the next, each with the stamp its rows
// had (KeyChangeStamp): a unit's figures are read again only once its rows changed.
struct TFigureDigestCache {
  struct Entry {
    const void* rows = nullptr;
    uint64_t stamp = 0;
    std::string digest;
    // The digest holds only the figures no formula fills: read for a judgement while the task's
    // formulas are calculated, good for no record.
    bool typedOnly = false;
  };
  std::unordered_map<std::string, Entry> byReportAndUnit;
};

// Reads the figures of a task's units, each data report's fields looked up once (the record
// sets keep their current rows). Lives no longer than the task's reports.
class TFigureReaders {
 public:
  // With a cache, a unit's digest is read from it while its rows have not changed. Readers for a
  // judgement, while the task's formulas are calculated, read only the figures judged then (those
  // no formula fills): their digests are the judged part alone (TypedOnly), never a record's.
  explicit TFigureReaders(model::TTask& task, TFigureDigestCache* cache = nullptr, bool judging = false);
  // UnitFigureDigests of the unit.
  std::map<std::string, std::string> Digests(const std::string& bbq, const std::string& id, const std::string& type);
  // With a cache, digests every report of the units whose rows changed since they were kept, a
  // field at a time over all their rows (each field's values lie together): a pass over many
  // units then reads the cache.
  void Prepare(const std::vector<TFiguresUnit>& units);
  // Whether the task's formulas were switched off when the readers were made.
  bool FormulasOff() const { return formulasOff_; }
  bool TypedOnly() const { return typedOnly_; }

 private:
  struct Field {
    int index = -1;  // in the rows; -1: none, read by name
    std::string name;
    bool number = false;  // a number field, stored padded
    bool file = false;    // a picture or attachment: its local copy's bytes count
    int detail = -1;      // the file's detail field (the local copy's path), -1: none
    bool computed = false;  // a formula fills it while the task's formulas are calculated
  };
  struct Reader {
    model::IDataset* rows;
    model::TMemTabDataSet* stored;  // the rows' stored values, read as they are kept
    std::string report;             // upper-case name
    int sumMark = -1;               // a list's "ISHJ"
    bool list = false;
    bool computed = false;  // some field is one a formula fills
    std::vector<Field> fields;
    // What Prepare found of each unit (by its place in preparedUnits_): the kept digest, nullptr
    // when the unit is to be read as CachedDigest reads it.
    std::vector<const std::string*> prepared;
    // The units it reads: -1 every unit, 0 all but summary units, 1 summary units.
    int units = -1;
    bool Serves(bool summary) const { return units < 0 || units == (summary ? 1 : 0); }
  };
  // The reader's fields: the report's cells a person fills at the units it serves, and unless
  // typedOnly those a formula fills there.
  static Reader ReaderOf(model::TTask& task, const model::TReportProxy& proxy, const model::TReport& report,
                         const core::Ref<model::IMetaData>& meta, Reader reader, bool typedOnly);
  // Whether the kept digest stands for the rows as they are, with every part this reading gives.
  bool Current(const TFigureDigestCache::Entry& kept, const void* rows, uint64_t stamp) const {
    return kept.rows == rows && kept.stamp == stamp && (typedOnly_ || !kept.typedOnly);
  }
  std::string Digest(Reader& reader, const std::string& key);
  std::string CachedDigest(Reader& reader, const std::string& key);
  model::TTask& task_;
  TFigureDigestCache* cache_;
  bool formulasOff_ = false;
  bool typedOnly_ = false;
  std::vector<Reader> readers_;
  std::string row_, computedRow_;  // a row's figures as digested
  std::unordered_map<std::string, size_t> preparedUnits_;  // the units' keys Prepare saw
};

// The digest of each data report's figures of the unit (upper-cased report name; a report
// holding no row of the unit is left out). Every figure a person can type is one, as the merge
// form judges it (model::IsTypedCellAt): a cell with a default value or a formula under a
// condition too (the condition may be false), a summary unit's summed cell whose formula is
// switched off there, a picture or attachment by its local copy's bytes. A formula that always
// holds is none, nor the row bookkeeping (audit marks, tags, submission date). The record sets
// keep their current rows.
// A report with cells a formula fills has their figures digested apart, after a '+': they are
// the person's own while the task's formulas are switched off (JudgedFigures).
std::map<std::string, std::string> UnitFigureDigests(model::TTask& task, const std::string& bbq,
                                                     const std::string& id, const std::string& type);

// The digests as judged: with the task's formulas switched off every figure counts, else only
// those a formula never fills (a report left with none of them dropped).
std::map<std::string, std::string> JudgedFigures(const std::map<std::string, std::string>& digests, bool formulasOff);

class TAgreedFigures {
 public:
  // The unit's figures are the server's: as they are now, or as given (UnitFigureDigests when a
  // package was made of them); all reports, or only those named (the reports a submission sent).
  // The readers, when given, serve many units (a batch download; a judgement's readers are passed
  // over, as a record holds every part); without them the cache is filled all the same, so the
  // judgement after finds the unit's digests.
  void Agree(model::TTask& task, const TFiguresUnit& unit, const std::vector<std::string>* reports = nullptr,
             const std::map<std::string, std::string>* figures = nullptr, TFigureReaders* readers = nullptr);
  // The reports whose figures differ from the record (with a record), or every report holding
  // figures (without one); empty when the unit's figures are submitted. A unit the task holds no
  // figures of has none to submit.
  // The readers, when given, serve a pass over many units.
  std::vector<std::string> ChangedReports(model::TTask& task, const TFiguresUnit& unit,
                                          TFigureReaders* readers = nullptr) const;
  bool Unsubmitted(model::TTask& task, const TFiguresUnit& unit) const { return !ChangedReports(task, unit).empty(); }
  // The digests kept for passes over many units (TFigureReaders).
  TFigureDigestCache& Cache() { return cache_; }

 private:
  std::map<std::string, std::map<std::string, std::string>> agreed_;
  TFigureDigestCache cache_;
};

// Every unit whose rows a data report of the task holds, whatever period, each once (the data
// set as given): one pass over the rows' key fields, no figure read.
std::vector<TFiguresUnit> HeldUnits(model::TTask& task, const std::string& dataset);

}  // namespace tw::host
