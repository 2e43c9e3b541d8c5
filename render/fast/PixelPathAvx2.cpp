// The pixel formula four pixels at a time in AVX2. This file alone is built
// for AVX2 (and, on 32-bit Windows, realigns its stack for 32-byte spills);
// it runs only where PixelPathAvailable finds the processor has AVX2.
// Owns no state.
#include "render/fast/LitPixels.h"

#if !defined(__AVX2__)
#error "PixelPathAvx2.cpp must be built with AVX2 enabled"
#endif

extern const PixelPathBuild Avx2Pixels = PathBuild<Reals4>();
