// A studio header that reaches into the tool: the include check must name
// line 5 and nothing else.
#pragma once
#include "hostkit/HostSession.h"
#include "tools/ToolSession.h"
