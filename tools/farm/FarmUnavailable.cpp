// solvane farm slurm in the Windows build: Slurm's clients and nodes are
// Linux machines, so the farm is driven from the Linux build.
#include "tools/Commands.h"

namespace solvanetool {

int RunFarmSlurm(const ToolOptions &) {
  return Refuse("farm slurm: Slurm jobs are submitted from the Linux build of solvane");
}

} // namespace solvanetool
