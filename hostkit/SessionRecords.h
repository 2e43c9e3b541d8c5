// What a host session records of the plug-in's calls and what it is asked
// to answer with: redraws, panel texts, ghost lines, requester runs,
// messages, applies and hostile replies. Plain records, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostkit {

struct RedrawRequest {
  int32_t X1, Y1, X2, Y2;
  bool OnHostThread;
};

struct PanelText {
  std::string Text; // as the plug-in sent it (Latin-1)
  int32_t X, Y, Mode;
  int32_t Window;
};

struct GhostSegment {
  int32_t X1, Y1, X2, Y2;
  bool operator==(const GhostSegment &) const = default;
};

// What the plug-in showed in one run of the file requester.
struct RequesterShown {
  std::optional<std::string> Title; // read on the 32-bit target only
  std::string Filter;
  std::string ProposedPath;
  std::optional<std::string> Chosen; // nullopt: cancelled or refused
};

struct HostMessage {
  int32_t Code = 0;
  int32_t Window = 0;
  std::vector<int32_t> Data; // delivered padded with zeros to at least 8 words
};

// One run of service 130 (or HostSession::Apply).
struct ApplyRecord {
  bool Sequence = false;
  int32_t Frames = 1;                  // n given to PI_SequenceStart
  int32_t SequenceStartResult = 1;     // 1 for a single frame
  std::vector<int32_t> FramesRendered; // frame numbers, in order
  std::vector<int32_t> WorkResults;    // PI_Work's result per rendered frame
};

// The panel's pixels as the host draws them for service 230: RGBA bytes.
constexpr int32_t PanelPixelWidth = 300;
constexpr int32_t PanelPixelHeight = 273;

// How a hostile host answers the reply of a service that fills a buffer.
struct ReplyOverride {
  // true: the buffer is left untouched. false: Bytes are written as they are
  // (no terminating zero added), cut at the buffer's size.
  bool Untouched = false;
  std::vector<uint8_t> Bytes;
};

} // namespace hostkit
