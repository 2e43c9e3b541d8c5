// The tool's commands, one function each; each returns the exit status.
#pragma once

#include "tools/ToolOptions.h"

namespace solvanetool {

int RunRender(const ToolOptions &options);
int RunPresetSave(const ToolOptions &options);
int RunPresetShow(const ToolOptions &options);
int RunAbout(const ToolOptions &options);
int RunPanel(const ToolOptions &options);
int RunFarmSlurm(const ToolOptions &options);

} // namespace solvanetool
