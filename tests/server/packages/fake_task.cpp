#include "server/packages/fake_task.h"

namespace tw::server::testing {

// A missing name gives an empty string, so callers can't tell it from a field that was set to
// empty.
std::string FakeRow::Get(const std::string& name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return {};
}

// Overwrites in place when the name exists, which keeps names unique and fields in the order they
// were first set.
void FakeRow::Set(const std::string& name, const std::string& value) {
  for (auto& [key, old] : fields)
    if (key == name) {
      old = value;
      return;
    }
  fields.emplace_back(name, value);
}

// Uses find rather than operator[] so that reading an unknown property doesn't insert it.
std::string FakeCell::getProperty(const std::string& nm) {
  auto it = properties.find(nm);
  return it == properties.end() ? "" : it->second;
}

void FakeCell::setProperty(const std::string& nm, const std::string& value) {
  properties[nm] = value;
}

// Gate for all access to the current row: a cursor of -1, as left by delete_ and clear, or one
// past the end throws here.
FakeRow& FakeData::Row() {
  if (current < 0 || current >= static_cast<int>(rows.size()))
    throw core::Exception("数据库中记录数为0！");
  return rows[current];
}

std::string FakeData::Field(const std::string& name) {
  return Row().Get(name);
}

void FakeData::SetField(const std::string& name, const std::string& value) {
  Row().Set(name, value);
}

// Cell names win over row fields: a field sharing a cell's name can't be reached this way, only
// through Field.
std::string FakeData::getStringByName(const std::string& cl) {
  int index = report_->IndexOf(cl);
  return index >= 0 ? getStringByIndex(index) : Field(cl);
}

void FakeData::setStringByName(const std::string& cl, const std::string& value) {
  int index = report_->IndexOf(cl);
  if (index >= 0) setStringByIndex(index, value);
  else SetField(cl, value);
}

std::string FakeData::getStringByIndex(int idx) {
  FakeRow& row = Row();
  return idx < static_cast<int>(row.values.size()) ? row.values[idx] : "";
}

// The row is checked before the index, so with no current row the cursor error is the one thrown.
// A row shorter than the cell list, for example one made before a cell was added, grows to fit.
void FakeData::setStringByIndex(int idx, const std::string& value) {
  FakeRow& row = Row();
  if (idx < 0 || idx >= report_->getDataCellCount()) throw core::Exception("field index");
  if (static_cast<int>(row.values.size()) <= idx) row.values.resize(idx + 1);
  row.values[idx] = value;
}

// Appends without looking for an existing row of the same unit, and moves the cursor to the new
// row. The unit key stays as it was, so call seekBbh before iterating with First or next. Only an
// "xxb" report keeps the name.
bool FakeData::addBbh(const std::string& bbq, const std::string& id, const std::string& type_,
                      const std::string& name) {
  rows.push_back({bbq, id, type_, std::vector<std::string>(report_->cells.size()), {}});
  current = static_cast<int>(rows.size()) - 1;
  if (report_->type == "xxb") rows.back().Set("USERNAME", name);
  return true;
}

bool FakeData::seekBbh(const std::string& bbq, const std::string& id, const std::string& type_) {
  // Stored even when the search fails, so a later clear or First works on this unit and not the
  // previous one.
  unitKey_ = report_->task->MakeBbhKey(bbq, id, type_);
  return FindFrom(0, unitKey_);
}

// Linear scan by computed key. On failure the cursor stays where it was, so a failed next() leaves
// the last matching row current.
bool FakeData::FindFrom(size_t start, const std::string& key) {
  for (size_t i = start; i < rows.size(); ++i)
    if (report_->task->MakeBbhKey(rows[i].bbq, rows[i].id, rows[i].type) == key) {
      current = static_cast<int>(i);
      return true;
    }
  return false;
}

void FakeData::delete_() {
  // Called only for its check: it throws before erase could receive an invalid position.
  Row();
  rows.erase(rows.begin() + current);
  current = -1;
}

bool FakeData::Seek(const std::string& key) { return FindFrom(0, key); }
// After delete_ or clear the cursor is -1, so the search restarts at row 0. Seek and SeekNext take
// their own key and leave the unit key alone.
bool FakeData::SeekNext(const std::string& key) { return FindFrom(current + 1, key); }

bool FakeData::UnitFrom(size_t start) { return FindFrom(start, unitKey_); }
bool FakeData::First() { return UnitFrom(0); }
bool FakeData::next() { return UnitFrom(current + 1); }

bool FakeData::AppendRow(const std::string& bbq, const std::string& id, const std::string& type_) {
  // Simulates a failing append; a negative limit turns it off. The count covers rows of all units:
  // with a limit of 2, the third append throws and adds nothing.
  if (failAppendAfter >= 0 && static_cast<int>(rows.size()) >= failAppendAfter)
    throw core::Exception("append refused");
  rows.push_back({bbq, id, type_, std::vector<std::string>(report_->cells.size()), {{"ISHJ", "0"}}});
  current = static_cast<int>(rows.size()) - 1;
  return true;
}

bool FakeData::seekBbh(const std::string& bbq, const std::string& id, const std::string& type_,
                       bool) {
  return seekBbh(bbq, id, type_);
}

// Removes only rows matching the key from the last seekBbh; other units' rows keep their order.
// The cursor is reset because positions have shifted.
void FakeData::clear() {
  std::deque<FakeRow> kept;
  for (const FakeRow& row : rows)
    if (report_->task->MakeBbhKey(row.bbq, row.id, row.type) != unitKey_) kept.push_back(row);
  rows = std::move(kept);
  current = -1;
}

FakeReport::FakeReport(FakeTask* owner, std::string reportName, std::string reportType)
    : task(owner), name(std::move(reportName)), type(std::move(reportType)) {}

// Passing null for info turns this into an existence test; on a miss, info is left untouched.
bool FakeReport::getDataCellInfoByName(const std::string& nm, model::TRpDataCellInfo* info) {
  int index = IndexOf(nm);
  if (index < 0) return false;
  if (info) *info = cells[index];
  return true;
}

bool FakeReport::IsBlobDataCell(int i) {
  char t = cells.at(i).dataType;
  return t == 'A' || t == 'G' || t == 'M' || t == 'X';
}

core::Ref<model::IReportData> FakeReport::getData() {
  return core::Ref<model::IReportData>(&data);
}

core::Ref<model::IReportData2> FakeReport::getData2() {
  return isReport2() ? core::Ref<model::IReportData2>(&data) : nullptr;
}

core::Ref<model::IContextCell> FakeReport::getContextCellByName(const std::string& clname) {
  auto it = contextCells.find(clname);
  return it == contextCells.end() ? nullptr : core::Ref<model::IContextCell>(it->second.get());
}

// An id of 0 means "number by position", so the third cell gets id 3. Repeating a name adds a
// second entry to cells, while IndexOf keeps finding the first, and replaces the FakeCell, which
// invalidates references returned earlier for that name.
FakeCell& FakeReport::AddCell(const std::string& cellName, char dataType, int length, int id) {
  model::TRpDataCellInfo info;
  info.name = cellName;
  info.dataType = dataType;
  info.dataLen = length;
  info.id = id ? id : static_cast<int>(cells.size()) + 1;
  cells.push_back(info);
  auto& cell = contextCells[cellName];
  cell = std::make_unique<FakeCell>();
  return *cell;
}

int FakeReport::IndexOf(const std::string& cellName) const {
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].name == cellName) return static_cast<int>(i);
  return -1;
}

core::Ref<model::IReport> FakeTask::getXxb() {
  for (auto& r : reports)
    if (r->type == "xxb") return core::Ref<model::IReport>(r.get());
  return nullptr;
}

core::Ref<model::IReport> FakeTask::getReportbyIndex(int i) {
  return core::Ref<model::IReport>(reports.at(i).get());
}

core::Ref<model::IReport> FakeTask::getReportByName(const std::string& nm) {
  for (auto& r : reports)
    if (r->name == nm) return core::Ref<model::IReport>(r.get());
  return nullptr;
}

// Changes only the first character of the unit's option. Clearing the flag on "11" stores "01" and
// returns true; doing it again returns false, as does an unknown unit. An empty option becomes "0"
// or "1" and counts as changed. Moves the XXB cursor and unit key as a side effect.
bool FakeTask::SetBbhOptionFlag(const std::string& b, const std::string& id,
                                const std::string& type_, bool flag) {
  // Looked up by name, unlike getXxb, which goes by type; a task without a report named "XXB"
  // throws here.
  FakeData& xxb = Report("XXB").data;
  if (!xxb.seekBbh(b, id, type_)) return false;
  std::string option = xxb.getOption();
  std::string changed = option.empty() ? std::string(1, flag ? '1' : '0') : option;
  changed[0] = flag ? '1' : '0';
  xxb.setOption(changed);
  return changed != option;
}

FakeReport& FakeTask::AddReport(const std::string& name, const std::string& type) {
  reports.push_back(std::make_unique<FakeReport>(this, name, type));
  return *reports.back();
}

FakeReport& FakeTask::Report(const std::string& name) {
  for (auto& r : reports)
    if (r->name == name) return *r;
  throw core::Exception("no report " + name);
}

// Copies the rows, so a snapshot taken before an operation can be compared with one taken after
// it.
std::map<std::string, std::vector<FakeRow>> FakeTask::Snapshot() const {
  std::map<std::string, std::vector<FakeRow>> all;
  for (const auto& r : reports) all[r->name].assign(r->data.rows.begin(), r->data.rows.end());
  return all;
}

// Builds three reports, and with withValues two units: one row each in XXB and A, three each in P.
// Cells are added first because new rows are sized from the cell list.
std::unique_ptr<FakeTask> MakeFixtureTask(const std::string& taskdir, bool withValues) {
  auto task = std::make_unique<FakeTask>();
  task->taskdir = taskdir;
  task->unit = {"0101", "第一 分厂", "0", "01", 0};
  FakeReport& xxb = task->AddReport("XXB", "xxb");
  xxb.AddCell("C1", 'C', 40);
  xxb.AddCell("N1", 'N', 10);
  FakeReport& a = task->AddReport("A", "basic");
  a.AddCell("V1", 'N', 12);
  a.AddCell("V2", 'I', 6);
  a.AddCell("V3", 'C', 20);
  a.AddCell("V4", 'D', 8);
  a.AddCell("MEMO", 'M', 0);
  a.AddCell("ATT", 'A', 0).properties["detailfield"] = "FILE1";
  a.AddCell("V5", 'N', 12);
  FakeReport& p = task->AddReport("P", "planar");
  p.AddCell("NAME", 'C', 30);
  p.AddCell("AMT", 'N', 14);
  // Without values the caller gets the cell layout and no rows.
  if (!withValues) return task;

  struct UnitRow {
    const char* id;
    const char* name;
    const char* option;
  } units[] = {{"0101", "第一 分厂", "11"}, {"0102", "第二=分厂", "0"}};
  for (const UnitRow& u : units) {
    xxb.data.addBbh(task->bbq, u.id, "0", u.name);
    xxb.data.setStringByIndex(0, std::string("名称,\"") + u.id + "\"");
    xxb.data.setStringByIndex(1, "12.5");
    xxb.data.setOption(u.option);
    xxb.data.setUpid("01");
    xxb.data.setShTag("1");
    a.data.addBbh(task->bbq, u.id, "0", u.name);
    a.data.setStringByIndex(0, "1234.5678");
    a.data.setStringByIndex(1, "-7");
    a.data.setStringByIndex(2, "行一\r\n行二\t制表\\斜");
    a.data.setStringByIndex(3, "20260131");
    // Text values here mix commas, quotes, line breaks and a closing tag, so code that writes them
    // out has to cope with its own delimiters.
    a.data.setStringByIndex(4, "备注 with\r\nline, and \"quotes\"\r\n</cell>\r\n");
    // Index 5, the ATT cell, is never written and stays empty from row creation.
    a.data.setStringByIndex(6, "");
    a.data.setShTag("1");
    for (int row = 0; row < 3; ++row) {
      p.data.AppendRow(task->bbq, u.id, "0");
      p.data.setStringByIndex(0, "项目 " + std::to_string(row) + ",x");
      // Gives 1.25, 101.25 and 201.25 for the three rows, the same for both units.
      p.data.setStringByIndex(1, std::to_string(row * 100 + 1) + ".25");
      p.data.setShTag(row == 1 ? "1" : "0");
      p.data.setOption("o" + std::to_string(row));
    }
  }
  return task;
}

}  // namespace tw::server::testing
