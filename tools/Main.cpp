// solvane: lights PNG images and sequences through the Solvane plug-in,
// driving it as the host application does. Parses the command line and runs
// one command; owns no state.
#include "tools/Commands.h"
#include "tools/Interrupt.h"
#include "tools/validate/Validate.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

int main(int argc, char **argv) {
#if defined(_WIN32)
  // The plug-in's Latin-1 texts are printed as UTF-8.
  SetConsoleOutputCP(CP_UTF8);
#endif
  using namespace solvanetool;
  // The validator has a command line of its own and runs itself as a child.
  if (argc >= 2 && std::string(argv[1]) == "validate") return RunValidate(argc, argv);
  // From the start, so that a Ctrl-C while the plug-in is being opened also
  // ends as a stop (status 1) rather than killing the process.
  CatchInterrupts();
  try {
    ToolOptions options;
    int status = ParseCommandLine(argc, argv, options);
    if (status >= 0) return status;
    switch (options.Which) {
    case Command::Render: return RunRender(options);
    case Command::PresetSave: return RunPresetSave(options);
    case Command::PresetShow: return RunPresetShow(options);
    case Command::About: return RunAbout(options);
    case Command::Panel: return RunPanel(options);
    case Command::FarmSlurm: return RunFarmSlurm(options);
    }
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "solvane: out of memory: the run needs more memory than this process "
                         "may have (ulimit -v, a container's limit)\n");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "solvane: %s\n", e.what());
  }
  return ExitBadInput;
}
