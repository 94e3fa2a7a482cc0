#pragma once
// TRpGetplanaroutCells: gathers the source rows of an other-table plan, either from a report of
// the open task (after the unit's data is made available through the formula provider, summary
// rows left out, filtered by the selection formula) or from a related task's report through the
// host command "listserverData client/listdata.do?...". The program installs one as the plan
// registry's fetch handler.
#include "server/plans/plan_classes.h"

namespace tw::server {

class TRpGetplanaroutCells {
 public:
  // Empties the grid and fills it with one row per source row (values in the order of the
  // cells, named by the key cells' values).
  void Fetch(const TPlanFetch& fetch, core::TMemoGrid& grid);

 private:
  void FetchFromServer(const TPlanFetch& fetch, core::TMemoGrid& grid);
  void ReadLocally(const TPlanFetch& fetch, core::TMemoGrid& grid);
};

}  // namespace tw::server
