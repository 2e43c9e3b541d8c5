// solvane-studio: the desktop host of the plug-in (StudioLoop.cpp runs it).
#include "studio/StudioLoop.h"

int main(int argc, char **argv) {
  studio::StudioOptions options;
  const int parsed = studio::ParseStudioOptions(argc, argv, options);
  if (parsed >= 0) return parsed;
  return studio::RunStudio(options);
}
