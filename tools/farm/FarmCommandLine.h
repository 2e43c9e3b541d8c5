// The grammar of `solvane farm slurm`: its own options, registered beside
// every render option, and the render options collected back as texts that
// each task's render command line repeats. State: none.
#pragma once

#include "tools/farm/FarmOptions.h"

#include <functional>

namespace CLI {
class App;
}

namespace solvanetool {

// Adds "farm" with its sub-command "slurm": the farm's own options bound to
// farm, then the render options through addRenderOptions, which render's
// own command uses too, with the help of those the farm takes otherwise.
CLI::App *AddFarmSlurmCommand(CLI::App &app, FarmOptions &farm,
                              const std::function<void(CLI::App &)> &addRenderOptions);

// After parsing: the render options given to "farm slurm", in the form
// --name=value (one word, so that no value is ever read as an option).
void CollectRenderOptions(const CLI::App &slurm, FarmOptions &farm);

} // namespace solvanetool
