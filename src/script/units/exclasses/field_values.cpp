/*
 * Converts between database values, which are null, integer, float or text, and the variants,
 * numbers and dates that scripts use. Reading a number goes by the stored kind and parses only
 * text, raising a conversion error when the text does not fit. Dates are written as text, so a
 * date read back takes the parsing path.
 */
#include "script/units/exclasses/field_values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/datetime.h"
#include "platform/scriptengine/errors.h"

namespace tw::script {

se::Value VariantOf(const db::Value& value) {
  switch (value.kind) {
    case db::Value::Kind::kNull: return se::Value::Null();
    case db::Value::Kind::kInteger: return se::Value(value.integer);
    case db::Value::Kind::kFloat: return se::Value(value.real);
    case db::Value::Kind::kText: break;
  }
  return se::Value(value.text);
}

// A Boolean is stored as 1 or 0, so it reads back as an integer. Kinds without a case of their own
// are stored as their text.
db::Value FromVariant(const se::Value& value) {
  switch (value.kind()) {
    case se::VK::Unassigned:
    case se::VK::Null: return db::Value::Null();
    case se::VK::Int: return db::Value::Int(value.int_raw());
    case se::VK::Bool: return db::Value::Int(value.bool_raw() ? 1 : 0);
    case se::VK::Float: return db::Value::Real(value.float_raw());
    default: return db::Value::Text(value.AsString());
  }
}

int64_t IntegerOf(const db::Value& value) {
  switch (value.kind) {
    case db::Value::Kind::kNull: return 0;
    case db::Value::Kind::kInteger: return value.integer;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    case db::Value::Kind::kFloat: return static_cast<int64_t>(std::llround(value.real));
    case db::Value::Kind::kText: break;
  }
  int64_t out = 0;
  if (!se::ParseIntegerText(value.text, out)) se::RaiseConvertError("'" + value.text + "' is not a valid integer value");
  return out;
}

double FloatOf(const db::Value& value) {
  switch (value.kind) {
    case db::Value::Kind::kNull: return 0;
    case db::Value::Kind::kInteger: return static_cast<double>(value.integer);
    case db::Value::Kind::kFloat: return value.real;
    case db::Value::Kind::kText: break;
  }
  char* end = nullptr;
  const double out = std::strtod(value.text.c_str(), &end);
  // strtod also ends on the terminator of an empty text, so that case is tested on its own;
  // otherwise it would read as 0.
  if (value.text.empty() || *end) se::RaiseConvertError("'" + value.text + "' is not a valid floating point value");
  return out;
}

double DateTimeOf(const db::Value& value) {
  if (value.kind != db::Value::Kind::kText) return FloatOf(value);
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
  // got counts the parts that were read: 3 is a date alone, and "2024-05-06 12:30" gives 5 and
  // leaves the seconds at 0.
  const int got = std::sscanf(value.text.c_str(), "%d-%d-%d %d:%d:%d", &y, &m, &d, &h, &n, &s);
  core::TDateTime date = 0, time = 0;
  if (got < 3 || !core::TryEncodeDate(y, m, d, &date) || (got > 3 && !core::TryEncodeTime(h, n, s, 0, &time)))
    se::RaiseConvertError("'" + value.text + "' is not a valid date and time");
  return date + time;
}

db::Value FromDateTime(double value) {
  int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
  // Milliseconds are decoded but not written, so the text is exact to the second only.
  core::DecodeDateTime(value, &y, &m, &d, &h, &n, &s, &ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return db::Value::Text(text);
}

}  // namespace tw::script
