// The frei0r filter driven through its entry points as a host would: the
// same bytes as solvane render for a table of settings, whatever the threads
// and bands; safe across instances on several threads; slices, bad presets
// and bad numbers refused, clamped or ignored with one message.
#include "tests/frei0r/Frei0rTestSupport.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "frei0r/FilterHost.h"
#include "frei0r/HostRows.h"

namespace {

using namespace frei0rtest;

// Runs the frei0r filter on small sprite images and compares the resulting pixels with a
// reference: the tool's render, another Filter call or the untouched input. Tests that need
// several frames, threads or parameter changes on one instance call f0r_construct, SetParams,
// f0r_update and f0r_destruct themselves. An empty string from FirstDifference or
// DifferenceFromTool means that the images agree. The filter's messages go through
// FilterMessageSink into one shared list, and a test that counts them makes a CaughtMessages
// before its first instance.
std::mutex MessagesLock;
std::vector<std::string> Messages;

// May run on whichever thread is inside f0r_update, so the list is changed only under the lock.
void CatchMessage(const std::string &line) {
  std::lock_guard<std::mutex> lock(MessagesLock);
  Messages.push_back(line);
}

// Making one empties the list and installs the sink. The clearing takes no lock, so it must come
// before any thread that could report starts. Nothing is undone at the end: the sink stays
// installed and its lines gather until the next CaughtMessages clears them.
struct CaughtMessages {
  CaughtMessages() {
    Messages.clear();
    solvanefrei0r::FilterMessageSink = CatchMessage;
  }
  // Returns a copy, so the caller can read it without holding the lock.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(MessagesLock);
    return Messages;
  }
};

const hostkit::RgbaImage &Frame() {
  static const hostkit::RgbaImage frame = Sprite(96, 64, 40, 26);
  return frame;
}

// Leaves out the processor count, which tests add through With when they need a certain one.
const std::vector<Param> &EveryOption() {
  static const std::vector<Param> params = {
      Number(P_X, 0.25),   Number(P_Y, 0.75),        Number(P_Lighted, 1),
      Number(P_Shaded, 1), Number(P_Fade, 1),        Number(P_Haze, 1),
      Number(P_Rays, 1),   Number(P_HighQuality, 1), Number(P_Sampling, 0.23)};
  return params;
}

// The additions go behind the existing entries, so an index given twice takes its later value. The
// test with infinite distances relies on this to replace the 0.25 of P_X.
std::vector<Param> With(std::vector<Param> params, const std::vector<Param> &more) {
  params.insert(params.end(), more.begin(), more.end());
  return params;
}

TEST(Frei0rFilter, GivesTheToolsBytesForEveryRowOfSettings) {
  ScratchDir dir;
  SavePng(dir / "in.png", Frame());
  for (const SettingsRow &row : SettingsTable()) {
    const hostkit::RgbaImage filtered = Filter(Frame(), row.Params);
    const hostkit::RgbaImage tool = ToolRender(dir, dir / "in.png", row.ToolArgs);
    EXPECT_EQ(DifferenceFromTool(dir, filtered, tool, Frame()), "") << row.Name;
    EXPECT_NE(FirstDifference(filtered, Frame()), "") << row.Name << " lit nothing";
  }
}

TEST(Frei0rFilter, UnsetLightSitsWhereThePanelPutsIt) {
  ScratchDir dir;
  const hostkit::RgbaImage odd = Sprite(95, 63, 30, 30);
  SavePng(dir / "odd.png", odd);
  const hostkit::RgbaImage filtered =
      Filter(odd, {Number(P_Lighted, 1), Number(P_Fade, 1), Number(P_Rays, 1)});
  const hostkit::RgbaImage tool = ToolRender(
      dir, dir / "odd.png", {"--set", "LIGHTEN=1", "--set", "DISTANCEFADE=1", "--set", "RAYS=1"});
  EXPECT_EQ(DifferenceFromTool(dir, filtered, tool, odd), "");
}

TEST(Frei0rFilter, AnyNumberOfProcessorsAndBandSplitGivesTheSameBytes) {
  const hostkit::RgbaImage one = Filter(Frame(), With(EveryOption(), {Number(P_Processors, 1)}));
  for (double processors : {0.0, 2.0, 3.0, 7.0, 1000.0}) {
    const hostkit::RgbaImage many =
        Filter(Frame(), With(EveryOption(), {Number(P_Processors, processors)}));
    EXPECT_EQ(FirstDifference(many, one), "") << processors << " processors";
  }
  // A frame of fewer rows than bands, and one of a single row.
  for (int32_t height : {5, 1}) {
    const hostkit::RgbaImage small = Sprite(40, height, 20, 0);
    EXPECT_EQ(FirstDifference(Filter(small, With(EveryOption(), {Number(P_Processors, 0)})),
                              Filter(small, With(EveryOption(), {Number(P_Processors, 1)}))),
              "")
        << height << " rows";
  }
}

// A host may hand the same buffer in and out.
TEST(Frei0rFilter, AFrameLitInPlaceGivesTheSameBytes) {
  const hostkit::RgbaImage lit = Filter(Frame(), EveryOption());
  hostkit::RgbaImage frame = Frame();
  f0r_instance_t instance = f0r_construct(96, 64);
  SetParams(instance, EveryOption());
  f0r_update(instance, 0.0, reinterpret_cast<const uint32_t *>(frame.Pixels.data()),
             reinterpret_cast<uint32_t *>(frame.Pixels.data()));
  f0r_destruct(instance);
  EXPECT_EQ(FirstDifference(frame, lit), "");
}

// Several instances, each on its own thread and with its own settings and
// frame size, render together what each renders alone.
TEST(Frei0rFilter, InstancesOnSeveralThreadsRenderAsEachAlone) {
  struct Job {
    hostkit::RgbaImage In;
    std::vector<Param> Params;
    hostkit::RgbaImage Alone;
  };
  std::vector<Job> jobs;
  for (int k = 0; k < 4; ++k) {
    Job job;
    job.In = Sprite(60 + 8 * k, 40 + 4 * k, 20 + 5 * k, 18);
    job.Params = SettingsTable()[size_t(k * 2 + 1)].Params;
    job.Params.push_back(Number(P_Processors, double(1 + k % 3)));
    job.Alone = Filter(job.In, job.Params);
    jobs.push_back(job);
  }
  std::vector<std::string> failures(jobs.size());
  std::vector<std::thread> threads;
  for (size_t k = 0; k < jobs.size(); ++k)
    threads.emplace_back([&, k] {
      f0r_instance_t instance =
          f0r_construct(unsigned(jobs[k].In.Width), unsigned(jobs[k].In.Height));
      SetParams(instance, jobs[k].Params);
      hostkit::RgbaImage out = jobs[k].In;
      for (int frame = 0; frame < 6 && failures[k].empty(); ++frame) {
        f0r_update(instance, frame * 0.04,
                   reinterpret_cast<const uint32_t *>(jobs[k].In.Pixels.data()),
                   reinterpret_cast<uint32_t *>(out.Pixels.data()));
        failures[k] = FirstDifference(out, jobs[k].Alone);
      }
      f0r_destruct(instance);
    });
  for (std::thread &t : threads)
    t.join();
  for (size_t k = 0; k < jobs.size(); ++k)
    EXPECT_EQ(failures[k], "") << "instance " << k;
}

// One instance of a quarter of the frame's height, handed the frame's four
// slices, as melt does with threads=0: every slice passes through, the
// slices of later frames too, with one message.
TEST(Frei0rFilter, SlicesOfAFrameOnSeveralThreadsPassThroughWithOneMessage) {
  CaughtMessages caught;
  const hostkit::RgbaImage frame = Sprite(64, 64, 30, 30);
  const int32_t sliceRows = 16;
  const size_t sliceWords = size_t(64) * sliceRows;
  f0r_instance_t instance = f0r_construct(64, unsigned(sliceRows));
  SetParams(instance, EveryOption());
  for (int pass = 0; pass < 2; ++pass) {
    hostkit::RgbaImage out = Blank(64, 64);
    const auto *in = reinterpret_cast<const uint32_t *>(frame.Pixels.data());
    auto *dst = reinterpret_cast<uint32_t *>(out.Pixels.data());
    std::barrier start(4);
    std::vector<std::thread> slices;
    for (size_t s = 0; s < 4; ++s)
      slices.emplace_back([&, s] {
        start.arrive_and_wait();
        f0r_update(instance, pass * 0.04, in + s * sliceWords, dst + s * sliceWords);
      });
    for (std::thread &t : slices)
      t.join();
    EXPECT_EQ(FirstDifference(out, frame), "") << "frame " << pass;
  }
  f0r_destruct(instance);
  EXPECT_EQ(caught.Lines().size(), 1u);
}

// Frames of one time handed one after the other from buffers laid out in one
// block (a host lighting a batch of stills) lie exactly as slices of one
// frame would: each is a frame, lit, and the frames after it too; so are
// frames of one, two and a row of two pixels, whose buffers are always a
// whole number of frames apart.
TEST(Frei0rFilter, FramesOfOneTimeFromOneBlockAreEachLitAsAFrame) {
  struct Case {
    int32_t Width, Height;
  };
  for (const Case c : {Case{96, 64}, Case{1, 1}, Case{1, 2}, Case{2, 1}}) {
    CaughtMessages caught;
    hostkit::RgbaImage frame = c.Width > 2 ? Frame() : Blank(c.Width, c.Height);
    // Tiny frames are transparent: the haze fills them with light.
    const std::vector<Param> params = {Number(P_Fade, 1), Number(P_Haze, 1),
                                       Number(P_Processors, 2)};
    const hostkit::RgbaImage lit = Filter(frame, params);
    ASSERT_NE(FirstDifference(lit, frame), "") << c.Width << "x" << c.Height;
    const size_t words = size_t(c.Width) * size_t(c.Height);
    std::vector<uint32_t> in(4 * words), out(4 * words);
    for (size_t k = 0; k < 4; ++k)
      std::memcpy(in.data() + k * words, frame.Pixels.data(), words * 4);
    f0r_instance_t instance = f0r_construct(unsigned(c.Width), unsigned(c.Height));
    SetParams(instance, params);
    for (double time : {0.0, 0.0, 40.0})
      for (size_t k = 0; k < 4; ++k) {
        f0r_update(instance, time, in.data() + k * words, out.data() + k * words);
        hostkit::RgbaImage got = Blank(c.Width, c.Height);
        std::memcpy(got.Pixels.data(), out.data() + k * words, words * 4);
        EXPECT_EQ(FirstDifference(got, lit), "")
            << c.Width << "x" << c.Height << " frame " << k << " at " << time;
      }
    f0r_destruct(instance);
    EXPECT_TRUE(caught.Lines().empty()) << caught.Lines()[0];
  }
}

// f0r_deinit while another thread is in f0r_update: the frame in hand is
// finished whole, the pool's threads end, and frames after it make them
// again; nothing waits forever.
TEST(Frei0rFilter, DeinitWhileAFrameIsLitEndsTheFrameWhole) {
  const std::vector<Param> params = With(EveryOption(), {Number(P_Processors, 4)});
  const hostkit::RgbaImage lit = Filter(Frame(), params);
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int k = 0; k < 600 && !done.load(); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done.load()) {
      std::fprintf(stderr, "f0r_deinit and f0r_update wait for each other\n");
      std::_Exit(1);
    }
  });
  std::atomic<int> frames{0};
  std::atomic<bool> failed{false};
  std::string failure; // written by the host's thread only
  std::thread host([&] {
    f0r_instance_t instance = f0r_construct(96, 64);
    SetParams(instance, params);
    hostkit::RgbaImage out = Blank(96, 64);
    for (int k = 0; k < 300 && failure.empty(); ++k) {
      f0r_update(instance, k, reinterpret_cast<const uint32_t *>(Frame().Pixels.data()),
                 reinterpret_cast<uint32_t *>(out.Pixels.data()));
      failure = FirstDifference(out, lit);
      failed.store(!failure.empty());
      frames.fetch_add(1);
    }
    f0r_destruct(instance);
  });
  while (frames.load() < 300 && !failed.load()) {
    f0r_deinit();
    std::this_thread::yield();
  }
  host.join();
  done.store(true);
  watchdog.join();
  EXPECT_EQ(failure, "");
  f0r_init();
}

// Frames of one instance at one time but in other buffers are frames, not
// slices: a host may render a still image again for the same time.
TEST(Frei0rFilter, TheSameTimeAgainInOtherBuffersIsAFrame) {
  CaughtMessages caught;
  const hostkit::RgbaImage lit = Filter(Frame(), EveryOption());
  f0r_instance_t instance = f0r_construct(96, 64);
  SetParams(instance, EveryOption());
  for (int k = 0; k < 3; ++k) {
    hostkit::RgbaImage out = Blank(96, 64);
    f0r_update(instance, 0.0, reinterpret_cast<const uint32_t *>(Frame().Pixels.data()),
               reinterpret_cast<uint32_t *>(out.Pixels.data()));
    EXPECT_EQ(FirstDifference(out, lit), "") << "frame " << k;
  }
  f0r_destruct(instance);
  EXPECT_TRUE(caught.Lines().empty());
}

TEST(Frei0rFilter, BadPresetPassesFramesThroughWithOneMessage) {
  ScratchDir dir;
  WriteText(dir / "text.light", "this is not a preset\nat all\n");
  WriteText(dir / "other.light", "[Elsewhere]\nFORCE=20\n");
  std::string big(2 << 20, 'x');
  WriteText(dir / "big.light", "[Solvane]\nCOLORS=" + big + "\n");
  for (const std::string &path :
       {dir / "missing.light", dir.Path.string(), dir / "text.light", dir / "other.light",
        dir / "big.light", std::string("/dev/zero")}) {
    CaughtMessages caught;
    f0r_instance_t instance = f0r_construct(96, 64);
    SetParams(instance, With(EveryOption(), {Text(P_Preset, path)}));
    for (int frame = 0; frame < 3; ++frame) {
      hostkit::RgbaImage out = Blank(96, 64);
      // Hosts set the parameters again before each frame.
      SetParams(instance, {Text(P_Preset, path)});
      f0r_update(instance, frame, reinterpret_cast<const uint32_t *>(Frame().Pixels.data()),
                 reinterpret_cast<uint32_t *>(out.Pixels.data()));
      EXPECT_EQ(FirstDifference(out, Frame()), "") << path;
    }
    f0r_destruct(instance);
    const std::vector<std::string> lines = caught.Lines();
    ASSERT_EQ(lines.size(), 1u) << path;
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
  }
}

// A line that is not KEY=value is skipped, as the tool reads the file; only a
// file with nothing in a [Solvane] section is refused, and the message says so.
TEST(Frei0rFilter, APresetIsReadAsTheToolReadsIt) {
  ScratchDir dir;
  SavePng(dir / "in.png", Frame());
  WriteText(dir / "odd.light",
            "[Solvane]\nLIGHTEN=1\nDISTANCEFADE=1\nthis line has no equals sign\n"
            "FORCE=80\nSHADEFORCE=60\n");
  {
    CaughtMessages caught;
    const hostkit::RgbaImage filtered =
        Filter(Frame(), {Number(P_X, 0.25), Number(P_Y, 0.75), Text(P_Preset, dir / "odd.light")});
    const hostkit::RgbaImage tool =
        ToolRender(dir, dir / "in.png", {"--preset", dir / "odd.light", "--light", "24,48"});
    EXPECT_EQ(DifferenceFromTool(dir, filtered, tool, Frame()), "");
    EXPECT_NE(FirstDifference(filtered, Frame()), "");
    EXPECT_TRUE(caught.Lines().empty()) << caught.Lines()[0];
  }
  WriteText(dir / "empty.light", "[Solvane]\nno value here\n");
  CaughtMessages caught;
  const hostkit::RgbaImage passed =
      Filter(Frame(), {Text(P_Preset, dir / "empty.light"), Number(P_Fade, 1)});
  EXPECT_EQ(FirstDifference(passed, Frame()), "");
  ASSERT_EQ(caught.Lines().size(), 1u);
  EXPECT_NE(caught.Lines()[0].find("no KEY=value line in a [Solvane] section"), std::string::npos)
      << caught.Lines()[0];
}

TEST(Frei0rFilter, ANewPresetTakesOverAndAnEmptyOneGivesTheDefaults) {
  const std::string combined = ExamplesDir() + "/combined.light";
  const hostkit::RgbaImage preset = Filter(Frame(), {Number(P_X, 0.25), Text(P_Preset, combined)});
  const hostkit::RgbaImage defaults = Filter(Frame(), {Number(P_X, 0.25), Number(P_Lighted, 1)});
  f0r_instance_t instance = f0r_construct(96, 64);
  hostkit::RgbaImage out = Blank(96, 64);
  auto frame = [&] {
    f0r_update(instance, 0.0, reinterpret_cast<const uint32_t *>(Frame().Pixels.data()),
               reinterpret_cast<uint32_t *>(out.Pixels.data()));
  };
  SetParams(instance, {Number(P_X, 0.25), Text(P_Preset, "/nowhere.light")});
  frame();
  EXPECT_EQ(FirstDifference(out, Frame()), "");
  SetParams(instance, {Text(P_Preset, combined)});
  frame();
  EXPECT_EQ(FirstDifference(out, preset), "");
  SetParams(instance, {Text(P_Preset, ""), Number(P_Lighted, 1)});
  frame();
  EXPECT_EQ(FirstDifference(out, defaults), "");
  f0r_destruct(instance);
}

TEST(Frei0rFilter, NumbersThatAreNotFiniteAreIgnoredOrHeldWithOneMessageEach) {
  CaughtMessages caught;
  const double nan = std::nan(""), inf = INFINITY;
  // NaN leaves the last value; infinities hold to the range's ends.
  const hostkit::RgbaImage expected =
      Filter(Frame(), With(EveryOption(), {Number(P_Strength, 1.0), Number(P_Density, 0.0)}));
  f0r_instance_t instance = f0r_construct(96, 64);
  SetParams(instance, EveryOption());
  hostkit::RgbaImage out = Blank(96, 64);
  for (int frame = 0; frame < 3; ++frame) {
    SetParams(instance, {Number(P_X, nan), Number(P_Y, nan), Number(P_Lighted, nan),
                         Number(P_Strength, inf), Number(P_Density, -inf),
                         Number(P_Processors, nan), Text(P_Gradient, "#FFF,not a colour")});
    f0r_update(instance, frame, reinterpret_cast<const uint32_t *>(Frame().Pixels.data()),
               reinterpret_cast<uint32_t *>(out.Pixels.data()));
    EXPECT_EQ(FirstDifference(out, expected), "") << "frame " << frame;
  }
  // A light at an infinite distance is held to the panel's box, far outside.
  SetParams(instance, {Number(P_X, inf), Number(P_Y, -inf)});
  f0r_update(instance, 9, reinterpret_cast<const uint32_t *>(Frame().Pixels.data()),
             reinterpret_cast<uint32_t *>(out.Pixels.data()));
  f0r_destruct(instance);
  const hostkit::RgbaImage far =
      Filter(Frame(), With(EveryOption(), {Number(P_Strength, 1.0), Number(P_Density, 0.0),
                                           Number(P_X, 32767.0 / 96), Number(P_Y, -32768.0 / 64)}));
  EXPECT_EQ(FirstDifference(out, far), "");
  // x, y, lighted, strength, density, processors, the gradient: x and y
  // already told of, their infinities add nothing.
  EXPECT_EQ(caught.Lines().size(), 7u);
}

TEST(Frei0rFilter, DescribesItsParametersAndShowsTheirValues) {
  f0r_plugin_info_t info{};
  f0r_get_plugin_info(&info);
  EXPECT_EQ(std::string(info.name), "solvane");
  EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
  EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
  ASSERT_EQ(info.num_params, 27);
  const char *names[] = {"preset",
                         "x",
                         "y",
                         "gradient",
                         "processors",
                         "lighted",
                         "shaded",
                         "fade",
                         "volumic haze",
                         "raytracing",
                         "high quality",
                         "strength",
                         "falloff",
                         "sampling",
                         "size",
                         "power",
                         "mult",
                         "density",
                         "preset first",
                         "reach",
                         "strength percent",
                         "falloff pixels",
                         "sampling radius",
                         "size pixels",
                         "power percent",
                         "fade multiplier",
                         "reference width"};
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t param{};
    f0r_get_param_info(&param, i);
    EXPECT_EQ(std::string(param.name), names[i]);
    ASSERT_NE(param.explanation, nullptr);
  }
  f0r_instance_t instance = f0r_construct(96, 64);
  double value = -1;
  f0r_get_param_value(instance, &value, P_Strength);
  EXPECT_DOUBLE_EQ(value, (20.0 - 1.0) / 99.0) << "the plug-in's default Strength, 20 %";
  f0r_get_param_value(instance, &value, P_X);
  EXPECT_EQ(value, 0.5);
  f0r_get_param_value(instance, &value, P_PresetFirst);
  EXPECT_EQ(value, 1.0) << "shown on, so that hosts that set every parameter turn it on";
  f0r_get_param_value(instance, &value, P_StrengthPercent);
  EXPECT_EQ(value, 0.0) << "not given";
  SetParams(instance, {Number(P_Falloff, 1.0), Text(P_Preset, ExamplesDir() + "/raytraced.light")});
  f0r_get_param_value(instance, &value, P_Falloff);
  EXPECT_EQ(value, 1.0);
  f0r_get_param_value(instance, &value, P_Rays);
  EXPECT_EQ(value, 1.0) << "from the preset";
  char *text = nullptr;
  f0r_get_param_value(instance, &text, P_Preset);
  EXPECT_EQ(std::string(text), ExamplesDir() + "/raytraced.light");
  f0r_destruct(instance);
}

} // namespace

namespace {

// The rows' stride by the library that calls the filter: packed for any
// other host, for ffmpeg 6.1 and later, and for widths of whole 64-byte
// rows; ffmpeg 5's pool stride for frames of its pools; refused, with what
// to do, where the layout cannot be known.
TEST(Frei0rFilter, RowStrideFollowsTheCallingHost) {
  using solvanefrei0r::CallingHost;
  alignas(64) static uint8_t frames[256];
  const uint8_t *aligned = frames, *offset = frames + 12;
  auto ffmpeg = [](uint32_t major, uint32_t minor) {
    return CallingHost{true, major << 16 | minor << 8 | 100};
  };
  struct Case {
    CallingHost Host;
    int32_t Width;
    const uint8_t *In;
    int64_t Stride;
  };
  const Case cases[] = {
      {CallingHost{}, 61, offset, 244},       // melt, GStreamer: packed
      {ffmpeg(9, 12), 61, offset, 244},       // 6.1 copies to packed rows
      {ffmpeg(8, 44), 64, offset, 256},       // whole 64-byte rows
      {ffmpeg(8, 44), 61, aligned, 256},      // 5.1: the pool's stride
      {ffmpeg(8, 44), 854, aligned, 3456},    //
      {ffmpeg(8, 44), 61, offset, 0},         // not a frame of its pools
      {ffmpeg(9, 3), 61, aligned, 0},         // 6.0: not checked
      {ffmpeg(7, 110), 61, aligned, 0},       // 4.4: not checked
      {CallingHost{true, 0}, 61, aligned, 0}, // no version to be had
  };
  for (const Case &c : cases) {
    std::string reason;
    EXPECT_EQ(solvanefrei0r::HostRowStride(c.Host, c.Width, c.In, aligned, reason), c.Stride)
        << std::hex << c.Host.Version << std::dec << " width " << c.Width;
    if (c.Stride == 0) {
      EXPECT_NE(reason.find("Use ffmpeg 6.1 or later"), std::string::npos) << reason;
    }
  }
}

} // namespace

namespace {

// Every parameter set to what a new instance shows for it, as GStreamer does
// when it builds an instance, then the ones the user gave.
std::vector<Param> AsAHostThatSetsEverything(const std::vector<Param> &given) {
  std::vector<Param> all;
  f0r_instance_t fresh = f0r_construct(16, 16);
  f0r_plugin_info_t info{};
  f0r_get_plugin_info(&info);
  for (int i = 0; i < info.num_params; ++i) {
    f0r_param_info_t param{};
    f0r_get_param_info(&param, i);
    auto mine =
        std::find_if(given.begin(), given.end(), [i](const Param &p) { return p.Index == i; });
    if (mine != given.end()) {
      all.push_back(*mine);
    } else if (param.type == F0R_PARAM_STRING) {
      char *text = nullptr;
      f0r_get_param_value(fresh, &text, i);
      all.push_back(Text(i, text));
    } else {
      double value = 0;
      f0r_get_param_value(fresh, &value, i);
      all.push_back(Number(i, value));
    }
  }
  f0r_destruct(fresh);
  return all;
}

// Hosts that set every parameter (GStreamer at its defaults, the editors'
// descriptions) against the tool: the preset's ticks and boxes win over
// values at their defaults, a value given wins over the preset, "0" texts
// are none, the boxes in their own units, the light beyond the frame with
// reach, and the pixel settings scaled to a reference width.
TEST(Frei0rFilter, HostsThatSetEveryParameterGiveTheToolsBytes) {
  ScratchDir dir;
  SavePng(dir / "in.png", Frame());
  const std::string raytraced = ExamplesDir() + "/raytraced.light";
  struct Row {
    std::string Name;
    std::vector<Param> Given;
    std::vector<std::string> ToolArgs;
  };
  const std::vector<Row> rows = {
      {"Preset", {Text(P_Preset, raytraced)}, {"--preset", raytraced}},
      {"PresetAndLight",
       {Text(P_Preset, raytraced), Number(P_X, 0.25), Number(P_Y, 0.75)},
       {"--preset", raytraced, "--light", "24,48"}},
      {"PresetOverriddenByAGivenValue",
       {Text(P_Preset, raytraced), Number(P_Fade, 1), Number(P_Strength, 1.0)},
       {"--preset", raytraced, "--set", "DISTANCEFADE=1", "--set", "FORCE=100"}},
      {"ZeroTextsAreNone",
       {Text(P_Preset, "0"), Text(P_Gradient, "0"), Number(P_Fade, 1), Number(P_Haze, 1)},
       {"--set", "DISTANCEFADE=1", "--set", "GLOW=1"}},
      {"OneColour",
       {Text(P_Gradient, "0xff8020c0"), Number(P_Fade, 1), Number(P_Haze, 1)},
       {"--set", "DISTANCEFADE=1", "--set", "GLOW=1", "--gradient", "#ff8020c0,#ff8020c0"}},
      {"BoxesInTheirOwnUnits",
       {Text(P_Preset, raytraced), Number(P_StrengthPercent, 51), Number(P_FalloffPixels, 83),
        Number(P_SizePixels, 11), Number(P_PowerPercent, 50.05), Number(P_MultTimes, 5.05),
        Number(P_Density, 0.25)},
       {"--preset", raytraced, "--set", "FORCE=51", "--set", "FALLOFF=83", "--set", "SHADOW=11",
        "--set", "SHADEFORCE=" + Real(50.05), "--set", "FADEMULTIPLIER=" + Real(5.05), "--set",
        "MULTIPLIER=25"}},
      {"LightBeyondTheFrame",
       {Text(P_Preset, raytraced), Number(P_X, 0.0), Number(P_Y, 1.0), Number(P_Reach, 0.5)},
       {"--preset", raytraced, "--light", "-48,96"}},
      {"ReferenceWidth",
       {Number(P_Lighted, 1), Number(P_Fade, 1), Number(P_HighQuality, 1),
        Number(P_FalloffPixels, 300), Number(P_SizePixels, 20), Number(P_SamplingPixels, 5),
        Number(P_ReferenceWidth, 192)},
       {"--set", "LIGHTEN=1", "--set", "DISTANCEFADE=1", "--set", "RENDERMODE=1", "--set",
        "FALLOFF=150", "--set", "SHADOW=10", "--set", "SAMPLESIZE=3"}},
  };
  for (const Row &row : rows) {
    CaughtMessages caught;
    const RgbaImage filtered = Filter(Frame(), AsAHostThatSetsEverything(row.Given));
    const RgbaImage tool = ToolRender(dir, dir / "in.png", row.ToolArgs);
    EXPECT_EQ(DifferenceFromTool(dir, filtered, tool, Frame()), "") << row.Name;
    EXPECT_NE(FirstDifference(filtered, Frame()), "") << row.Name << " lit nothing";
    EXPECT_TRUE(caught.Lines().empty()) << row.Name << ": " << caught.Lines()[0];
  }
}

// Never set, preset first is off: a host that gives values by index or name
// overrides the preset with each of them, its defaults' values included.
TEST(Frei0rFilter, WithoutPresetFirstEveryValueGivenOverridesThePreset) {
  ScratchDir dir;
  SavePng(dir / "in.png", Frame());
  const std::string raytraced = ExamplesDir() + "/raytraced.light";
  const RgbaImage filtered = Filter(
      Frame(), {Text(P_Preset, raytraced), Number(P_Rays, 0), Number(P_Strength, 19.0 / 99)});
  const RgbaImage tool = ToolRender(
      dir, dir / "in.png", {"--preset", raytraced, "--set", "RAYS=0", "--set", "FORCE=20"});
  EXPECT_EQ(DifferenceFromTool(dir, filtered, tool, Frame()), "");
}

} // namespace
