// The note for what the plug-in held as it loaded a preference store or a
// preset: values outside their panel boxes' ranges, which it loads as the
// boxes hold what a person types. State: none.
#pragma once

#include "tools/ToolSession.h"

#include <string>

namespace solvanetool {

// One note on stderr naming every box value of source (section "Solvane")
// that the open panel holds other than the stored text gives: "what" names
// the source ("--preset x.light"). Nothing when quiet or when all loaded as
// stored.
void NoteHeldValues(ToolSession &session, const hostkit::IniStore &source, const std::string &what,
                    bool quiet);

} // namespace solvanetool
