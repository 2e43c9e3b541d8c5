// The start of the small programs that compare two PNG files for the tests
// (tool_png_same, tool_png_change): the arguments checked and both files
// read. No state.
#pragma once

#include "hostkit/png/PngFile.h"

#include <cstdio>
#include <string>

// Reads argv[1] and argv[2] when argc is arguments + 1; false after printing
// the usage or the reading's error.
inline bool ReadTwoPngs(int argc, char **argv, int arguments, const char *usage,
                        hostkit::RgbaImage &a, hostkit::RgbaImage &b) {
  if (argc != arguments + 1) {
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
  }
  std::string error;
  if (!hostkit::ReadPngFile(argv[1], a, error) || !hostkit::ReadPngFile(argv[2], b, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}
