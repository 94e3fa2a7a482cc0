/*
 * Gives access to a report's stored records at three levels. The base wrapper reads and writes the
 * current record of a dataset, the second walks the rows of one unit, and the third reads through
 * a row view that stands for the owner's current unit. Seeks and moves change a position that
 * later reads and writes depend on. In the dataset row walk, seekBbh must come first, because it
 * stores the unit key that First, next and clear use. Row walks also tell the owner whether a data
 * row is current.
 */
#include "model/wrappers/report_data_wraper.h"

#include "core/exception.h"
#include "formula/calc_provider.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/task/data/xxb.h"
#include "platform/text/gbk.h"

namespace tw::model {

// ---- TRpReportWraperData

TRpReportWraperData::TRpReportWraperData(IDataWraperOwner& owner, TLifeWatch life,
                                         core::Ref<IDataset> dataset)
    : core::TMyInterfacedObject(true),
      Dataset_(std::move(dataset)),
      Owner_(&owner),
      Life_(std::move(life)) {
  TReport& report = Owner().DataReport();
  // The offset turns a caller's data index into a dataset column: index 0 is column 6 for "xxb"
  // and "planar" reports and column 5 for other types.
  DataOffset_ = report.Type == "xxb" || report.Type == "planar" ? 6 : 5;
  // The count is taken once, so getFieldCount goes on giving this number if the report's data
  // cells change later.
  FieldCount_ = report.getDataCellCount();
}

TRpReportWraperData::~TRpReportWraperData() = default;

// The life watch is asked first, so the owner is called only once the report is known to exist.
void TRpReportWraperData::CheckAlive() {
  Life_.Check(kLifeReport);
  Owner_->CheckAlive();
}

IDataWraperOwner& TRpReportWraperData::Owner() {
  CheckAlive();
  return *Owner_;
}

IDataset& TRpReportWraperData::Data() {
  CheckAlive();
  // Raised when there is no dataset object at all; a dataset without records passes. Methods that
  // should answer quietly without data test for the dataset themselves before coming here.
  if (!Dataset_) throw core::Exception("数据库中记录数为0！");
  return *Dataset_;
}

bool TRpReportWraperData::IsXxb() { return Owner().DataReport().Type == "xxb"; }
bool TRpReportWraperData::IsPlanar() { return Owner().DataReport().Type == "planar"; }

// For fixed field names: the name is written as given, without MapName, and the owner gets a
// change notice but no FieldWritten call.
void TRpReportWraperData::SetField(const char* name, const std::string& value) {
  Data().SetStringByName(name, value);
  Owner().NotifyChange();
}

void TRpReportWraperData::assignFields(const core::Ref<IReportData>& /*source*/) {}

namespace {

// The key fields of a new row for a unit (on a record set or a row view).
template <class Rows>
void SetUnitFields(Rows& rows, const std::string& bbq, const std::string& id,
                   const std::string& type_) {
  rows.SetStringByName("BBQ", bbq);
  rows.SetStringByName("USERID", id);
  rows.SetStringByName("BTYPE", type_);
}

// Only the information table maps its unit-name cell onto "USERNAME".
std::string MapName(IDataWraperOwner& owner, bool xxb, const std::string& name) {
  // The report type is tested first, so the owner's unit-name cell is asked for only in an "xxb"
  // report. The comparison ignores case.
  return xxb && text::AnsiSameText(name, owner.UserNameCell()) ? std::string("USERNAME") : name;
}

}  // namespace

std::string TRpReportWraperData::getStringByName(const std::string& cl) {
  return Data().GetStringByName(MapName(Owner(), IsXxb(), cl));
}

void TRpReportWraperData::setStringByName(const std::string& cl, const std::string& value) {
  const std::string field = MapName(Owner(), IsXxb(), cl);
  Data().SetStringByName(field, value);
  // The owner is told the mapped name, the one really written, so a write to the unit-name cell of
  // an "xxb" report arrives as "USERNAME".
  Owner().FieldWritten(Data(), field);
  Owner().NotifyChange();
}

std::string TRpReportWraperData::getStringByIndex(int idx) {
  return Data().GetStringByIndex(idx + DataOffset_);
}

void TRpReportWraperData::setStringByIndex(int idx, const std::string& value) {
  Data().SetStringByIndex(idx + DataOffset_, value);
  // FieldWritten wants a name, so the column is looked up with the same offset as the write: idx 2
  // in a planar report is column 8 in both places.
  Owner().FieldWritten(Data(), Data().GetMetaData()->getFieldInfo(idx + DataOffset_).name);
  Owner().NotifyChange();
}

// Takes the dataset's own column index, without DataOffset_. A negative index, a missing dataset
// or a failing read gives an empty string. The liveness check stands outside the try, so a closed
// report still raises.
std::string TRpReportWraperData::getCellValueByIndex(int idx) {
  CheckAlive();
  if (idx < 0 || !Dataset_) return {};
  try {
    return Dataset_->GetStringByIndex(idx);
  } catch (const std::exception&) {
    return {};
  }
}

// Only an empty name or a missing dataset is answered with an empty string; an error from the read
// itself reaches the caller. The name is not mapped.
std::string TRpReportWraperData::getCellValueByName(const std::string& cl) {
  CheckAlive();
  if (cl.empty() || !Dataset_) return {};
  return Dataset_->GetStringByName(cl);
}

int TRpReportWraperData::GetIntegerByName(const std::string& name) {
  return Data().GetIntegerByName(name);
}
double TRpReportWraperData::GetFloatByName(const std::string& name) {
  return static_cast<double>(Data().GetFloatByName(name));
}
// The numeric calls by index use the dataset's own column numbers. Index 0 is column 0 here, while
// getStringByIndex(0) reads column 5 or 6.
int TRpReportWraperData::GetIntegerByIndex(int i) { return Data().GetIntegerByIndex(i); }
double TRpReportWraperData::GetFloatByIndex(int i) {
  return static_cast<double>(Data().GetFloatByIndex(i));
}
void TRpReportWraperData::SetIntegerByIndex(int i, int value) { Data().SetIntegerByIndex(i, value); }
void TRpReportWraperData::SetIntegerByName(const std::string& name, int value) {
  Data().SetIntegerByName(name, value);
}
void TRpReportWraperData::SetFloatByIndex(int i, double value) { Data().SetFloatByIndex(i, value); }
void TRpReportWraperData::SetFloatByName(const std::string& name, double value) {
  Data().SetFloatByName(name, value);
}

char TRpReportWraperData::GetDataCellType(int i) {
  TDataCell* cell = Owner().DataReport().getDataICell(i);
  // A blank stands for "no such cell", so callers can test the type without catching anything.
  return cell ? cell->GetDataType() : ' ';
}

int TRpReportWraperData::getFieldCount() {
  CheckAlive();
  return FieldCount_;
}

std::string TRpReportWraperData::getOption() { return TrimText(Data().GetStringByName("OPTION")); }
std::string TRpReportWraperData::getShTag() { return TrimText(Data().GetStringByName("SHTAG")); }
void TRpReportWraperData::setOption(const std::string& value) { SetField("OPTION", value); }
void TRpReportWraperData::setShTag(const std::string& value) { SetField("SHTAG", value); }

void TRpReportWraperData::setUpid(const std::string& aupid) {
  // Only "xxb" reports use this field here. For other types the write is skipped without an error
  // and the matching read gives an empty string; USERNAME below follows the same rule.
  if (IsXxb()) SetField("UPID", aupid);
}

std::string TRpReportWraperData::getUpid() {
  return IsXxb() ? Data().GetStringByName("UPID") : std::string();
}

void TRpReportWraperData::setUsername(const std::string& aUsername) {
  if (IsXxb()) SetField("USERNAME", aUsername);
}

std::string TRpReportWraperData::getUsername() {
  return IsXxb() ? Data().GetStringByName("USERNAME") : std::string();
}

std::string TRpReportWraperData::getAllReportShTag() {
  // The value comes from the "OPTION" field and is not trimmed, unlike in getOption.
  return IsXxb() ? Data().GetStringByName("OPTION") : std::string();
}

void TRpReportWraperData::setAllReportShTag(const std::string& /*value*/) {}
void TRpReportWraperData::setUserid(const std::string& auserid) { SetField("USERID", auserid); }
std::string TRpReportWraperData::getUserid() { return Data().GetStringByName("USERID"); }
void TRpReportWraperData::setBtype(const std::string& abtype) { SetField("BTYPE", abtype); }
std::string TRpReportWraperData::getBtype() { return Data().GetStringByName("BTYPE"); }
void TRpReportWraperData::setBbq(const std::string& bbq) { SetField("BBQ", bbq); }
std::string TRpReportWraperData::getBbq() { return Data().GetStringByName("BBQ"); }
// A bookmark is just the record number, so it may point at a different record after rows are added
// or removed.
int TRpReportWraperData::GetBookMark() { return Data().GetRecNo(); }
bool TRpReportWraperData::gotoBookmark(int bm) { return Data().SetRecNo(bm); }

bool TRpReportWraperData::addBbh(const std::string& bbq, const std::string& id,
                                 const std::string& type_, const std::string& name) {
  IDataset& data = Data();
  // The report type is read before Append, so a failing liveness check there cannot leave a
  // half-filled new record behind.
  const bool xxb = IsXxb(), planar = IsPlanar();
  data.Append();
  SetUnitFields(data, bbq, id, type_);
  if (xxb) data.SetStringByName("USERNAME", name);
  // "0" marks an ordinary row. The unit walk in TRpReportWraperData2 skips rows marked "1", and
  // its seekBbh looks for the "0" at the end of the key.
  if (planar) data.SetStringByName("ISHJ", "0");
  data.Post(true);
  Owner().NotifyChange();
  return true;
}

bool TRpReportWraperData::seekBbh(const std::string& bbq, const std::string& id,
                                  const std::string& type_) {
  CheckAlive();
  // Without a dataset the unit is simply not found; going through Data() would raise instead.
  if (!Dataset_) return false;
  return Dataset_->Seek(Owner().MakeBbhKey(bbq, id, type_));
}

void TRpReportWraperData::post(bool flag) {
  Data().Post(flag);
  Owner().NotifyChange();
}

void TRpReportWraperData::delete_() {
  IDataset& data = Data();
  // The mark is set before the delete, so it stays even if Delete throws, while the change notice
  // goes out only after a delete that succeeded.
  Owner().MarkDataChanged();
  data.Delete();
  Owner().NotifyChange();
}

// Seeks with the bbq part of the key alone, naming no unit. Pass the same abbq to nextBbh to
// continue the walk.
bool TRpReportWraperData::firstBbh(const std::string& abbq) {
  return Data().Seek(MakeBbqKey(abbq));
}

bool TRpReportWraperData::nextBbh(const std::string& abbq) {
  return Data().SeekNext(MakeBbqKey(abbq));
}

bool TRpReportWraperData::Seek(const std::string& Key) { return Data().Seek(Key); }
bool TRpReportWraperData::SeekNext(const std::string& Key) { return Data().SeekNext(Key); }

bool TRpReportWraperData::rawFirst() {
  IDataset& data = Data();
  // The scope is set before First, so the walk starts under it. rawNext does not set it again, so
  // begin each raw walk with this call.
  data.SetScope("", "");
  data.First();
  return !data.Eof();
}

bool TRpReportWraperData::rawNext() {
  IDataset& data = Data();
  data.Next();
  return !data.Eof();
}

int TRpReportWraperData::MoveBy(int n) { return Data().MoveBy(n); }
int TRpReportWraperData::RecordCount() { return Data().RecordCount(); }

std::string TRpReportWraperData::ChildKey(const std::string& bbq, const std::string& aupid) {
  // The parent id is brought to a fixed width, so a three-character id under a width of 6 takes
  // six characters. With equal lengths, the key of one parent cannot be the beginning of another
  // parent's key.
  return MakeBbqKey(bbq) + FitToWidth(aupid, Owner().UseridLen(), ' ');
}

bool TRpReportWraperData::seekChild(const std::string& bbq, const std::string& aupid) {
  return Data().Seek(ChildKey(bbq, aupid));
}

bool TRpReportWraperData::seekChildNext(const std::string& bbq, const std::string& aupid) {
  return Data().SeekNext(ChildKey(bbq, aupid));
}

// The chosen tag stays set on the dataset and so affects later seeks through it; set the one a
// seek needs beforehand.
bool TRpReportWraperData::useTreeTag() { return Data().setTag("TREEINDEX"); }
bool TRpReportWraperData::useMainTag() { return Data().setTag("MAININDEX"); }

// ---- TRpReportWraperData2

TRpReportWraperData2::TRpReportWraperData2(IDataWraperOwner& owner, TLifeWatch life,
                                           core::Ref<IDataset> dataset)
    : TRpReportWraperData(owner, std::move(life), std::move(dataset)) {}

bool TRpReportWraperData2::seekBbh(const std::string& bbq, const std::string& id,
                                   const std::string& type_) {
  return seekBbh(bbq, id, type_, false);
}

// The unit is stored before the data test, so First and clear know it even when this returns
// false. Without totals the key gets a "0" at the end and finds an ordinary row; with them the
// bare unit key is sought. Positioned_ is left alone, so a row walk still has to start with First.
bool TRpReportWraperData2::seekBbh(const std::string& bbq, const std::string& id,
                                   const std::string& type_, bool withHj) {
  Bbq_ = bbq;
  Id_ = id;
  Type_ = type_;
  WithHj_ = withHj;
  UnitKey_ = Owner().MakeBbhKey(bbq, id, type_);
  if (!HasData()) return false;
  return Data().Seek(withHj ? UnitKey_ : UnitKey_ + "0");
}

// Positioned_ and the owner's current-row flag are set together here so that they cannot disagree.
// Report the outcome of a row move through this method.
bool TRpReportWraperData2::Positioned(bool found) {
  Positioned_ = found;
  Owner().SetDataRowCurrent(found);
  return found;
}

bool TRpReportWraperData2::SeekUnitRow(bool fromStart) {
  IDataset& data = Data();
  bool found = fromStart ? data.Seek(UnitKey_) : data.SeekNext(UnitKey_);
  // Total rows carry "1" in ISHJ and are passed over unless WithHj_ is set. If the seek lands on
  // "1", the loop seeks again, until it meets another row or the unit has no more. The value is
  // trimmed because stored text may carry blanks.
  while (found && !WithHj_ && TrimText(data.GetStringByName("ISHJ")) == "1")
    found = data.SeekNext(UnitKey_);
  return found;
}

bool TRpReportWraperData2::First() {
  Data().First();
  return Positioned(SeekUnitRow(true));
}

bool TRpReportWraperData2::next() {
  // Without a current row there is nothing to continue from, so the answer is false and the owner
  // is told so again. After the end is reached, calls stay false until First or SeekHjRow finds a
  // row.
  if (!Positioned_) return Positioned(false);
  return Positioned(SeekUnitRow(false));
}

// The new row is not posted here, unlike in addBbh, so the caller can fill in further fields and
// then call post.
bool TRpReportWraperData2::AppendRow(const std::string& bbq, const std::string& id,
                                     const std::string& type_) {
  IDataset& data = Data();
  data.Append();
  SetUnitFields(data, bbq, id, type_);
  data.SetStringByName("ISHJ", "0");
  Owner().NotifyChange();
  return true;
}

bool TRpReportWraperData2::SeekHjRow(const std::string& bbq, const std::string& id,
                                     const std::string& type_, bool append) {
  IDataset& data = Data();
  // The total row's key is the unit key with "1" at the end, the counterpart of the "0" in
  // seekBbh. The unit stored by seekBbh is not changed, so a later next still walks that unit.
  const std::string key = Owner().MakeBbhKey(bbq, id, type_) + "1";
  bool found = data.Seek(key);
  if (!found && append) {
    const std::string blanks(10, ' ');
    data.Append();
    SetUnitFields(data, bbq, id, type_);
    data.SetStringByName("SHTAG", blanks);
    data.SetStringByName("OPTION", blanks);
    data.SetStringByName("ISHJ", "1");
    data.Post(true);
    // After posting, the row is sought again by its key, so the result tells whether the new row
    // can really be found and leaves the dataset on it.
    found = data.Seek(key);
  }
  return Positioned(found);
}

std::string TRpReportWraperData2::getHjTag() { return TrimText(Data().GetStringByName("ISHJ")); }
void TRpReportWraperData2::setHjTag(const std::string& value) { SetField("ISHJ", value); }

void TRpReportWraperData2::clear() {
  IDataset& data = Data();
  // With no unit chosen yet, nothing is deleted. Otherwise each pass seeks from the key again,
  // because the record found before is gone: three rows take three deletes and a fourth seek that
  // fails. The key has no ISHJ part, so total rows are not spared, whatever WithHj_ says.
  if (!UnitKey_.empty())
    while (data.Seek(UnitKey_)) data.Delete();
  Owner().NotifyChange();
}

// ---- TRpReportData2ViewImpl

TRpReportData2ViewImpl::TRpReportData2ViewImpl(IDataWraperOwner& owner, TLifeWatch life,
                                               core::Ref<IDataset> dataset,
                                               core::Ref<IRpData2> view)
    : TRpReportWraperData2(owner, std::move(life), std::move(dataset)), View_(std::move(view)) {}

TRpReportData2ViewImpl::~TRpReportData2ViewImpl() = default;

IRpData2& TRpReportData2ViewImpl::View() {
  // Called only for its liveness check; the returned owner is not needed.
  Owner();
  if (!View_) throw core::Exception("变长表没有数据视图");
  return *View_;
}

std::string TRpReportData2ViewImpl::getStringByName(const std::string& cl) {
  return View().GetStringByName(cl);
}

std::string TRpReportData2ViewImpl::getStringByIndex(int idx) {
  // The index goes to the view as it is, without the DataOffset_ that the base method adds.
  return View().GetStringByIndex(idx);
}

bool TRpReportData2ViewImpl::gotoBookmark(int bm) {
  if (bm < 0) return false;
  return View().SetRecNo(bm);
}

// All three parts must match exactly, so an id that differs only by trailing blanks counts as
// another unit.
bool TRpReportData2ViewImpl::IsCurrentUnit(const std::string& bbq, const std::string& id,
                                           const std::string& type_) {
  IDataWraperOwner& owner = Owner();
  const TBbh current = owner.CurrentBbh();
  return bbq == owner.CurrentBbq() && id == current.id && type_ == current.type_;
}

// Nothing is sought or moved: the answer only says whether the asked unit is the owner's current
// one. The four-argument form ends in this one, so this one must not call it back.
bool TRpReportData2ViewImpl::seekBbh(const std::string& bbq, const std::string& id,
                                     const std::string& type_) {
  return IsCurrentUnit(bbq, id, type_);
}

bool TRpReportData2ViewImpl::seekBbh(const std::string& bbq, const std::string& id,
                                     const std::string& type_, bool withHj) {
  ViewWithHj_ = withHj;
  Bbq_ = bbq;
  Id_ = id;
  Type_ = type_;
  UnitKey_ = Owner().MakeBbhKey(bbq, id, type_);
  return seekBbh(bbq, id, type_);
}

bool TRpReportData2ViewImpl::addBbh(const std::string& bbq, const std::string& id,
                                    const std::string& type_, const std::string& /*name*/) {
  // The view can take rows only for the current unit, so another unit is refused before a row is
  // appended.
  if (!IsCurrentUnit(bbq, id, type_)) throw core::Exception("");
  IRpData2& view = View();
  // An ordinary row, as AppendRow leaves it: "OPTION" "1" would mark a row the report sums up
  // for a code, which nobody may edit.
  view.AppendRow();
  SetUnitFields(view, bbq, id, type_);
  view.Post();
  return true;
}

void TRpReportData2ViewImpl::clear() {
  // Clears through the view and does not delete dataset records by UnitKey_, so no earlier seekBbh
  // is needed. The change is marked before the notice, so whoever reacts to the notice already
  // finds the mark set.
  View().ClearValues();
  Owner().MarkDataChanged();
  Owner().NotifyChange();
}

// The view decides which rows there are: no unit key is used and rows with ISHJ "1" are not
// skipped, unlike in the dataset walk.
bool TRpReportData2ViewImpl::First() {
  IRpData2& view = View();
  view.First();
  return Positioned(!view.Eof());
}

bool TRpReportData2ViewImpl::next() {
  IRpData2& view = View();
  // Moves the view without looking at Positioned_; the end of the view alone decides whether a row
  // is current.
  view.Next();
  return Positioned(!view.Eof());
}

std::string TRpReportData2ViewImpl::getHjTag() {
  IRpData2& view = View();
  const uint64_t at = engine::CellBindingGeneration(), names = FieldNamesCount();
  // The index of "ISHJ" is kept between calls and looked up again when either the binding
  // generation or the count of field names has changed, so a walk over many rows pays for one
  // lookup.
  if (at != HjFieldAt_ || names != HjFieldNames_) {
    HjField_ = view.FieldIndexOf("ISHJ");
    // The lookup itself may move the generation. If it was 7 and is still 7, the index is kept for
    // 7; if it became 8, 0 is stored, and the next call sees 8 against 0 and looks again.
    HjFieldAt_ = engine::CellBindingGeneration() == at ? at : 0;
    HjFieldNames_ = names;
  }
  // With no index found, the field is read by name on each call.
  return HjField_ ? view.GetStringByIndex(*HjField_) : view.GetStringByName("ISHJ");
}

}  // namespace tw::model
