// The host around the linked plug-in for one fuzz input: a fresh toolbox and
// host kit session, the image the panel opens over, opening the plug-in and
// its panel, and the checks every target makes when the plug-in is closed
// again. Owns the session of the input being run.
#pragma once

#include "fuzz/FuzzInput.h"
#include "platform/toolbox/ToolboxUser.h"
#include "tests/common/LinkedPlugin.h"

#include <string>
#include <vector>

namespace fuzzing {

inline std::string Text(const std::vector<uint8_t> &bytes) {
  return std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

inline hostkit::ReplyOverride Reply(const std::vector<uint8_t> &bytes) {
  hostkit::ReplyOverride reply;
  reply.Bytes = bytes;
  return reply;
}

inline hostkit::ReplyOverride UntouchedReply() {
  hostkit::ReplyOverride reply;
  reply.Untouched = true;
  return reply;
}

// A permutation of the four channel positions chosen by one byte.
inline void ChooseChannelOrder(uint8_t choice, int8_t positions[4]) {
  int8_t pool[4] = {0, 1, 2, 3};
  int32_t n = choice % 24;
  for (int32_t k = 0; k < 4; ++k) {
    int32_t left = 4 - k;
    int32_t pick = n % left;
    n /= left;
    positions[k] = pool[pick];
    for (int32_t j = pick; j + 1 < left; ++j)
      pool[j] = pool[j + 1];
  }
}

inline void UseChannelOrder(hostkit::HostSession &host, uint8_t choice) {
  int8_t p[4];
  ChooseChannelOrder(choice, p);
  hostkit::ChannelOrder order;
  order.Red = p[0];
  order.Green = p[1];
  order.Blue = p[2];
  order.Alpha = p[3];
  host.SetChannelOrder(order);
}

// Resets the toolbox before the session that uses it is made.
struct FreshToolbox {
  FreshToolbox() { TBUReset(); }
};

// One input's host, its journal off so that a long fuzzing run keeps its
// memory flat.
struct FuzzSession : private FreshToolbox {
  hostkit::HostSession Host{LinkedPluginEntryPoints()};

  // The target's own flags byte, where it reads one first.
  uint8_t Flags = 0;

  FuzzSession() { Host.SetRecording(false); }
  // Reads the target's flags byte, then the channel order's.
  explicit FuzzSession(FuzzInput &in) : Flags(in.Byte()) {
    Host.SetRecording(false);
    UseChannelOrder(Host, in.Byte());
  }

  // An image of 1 to maxSide pixels a side, all of one pixel value: width,
  // height and value read from in, in that order.
  void UseFuzzedImage(FuzzInput &in, int32_t maxSide) {
    const int32_t width = 1 + in.Byte() % maxSide;
    const int32_t height = 1 + in.Byte() % maxSide;
    Host.SetImage(hostkit::HostImage::Filled(width, height, in.Word32()));
  }

  // PI_Open, and PI_Parameters with its panel when withPanel; a failure
  // stops the run.
  void Open(bool withPanel) {
    Check(Host.Open() == 1, "PI_Open failed");
    if (!withPanel) return;
    Host.Parameters();
    Check(Host.Panel() != nullptr, "PI_Parameters opened no panel");
  }
};

// Closes the plug-in the way the host does and checks that it left nothing
// behind: no panel, every toolbox allocation released.
inline void CloseAndCheck(hostkit::HostSession &host) {
  if (host.Panel() != nullptr) host.UserClosePanel(0);
  Check(host.Panel() == nullptr, "the panel is still open after its close message");
  Check(host.Close() == 1, "verifie_memoire did not answer 1 at PI_Close");
  Check(TBULiveAllocations(&host.Record()) == 0, "toolbox allocations outlive PI_Close");
  Check(host.RequestersOpen() == 0, "a file requester was left prepared");
}

} // namespace fuzzing
