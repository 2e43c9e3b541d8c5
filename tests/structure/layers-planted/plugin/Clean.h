// A plugin header whose includes all point down: the layer check passes it.
#pragma once
#include "settings/Upward.h"
