// The pixel formula two pixels at a time in SSE2, which both targets have.
// Owns no state.
#include "render/fast/LitPixels.h"

extern const PixelPathBuild Sse2Pixels = PathBuild<Reals2>();
