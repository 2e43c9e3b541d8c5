// The pixel formula in plain doubles, one pixel at a time: the reference the
// vector paths are held to, and the path of processors without SSE2 lanes to
// spare. Owns no state.
#include "render/fast/LitPixels.h"

extern const PixelPathBuild ScalarPixels = PathBuild<Reals1>();
