// libpng's side of the tool's PNG codec (native builds): the full read API
// with the transforms of PngCodec.h. No state. libpng reports
// errors by longjmp: nothing with a destructor is created between the setjmp
// and the end of the function's libpng calls.
#include "hostkit/png/PngCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace hostkit {
namespace {

// Decodes a PNG held in memory into straight RGBA8 through libpng. The header and size are checked
// and the pixels allocated first; libpng then pulls bytes through ReadFromMemory and writes its
// rows straight into the image. One ReadSource on the decoder's stack serves both callbacks,
// holding the read position and the message OnError saves before it jumps back to the setjmp.
struct ReadSource {
  const uint8_t *Data;
  size_t Size;
  size_t Offset;
  char Error[256];
};

// Must not return: libpng relies on its error handler to leave by a jump. A message over 255
// characters is cut.
void OnError(png_structp png, png_const_charp message) {
  auto *source = static_cast<ReadSource *>(png_get_error_ptr(png));
  std::snprintf(source->Error, sizeof source->Error, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto *source = static_cast<ReadSource *>(png_get_io_ptr(png));
  // Offset never passes Size, so the subtraction cannot wrap.
  if (source->Size - source->Offset < length) png_error(png, "truncated file");
  std::memcpy(out, source->Data + source->Offset, length);
  source->Offset += length;
}

} // namespace

bool DecodePngLibpng(const uint8_t *data, size_t size, RgbaImage &image, std::string &error) {
  PngHeader header;
  if (!ParsePngHeader(data, size, header, error)) return false;
  if (RgbaByteCount(header.Width, header.Height) == 0) {
    error = "unsupported image size " + std::to_string(header.Width) + "x" +
            std::to_string(header.Height) + " (at most 32767 a side and 67108864 pixels)";
    return false;
  }
  image.Width = header.Width;
  image.Height = header.Height;
  image.Pixels.assign(RgbaByteCount(header.Width, header.Height), 0);
  std::vector<png_bytep> rows(size_t(header.Height));
  for (size_t y = 0; y < rows.size(); ++y)
    rows[y] = image.Pixels.data() + y * size_t(header.Width) * 4;

  ReadSource source{data, size, 0, {0}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "out of memory";
    return false;
  }
  // Errors raised below land here; the image keeps its size and whatever rows were already
  // written.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = source.Error;
    return false;
  }
  png_set_read_fn(png, &source, ReadFromMemory);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  // colourType is the file's own, read before the transforms. An RGB row of 100 pixels grows from
  // 300 bytes to 400.
  if ((colourType & PNG_COLOR_MASK_ALPHA) == 0) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers lie Width * 4 bytes apart, so a longer row would run into the next one or
  // past the buffer.
  if (png_get_rowbytes(png, info) != size_t(header.Width) * 4)
    png_error(png, "unexpected row size");
  png_read_image(png, rows.data());
  // Reads on to IEND, so a file cut off after its image data still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

} // namespace hostkit
