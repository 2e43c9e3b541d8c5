// The frame and sequence driver through the host kit: one band or all
// processors by processor count and host version, the snapshot and its size
// checks, the status line's frame time and time left, the user's escape, and
// the light following the host's stroke. Cases named MultiBand run bands on
// several threads at once.
#include "plugin/RenderDriver.h"
#include "base/PluginState.h"
#include "platform/toolbox/ToolboxUser.h"
#include "tests/common/HostCommands.h"
#include "plugin/EntryPoints.h"
#include "render/RenderPass.h"
#include "settings/RenderSettings.h"
#include "tests/common/LinkedPlugin.h"

#include <gtest/gtest.h>

#include <mutex>

#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// A clock that gives each frame a chosen length.
std::vector<double> ClockTicks;
// Counts the readings made so far, and so picks the next tick.
size_t ClockIndex = 0;
// Stands in for the frame clock, one tick per reading. With ticks {0, 2500} the first reading
// gives 0 and the second 2500, a frame of 2.50 s.
double ScriptedClock() {
  // Readings past the end repeat the last tick, and an empty list gives 0, so an extra reading
  // cannot index outside the list.
  double tick = ClockTicks.empty() ? 0.0 : ClockTicks[std::min(ClockIndex, ClockTicks.size() - 1)];
  ++ClockIndex;
  return tick;
}

// The driver keeps its settings, sequence counters, stop flag and clock in globals, so SetUp puts
// each back to a known value before a case and TearDown undoes what outlives it.
struct Driver : ::testing::Test {
  hostkit::HostSession Host{LinkedPluginEntryPoints()};
  hostkit::HostImage Original;

  void SetUp() override {
    TBUReset();
    // Each case starts from the state a freshly loaded library has.
    PanelDialog = nullptr;
    CurrentFilterRecord = nullptr;
    Settings = RenderSettings{};
    SequenceFrames = 1.0;
    SequenceElapsed = SequenceFrame = 0.0;
    StrokeSize = 0;
    WorkJob.Stopped.store(0);
    FrameClockMilliseconds = SteadyClockMilliseconds;
    // Built through Host, which packs the colours, so Host has to exist first.
    Original = Fixture(96, 64);
    Host.SetImage(Original);
  }
  void TearDown() override {
    // The panel goes before the plugin is closed; cases without one skip this step.
    if (Host.Panel() != nullptr) Host.UserClosePanel(0);
    Host.Close();
    TBUReset();
    FrameClockMilliseconds = SteadyClockMilliseconds;
  }

  // Opaque shapes with soft edges on transparency, and a half-transparent bar.
  hostkit::HostImage Fixture(int32_t width, int32_t height) {
    hostkit::HostImage image = hostkit::HostImage::Filled(width, height, 0);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        double dx = x - width * 0.35, dy = y - height * 0.5;
        // Distance inside the circle's edge over 4, so alpha climbs across four pixels. With
        // height 64 the radius is 19.2: a pixel 17.2 from the centre has coverage 0.5 and alpha
        // 127.
        double coverage = (height * 0.3 - std::sqrt(dx * dx + dy * dy)) / 4.0;
        int32_t alpha = coverage <= 0 ? 0 : coverage >= 1 ? 255 : int32_t(coverage * 255);
        if (x > width * 0.7 && x < width * 0.85 && y > 5) alpha = 255;
        // Applied last, so it wins over the circle. On the image 7 rows high, y > -3 holds for
        // each row and the whole left half gets alpha 128.
        if (y > height - 10 && x < width / 2) alpha = 128;
        // The colours are multiplied by alpha: at alpha 128 the 200 becomes 100.
        uint32_t packed = Host.PackRgba(uint8_t(200 * alpha / 255), uint8_t(90 * alpha / 255),
                                        uint8_t(40 * alpha / 255), uint8_t(alpha));
        // Copied as bytes, since the pixel store is a byte array and need not be written through a
        // 32-bit pointer.
        std::memcpy(image.PixelAt(x, y), &packed, 4);
      }
    return image;
  }

  // A failed ASSERT leaves just this helper, not the case that called it, so the case runs on with
  // the failure noted.
  void OpenPanel() {
    ASSERT_EQ(Host.Open(), 1);
    ASSERT_EQ(Host.Parameters(), 1);
    ASSERT_NE(Host.Panel(), nullptr);
  }
  // Every option on, the light inside the image, its circle covering it.
  void AllOptions() {
    Settings.Lighten = Settings.Darken = Settings.Glow = Settings.DistanceFade = 1;
    Settings.Rays = 1;
    // The image corner farthest from the light at (70, 20) is about 82 pixels away, well within
    // 200.
    Settings.Falloff = 200;
    Settings.LightX = 70;
    Settings.LightY = 20;
  }
  // Installs the scripted clock and rewinds it to the first tick. TearDown puts the steady clock
  // back.
  void Frames(std::vector<double> ticks) {
    ClockTicks = std::move(ticks);
    ClockIndex = 0;
    FrameClockMilliseconds = ScriptedClock;
  }
  // Text on the status line at row 260: column 5 holds the frame time, column 150 the time left.
  // Empty when nothing was drawn there.
  std::optional<std::string> StatusText(int32_t x) {
    std::optional<hostkit::PanelText> text = Host.PanelTextAt(x, 260);
    if (!text) return std::nullopt;
    return text->Text;
  }
  // Row redraws the render pass asked for (one per lit row).
  int32_t RowRedraws() {
    int32_t rows = 0;
    // A lit row is redrawn with inclusive corners, up to Width - 1. The closing redraw of the
    // whole image uses the size itself as corner, so it is not counted.
    for (const hostkit::RedrawRequest &r : Host.Redraws())
      if (r.Y1 == r.Y2 && r.X1 == 0 && r.X2 == Host.Image().Width - 1) ++rows;
    return rows;
  }
  // The plain render pass over every row of Original, as the reference the
  // frames the driver renders must equal byte for byte.
  std::vector<uint8_t> PlainReference() {
    // Works on copies of Original, one as target and one as snapshot, so the pass reads unlit
    // pixels while it writes. It takes Settings as they are now, so set them before calling.
    hostkit::HostImage image = Original;
    ImageBlock block{image.Width, image.Height, 0, image.Pixels.data()};
    std::vector<uint8_t> snapshot = Original.Pixels;
    RenderJob job;
    job.Snapshot = ImageBlock{Original.Width, Original.Height, 0, snapshot.data()};
    job.Target = &block;
    job.Settings = Settings;
    job.AlphaIndex = Host.Record().AlphaIndex;
    // Both ends of a band are included, hence height - 1.
    EXPECT_EQ(RenderBand(job, 0, image.Height - 1), 1);
    return image.Pixels;
  }
  // Lights a fresh copy of Original and returns the bytes. The first count is the plugin's own,
  // which decides between one band and several; threads and bands shape how the host runs the
  // service.
  std::vector<uint8_t> RenderOn(int32_t processors, int32_t threads, std::vector<int32_t> bands) {
    // Without this reset a second frame would light the already lit result of the first.
    Host.SetImage(Original);
    ProcessorCount = processors;
    Host.SetProcessorCount(threads);
    Host.SetBandSizes(std::move(bands));
    EXPECT_EQ(Host.Work(), 1);
    return Host.Image().Pixels;
  }
};

// ---- one band or all processors ------------------------------------------------

int32_t WorkerCalls = 0;
int32_t WorkerArguments[3];
void *WorkerData = nullptr;
// Notes its arguments and answers 42, so a result of 42 came from a direct call and the recording
// host's 9 from the service.
int32_t SOLVANE_CDECL CountingWorker(int32_t ignored, int32_t first, int32_t last, void *data) {
  ++WorkerCalls;
  WorkerArguments[0] = ignored;
  WorkerArguments[1] = first;
  WorkerArguments[2] = last;
  WorkerData = data;
  return 42;
}

std::vector<std::vector<HostWord>> ServiceBlocks;
// Answers without running the worker, so a worker call seen in the test was made by the plugin
// itself.
int32_t SOLVANE_CDECL RecordingHost(FilterRecord *, int32_t service, HostWord *block) {
  if (service == ServiceRunOnAllProcessors) ServiceBlocks.emplace_back(block, block + 8);
  return 9;
}

TEST(RunOnAllProcessors, TheHostsBandsOnlyAboveVersionFiveZero) {
  // The major number decides first: 6.-3 uses the service and -6.3 does not. The minor counts when
  // the major is 5, and must then be above 0.
  struct Case {
    int32_t Major, Minor;
    bool Service;
  } cases[] = {{5, 0, false}, {4, 9, false}, {5, -1, false}, {-6, 3, false}, {0, 0, false},
               {5, 1, true},  {6, 0, true},  {6, -3, true},  {5, 12, true}};
  for (const Case &c : cases) {
    FilterRecord record{};
    record.ServiceCall = RecordingHost;
    record.HostVersionMajor = c.Major;
    record.HostVersionMinor = c.Minor;
    WorkerCalls = 0;
    ServiceBlocks.clear();
    int32_t data = 0;
    int32_t result = RunOnAllProcessors(&record, CountingWorker, 0, 479, &data);
    if (c.Service) {
      EXPECT_EQ(result, 9) << c.Major << "." << c.Minor;
      EXPECT_EQ(WorkerCalls, 0);
      ASSERT_EQ(ServiceBlocks.size(), 1u);
      std::vector<HostWord> expected = {reinterpret_cast<HostWord>(CountingWorker),
                                        0,
                                        479,
                                        reinterpret_cast<HostWord>(&data),
                                        0,
                                        0,
                                        0,
                                        0};
      // The worker gets rows 0 to 479, last row included; the four words after the data pointer
      // must be zero.
      EXPECT_EQ(ServiceBlocks[0], expected);
    } else {
      // At or below 5.0 the worker is called once, directly, with the whole range, and its answer
      // is returned.
      EXPECT_EQ(result, 42) << c.Major << "." << c.Minor;
      EXPECT_EQ(WorkerCalls, 1);
      EXPECT_TRUE(ServiceBlocks.empty());
      EXPECT_EQ(WorkerArguments[0], 0);
      EXPECT_EQ(WorkerArguments[1], 0);
      EXPECT_EQ(WorkerArguments[2], 479);
      EXPECT_EQ(WorkerData, &data);
    }
  }
}

TEST_F(Driver, OneProcessorRendersAllRowsOnTheHostsThread) {
  OpenPanel();
  AllOptions();
  // This version would allow the service, so the processor count of 1 is what keeps the journal
  // empty.
  Host.SetHostVersion(6, 0);
  ProcessorCount = 1;
  EXPECT_EQ(Host.Work(), 1);
  EXPECT_TRUE(Host.JournalOf(ServiceRunOnAllProcessors).empty());
  std::vector<hostkit::RedrawRequest> redraws = Host.Redraws();
  // One redraw for each of the 64 rows, then one for the whole image.
  ASSERT_EQ(redraws.size(), 65u);
  for (int32_t y = 0; y < 64; ++y) {
    // A single band lights from the top down, so the redraws arrive in row order.
    EXPECT_EQ(redraws[y].Y1, y);
    EXPECT_TRUE(redraws[y].OnHostThread);
  }
  // The whole image is redrawn last, its size as the corner.
  EXPECT_EQ(redraws[64].X1, 0);
  EXPECT_EQ(redraws[64].Y1, 0);
  EXPECT_EQ(redraws[64].X2, 96);
  EXPECT_EQ(redraws[64].Y2, 64);
  EXPECT_NE(Host.Image().Pixels, Original.Pixels);
  EXPECT_EQ(CurrentFilterRecord, &Host.Record());
}

TEST_F(Driver, SeveralProcessorsUseTheHostsServiceByVersion) {
  struct Case {
    int32_t Major, Minor;
    bool Service;
  } cases[] = {{5, 0, false}, {4, 9, false}, {5, 1, true}, {6, 0, true}};
  OpenPanel();
  AllOptions();
  for (const Case &c : cases) {
    Host.SetImage(Original);
    Host.SetHostVersion(c.Major, c.Minor);
    // The host's thread count and the plugin's own count are separate values; both say several
    // here, so the version alone makes the cases differ.
    Host.SetProcessorCount(4);
    ProcessorCount = 4;
    // Journal and redraws add up across frames, so they are emptied for the counts to belong to
    // one case.
    Host.ClearJournal();
    Host.ClearRedraws();
    EXPECT_EQ(Host.Work(), 1);
    std::vector<hostkit::JournalEntry> service = Host.JournalOf(ServiceRunOnAllProcessors);
    // Exactly one call, the render's. That depends on an image of 96 by 64 being too small for the
    // preparation to use the service.
    ASSERT_EQ(service.size(), c.Service ? 1u : 0u) << c.Major << "." << c.Minor;
    if (c.Service) {
      std::vector<HostWord> expected = {reinterpret_cast<HostWord>(RenderWorker),
                                        0,
                                        63,
                                        reinterpret_cast<HostWord>(&Settings),
                                        0,
                                        0,
                                        0,
                                        0};
      EXPECT_EQ(service[0].Words, expected);
    }
    // All rows are lit whichever way the worker was reached.
    EXPECT_EQ(RowRedraws(), 64);
  }
  // The host's answer to the service is the frame's result.
  Host.FailService(ServiceRunOnAllProcessors, 7);
  EXPECT_EQ(Host.Work(), 7);
}

TEST_F(Driver, AStaleAbortFromTheLastFrameIsCleared) {
  OpenPanel();
  AllOptions();
  ProcessorCount = 1;
  // Left set, the flag would stop the first row. The frame has to clear it before the rendering
  // starts.
  WorkJob.Stopped.store(1);
  EXPECT_EQ(Host.Work(), 1);
  EXPECT_EQ(RowRedraws(), 64);
  EXPECT_EQ(WorkJob.Stopped.load(), 0);
}

TEST_F(Driver, MultiBandRendersTheSameBytesAsOneBand) {
  OpenPanel();
  AllOptions();
  Host.SetHostVersion(6, 0);
  std::vector<uint8_t> reference = PlainReference();
  // If the light changed nothing, every comparison below would hold without proving anything.
  ASSERT_NE(reference, Original.Pixels);
  EXPECT_EQ(RenderOn(1, 1, {}), reference) << "one band on the host's thread";
  struct Case {
    int32_t Threads;
    std::vector<int32_t> Bands;
  } cases[] = {
      {2, {}}, {3, {1, 7, 3, 12, 2, 5}}, {8, {9, 1, 1, 4, 30, 2}}, {15, {1}}, {15, {13, 2, 40}}};
  for (const Case &c : cases) {
    std::vector<uint8_t> bytes = RenderOn(4, c.Threads, c.Bands);
    EXPECT_EQ(bytes, reference) << c.Threads << " threads";
    // The first check catches a row handed out twice and the count catches a row left out;
    // together they show that the bands split the image exactly.
    std::vector<bool> covered(64, false);
    for (const hostkit::HostSession::Band &band : Host.LastBands())
      for (int32_t y = band.First; y <= band.Last; ++y) {
        EXPECT_FALSE(covered[y]) << "row " << y << " twice";
        covered[y] = true;
      }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), true), 64);
  }
}

// The fade alone copies into the snapshot only the rows its twins are read
// from (none when the light is on no whole or half row). Its frames are the
// plain pass's bytes for lights on whole, half and other rows, above, inside
// and below the image, on one processor and on several; and a second frame
// of another image with the panel open, whose kept snapshot still holds the
// first one's rows, is the plain pass's bytes of the second.
TEST_F(Driver, MultiBandTheFadeAloneLightsThePlainBytesFromTheRowsItCopies) {
  OpenPanel();
  Host.SetHostVersion(6, 0);
  const std::pair<int32_t, int32_t> sizes[] = {{96, 64}, {33, 7}, {17, 120}};
  // Mirrored across the light, row y lands on 2 * LightY - y. For 30.5 that is 61 - y, a whole
  // row; for 12.25 it is 24.5 - y, which no row matches, so nothing needs copying.
  const std::pair<double, double> lights[] = {{40, 30}, {40, 30.5}, {10.5, 12.25}, {0, 0},
                                              {-5, -3}, {50, 63},   {20, 95},      {8, 200}};
  for (const auto &[w, h] : sizes) {
    const hostkit::HostImage first = Fixture(w, h);
    hostkit::HostImage changed = first;
    // A step of 7 over 4-byte pixels reaches each channel in turn, and the exclusive or with a
    // nonzero value changes each byte it touches.
    for (size_t i = 0; i < changed.Pixels.size(); i += 7)
      changed.Pixels[i] = uint8_t(changed.Pixels[i] ^ 0x5A);
    const hostkit::HostImage second = changed;
    for (const auto &[x, y] : lights) {
      // Starts from the defaults, so the fade is the one option switched on.
      Settings = RenderSettings{};
      Settings.DistanceFade = 1;
      Settings.Falloff = 60;
      Settings.LightX = x;
      Settings.LightY = y;
      for (const auto &[processors, threads] : {std::pair{1, 1}, std::pair{4, 3}}) {
        // The order matters: the second image is lit right after the first with the panel still
        // open, so rows left over in the snapshot would show as wrong bytes.
        for (const hostkit::HostImage *image : {&first, &second}) {
          // PlainReference and RenderOn both work from Original, so it is swapped for the image
          // under test.
          Original = *image;
          const std::vector<uint8_t> reference = PlainReference();
          EXPECT_EQ(RenderOn(processors, threads, {5, 1, 9}), reference)
              << w << "x" << h << ", light at " << x << ", " << y << ", " << threads << " threads, "
              << (image == &first ? "first" : "second") << " image";
        }
      }
    }
  }
}

// The frame's preparation goes through service 968 too, on images large
// enough for its bands to pay. Every call, the preparation's like the
// render's, passes the image's rows and the settings record, as a host that
// checks or logs the rows expects; wide and short images, whose preparation
// has more pieces than rows, included. The bytes are those of one band.
TEST_F(Driver, MultiBandEveryServiceCallPassesTheImagesRowsAndTheSettings) {
  // Wide and short, medium, and narrow and tall: the first has the fewest rows for its pieces, the
  // last the most.
  const std::pair<int32_t, int32_t> sizes[] = {{8192, 64}, {1024, 512}, {96, 6000}};
  for (auto [width, height] : sizes) {
    Original = Fixture(width, height);
    Host.SetImage(Original);
    OpenPanel();
    AllOptions();
    Settings.SampleSize = 3; // with Lighted and Shaded at low quality: the alpha sums
    Settings.LightX = width * 0.4;
    Settings.LightY = height * 0.5;
    Host.SetHostVersion(6, 0);
    const std::vector<uint8_t> oneBand = RenderOn(1, 1, {});
    // Drops what came before, so the calls read below belong to the banded frame.
    Host.ClearJournal();
    const std::vector<uint8_t> banded = RenderOn(4, 4, {});
    const std::string what = std::to_string(width) + "x" + std::to_string(height);
    // Compared as a plain truth value, because these images hold about two million bytes and a
    // failed EXPECT_EQ would try to describe both vectors.
    EXPECT_TRUE(banded == oneBand) << what;
    const std::vector<hostkit::JournalEntry> calls = Host.JournalOf(ServiceRunOnAllProcessors);
    EXPECT_GE(calls.size(), 3u) << what << ": the preparation's two calls and the render's";
    for (const hostkit::JournalEntry &call : calls) {
      ASSERT_EQ(call.Words.size(), 8u);
      EXPECT_EQ(call.Words[1], 0) << what;
      // The last row, included in the range, also for calls that do not work by rows.
      EXPECT_EQ(call.Words[2], height - 1) << what;
      EXPECT_EQ(call.Words[3], reinterpret_cast<HostWord>(&Settings)) << what;
      for (size_t k = 4; k < 8; ++k)
        EXPECT_EQ(call.Words[k], 0) << what;
    }
    // The message is evaluated when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(Host.AllProcessorsFaults().empty())
        << what << ": " << Host.AllProcessorsFaults().front();
    // Panel and plugin are closed at the end of each size, so the next one opens afresh on its own
    // image.
    Host.UserClosePanel(0);
    Host.Close();
  }
}

// A host with two documents: the panel opened for a small one, PI_Work called
// for a larger one. Every band must light the image PI_Work snapshotted, not
// the panel's.
TEST_F(Driver, MultiBandLightsTheImagePiWorkWasGivenNotThePanels) {
  Host.SetImage(Fixture(40, 24));
  OpenPanel();
  // A copy taken before any lighting, to show later that the panel's image stayed untouched.
  const hostkit::HostImage panelImage = Host.Image();
  AllOptions();
  // A second session over the same entry points shares the plugin's globals, among them the open
  // panel and Settings, but has its own record and image.
  hostkit::HostSession other{LinkedPluginEntryPoints()};
  other.SetHostVersion(6, 0);
  other.SetProcessorCount(4);
  other.SetImage(Original);
  // The one-band frame is the reference; it must come from the image given to PI_Work just as the
  // banded ones do.
  ProcessorCount = 1;
  ASSERT_EQ(other.Work(), 1);
  const std::vector<uint8_t> oneBand = other.Image().Pixels;
  ASSERT_NE(oneBand, Original.Pixels);
  for (std::vector<int32_t> bands : {std::vector<int32_t>{}, {5, 1, 17}}) {
    other.SetImage(Original);
    other.SetBandSizes(bands);
    ProcessorCount = 4;
    EXPECT_EQ(other.Work(), 1);
    EXPECT_EQ(other.Image().Pixels, oneBand) << bands.size() << " band sizes";
    EXPECT_EQ(Host.Image().Pixels, panelImage.Pixels) << "the panel's image was written";
    EXPECT_FALSE(other.LastBands().empty());
  }
}

TEST_F(Driver, MultiBandEscapeStopsEveryBandAndKeepsTheLitRows) {
  OpenPanel();
  AllOptions();
  Host.SetHostVersion(6, 0);
  // The fully lit image, rendered before the hook is set, so no escape disturbs it.
  std::vector<uint8_t> lit = RenderOn(1, 1, {});
  // Escape pressed from a worker thread when the band holding row 30 starts.
  // Bands run in any order on the pool's threads: those that start after the
  // press must light nothing; those that started before may finish.
  std::atomic<int32_t> pressedAt{-1};
  std::mutex startedLock;
  std::vector<std::pair<int32_t, int32_t>> startedAfterPress;
  // Runs on several worker threads at once: the press is published through an atomic, and the list
  // is guarded by the lock.
  Host.SetBandHook([&](const hostkit::HostSession::Band &band) {
    if (band.First <= 30 && band.Last >= 30) {
      // Pressed before pressedAt is stored, so a band that sees pressedAt set started with the
      // escape already down.
      TBUSetEscape(1);
      pressedAt = band.First;
    }
    if (pressedAt.load() >= 0) {
      std::lock_guard<std::mutex> hold(startedLock);
      // Includes the band that made the press, since it passes this check right after storing the
      // value.
      startedAfterPress.emplace_back(band.First, band.Last);
    }
  });
  Host.SetImage(Original);
  Host.ClearJournal();
  ProcessorCount = 4;
  Host.SetProcessorCount(3);
  // Bands of two rows leave many still to start when row 30 comes up.
  Host.SetBandSizes({2});
  // A stopped frame answers 0.
  EXPECT_EQ(Host.Work(), 0);
  TBUSetEscape(0);
  ASSERT_GE(pressedAt.load(), 0);
  const size_t row = 96 * 4;
  int32_t litRows = 0, untouchedRows = 0;
  std::vector<bool> mustBeOriginal(64, false);
  for (const auto &[first, last] : startedAfterPress)
    for (int32_t y = first; y <= last; ++y)
      mustBeOriginal[y] = true;
  for (int32_t y = 0; y < 64; ++y) {
    const uint8_t *now = Host.Image().Pixels.data() + y * row;
    // A row that the light does not change equals both images and is counted in neither total
    // below.
    bool isLit = std::memcmp(now, lit.data() + y * row, row) == 0;
    bool isOriginal = std::memcmp(now, Original.Pixels.data() + y * row, row) == 0;
    // A row is either finished or untouched: an escape takes effect between rows and not within
    // one.
    EXPECT_TRUE(isLit || isOriginal) << "row " << y << " half done";
    litRows += isLit && !isOriginal;
    untouchedRows += isOriginal && !isLit;
    if (mustBeOriginal[y]) {
      EXPECT_TRUE(isOriginal) << "row " << y << " of a band started after the escape";
    }
  }
  EXPECT_TRUE(mustBeOriginal[30]) << "the band that saw the escape first lights nothing";
  // The press falls in the middle of the frame, so both kinds of row must be found.
  EXPECT_GT(litRows, 0);
  EXPECT_GT(untouchedRows, 0);
  // The rest of the frame still happens: the redraw and the status line.
  std::vector<hostkit::RedrawRequest> redraws = Host.Redraws();
  ASSERT_FALSE(redraws.empty());
  EXPECT_EQ(redraws.back().Y2, 64);
  EXPECT_TRUE(StatusText(5).has_value());
}

TEST_F(Driver, EscapeOnOneProcessorStopsAtTheFirstRow) {
  OpenPanel();
  AllOptions();
  ProcessorCount = 1;
  // Down before the frame begins, so the first check already stops it and no pixel changes.
  TBUSetEscape(1);
  EXPECT_EQ(Host.Work(), 0);
  TBUSetEscape(0);
  EXPECT_EQ(Host.Image().Pixels, Original.Pixels);
  // The flag stays set after the frame ends; the next frame clears it.
  EXPECT_EQ(WorkJob.Stopped.load(), 1);
  EXPECT_TRUE(StatusText(5).has_value());
}

TEST_F(Driver, MultiBandWithoutAPanelLightsTheRecordGivenToWork) {
  ASSERT_EQ(Host.Open(), 1);
  ASSERT_EQ(Host.Panel(), nullptr);
  AllOptions();
  // Fills the ramp by hand, as this case opens no panel; the assertion below needs a light that
  // changes pixels.
  std::memset(Settings.ColourRamp, 255, sizeof Settings.ColourRamp);
  Host.SetHostVersion(6, 0);
  std::vector<uint8_t> single = RenderOn(1, 1, {});
  ASSERT_NE(single, Original.Pixels);
  // Ties the result without a panel to the plain pass, so the bands are then compared with a
  // checked image.
  EXPECT_EQ(single, PlainReference());
  // With no panel nobody can press escape: the bands go on.
  TBUSetEscape(1);
  std::vector<uint8_t> bands = RenderOn(4, 4, {5});
  TBUSetEscape(0);
  EXPECT_EQ(bands, single);
  // The status line belongs to the panel, so nothing may be drawn on it here.
  EXPECT_TRUE(Host.JournalOf(ServicePanelDrawing).empty());
}

// ---- the snapshot --------------------------------------------------------------------

TEST_F(Driver, AnImageWithNoRowsStillShowsTheFrameTime) {
  OpenPanel();
  AllOptions();
  ProcessorCount = 1;
  // Width 40 and height 0: there is no row to light, but the frame still ends normally, with one
  // redraw to the corner (40, 0).
  Host.SetImage(hostkit::HostImage::Filled(40, 0, 0));
  EXPECT_EQ(Host.Work(), 1);
  std::vector<hostkit::RedrawRequest> redraws = Host.Redraws();
  ASSERT_EQ(redraws.size(), 1u);
  EXPECT_EQ(redraws[0].X2, 40);
  EXPECT_EQ(redraws[0].Y2, 0);
  EXPECT_TRUE(StatusText(5).has_value());
}

TEST_F(Driver, ASizeThatCannotBeAllocatedRendersNothing) {
  OpenPanel();
  AllOptions();
  ProcessorCount = 1;
  // Far smaller than the sizes claimed below, so a frame that trusted them would read or write
  // outside it.
  uint8_t pixels[16] = {};
  struct Case {
    int32_t Width, Height;
  } cases[] = {{-4, 10}, {10, -1}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
  ImageBlock *hostImage = Host.Record().Image;
  for (const Case &c : cases) {
    ImageBlock block{c.Width, c.Height, 0, pixels};
    // The block is local to the loop, so the host's own image pointer is put back after it.
    Host.Record().Image = &block;
    Host.ClearJournal();
    EXPECT_EQ(PI_Work(&Host.Record()), 1) << c.Width << " x " << c.Height;
    // Unlike an image with no rows, a refused size asks for no redraw, not even the closing one.
    EXPECT_TRUE(Host.JournalOf(ServiceRedrawArea).empty());
    EXPECT_TRUE(StatusText(5).has_value());
    EXPECT_EQ(WorkJob.Snapshot.Width, c.Width);
    // The refused size is kept in the snapshot while its pixels are null, so the pointer tells
    // whether there is anything to read.
    EXPECT_EQ(WorkJob.Snapshot.Pixels, nullptr);
  }
  Host.Record().Image = hostImage;
}

// ---- the status line ---------------------------------------------------------------

TEST_F(Driver, TheStatusLineShowsTheFrameTimeInTheRecordsLanguage) {
  OpenPanel();
  ProcessorCount = 1;
  Host.SetImage(hostkit::HostImage::Filled(8, 8, 0));
  // Two clock readings make one frame: 4 ms shows as 0.00, 123456 ms as 123.46, and a start of 5e6
  // shows that the difference counts.
  struct Case {
    double StartMs, EndMs;
    const char *Expected;
  } cases[] = {{1000, 1004, "Frame time : 0.00 s  "},
               {0, 123456, "Frame time : 123.46 s  "},
               {5e6, 5e6 + 12000, "Frame time : 12.00 s  "}};
  for (const Case &c : cases) {
    Frames({c.StartMs, c.EndMs});
    Host.ClearJournal();
    EXPECT_EQ(Host.Work(), 1);
    EXPECT_EQ(StatusText(5), std::string(c.Expected));
    // SetUp leaves SequenceFrames at 1, which stands for no sequence.
    EXPECT_FALSE(StatusText(150).has_value()) << "no time left outside a sequence";
    std::vector<hostkit::JournalEntry> drawing = Host.JournalOf(ServicePanelDrawing);
    // A fill wipes the line first, then the text is drawn on it; the other order would erase the
    // text.
    ASSERT_EQ(drawing.size(), 2u);
    HostWord window = Host.PanelWindow();
    EXPECT_EQ(drawing[0].Words, (std::vector<HostWord>{21, window, 1, 256, 296, 271, 2, 0}));
    EXPECT_EQ(drawing[1].Words[0], 20);
    EXPECT_EQ(drawing[1].Words[1], window);
    // Skips the first three words: the request and window are checked above, and the text's
    // address cannot be known here.
    EXPECT_EQ(std::vector<HostWord>(drawing[1].Words.begin() + 3, drawing[1].Words.end()),
              (std::vector<HostWord>{5, 260, 2, 0, 0}));
  }
  // Frames outside a sequence do not add to the sequence's time.
  EXPECT_EQ(SequenceElapsed, 0.0);
  Host.Preferences().Set("multilanguage", "prefered", "fran\347ais");
  // Run again so that the new language preference reaches the record before the next frame.
  ASSERT_EQ(Host.Parameters(), 1);
  Frames({0, 2500});
  Host.Work();
  EXPECT_EQ(StatusText(5), std::string("Temps de rendu : 2.50 s  "));
}

TEST_F(Driver, TheTimeLeftOfASequence) {
  OpenPanel();
  ProcessorCount = 1;
  Host.SetImage(hostkit::HostImage::Filled(8, 8, 0));
  // The estimate is the average time per finished frame times the frames left. In the first case
  // 18 + 12 = 30 s over 3 frames is 10 s each, and 7 frames left make 70 s, shown as 00:01:10.
  struct Case {
    double Frames, Frame, Elapsed, FrameMs;
    const char *Expected;
    double ElapsedAfter;
  } cases[] = {
      {10, 2, 18, 12000, "Time left : 00:01:10  ", 30},
      {2, 0, 0, 3724500, "Time left : 01:02:05  ", 3724.5},
      {2, 0, 0, 89999500, "Time left : 25:00:00  ", 89999.5},
      {10, 9, 90, 10000, "Time left : 00:00:00  ", 100},
      // A host that puts the last frame at position 1 makes the estimate
      // negative: none is left.
      {10, 10, 100, 1000, "Time left : 00:00:00  ", 101},
  };
  // Seconds are rounded before they are split: 3724.5 becomes 3725, or 01:02:05, and 89999.5
  // becomes 90000, or 25:00:00, so hours run on past 24. With 11 frames done of 10 the estimate is
  // -1 frame, shown as zero.
  for (const Case &c : cases) {
    SequenceFrames = c.Frames;
    SequenceFrame = c.Frame;
    SequenceElapsed = c.Elapsed;
    Frames({0, c.FrameMs});
    EXPECT_EQ(Host.Work(), 1);
    EXPECT_EQ(StatusText(150), std::string(c.Expected)) << c.Expected;
    // Each frame adds its length in seconds: 18 plus 12000 ms gives 30.
    EXPECT_DOUBLE_EQ(SequenceElapsed, c.ElapsedAfter);
  }
}

// ---- sequences and the stroke ---------------------------------------------------------

std::vector<hostkit::StrokePoint> Line(int32_t points) {
  std::vector<hostkit::StrokePoint> stroke;
  for (int32_t i = 0; i < points; ++i)
    stroke.push_back({10.0 + i, 200.0 - 2 * i, 0, 0});
  return stroke;
}

TEST_F(Driver, SequenceStartAsksForTheStrokeAndRefusesAMissingOne) {
  OpenPanel();
  Settings.PositionSource = 0;
  // With this source the stroke size is still asked for, but a size of 0 does not refuse the
  // sequence.
  EXPECT_EQ(Host.SequenceStart(12), 1);
  EXPECT_EQ(SequenceFrames, 12.0);
  EXPECT_EQ(SequenceElapsed, 0.0);
  EXPECT_EQ(StrokeSize, 0);
  EXPECT_EQ(Host.Commands().back(), "TV_StrokeSize");
  std::vector<hostkit::JournalEntry> drawing = Host.JournalOf(ServicePanelDrawing);
  ASSERT_FALSE(drawing.empty());
  // The last drawing is the fill of the status line, which wipes the previous sequence's text.
  EXPECT_EQ(drawing.back().Words,
            (std::vector<HostWord>{21, Host.PanelWindow(), 1, 256, 296, 271, 2, 0}));
  EXPECT_TRUE(Host.ShownMessages().empty());

  Settings.PositionSource = 1;
  // A leftover value, to show that the time is reset even when the start is refused.
  SequenceElapsed = 5;
  EXPECT_EQ(Host.SequenceStart(3), 0);
  EXPECT_EQ(SequenceFrames, 3.0);
  EXPECT_EQ(SequenceElapsed, 0.0);
  ASSERT_EQ(Host.ShownMessages().size(), 1u);
  EXPECT_EQ(Host.ShownMessages()[0], "No stroke recorded !\n");

  // A reply that does not begin with a number counts as no stroke.
  Host.SetStroke(Line(5));
  hostkit::ReplyOverride garbage;
  garbage.Bytes = {'a', 'b', 'c', 0};
  Host.OverrideReply(ServiceHostCommand, garbage, "TV_StrokeSize");
  EXPECT_EQ(Host.SequenceStart(3), 0);
  EXPECT_EQ(Host.ShownMessages().size(), 2u);
  Host.ClearReplyOverrides();
  // The same request succeeds once the real reply of 5 points is back, so the refusal left nothing
  // behind.
  EXPECT_EQ(Host.SequenceStart(3), 1);
  EXPECT_EQ(StrokeSize, 5);
}

TEST_F(Driver, TheLightFollowsTheStroke) {
  OpenPanel();
  Settings.PositionSource = 1;
  Host.SetStroke(Line(101));
  ASSERT_EQ(Host.SequenceStart(10), 1);
  EXPECT_EQ(StrokeSize, 101);
  // Drops earlier toolbox calls, so the two counted below come from the frame's start.
  TBUClearCalls();
  EXPECT_EQ(Host.Start(0.5), 1);
  // Position 0.5 of 10 frames is frame 5. The stroke index is 0.5 times the last point's index,
  // 100, hence point 50.
  EXPECT_EQ(SequenceFrame, 5.0);
  EXPECT_EQ(Host.Commands().back(), "TV_StrokePoint 50.000000");
  EXPECT_DOUBLE_EQ(Settings.LightX, 60.0);
  EXPECT_DOUBLE_EQ(Settings.LightY, 100.0);
  ASSERT_EQ(TBUCallCount(), 2);
  EXPECT_STREQ(TBUCallAt(0), "TBRedisplayItem 2");
  EXPECT_STREQ(TBUCallAt(1), "TBRedisplayItem 3");

  Settings.PositionSource = 0;
  size_t commands = Host.Commands().size();
  EXPECT_EQ(Host.Start(0.25), 1);
  EXPECT_EQ(SequenceFrame, 2.5);
  // The frame position is still tracked, but no point is requested when the light does not follow
  // the stroke.
  EXPECT_EQ(Host.Commands().size(), commands);
}

TEST_F(Driver, AOnePointStrokeAsksForPointZeroAtEveryFrame) {
  OpenPanel();
  Settings.PositionSource = 1;
  // With one point the last index is 0, so any position times it is 0.
  Host.SetStroke(Line(1));
  ASSERT_EQ(Host.SequenceStart(4), 1);
  for (double position : {0.0, 0.25, 0.75, 1.0}) {
    Host.Start(position);
    EXPECT_EQ(Host.Commands().back(), "TV_StrokePoint 0.000000");
    EXPECT_DOUBLE_EQ(Settings.LightX, 10.0);
  }
}

TEST_F(Driver, AReplyWithFewerThanTwoNumbersLeavesTheLight) {
  OpenPanel();
  Settings.PositionSource = 1;
  Host.SetStroke(Line(11));
  ASSERT_EQ(Host.SequenceStart(4), 1);
  Settings.LightX = 33;
  Settings.LightY = 44;
  // The replies with a number before the break matter most: 12.5 is read, but LightX may not
  // change unless a second number follows, so both values are stored together or not at all.
  const char *replies[] = {"", "12.5", "12.5 x 3 4", "x 1 2 3"};
  for (const char *reply : replies) {
    hostkit::ReplyOverride answer;
    // The length plus 1 takes the terminating zero along, so the empty reply is a single zero
    // byte.
    answer.Bytes.assign(reply, reply + std::strlen(reply) + 1);
    Host.ClearReplyOverrides();
    Host.OverrideReply(ServiceHostCommand, answer, "TV_StrokePoint");
    EXPECT_EQ(Host.Start(0.5), 1);
    EXPECT_EQ(Settings.LightX, 33.0) << "[" << reply << "]";
    EXPECT_EQ(Settings.LightY, 44.0) << "[" << reply << "]";
  }
  hostkit::ReplyOverride two;
  // Leading spaces, a sign and an exponent are accepted: -3e1 is -30.
  const char twoNumbers[] = "  7.25 -3e1";
  two.Bytes.assign(twoNumbers, twoNumbers + sizeof twoNumbers);
  Host.ClearReplyOverrides();
  Host.OverrideReply(ServiceHostCommand, two, "TV_StrokePoint");
  Host.Start(0.5);
  EXPECT_EQ(Settings.LightX, 7.25);
  EXPECT_EQ(Settings.LightY, -30.0);
}

TEST_F(Driver, CommandsAndRepliesStayInsideTheBuffer) {
  OpenPanel();
  Settings.PositionSource = 1;
  Host.SetStroke(Line(101));
  ASSERT_EQ(Host.SequenceStart(4), 1);
  // An index whose text is longer than the buffer is cut, not overrun.
  Host.Start(1e300);
  std::string command = Host.Commands().back();
  EXPECT_EQ(command.size(), 255u);
  EXPECT_EQ(command.rfind("TV_StrokePoint 1000000", 0), 0u);
  // A reply that fills the buffer without a terminating zero is cut at its end.
  hostkit::ReplyOverride flood;
  flood.Bytes.assign(400, '7');
  Host.OverrideReply(ServiceHostCommand, flood, "TV_StrokeSize");
  EXPECT_EQ(Host.SequenceStart(4), 1);
  // The reply is read as far as the forced end, a number of hundreds of digits, and is held at the
  // largest 32-bit value.
  EXPECT_EQ(StrokeSize, INT32_MAX);
  EXPECT_EQ(CommandBuffer[HostReplySize - 1], '\0');
  Host.ClearReplyOverrides();
  // The largest stroke sizes make no integer overflow in the point index.
  StrokeSize = INT32_MIN;
  // The index is worked out in floating point: (-2147483648 - 1) * 0.5 is -1073741824.5, while the
  // subtraction alone would overflow a 32-bit integer.
  Host.Start(0.5);
  EXPECT_EQ(Host.Commands().back(), "TV_StrokePoint -1073741824.500000");
}

TEST_F(Driver, SequencesWithoutAPanelTouchNoPanel) {
  ASSERT_EQ(Host.Open(), 1);
  ASSERT_EQ(Host.Panel(), nullptr);
  Settings.PositionSource = 1;
  Host.SetStroke(Line(3));
  EXPECT_EQ(Host.SequenceStart(2), 1);
  TBUClearCalls();
  EXPECT_EQ(Host.Start(0.5), 1);
  // The light still moves without a panel: 0.5 times the last index, 2, is point 1, at x = 11.
  EXPECT_DOUBLE_EQ(Settings.LightX, 11.0);
  // With no panel there are no items to redisplay.
  EXPECT_EQ(TBUCallCount(), 0);
  Host.Work();
  Host.Finish();
  Host.SequenceFinish();
  EXPECT_TRUE(Host.JournalOf(ServicePanelDrawing).empty());
  // The steady clock runs here, so the elapsed time has no exact value to compare with.
  EXPECT_GT(SequenceElapsed, -1.0);
}

TEST_F(Driver, AWholeSequenceThroughTheHost) {
  OpenPanel();
  AllOptions();
  Settings.PositionSource = 1;
  ProcessorCount = 1;
  Host.SetStroke(Line(101));
  std::vector<hostkit::HostImage> frames(4, Original);
  Host.SetSequence(&frames);
  hostkit::ApplyRecord run = Host.Apply();
  EXPECT_EQ(run.SequenceStartResult, 1);
  EXPECT_EQ(run.WorkResults, (std::vector<int32_t>{1, 1, 1, 1}));
  // The four frames sit at 0, 1/4, 2/4 and 3/4, so the stroke's last point, 100, is not reached:
  // each frame moves on by 25 points.
  const std::vector<std::string> points = CommandsStartingWith(Host, "TV_StrokePoint");
  EXPECT_EQ(points,
            (std::vector<std::string>{"TV_StrokePoint 0.000000", "TV_StrokePoint 25.000000",
                                      "TV_StrokePoint 50.000000", "TV_StrokePoint 75.000000"}));
  // The last position, 0.75, times 4 frames.
  EXPECT_EQ(SequenceFrame, 3.0);
  // Point 75 lies at x = 10 + 75.
  EXPECT_DOUBLE_EQ(Settings.LightX, 85.0);
  // Frames lit with the light at different places differ.
  EXPECT_NE(frames[0].Pixels, frames[3].Pixels);
  // A missing text turns into an empty string, which fails the comparison instead of throwing.
  EXPECT_EQ(StatusText(150).value_or("").rfind("Time left : ", 0), 0u);
}

} // namespace
