// The About box: the plug-in's name and version, the credits and the
// processor mode, shown by PI_About and by the File popup's About choice.
#pragma once

#include "platform/interface/HostInterface.h"

// 0 without a record; otherwise the toolbox's answer.
int32_t ShowAboutBox(FilterRecord *record);
