// Export for sprite work in a real window: a range of frames under a name
// pattern with solvane render's very bytes, a sprite sheet whose cells are
// those frames, and an animated PNG whose frames and delays are the lit
// frames at the playback rate (and which ffmpeg plays as such).
#include "tests/studio/WindowTestSupport.h"

#include "hostkit/png/PngChunks.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace studiotest;

namespace {

// The X server belongs to the fixture, so a Studio made in a test body is destroyed before it. A
// failed assertion in SetUp makes gtest skip the test body, so nothing tries to open a window on a
// missing display.
class StudioExportTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Running()) << "Xvfb did not start"; }
  XServer Server;
};

// Count is what the file declares and Frames is what was actually decoded, so a test can compare
// the two. Delays holds a numerator and denominator in seconds for each fcTL chunk, unreduced.
struct AnimatedFrames {
  uint32_t Count = 0; // acTL's
  std::vector<std::pair<uint16_t, uint16_t>> Delays;
  std::vector<hostkit::RgbaImage> Frames;
};

// The frames of an animated PNG of whole RGBA frames with filter-0 rows,
// as the studio writes it; false on anything else.
bool ReadAnimated(const std::string &path, AnimatedFrames &out) {
  const std::vector<uint8_t> file = FileBytes(path);
  if (file.size() < 8) return false;
  // The first chunk begins after the 8-byte PNG signature.
  size_t offset = 8;
  hostkit::PngChunk chunk;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> data;
  // Turns the compressed bytes gathered so far into one frame and empties the buffer for the next.
  // With nothing gathered it succeeds without adding a frame, which is the case at the fcTL ahead
  // of the first image data.
  auto finish = [&] {
    if (data.empty()) return true;
    // Each row is one filter byte and then four bytes a pixel: a 10-pixel row takes 41 bytes.
    std::vector<uint8_t> raw((size_t(width) * 4 + 1) * height);
    // On entry size is the room in raw, on return the bytes written; a stream that unpacks to too
    // few bytes fails the comparison, one with too many fails in uncompress.
    uLongf size = uLongf(raw.size());
    if (uncompress(raw.data(), &size, data.data(), uLong(data.size())) != Z_OK ||
        size != raw.size())
      return false;
    hostkit::RgbaImage frame;
    frame.Width = int32_t(width);
    frame.Height = int32_t(height);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t *row = &raw[y * (size_t(width) * 4 + 1)];
      // Filter 0 means the row is stored as it is, so its bytes can be copied without undoing a
      // prediction from neighbouring pixels.
      if (row[0] != 0) return false;
      frame.Pixels.insert(frame.Pixels.end(), row + 1, row + 1 + size_t(width) * 4);
    }
    out.Frames.push_back(std::move(frame));
    data.clear();
    return true;
  };
  while (hostkit::NextChunk(file.data(), file.size(), offset, chunk)) {
    if (!chunk.CrcGood) return false;
    if (chunk.Type == hostkit::ChunkType("IHDR")) {
      width = hostkit::ReadBig32(chunk.Data);
      height = hostkit::ReadBig32(chunk.Data + 4);
    } else if (chunk.Type == hostkit::ChunkType("acTL")) {
      out.Count = hostkit::ReadBig32(chunk.Data);
    } else if (chunk.Type == hostkit::ChunkType("fcTL")) {
      // A new fcTL ends the previous frame's data, so that frame must be unpacked before more is
      // gathered.
      if (!finish()) return false;
      out.Delays.emplace_back(uint16_t(chunk.Data[20] << 8 | chunk.Data[21]),
                              uint16_t(chunk.Data[22] << 8 | chunk.Data[23]));
    } else if (chunk.Type == hostkit::ChunkType("IDAT")) {
      data.insert(data.end(), chunk.Data, chunk.Data + chunk.Length);
    } else if (chunk.Type == hostkit::ChunkType("fdAT")) {
      // An fdAT chunk starts with a 4-byte sequence number; left in, it would corrupt the zlib
      // stream that the rest continues.
      data.insert(data.end(), chunk.Data + 4, chunk.Data + chunk.Length);
    } else if (chunk.Type == hostkit::ChunkType("IEND")) {
      // No fcTL follows the last frame, so it is unpacked here. A file that stops before IEND
      // returns false.
      return finish();
    }
  }
  return false;
}

// Replaces a field's text and leaves it with Tab. The control must already be in the last probe,
// since at() throws for an unknown name.
void TypeInto(Studio &studio, const std::string &control, const std::string &text) {
  const ProbeItem box = studio.Last().Controls.at(control);
  studio.Click(int(box.X + 20), int(box.CentreY()));
  studio.Keys("ctrl+a");
  studio.Type(text);
  studio.Keys("Tab");
}

} // namespace

TEST_F(StudioExportTest, FramesSheetAndAnimationOfARange) {
  // Declared before the studio, so it is destroyed after it.
  ScopedFolder folder;
  std::vector<std::string> frames;
  for (const std::string &frame : SequenceFrames()) {
    frames.push_back(folder.Path + "/" + fs::path(frame).filename().string());
    fs::copy_file(frame, frames.back());
  }
  Studio studio(Server, frames);
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(10); // Lighted
  ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
  TypeIntoItem(studio, 9, "70");
  ASSERT_TRUE(WaitItemValue(studio, 9, "70"));
  ASSERT_TRUE(studio.ClickControl("export"));
  // The dialog's fields must be in the probe before TypeInto looks them up.
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Controls.count("export.go") != 0; }));
  TypeInto(studio, "export.first", "2");
  TypeInto(studio, "export.last", "5");
  const std::string out = folder.Path + "/out";
  TypeInto(studio, "export.pattern", out + "/hero_%03d.png");
  ASSERT_TRUE(studio.ClickControl("export.sheet"));
  TypeInto(studio, "export.sheetpath", out + "/sheet.png");
  TypeInto(studio, "export.columns", "3");
  ASSERT_TRUE(studio.ClickControl("export.animated"));
  TypeInto(studio, "export.animatedpath", out + "/preview.png");
  ASSERT_TRUE(studio.ClickControl("export.go"));
  // Idle alone could still be true from before the export started, so the animation's file must
  // exist too.
  ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
    return p.Word("idle") == "1" && fs::exists(out + "/preview.png");
  })) << studio.Last().Line("modaltext");
  EXPECT_FALSE(fs::exists(out + "/hero_001.png")) << "a frame outside the range";
  EXPECT_FALSE(fs::exists(out + "/hero_006.png")) << "a frame outside the range";

  const std::string reference = folder.Path + "/reference";
  fs::create_directories(reference);
  const std::string command = ToolRender(frames, reference + "/f%03d.png", studio.Folder(),
                                         "--frames 2-5 --set LIGHTEN=1 --set FALLOFF=70");
  ASSERT_EQ(RunCommand(command), 0) << command;
  std::vector<hostkit::RgbaImage> want;
  for (int i = 2; i <= 5; ++i) {
    char name[32];
    // The shared ending, such as "002.png", names both hero_002.png and the reference f002.png.
    std::snprintf(name, sizeof name, "%03d.png", i);
    EXPECT_TRUE(FileBytes(out + "/hero_" + name) == FileBytes(reference + "/f" + name))
        << "frame " << i << " differs from solvane render's";
    // want[0] is frame 2 and want[3] is frame 5.
    want.emplace_back();
    std::string error;
    ASSERT_TRUE(hostkit::ReadPngFile(reference + "/f" + name, want.back(), error)) << error;
  }
  // The sheet: three columns, the fourth frame alone on the second row.
  hostkit::RgbaImage sheet;
  std::string error;
  ASSERT_TRUE(hostkit::ReadPngFile(out + "/sheet.png", sheet, error)) << error;
  const int w = want[0].Width, h = want[0].Height;
  ASSERT_EQ(sheet.Width, 3 * w);
  ASSERT_EQ(sheet.Height, 2 * h);
  for (int i = 0; i < 4; ++i)
    for (int y = 0; y < h; ++y) {
      // Cells fill row by row: i = 3 gives column 0, row 1, so its pixels start at (0, h).
      const uint8_t *cell = PixelAt(sheet, (i % 3) * w, (i / 3) * h + y);
      ASSERT_TRUE(std::equal(cell, cell + size_t(w) * 4, PixelAt(want[size_t(i)], 0, y)))
          << "cell " << i << " row " << y;
    }
  for (int y = 0; y < h; ++y)
    for (int x = w; x < 3 * w; ++x)
      ASSERT_EQ(PixelAt(sheet, x, h + y)[3], 0) << "the empty cells are not clear";
  // The animation: the four frames, each 1/12 s (the playback rate).
  AnimatedFrames animated;
  ASSERT_TRUE(ReadAnimated(out + "/preview.png", animated));
  EXPECT_EQ(animated.Count, 4u);
  ASSERT_EQ(animated.Frames.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(animated.Frames[i].Pixels, want[i].Pixels) << "animated frame " << i;
    // The pair is compared as stored, so an equal delay written as 2/24 would fail.
    EXPECT_EQ(animated.Delays[i], (std::pair<uint16_t, uint16_t>{1, 12}));
  }
  // A player of its own counts the same frames.
  const std::string count = studio.Folder() + "/frames.txt";
  // Without ffprobe installed this check is skipped and the test can still pass.
  if (RunCommand("command -v ffprobe > /dev/null") == 0) {
    ASSERT_EQ(RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames -of csv=p=0 " +
                         out + "/preview.png > " + count),
              0);
    std::ifstream in(count);
    // Empty output leaves this at 0, which fails the comparison.
    int played = 0;
    in >> played;
    EXPECT_EQ(played, 4) << "ffprobe does not play the four frames";
  }
  EXPECT_NE(studio.Last().Line("notice").find("hero_002.png"), std::string::npos)
      << studio.Last().Line("notice");
  EXPECT_EQ(studio.Quit(), 0);
}
