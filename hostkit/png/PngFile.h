// PNG files for the tool: read into straight RGBA8, written from it under a
// temporary name and renamed, so that no reader ever sees half a file.
// Read natively through libdeflate for plain files and libpng for the rest,
// in the Windows build through the project's own codec on zlib (PngCodec.h),
// all giving the same pixels; written by the project's encoder. Owns no state.
#pragma once

#include "hostkit/DurableFiles.h"
#include "hostkit/png/PngCodec.h"
#include "hostkit/png/PngImage.h"

#include <string>

namespace hostkit {

// Errors are one line naming the file: "in.png: not a PNG file".
bool ReadPngHeaderFile(const std::string &path, PngHeader &header, std::string &error);
// Whether the file at path is a whole PNG of width x height, told cheaply:
// its header names that size and it ends with the closing chunk, which a
// file cut short or never finished lacks. PngIsWhole decodes it all.
bool PngLooksWhole(const std::string &path, int32_t width, int32_t height);
bool PngIsWhole(const std::string &path, int32_t width, int32_t height);
// Whether path holds nothing at all or starts as a PNG does (a file cut
// short or damaged, or an image of another size): not a file of another kind.
bool StartsAsPng(const std::string &path);

// Whether the file is an animated PNG (an acTL chunk before the image
// data): readers here take its first image only.
bool IsAnimatedPngFile(const std::string &path);
// scratch: see PngReadScratch; may be null. image's pixels may come sized
// already (their pages faulted in elsewhere): a plain file writes them over.
bool ReadPngFile(const std::string &path, RgbaImage &image, std::string &error,
                 PngReadScratch *scratch = nullptr);
// Writes the file as WriteFileAtomically does; with mayReplace false a file
// that is under path by then is left alone (Occupied, error naming it).
hostkit::PlaceOutcome PutPngFile(const std::string &path, const RgbaImage &image, bool mayReplace,
                                 std::string &error, const PngWriteOptions &options = {},
                                 PngScratch *scratch = nullptr);
// scratch: see PngScratch; may be null.
bool WritePngFile(const std::string &path, const RgbaImage &image, std::string &error,
                  const PngWriteOptions &options = {}, PngScratch *scratch = nullptr);

// The whole file into bytes; false with a reason naming the file.
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes, std::string &error);
// Writes bytes to path through a fresh temporary file in the same directory,
// flushed to the disk with the folder, and a rename; on failure nothing is
// left behind at either name. mayReplace false: see PutPngFile.
hostkit::PlaceOutcome PutFileInPlace(const std::string &path, const std::vector<uint8_t> &bytes,
                                     bool mayReplace, std::string &error);
bool WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes,
                         std::string &error);

} // namespace hostkit
