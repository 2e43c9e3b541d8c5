// The threads around a sequence render: a reader that decodes and converts
// the next frames while the plug-in lights the current one, and a writer
// that converts and encodes the lit frames behind it. Each frame travels
// with the image it was decoded into, so that the writer gives back the
// pixels the light left alone exactly as they were read. Each owns its thread
// and a short queue under its own lock; the host's thread only
// calls Take / Put / Finish.
#pragma once

#include "hostkit/PixelConvert.h"
#include "hostkit/png/PngCodec.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace solvanetool {

// Seconds spent in each stage, summed over the frames; EncodeProcessor is the
// processor time of the encoding (which a busy machine does not stretch).
struct PipelineTimes {
  double Decode = 0, ConvertIn = 0, ConvertOut = 0, Encode = 0, EncodeProcessor = 0;
  double WaitForReader = 0, WaitForWriter = 0;
};

double NowSeconds();
// Processor time of the calling thread.
double ThreadProcessorSeconds();

class FrameReader {
public:
  // Reads paths[first..last] in order, converted for the host.
  FrameReader(std::vector<std::string> paths, int32_t first, int32_t last,
              hostkit::ChannelOrder order, hostkit::AlphaMode mode, int32_t width, int32_t height);
  ~FrameReader();
  // The next frame, in order, and the decoded image it was made from; false
  // with the error (one line naming the file). After TakeFirstImage, the
  // first frame's image comes back empty: the host holds it already.
  bool Take(int32_t frame, hostkit::HostImage &image, hostkit::RgbaImage &original,
            std::string &error);
  // Before the first Take: the first frame's host pixels, for the host to
  // open the plug-in on and then light as the first frame (the plug-in reads
  // only the image's size until it renders), without a copy; the decoded
  // image stays queued for the writer.
  bool TakeFirstImage(hostkit::HostImage &image, std::string &error);
  PipelineTimes Times() const;

private:
  struct Item {
    int32_t Frame;
    hostkit::HostImage Image;
    hostkit::RgbaImage Original;
    std::string Error;
  };
  void Run();
  // Reads frame into a new item at the end of Ready; false when it failed
  // (the item then holds why).
  bool ReadFrame(int32_t frame, hostkit::PngReadScratch &scratch);
  // Without a thread of its own: reads the next frame on the caller's.
  void ReadInline();
  std::mutex InlineLock;
  int32_t NextInline = -1; // -1: the reader's thread reads
  hostkit::PngReadScratch InlineScratch;
  std::vector<std::string> Paths;
  int32_t First, Last;
  hostkit::ChannelOrder Order;
  hostkit::AlphaMode Mode;
  int32_t Width, Height;
  mutable std::mutex Lock;
  std::condition_variable Changed;
  std::deque<Item> Ready;
  bool Stopping = false;
  PipelineTimes Spent;
  std::thread Worker;
};

class FrameWriter {
public:
  // threads: how many frames are encoded at once (encoding costs more than
  // decoding, so one thread would hold the render back).
  FrameWriter(hostkit::ChannelOrder order, hostkit::AlphaMode mode, int32_t threads,
              const hostkit::PngWriteOptions &png);
  ~FrameWriter();
  // Queues lit frame `frame` for path with the image it was made from; waits
  // while as many frames as there are threads are already queued. last: the
  // sequence's last frame, which the run waits for. mayReplace false: a file
  // that is under path when the frame is put in place is left alone.
  void Put(int32_t frame, const std::string &path, bool mayReplace, hostkit::HostImage &&image,
           hostkit::RgbaImage &&original, bool last = false);
  // Waits until every queued frame is written; false with the first error.
  bool Finish(std::string &error);
  // True once a write has failed.
  bool Failed() const;
  // The files written so far, and their frames.
  std::vector<std::string> Written() const;
  std::vector<int32_t> WrittenFrames() const;
  // The paths of the frames not written because a file appeared under
  // their names meanwhile; the other frames are written all the same.
  std::vector<std::string> Occupied() const;
  // How many of them came out exactly as their input.
  int32_t Unchanged() const;
  PipelineTimes Times() const;

private:
  struct Item {
    int32_t Frame = 0;
    std::string Path;
    bool MayReplace = true;
    hostkit::HostImage Image;
    hostkit::RgbaImage Original;
    bool Last = false;
  };
  // What a frame's encoding writes into: some 24 MB at full HD, whose fresh
  // pages cost several ms to fault in. The threads share the ones made so
  // far, the most recently used first, so that a frame, and above all the
  // last one the run waits for, seldom meets fresh pages.
  struct Scratch {
    hostkit::RgbaImage Straight;
    hostkit::PngScratch Png;
  };
  void Run();
  // Takes the next queued frame (waiting for one when wait) and writes it;
  // false when there is none to take.
  bool WriteNext(bool wait);
  hostkit::ChannelOrder Order;
  hostkit::AlphaMode Mode;
  hostkit::PngWriteOptions Png;
  std::vector<std::unique_ptr<Scratch>> SpareScratch; // under Lock
  mutable std::mutex Lock;
  std::condition_variable Changed;
  std::deque<Item> Queue;
  int32_t Busy = 0;
  bool Stopping = false;
  std::string FirstError;
  std::vector<std::string> Files;
  std::vector<int32_t> FileFrames;
  std::vector<std::string> OccupiedPaths;
  int32_t UnchangedFiles = 0;
  PipelineTimes Spent;
  std::vector<std::thread> Workers;
};

} // namespace solvanetool
