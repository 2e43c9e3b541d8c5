// A render header whose includes all point down: the layer check passes it.
#pragma once
#include "platform/interface/HostInterface.h"
