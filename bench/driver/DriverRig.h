// What the driver benchmark's modes share: a full-HD frame through PI_Work
// on the host kit (the Rig), its calls of service 968 timed, and the
// processors' count (the clock is SelfTimed.h's). One Rig a process: the
// plug-in's state is the process's.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/common/SelfTimed.h"
#include "hostkit/HostSession.h"

constexpr int32_t Width = 1920, Height = 1080;

int32_t Cores();

// The last frame's calls of service 968, in ms: the render's (its last) and
// the preparation's before it.
extern double LastServiceMs, ServiceMs;
extern std::vector<double> CallMs; // each call of the frame in turn

struct Rig {
  hostkit::HostSession Host;
  std::vector<uint8_t> Source; // the drawn image, restored before each frame
  // All four options and Raytracing, the light at the centre, the falloff
  // circle covering the frame.
  Rig();
  // threads 0: the plug-in on the host's thread. Frame ms, serial ms and
  // the serial part spent in the preparation's calls of service 968.
  struct Times {
    double Frame, Serial, PreparationCalls;
  };
  Times Frame(int32_t threads);
};

// The benchmark's modes besides the scaling run; each returns the exit code.
// The frame's preparation alone at several sizes, on one thread and in bands.
int PreparationTimes(int32_t rounds);
// Whole frames in threads of this process beside whole frames in processes
// and beside the plug-in's frames on all processors, in turns.
int WholeFramesInThreads(const char *self, int32_t rounds);
