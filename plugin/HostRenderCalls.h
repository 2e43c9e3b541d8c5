// The calls a render job of the plug-in makes around each row: before it,
// the escape test of the open panel; after it, the host's redraw of the row.
// No state of its own; reads PanelDialog on the band's thread.
#pragma once

#include "render/RenderJob.h"

// Points job's stop test and row-done call at the panel and at record.
void UseHostRenderCalls(RenderJob &job, FilterRecord *record);
