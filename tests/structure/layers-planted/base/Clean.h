// A base header whose includes all point down: the layer check passes it.
#pragma once
