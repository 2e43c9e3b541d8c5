// The SSE2 row kernel of the frame's preparation: the transpose of sixteen
// rows of the alpha plane into the column plane. No state.
#pragma once

#include <cstddef>
#include <cstdint>

// Rows first … first + count − 1 of a width × height alpha plane into the
// column plane, which holds column after column; sixteen by sixteen.
void TransposeAlphaRows(const uint8_t *alpha, uint8_t *byColumn, size_t width, size_t height,
                        size_t first, size_t count);
