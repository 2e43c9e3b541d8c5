// UseHostRenderCalls: the escape key of the open panel stops the render, and
// each lit row is redrawn through service 138 of the record the frame came
// with. Owns no state.
#include "plugin/HostRenderCalls.h"

#include "base/HostServices.h"
#include "base/PluginState.h"

namespace {

// Without an open panel there is nobody to press escape: the band goes on.
bool EscapePressed(void *) { return PanelDialog != nullptr && TBTestEscape(PanelDialog) != 0; }

void RedrawRow(void *record, int32_t row, int32_t lastColumn) {
  RedrawImageArea(static_cast<FilterRecord *>(record), 0, row, lastColumn, row);
}

} // namespace

void UseHostRenderCalls(RenderJob &job, FilterRecord *record) {
  job.StopRequested = EscapePressed;
  job.RowDone = RedrawRow;
  job.Context = record;
}
