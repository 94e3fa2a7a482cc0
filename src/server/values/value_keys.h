#pragma once
// The texts the server-computed values pool keys its caches by and sends: cache keys, request
// lines, the cell names of a value request and the percent-encoding of option texts.
#include <string>
#include <string_view>
#include <vector>

namespace tw::server {

// The period padded with "-" or cut to 8 characters.
std::string Period8(std::string_view period);
// "<report>-><cell>": a reference that already holds "->" stays as it is.
std::string QualifiedReference(std::string_view report, std::string_view reference);
// Period8, unit id, unit type and the qualified reference joined, lower-cased.
std::string CellValueKey(std::string_view period, std::string_view report,
                         std::string_view unitId, std::string_view unitType,
                         std::string_view reference);
// spec.period.unit id.unit type.qualified reference.key (not lower-cased).
std::string FieldValueKey(std::string_view spec, std::string_view period, std::string_view unitId,
                          std::string_view unitType, std::string_view qualified,
                          std::string_view key);
// task id.period.unit id.unit type.action: the key of an information-table answer.
std::string XxbQueryKey(std::string_view taskId, std::string_view period, std::string_view unitId,
                        std::string_view unitType, std::string_view action);
// report.period.unit id.unit type; UnitDataKeyParts cuts one back (false when it has fewer
// than four parts; the report part may itself hold no ".").
std::string UnitDataKey(std::string_view report, std::string_view period, std::string_view unitId,
                        std::string_view unitType);
bool UnitDataKeyParts(std::string_view key, std::string* report, std::string* period,
                      std::string* unitId, std::string* unitType);
// "rpt", "cell" and "filter" set in this order into an empty ";"-joined text.
std::string SumChildKey(std::string_view report, std::string_view cell, std::string_view filter);

// The cell names of a value request: upper-cased and cut at every byte that is neither an
// ASCII digit nor an ASCII letter; empty pieces between two separators count. A text without
// separators is one name.
std::vector<std::string> SplitValueNames(std::string_view text);
// Every occurrence of each name (any case) replaced by its value, "0" for an empty value. The
// replacement runs in one pass over the text so that a value is never replaced again.
std::string SubstituteValueNames(std::string_view text, const std::vector<std::string>& names,
                                 const std::vector<std::string>& values);

// Letters, digits and ! $ ' ( ) * - . @ _ stay, a blank becomes "+", every other byte "%"
// and two lower-case hex digits.
std::string PercentEncodeOption(std::string_view text);

// The ";"-joined parameter text taskid, bbq, userid, btype and options, written with the
// key=value writer (a value holding ";" stays one value).
std::string PoolParameterText(std::string_view taskId, std::string_view bbq,
                              std::string_view unitId, std::string_view unitType,
                              std::string_view options);

// The lines of a reply: split at CRLF, or at LF when the text holds no CRLF; a last empty line
// after a final break is not counted.
std::vector<std::string> ReplyLines(std::string_view text);

}  // namespace tw::server
