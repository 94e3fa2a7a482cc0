#pragma once
// The report's part of the macros in link and condition texts: its name for "@rpt" and the
// values of "<#=" expression "#>" blocks calculated for it. The task expands its own macros
// first (TTask::ExpandMacros).
#include <string>

namespace tw::model {

class TReport;

// Every "@rpt" (any case, not followed by a letter, digit or "_") becomes the report's name,
// then the expression blocks are expanded; with quote both come as formula text literals.
std::string ExpandReportMacros(TReport& report, const std::string& text, bool quote);
// Every "<#=" ... "#>" block (nested ones counted) becomes the value of its trimmed expression
// compiled and calculated for the report through its task; an empty expression, one that does
// not compile, or a report its task does not list gives ''. With quote the value is a formula
// text literal ("" for '').
std::string ExpandExpressionBlocks(TReport& report, const std::string& text, bool quote);

}  // namespace tw::model
