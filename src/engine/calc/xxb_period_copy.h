#pragma once
// Copying the current unit's row of the unit information table from the previous period: the
// cells that take part (cell property "autoGetPre" absent or exactly "true") get the values
// of the unit's row one period back.

namespace tw::model {
class TTask;
}

namespace tw::engine {

class TTaskExpProvider;

// The source period is the current one shifted back by one period, unless the provider's
// OnFindValue ("findprebbq") names another; the host is asked to load that period's row
// (RequestReportData). Without the source row nothing changes. With onlyEmpty a cell that
// already has a value keeps it. Picture and attachment cells bring their stored file (the
// "detailfield" field) along as a copy of their own beside it ('' when it cannot be copied).
void CopyXxbRowFromPrevPeriod(model::TTask& task, TTaskExpProvider& provider, bool onlyEmpty);

}  // namespace tw::engine
