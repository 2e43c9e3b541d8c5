// A settings header that reaches up into the panel: the layer check must
// name line 6 and nothing else.
#pragma once
#include "base/Clean.h"
#include "platform/interface/HostInterface.h"
#include "panel/Clean.h"
