// The natural logarithm of the renderer's ramp positions, the same bits on
// every target: the C libraries of the two targets round a few inputs apart,
// and one unit in the last place can move a pixel's byte. Owns no state.
#pragma once

// ln(x), within one unit in the last place. 0 gives -inf, a negative value or
// NaN gives NaN, +inf gives +inf, 1 gives exactly 0; subnormals are exact
// inputs like any other. Raises no floating-point exception except for a
// signalling NaN. Assumes the thread rounds to nearest (the default).
double NaturalLog(double x);
