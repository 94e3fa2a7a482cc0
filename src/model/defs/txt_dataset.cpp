/*
 * Presents a delimited text as a read-only table with one current row. The constructor cuts the
 * text into lines and SetRecNo splits the chosen line into values_, from which the getters read.
 * Names are resolved through fields_, whose positions match those in values_. The typed getters by
 * index build on GetStringByIndex, and operations the table does not offer raise an exception
 * through Unsupported.
 */
#include "model/defs/txt_dataset.h"

#include <cmath>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// Being noreturn, it lets methods with a result consist of this call alone, without a return
// statement.
[[noreturn]] void Unsupported(const char* name) {
  throw core::Exception(std::string("not surported method :") + name);
}

// Strips blanks and control characters at both ends. The unsigned cast keeps bytes from 0x80 up,
// as in double-byte text, from comparing as negative and being stripped.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

TTxtDataset::TTxtDataset(std::string_view text, std::string_view colSep, std::string_view lineSep)
    : TMyInterfacedObject(true), colSep_(colSep) {
  core::CutStrToList(text, lineSep, &lines_);
  // Must come before the fields are made, because the number of values in the first line sets the
  // number of columns. That line is ordinary data, not a heading.
  SetRecNo(0);
  // At least one column exists even when no row could be loaded. A later, longer row adds no
  // fields, so its extra values can be reached by index but not by name.
  const size_t count = std::max<size_t>(values_.size(), 1);
  for (size_t i = 0; i < count; ++i) {
    TFieldInfo f;
    f.index = 0;
    f.name = "column" + std::to_string(i + 1);
    f.type = 'C';
    f.size = 100;
    f.decimals = 0;
    f.flag = 1;
    fields_.push_back(f);
  }
}

TTxtDataset::~TTxtDataset() = default;

void TTxtDataset::SetFieldName(int index, std::string_view name) {
  if (index >= 0 && index < getFieldCount()) fields_[index].name = std::string(name);
}

TFieldInfo TTxtDataset::getFieldInfo(int) { Unsupported("getFieldInfo"); }

// A null info just asks whether the name exists; when it does not, *info stays untouched.
bool TTxtDataset::getFieldInfoByName(std::string_view name, TFieldInfo* info) {
  for (const auto& f : fields_) {
    if (text::AnsiSameText(f.name, name)) {
      if (info) *info = f;
      return true;
    }
  }
  return false;
}

int TTxtDataset::getTagCount() { Unsupported("getTagCount"); }
bool TTxtDataset::getTagInfo(int, TTagInfo*) { Unsupported("getTagInfo"); }
bool TTxtDataset::getTagInfoByName(std::string_view, TTagInfo*) {
  Unsupported("getTagInfoByName");
}

int TTxtDataset::MoveBy(int n) {
  // The result is 0 even when the move leaves the table, so it does not tell whether a row was
  // loaded.
  SetRecNo(current_ + n);
  return 0;
}

IDataBrowse* TTxtDataset::setFilter(DatasetFilter) { Unsupported("setFilter"); }
void TTxtDataset::SetScope(std::string_view, std::string_view) { Unsupported("SetScope"); }

bool TTxtDataset::SetRecNo(int n) {
  // Set before the range check, so current_ may lie outside the table while values_ still holds
  // the last loaded row. With 3 rows, moving on from row 2 gives current_ 3, and MoveBy(-1)
  // returns to row 2.
  current_ = n;
  if (n < 0 || n >= RecordCount()) return false;
  values_.clear();
  core::SplitToArray(&values_, lines_[n], colSep_);
  return true;
}

std::string TTxtDataset::GetStringByIndex(int index) {
  // A row shorter than the first reads as '' in its lacking columns instead of failing.
  return index >= 0 && index < static_cast<int>(values_.size()) ? values_[index] : "";
}

std::string TTxtDataset::GetStringByName(std::string_view name) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    // The first match wins, so of two columns given the same name through SetFieldName only the
    // left one is found.
    if (text::AnsiSameText(fields_[i].name, name)) return GetStringByIndex(static_cast<int>(i));
  }
  return "";
}

long double TTxtDataset::GetFloatByIndex(int index) {
  const std::string v = Trim(GetStringByIndex(index));
  long double f = 0;
  if (!core::TryParseFloat(v, &f)) {
    throw core::Exception("'" + v + "' is not a valid floating point value");
  }
  return f;
}

int TTxtDataset::GetIntegerByIndex(int index) {
  // Cuts toward zero before the range check: "-2.7" gives -2, and "2147483647.9" still fits.
  const long double f = std::trunc(GetFloatByIndex(index));
  // Has to precede the cast, since converting an out-of-range floating value to int is undefined
  // in C++.
  if (f > 2147483647.0L || f < -2147483648.0L) throw core::Exception("Integer overflow");
  return static_cast<int>(f);
}

// Compares the untrimmed text, so " 1" and "true" are both false.
bool TTxtDataset::GetBooleanByIndex(int index) { return GetStringByIndex(index) == "1"; }

int TTxtDataset::GetIntegerByName(std::string_view) { Unsupported("GetString"); }
long double TTxtDataset::GetFloatByName(std::string_view) { Unsupported("GetString"); }
bool TTxtDataset::GetBooleanByName(std::string_view) { Unsupported("GetString"); }
bool TTxtDataset::Seek(std::string_view) { Unsupported("GetString"); }
bool TTxtDataset::SeekNext(std::string_view) { Unsupported("GetString"); }
bool TTxtDataset::setTag(std::string_view) { Unsupported("setTag"); }
std::string TTxtDataset::expValue(std::string_view) { Unsupported("expValue"); }
void TTxtDataset::addListener(bool, DatasetListener, const void*) { Unsupported("addListener"); }
void TTxtDataset::delListener(const void*) { Unsupported("delListener"); }

IDataBrowse* TTxtDataset::SetOnBeforeDelete(BeforeDeleteHandler handler) {
  beforeDelete_ = std::move(handler);
  // Returns the dataset itself so that calls can be chained.
  return this;
}

IDataBrowse* TTxtDataset::SetOwnerData(int a, int b) {
  ownerA_ = a;
  ownerB_ = b;
  return this;
}

}  // namespace tw::model
