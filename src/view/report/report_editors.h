#pragma once
// The start-up of the report views' editors: the file cells' editor creators, then the default
// editor's (which also answers for file cells, so it must come last), and the check-box kinds
// of the formatted boxes. Every call after the first does nothing.
namespace tw::view {

void RegisterReportEditors();

}  // namespace tw::view
