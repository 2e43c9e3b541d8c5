// A panel header whose includes all point down: the layer check passes it.
#pragma once
