// solvane render: checks every input and output first, then lights one
// image (PI_Work through Apply) or a sequence (Apply with the host's
// sequence, the frames read ahead and written behind on their own threads),
// with a progress line made of what the plug-in writes in its status line.
// State: only the locals of RunRender.
#include "hostkit/FramePattern.h"
#include "tools/Commands.h"
#include "tools/TerminalText.h"

#include "hostkit/png/PngFile.h"
#include "hostkit/png/Stripes.h"
#include "tools/Confirm.h"
#include "tools/FramePipeline.h"
#include "tools/Interrupt.h"
#include "tools/OutputFiles.h"
#include "tools/RenderNotes.h"
#include "tools/RenderProgress.h"
#include "tools/ToolSession.h"
#include "tools/farm/FarmPlan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace solvanetool {
namespace {

bool IsDirectoryTarget(const std::string &output) {
  std::error_code code;
  return fs::is_directory(output, code) ||
         (!output.empty() && (output.back() == '/' || output.back() == '\\'));
}

// Maps every input frame to its output path; one line on failure.
bool OutputPaths(const ToolOptions &options, std::vector<std::string> &outputs,
                 std::string &error) {
  const std::string &output = options.Output;
  const size_t n = options.Inputs.size();
  outputs.clear();
  if (output.find('%') != std::string::npos) {
    if (!hostkit::IsFramePattern(output)) {
      error = "-o " + output + ": a pattern holds one integer conversion such as %04d";
      return false;
    }
    for (size_t i = 0; i < n; ++i)
      outputs.push_back(hostkit::FramePatternPath(output, int32_t(i)));
  } else if (IsDirectoryTarget(output)) {
    for (const std::string &input : options.Inputs)
      outputs.push_back((fs::path(output) / fs::path(input).filename()).string());
  } else if (n == 1) {
    outputs.push_back(output);
  } else {
    error =
        "-o " + output + ": a sequence needs a directory or a pattern such as out/frame%04d.png";
    return false;
  }
  // An output is never one of the inputs, whatever name either goes by.
  const InputFiles inputs(options.Inputs);
  std::set<std::string> seen;
  std::error_code code;
  for (size_t i = 0; i < n; ++i) {
    const std::string canonical = fs::weakly_canonical(outputs[i], code).string();
    if (!seen.insert(canonical).second) {
      error = "-o " + output + ": two frames would both be written to " + outputs[i];
      return false;
    }
    const int32_t input = inputs.IndexOf(outputs[i]);
    if (input >= 0) {
      error = "-o " + output + ": " + outputs[i] + " is the input " +
              options.Inputs[size_t(input)] + "; an input is never overwritten";
      return false;
    }
  }
  return true;
}

// Creates the directory of a DIR/ target, then proves that every output's
// directory takes a file.
bool OutputsWritable(const ToolOptions &options, const std::vector<std::string> &outputs,
                     std::string &error) {
  std::error_code code;
  if (options.Output.find('%') == std::string::npos && IsDirectoryTarget(options.Output))
    fs::create_directories(options.Output, code);
  std::set<std::string> tried;
  for (const std::string &output : outputs) {
    if (fs::is_directory(output, code)) {
      error = output + ": cannot write (it is a directory)";
      return false;
    }
    fs::path directory = fs::path(output).parent_path();
    if (directory.empty()) directory = ".";
    if (!tried.insert(directory.string()).second) continue;
    const std::string why = WhyCannotWrite(output);
    if (!why.empty()) {
      error = output + ": cannot write " + why;
      return false;
    }
  }
  return true;
}

// Every input is a PNG file whose size the host can hold, and all have one
// size; the first one's header is kept.
bool CheckInputs(const std::vector<std::string> &inputs, hostkit::PngHeader &firstHeader,
                 std::string &error) {
  std::error_code code;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string &input = inputs[i];
    if (fs::is_directory(input, code)) {
      error = input + ": is a directory, not a PNG file";
      return false;
    }
    hostkit::PngHeader header;
    if (!hostkit::ReadPngHeaderFile(input, header, error)) return false;
    if (header.Width > hostkit::MaxImageSide || header.Height > hostkit::MaxImageSide ||
        int64_t(header.Width) * header.Height > hostkit::MaxImagePixels) {
      error = input + ": " + std::to_string(header.Width) + "x" + std::to_string(header.Height) +
              " is too large for the host (at most " + std::to_string(hostkit::MaxImageSide) +
              " pixels a side and 8192 x 8192 in all)";
      return false;
    }
    if (i == 0) {
      firstHeader = header;
    } else if (header.Width != firstHeader.Width || header.Height != firstHeader.Height) {
      error = input + ": " + std::to_string(header.Width) + "x" + std::to_string(header.Height) +
              ", but " + inputs[0] + " is " + std::to_string(firstHeader.Width) + "x" +
              std::to_string(firstHeader.Height) + ": the frames of a sequence have one size";
      return false;
    }
  }
  return true;
}

// The frames a failed run wrote and keeps, said in one line: whole files,
// each as good as a run that had not failed would have left it.
void SayKeptFrames(const std::vector<int32_t> &frames, int32_t total) {
  if (frames.empty()) return;
  std::vector<int32_t> sorted = frames;
  std::sort(sorted.begin(), sorted.end());
  std::fprintf(stderr, "solvane: kept the %d of %d frames written before that (frames %s)\n",
               int(sorted.size()), int(total), RunsText(RunsOf(sorted)).c_str());
}

// Of the outputs another process wrote meanwhile, those that count against
// the run, each said on a line of its own: with --skip-existing a whole
// frame of the right size is as good as this run's own.
std::vector<std::string> SayOccupied(const std::vector<std::string> &paths, bool skipWhole,
                                     int32_t width, int32_t height) {
  std::vector<std::string> against;
  for (const std::string &path : paths) {
    if (skipWhole && hostkit::PngLooksWhole(path, width, height)) continue;
    std::fprintf(stderr, "solvane: %s: appeared while this run was writing it; left as it is\n",
                 path.c_str());
    against.push_back(path);
  }
  return against;
}

} // namespace

namespace {

// What both kinds of render share once the session is open.
struct RenderRun {
  const ToolOptions &Options;
  ToolSession &Session;
  const std::vector<std::string> &Outputs;
  // Per output: whether a file under its name may be replaced (--yes, or
  // it was there at the start and the user agreed); otherwise a file that
  // appears there during the run is left alone.
  const std::vector<bool> &MayReplace;
  // Per output: whole already (--skip-existing): rendered with the
  // sequence but not written.
  const std::vector<bool> &Skip;
  int32_t First, Last;
  bool Terminal;
  RunTimes Times;
  std::vector<std::string> Notes; // said once the render is over
};

// One image: the host runs PI_Work alone.
int RenderOneImage(RenderRun &run, const hostkit::RgbaImage &decoded) {
  const ToolOptions &options = run.Options;
  ToolSession &session = run.Session;
  hostkit::HostSession &host = *session.Host;
  session.Messages.clear();
  bool clicked = false;
  {
    std::unique_ptr<RowProgress> progress;
    if (run.Terminal) progress = std::make_unique<RowProgress>(host, decoded.Height);
    // Nothing reads the journal of the frame's service calls, which every
    // band's row would otherwise add to under the host's lock.
    host.SetRecording(false);
    clicked = host.UserClick(ItemApply) != 0 && !host.LastApply().WorkResults.empty();
    host.SetRecording(true);
  }
  run.Times.Applied = NowSeconds();
  run.Times.Render = run.Times.Applied - run.Times.Started;
  if (!clicked) {
    EndSession(session, false);
    return Refuse("the panel's Apply button did not respond");
  }
  const hostkit::ApplyRecord applied = host.LastApply();
  const bool stopped = applied.WorkResults.empty() || applied.WorkResults[0] == 0 || Interrupted();
  if (!options.Quiet) std::fprintf(stderr, "%s\n", StatusLine(host).c_str());
  PrintMessages(session);
  const std::string &output = run.Outputs[0];
  if (stopped) {
    EndSession(session);
    std::fprintf(stderr, "solvane: stopped; %s not written\n", output.c_str());
    return ExitStopped;
  }
  hostkit::RgbaImage lit;
  const double converting = NowSeconds();
  // The run waits for this image alone, the render over: it is converted
  // in stripes, filtered and compressed on every processor.
  hostkit::HostToPng(host.Image(), options.Channels, options.Alpha, &decoded, lit,
                     std::min(hostkit::FrameStripes, hostkit::ProcessorStripes(options.Threads)));
  const bool unchanged = lit.Pixels == decoded.Pixels;
  const double encoding = NowSeconds(), encodingProcessor = ThreadProcessorSeconds();
  std::string error;
  hostkit::PngWriteOptions png = options.Png;
  png.Stripes = hostkit::ProcessorStripes(options.Threads);
  const hostkit::PlaceOutcome placed =
      hostkit::PutPngFile(output, lit, run.MayReplace[size_t(run.First)], error, png);
  run.Times.Out.ConvertOut = encoding - converting;
  run.Times.Out.Encode = NowSeconds() - encoding;
  run.Times.Out.EncodeProcessor = ThreadProcessorSeconds() - encodingProcessor;
  run.Times.Finished = NowSeconds();
  const bool storeSaved = EndSession(session);
  if (placed == hostkit::PlaceOutcome::Occupied) {
    if (!SayOccupied({output}, options.SkipExisting, decoded.Width, decoded.Height).empty())
      return ExitIncomplete;
    if (!options.Quiet)
      std::fprintf(stderr, "solvane: %s was written meanwhile by another run; left as it is\n",
                   output.c_str());
    return storeSaved ? ExitDone : ExitIncomplete;
  }
  if (placed != hostkit::PlaceOutcome::Placed) return Refuse(error);
  run.Times.Frames = 1;
  if (!options.Quiet) {
    run.Notes.push_back(
        UnchangedNote(unchanged ? 1 : 0, 1, options.Inputs[size_t(run.First)], !run.Notes.empty()));
    PrintNotes(run.Notes);
  }
  if (options.Stats) PrintStats(run.Times);
  if (Interrupted()) {
    // The stop came while the lit image was being written: it was finished.
    std::fprintf(stderr, "solvane: interrupted while %s was being written; it was finished\n",
                 output.c_str());
    return ExitStopped;
  }
  return storeSaved ? ExitDone : ExitIncomplete;
}

// A sequence: frames First..Last of n, each at its place i / n, read ahead
// and written behind on their own threads.
// reader: the sequence's reader when it was started before the plug-in
// opened, else empty.
int RenderSequence(RenderRun &run, std::optional<FrameReader> &reader, int32_t width,
                   int32_t height) {
  const ToolOptions &options = run.Options;
  ToolSession &session = run.Session;
  hostkit::HostSession &host = *session.Host;
  const std::vector<std::string> &outputs = run.Outputs;
  const int32_t n = int32_t(options.Inputs.size());
  if (!reader)
    reader.emplace(options.Inputs, run.First, run.Last, options.Channels, options.Alpha, width,
                   height);
  // A quarter of the processors encode; the rest stay with the render.
  hostkit::PngWriteOptions png = options.Png;
  png.Stripes = hostkit::ProcessorStripes(options.Threads);
  FrameWriter writer(options.Channels, options.Alpha, std::clamp(options.Threads / 4, 1, 4), png);
  std::string readError;
  int32_t pendingLit = -1;     // the frame whose lit pixels are still the host's image
  hostkit::RgbaImage original; // the decoded image of the host's current frame
  int32_t framesDone = 0;
  bool stopped = false;
  double frameStart = 0;
  const int32_t total = run.Last - run.First + 1;
  host.SetSequence(
      n,
      [&](int32_t frame, hostkit::HostImage &current) {
        if (pendingLit >= 0 && !run.Skip[size_t(pendingLit)])
          writer.Put(pendingLit, outputs[size_t(pendingLit)], run.MayReplace[size_t(pendingLit)],
                     std::move(current), std::move(original));
        pendingLit = -1;
        hostkit::HostImage next;
        if (stopped || !readError.empty() || writer.Failed() ||
            !reader->Take(frame, next, original, readError)) {
          host.SetRecording(true);
          return false;
        }
        // An empty image: the host opened the plug-in on this very frame's
        // pixels, which it still holds.
        if (!next.Pixels.empty()) current = std::move(next);
        // Nothing reads the journal of the frames' service calls: recorded,
        // it was cleared after every frame, at a cost to the host's thread
        // each frame. The sequence's own record (Applies) is kept: the
        // last frame, a stop and the end above turn recording on again.
        host.SetRecording(false);
        frameStart = NowSeconds();
        return true;
      },
      [&](int32_t frame, const hostkit::HostImage &, int32_t result) {
        run.Times.Render += NowSeconds() - frameStart;
        if (frame == run.Last) host.SetRecording(true);
        if (result == 0 || Interrupted()) {
          host.SetRecording(true);
          stopped = true;
          return;
        }
        pendingLit = frame;
        ++framesDone;
        if (!options.Quiet) ShowProgress(framesDone, total, StatusLine(host), run.Terminal);
      },
      run.First, run.Last);
  session.Messages.clear();
  const bool clicked = host.UserClick(ItemApply) != 0 && !host.Applies().empty();
  run.Times.Applied = NowSeconds();
  if (pendingLit >= 0 && !run.Skip[size_t(pendingLit)])
    writer.Put(pendingLit, outputs[size_t(pendingLit)], run.MayReplace[size_t(pendingLit)],
               std::move(host.Image()), std::move(original), true);
  host.ClearSequence();
  // The last frame's pixels went to the writer; leave the host a valid image.
  if (host.Image().Pixels.empty()) host.SetImage(hostkit::HostImage::Filled(1, 1));
  // The plug-in is done: it closes (freeing its frame's memory) while the
  // last frames are written.
  const hostkit::ApplyRecord applied = clicked ? host.Applies().back() : hostkit::ApplyRecord{};
  const std::string said = applied.SequenceStartResult == 0 ? TakeMessagesAsLine(session) : "";
  ClosePlugIn(session);
  std::string writeError;
  const bool written = writer.Finish(writeError);
  run.Times.Finished = NowSeconds();

  // A sequence that fails keeps every whole frame it wrote, and says which:
  // a rerun need not make them again, and no file it replaced is lost.
  auto abandon = [&](const std::string &line) {
    EndSession(session, false);
    Refuse(line);
    SayOccupied(writer.Occupied(), false, width, height);
    SayKeptFrames(writer.WrittenFrames(), total);
    return writer.WrittenFrames().empty() && writer.Occupied().empty() ? ExitBadInput
                                                                       : ExitIncomplete;
  };
  if (!clicked) return abandon("the panel's Apply button did not respond");
  if (applied.SequenceStartResult == 0) {
    return abandon(
        std::string(options.HaveStroke ? "--stroke" : "POSITIONSOURCE=1 needs --stroke") +
        ": the plug-in refused the sequence: " + said);
  }
  PrintMessages(session);
  if (!readError.empty() || !written) return abandon(!readError.empty() ? readError : writeError);
  if (run.Terminal && stopped) std::fputc('\n', stderr);
  const bool storeSaved = EndSession(session);
  if (!options.Quiet) {
    run.Notes.push_back(UnchangedNote(writer.Unchanged(), framesDone,
                                      options.Inputs[size_t(run.First)], !run.Notes.empty()));
    PrintNotes(run.Notes);
  }
  run.Times.Frames = framesDone;
  run.Times.In = reader->Times();
  run.Times.Out = writer.Times();
  if (options.Stats) PrintStats(run.Times);
  if (!writer.Occupied().empty()) {
    if (!SayOccupied(writer.Occupied(), options.SkipExisting, width, height).empty()) {
      std::fprintf(stderr, "solvane: %d of %d frames written; the rest were already there\n",
                   int(writer.Written().size()), int(total));
      return ExitIncomplete;
    }
    if (!options.Quiet)
      std::fprintf(stderr,
                   "solvane: %d frames were written meanwhile by another run; left as "
                   "they are\n",
                   int(writer.Occupied().size()));
  }
  if (stopped) {
    std::fprintf(stderr, "solvane: stopped after %d of %d frames\n", framesDone, total);
    return ExitStopped;
  }
  if (Interrupted()) {
    // The stop came while the last frames were being written: they were finished.
    std::fprintf(stderr,
                 "solvane: interrupted while the last frames were being written; they were "
                 "finished: all %d frames written\n",
                 total);
    return ExitStopped;
  }
  return storeSaved ? ExitDone : ExitIncomplete;
}

} // namespace

int RunRender(const ToolOptions &options) {
  RunTimes times;
  times.Entered = NowSeconds();
  // Everything that can be checked before the plug-in is touched.
  const int32_t n = int32_t(options.Inputs.size());
  int32_t first = 0, last = n - 1;
  std::string error;
  if (!ChosenFrames(options, first, last, error)) return Refuse(error);
  hostkit::PngHeader firstHeader;
  // Only the frames chosen: a run of some frames says nothing of the others.
  if (!CheckInputs({options.Inputs.begin() + first, options.Inputs.begin() + last + 1}, firstHeader,
                   error))
    return Refuse(error);
  std::vector<std::string> outputs;
  if (!OutputPaths(options, outputs, error)) return Refuse(error);
  // With --skip-existing a whole frame is left and a PNG that is not one
  // (cut short, empty, damaged at its end, of another size) replaced; a file
  // of any other kind is in the way as without it.
  std::set<std::string> whole, unfinished;
  std::vector<std::string> inTheWay;
  for (const std::string &path :
       ExistingFiles({outputs.begin() + first, outputs.begin() + last + 1})) {
    if (options.SkipExisting && hostkit::PngLooksWhole(path, firstHeader.Width, firstHeader.Height))
      whole.insert(path);
    else if (options.SkipExisting && hostkit::StartsAsPng(path))
      unfinished.insert(path);
    else
      inTheWay.push_back(path);
  }
  const int agreed = AgreeToReplace(inTheWay, options.Yes);
  if (agreed >= 0) return agreed;
  if (int32_t(whole.size()) == last - first + 1) {
    if (!options.Quiet)
      std::fprintf(stderr, "solvane: all %d frames are there already; nothing rendered\n",
                   last - first + 1);
    return ExitDone;
  }
  if (!OutputsWritable(options, outputs, error)) return Refuse(error);
  const std::set<std::string> agreedToReplace(inTheWay.begin(), inTheWay.end());
  std::vector<bool> mayReplace(outputs.size(), options.Yes), skip(outputs.size(), false);
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (agreedToReplace.count(outputs[i]) != 0 || unfinished.count(outputs[i]) != 0)
      mayReplace[i] = true;
    if (whole.count(outputs[i]) != 0) {
      mayReplace[i] = false;
      skip[i] = true;
    }
    // What an earlier run of these outputs left when it was killed.
    if (int32_t(i) >= first && int32_t(i) <= last) hostkit::RemoveStaleTemporaries(outputs[i]);
  }

  // A sequence's reader starts now and the plug-in opens on its first frame,
  // so that the frame is decoded once and the next ones while the plug-in opens.
  std::optional<FrameReader> reader;
  hostkit::RgbaImage decoded; // a single image's
  hostkit::HostImage image;
  if (n > 1) {
    reader.emplace(options.Inputs, first, last, options.Channels, options.Alpha, firstHeader.Width,
                   firstHeader.Height);
    if (!reader->TakeFirstImage(image, error)) return Refuse(error);
  } else {
    double start = NowSeconds();
    if (!hostkit::ReadPngFile(options.Inputs[size_t(first)], decoded, error)) return Refuse(error);
    times.In.Decode = NowSeconds() - start;
    start = NowSeconds();
    hostkit::PngToHost(decoded, options.Channels, options.Alpha, image);
    times.In.ConvertIn = NowSeconds() - start;
  }

  const bool opaque = n > 1 ? FullyOpaque(image, options.Channels) : FullyOpaque(decoded);
  ToolSession session;
  int status = StartSession(options, std::move(image), PreferenceUse::Kept, session);
  if (status < 0) status = ApplyOptionsThroughPanel(options, session);
  if (status < 0 && ItemDisabled(session, ItemApply))
    status = Refuse("nothing to render: the panel's Apply button is disabled until one of "
                    "LIGHTEN, DARKEN, DISTANCEFADE or GLOW is set");
  if (status >= 0) {
    EndSession(session, false);
    return status;
  }
  TBUItemInfo pathItem{};
  const bool followsStroke = FindPanelItem(session, 7, pathItem) && pathItem.IntValue != nullptr &&
                             *pathItem.IntValue == 1;
  RenderRun run{options, session, outputs, mayReplace,
                skip,    first,   last,    StderrIsTerminal() && !options.Quiet,
                times,   {}};
  run.Notes = IneffectiveOptionNotes(ReadLighting(session), opaque, options.Inputs[size_t(first)]);
  for (int32_t i = first; i <= last; ++i)
    if (hostkit::IsAnimatedPngFile(options.Inputs[size_t(i)])) {
      run.Notes.push_back(options.Inputs[size_t(i)] +
                          " is an animated PNG: only its first image is lit and written");
      break;
    }
  if (options.HaveStroke && !followsStroke)
    run.Notes.push_back("--stroke is not followed: the light follows the stroke only with "
                        "POSITIONSOURCE=1 (the Path popup's Stroke)");
  run.Times.Started = NowSeconds();
  if (n == 1 && !followsStroke) return RenderOneImage(run, decoded);
  return RenderSequence(run, reader, firstHeader.Width, firstHeader.Height);
}

} // namespace solvanetool
