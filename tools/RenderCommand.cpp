// solvane render: checks every input and output first, then lights one
// image (PI_Work through Apply) or a sequence (Apply with the host's
// sequence, the frames read ahead and written behind on their own threads),
// with a progress line made of what the plug-in writes in its status line.
// State: only the locals of RunRender.
#include "tools/Commands.h"
#include "tools/TerminalText.h"

#include "tools/FramePipeline.h"
#include "tools/Interrupt.h"
#include "tools/ToolSession.h"
#include "tools/png/PngFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#define SOLVANE_ISATTY _isatty
#define SOLVANE_FILENO _fileno
#else
#include <unistd.h>
#define SOLVANE_ISATTY isatty
#define SOLVANE_FILENO fileno
#endif

namespace fs = std::filesystem;

namespace solvanetool {
namespace {

// Whether an output pattern such as "out/frame%04d.png" holds exactly one
// integer conversion, of at most three width digits ('%%' stands for '%').
bool PatternConversion(const std::string &pattern) {
  int conversions = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
      ++j;
    if (j >= pattern.size() || pattern[j] != 'd' || j - i > 4) return false;
    ++conversions;
    i = j;
  }
  return conversions == 1;
}

std::string FormatPattern(const std::string &pattern, int32_t frame) {
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, pattern.c_str(), int(frame));
  return buffer;
}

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
    if (!PatternConversion(output)) {
      error = "-o " + output + ": a pattern holds one integer conversion such as %04d";
      return false;
    }
    for (size_t i = 0; i < n; ++i)
      outputs.push_back(FormatPattern(output, int32_t(i)));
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
  std::set<std::string> seen;
  std::map<std::string, size_t> inputAt;
  std::error_code code;
  for (size_t i = 0; i < n; ++i)
    inputAt[fs::weakly_canonical(options.Inputs[i], code).string()] = i;
  for (size_t i = 0; i < n; ++i) {
    const std::string canonical = fs::weakly_canonical(outputs[i], code).string();
    if (!seen.insert(canonical).second) {
      error = "-o " + output + ": two frames would both be written to " + outputs[i];
      return false;
    }
    auto input = inputAt.find(canonical);
    if (input != inputAt.end() && input->second != i) {
      error = "-o " + output + ": frame " + std::to_string(i) + " would overwrite the input " +
              options.Inputs[input->second];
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
    const fs::path probe = directory / ".solvane-write-probe";
    FILE *file = std::fopen(probe.string().c_str(), "wb");
    if (file == nullptr) {
      error = output + ": cannot write (" + std::strerror(errno) + ")";
      return false;
    }
    std::fclose(file);
    fs::remove(probe, code);
  }
  return true;
}

bool StderrIsTerminal() { return SOLVANE_ISATTY(SOLVANE_FILENO(stderr)) != 0; }

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
    text.pop_back();
  return text;
}

// What the plug-in wrote last in its status line: frame time and time left.
std::string StatusLine(standin::HostSession &host) {
  std::string line;
  if (auto frameTime = host.PanelTextAt(5, 260)) line = Trimmed(LatinForTerminal(frameTime->Text));
  if (auto left = host.PanelTextAt(150, 260))
    line += (line.empty() ? "" : "  ") + Trimmed(LatinForTerminal(left->Text));
  return line;
}

void ShowProgress(int32_t done, int32_t total, const std::string &status, bool terminal) {
  if (terminal) {
    constexpr int Width = 24;
    const int filled = total > 0 ? int(int64_t(done) * Width / total) : Width;
    std::string bar(size_t(filled), '#');
    bar.resize(Width, '.');
    // Blanks rather than an erase sequence, which not every console knows.
    static size_t previous = 0;
    std::string line =
        "[" + bar + "] " + std::to_string(done) + "/" + std::to_string(total) + "  " + status;
    const size_t length = line.size();
    if (length < previous) line.append(previous - length, ' ');
    previous = length;
    std::fprintf(stderr, "\r%s", line.c_str());
    if (done == total) std::fputc('\n', stderr);
  } else {
    std::fprintf(stderr, "frame %d/%d  %s\n", done, total, status.c_str());
  }
  std::fflush(stderr);
}

void RemoveFiles(const std::vector<std::string> &paths) {
  std::error_code code;
  for (const std::string &path : paths)
    fs::remove(path, code);
}

} // namespace

int RunRender(const ToolOptions &options) {
  const double entered = NowSeconds();
  // Everything that can be checked before the plug-in is touched.
  const int32_t n = int32_t(options.Inputs.size());
  int32_t first = 0, last = n - 1;
  if (options.Frames) {
    first = options.Frames->first;
    last = options.Frames->second;
    if (last >= n)
      return Refuse("--frames " + std::to_string(first) + "-" + std::to_string(last) +
                    ": the sequence has " + std::to_string(n) + " frame" + (n == 1 ? "" : "s") +
                    ", 0 to " + std::to_string(n - 1));
  }
  std::string error;
  PngHeader firstHeader;
  for (int32_t i = 0; i < n; ++i) {
    PngHeader header;
    if (!ReadPngHeaderFile(options.Inputs[size_t(i)], header, error)) return Refuse(error);
    if (i == 0)
      firstHeader = header;
    else if (header.Width != firstHeader.Width || header.Height != firstHeader.Height)
      return Refuse(options.Inputs[size_t(i)] + ": " + std::to_string(header.Width) + "x" +
                    std::to_string(header.Height) + ", but " + options.Inputs[0] + " is " +
                    std::to_string(firstHeader.Width) + "x" + std::to_string(firstHeader.Height) +
                    ": the frames of a sequence have one size");
  }
  std::vector<std::string> outputs;
  if (!OutputPaths(options, outputs, error) || !OutputsWritable(options, outputs, error))
    return Refuse(error);

  // A sequence's reader starts now and the plug-in opens on its first frame,
  // so that the frame is decoded once and the next ones while the plug-in opens.
  std::optional<FrameReader> reader;
  RgbaImage decoded;
  standin::HostImage image;
  if (n > 1) {
    reader.emplace(options.Inputs, first, last, options.Channels, options.Alpha, firstHeader.Width,
                   firstHeader.Height);
    if (!reader->CopyFirst(image, error)) return Refuse(error);
  } else {
    if (!ReadPngFile(options.Inputs[size_t(first)], decoded, error)) return Refuse(error);
    PngToHost(decoded, options.Channels, options.Alpha, image);
  }

  ToolSession session;
  int status = StartSession(options, image, true, session);
  if (status < 0) status = ApplyOptionsThroughPanel(options, session);
  if (status < 0 && ItemDisabled(session, ApplyItem))
    status = Refuse("nothing to render: the panel's Apply button is disabled until one of "
                    "LIGHTEN, DARKEN, DISTANCEFADE or GLOW is set");
  if (status >= 0) {
    EndSession(session, false);
    return status;
  }
  standin::HostSession &host = *session.Host;
  TBUItemInfo pathItem{};
  const bool followsStroke = FindPanelItem(session, 7, pathItem) && pathItem.IntValue != nullptr &&
                             *pathItem.IntValue == 1;
  const bool terminal = StderrIsTerminal() && !options.Quiet;
  const double started = NowSeconds();

  if (n == 1 && !followsStroke) {
    // One image: the host runs PI_Work alone.
    session.Messages.clear();
    if (host.UserClick(ApplyItem) == 0 || host.Applies().empty()) {
      EndSession(session, false);
      return Refuse("the panel's Apply button did not respond");
    }
    const standin::ApplyRecord run = host.Applies().back();
    const bool stopped = run.WorkResults.empty() || run.WorkResults[0] == 0 || Interrupted();
    if (!options.Quiet) std::fprintf(stderr, "%s\n", StatusLine(host).c_str());
    PrintMessages(session);
    if (stopped) {
      EndSession(session);
      std::fprintf(stderr, "solvane: stopped; %s not written\n", outputs[0].c_str());
      return ExitStopped;
    }
    RgbaImage lit;
    HostToPng(host.Image(), options.Channels, options.Alpha, nullptr, lit);
    const bool written = WritePngFile(outputs[0], lit, error, options.Png);
    EndSession(session);
    if (!written) return Refuse(error);
    return ExitDone;
  }

  // A sequence: frames first..last of n, each at its place i / n.
  if (!reader)
    reader.emplace(options.Inputs, first, last, options.Channels, options.Alpha, firstHeader.Width,
                   firstHeader.Height);
  // A quarter of the processors encode; the rest stay with the render.
  FrameWriter writer(options.Channels, options.Alpha, std::clamp(options.Threads / 4, 1, 4),
                     options.Png);
  std::string readError;
  int32_t pendingLit = -1; // the frame whose lit pixels are still the host's image
  int32_t framesDone = 0;
  bool stopped = false;
  double renderSeconds = 0, frameStart = 0;
  const int32_t total = last - first + 1;
  host.SetSequence(
      n,
      [&](int32_t frame, standin::HostImage &current) {
        if (pendingLit >= 0) writer.Put(outputs[size_t(pendingLit)], std::move(current));
        pendingLit = -1;
        if (stopped || !readError.empty() || writer.Failed()) return false;
        standin::HostImage next;
        if (!reader->Take(frame, next, readError)) return false;
        current = std::move(next);
        frameStart = NowSeconds();
        return true;
      },
      [&](int32_t frame, const standin::HostImage &, int32_t result) {
        renderSeconds += NowSeconds() - frameStart;
        host.ClearJournal();
        host.ClearRedraws();
        if (result == 0 || Interrupted()) {
          stopped = true;
          return;
        }
        pendingLit = frame;
        ++framesDone;
        if (!options.Quiet) ShowProgress(framesDone, total, StatusLine(host), terminal);
      },
      first, last);
  session.Messages.clear();
  const bool clicked = host.UserClick(ApplyItem) != 0 && !host.Applies().empty();
  const double applied = NowSeconds();
  if (pendingLit >= 0) writer.Put(outputs[size_t(pendingLit)], std::move(host.Image()));
  host.ClearSequence();
  // The last frame's pixels went to the writer; leave the host a valid image.
  if (host.Image().Pixels.empty()) host.SetImage(standin::HostImage::Filled(1, 1));
  std::string writeError;
  const bool written = writer.Finish(writeError);
  const double finished = NowSeconds();

  // A sequence that fails leaves none of its frames behind.
  auto abandon = [&](const std::string &line) {
    EndSession(session, false);
    RemoveFiles(writer.Written());
    return Refuse(line);
  };
  if (!clicked) return abandon("the panel's Apply button did not respond");
  const standin::ApplyRecord run = host.Applies().back();
  if (run.SequenceStartResult == 0) {
    const std::string said = TakeMessagesAsLine(session);
    return abandon(
        std::string(options.HaveStroke ? "--stroke" : "POSITIONSOURCE=1 needs --stroke") +
        ": the plug-in refused the sequence: " + said);
  }
  PrintMessages(session);
  if (!readError.empty() || !written) return abandon(!readError.empty() ? readError : writeError);
  if (terminal && stopped) std::fputc('\n', stderr);
  EndSession(session);
  if (options.Stats) {
    // On the host's thread: setup (checks, first frame, plug-in and panel),
    // the sequence (rendering, waiting on the reader and writer, the host's
    // own bookkeeping), draining the writer, closing. Beside it, on the
    // reader's and writer's threads: decoding, converting, encoding.
    const PipelineTimes in = reader->Times(), out = writer.Times();
    const double closed = NowSeconds();
    std::fprintf(stderr,
                 "solvane: stats frames=%d wall=%.3f setup=%.3f sequence=%.3f render=%.3f "
                 "wait_reader=%.3f wait_writer=%.3f drain=%.3f close=%.3f decode=%.3f "
                 "convert_in=%.3f convert_out=%.3f encode=%.3f encode_cpu=%.3f\n",
                 framesDone, closed - entered, started - entered, applied - started, renderSeconds,
                 in.WaitForReader, out.WaitForWriter, finished - applied, closed - finished,
                 in.Decode, in.ConvertIn, out.ConvertOut, out.Encode, out.EncodeProcessor);
  }
  if (stopped || Interrupted()) {
    std::fprintf(stderr, "solvane: stopped after %d of %d frames\n", framesDone, total);
    return ExitStopped;
  }
  return ExitDone;
}

} // namespace solvanetool
