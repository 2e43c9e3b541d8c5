// A tool header that includes only the host kit: the check passes it.
#pragma once
#include "hostkit/png/PngFile.h"
