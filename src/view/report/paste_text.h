#pragma once
// Tab-separated clipboard blocks: their records (lines ending at LF, a trailing CR dropped,
// quoted fields may hold line ends), the widest record's field count and the transposed block.
#include <string>
#include <string_view>
#include <vector>

namespace tw::view {

// The next record from the cursor (npos when used up), its trailing CR dropped.
std::string NextPasteRecord(std::string_view text, size_t* cursor);
// The unquoted fields of one record.
std::vector<std::string> SplitPasteRecord(std::string_view record);
int MaxLineFields(std::string_view text);
// Rows become columns; fields holding TAB, CR, LF or a quote are quoted again.
std::string TransposeTableText(std::string_view text);

}  // namespace tw::view
