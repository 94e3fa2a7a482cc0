#pragma once
// Database values as scripts read and write them: variants, texts, integers, floats and dates.
// Conversions that cannot be made raise the run-time library's messages ("'x' is not a valid
// integer value").
#include <string>

#include "platform/db/database.h"
#include "platform/scriptengine/value.h"

namespace tw::script {

se::Value VariantOf(const db::Value& value);
db::Value FromVariant(const se::Value& value);
int64_t IntegerOf(const db::Value& value);
double FloatOf(const db::Value& value);
// A date stored as "yyyy-mm-dd[ hh:nn:ss]" or a number of days; 0 for null.
double DateTimeOf(const db::Value& value);
// "yyyy-mm-dd hh:nn:ss".
db::Value FromDateTime(double value);

}  // namespace tw::script
