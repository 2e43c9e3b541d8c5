// solvane.so in Debian's real ffmpeg and melt: the tool's bytes for a table
// of settings, a light that follows melt's keyframes and ffmpeg's sendcmd
// over 25 frames, frames of widths whose rows ffmpeg 5.1 pads, and
// frames passed through for a bad preset and for melt's slices.
#include "tests/frei0r/Frei0rTestSupport.h"

#include <algorithm>
#include <map>
#include <regex>
#include <thread>

namespace {

using namespace frei0rtest;

// Runs the ffmpeg and melt programs on PNGs in a scratch directory, with the filter loaded from
// its own folder, and compares the frames they write with what the tool renders for the same
// settings, or with the input where frames must pass through. One row of settings is spelled three
// ways: ffmpeg's positional list, melt's numbered properties and the tool's arguments. Shell gives
// back the exit status and stderr, where the filter's messages are counted. Check the status
// before loading PNGs, and collect melt's frames before its next run, because file names are
// reused.
struct HostRun {
  int Status;
  std::string Err;
  // Lines of the filter's own messages.
  size_t FilterMessages() const {
    size_t count = 0;
    // The step after a match moves on by one character, so the next search cannot find the same
    // message again.
    for (size_t at = 0; (at = Err.find("solvane (frei0r):", at)) != std::string::npos; ++at)
      ++count;
    return count;
  }
};

// Runs a command with the scratch directory as current directory, which is why the tests can name
// in.png without a path. The stderr file is overwritten by the next run, so its text is read into
// the result at once.
HostRun Shell(const ScratchDir &dir, const std::string &command) {
  const std::string err = dir / "host-stderr.txt";
  // The redirections bind to the command after &&, not to cd. A command may begin with a variable
  // assignment, as Ffmpeg's and Melt's do, and the shell sets it for that program alone.
  const std::string line = "cd " + Quote(dir.Path.string()) + " && " + command +
                           " </dev/null >/dev/null 2>" + Quote(err);
  const int status = std::system(line.c_str());
  // 128 stands for a shell that did not exit normally, so a check for status 0 fails then too.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, ReadText(err)};
}

// The frei0r folder comes first; the system's own filters stay reachable.
std::string Ffmpeg(const std::string &arguments) {
  // -y lets a later row of the table overwrite the ffmpeg.png of the row before; without it ffmpeg
  // would refuse, as -nostdin leaves it nobody to ask.
  return "FREI0R_PATH=" + Quote(SOLVANE_FREI0R_DIR) + " " + Quote(SOLVANE_FFMPEG) +
         " -nostdin -v error -y " + arguments;
}

std::string Melt(const ScratchDir &dir, const hostkit::RgbaImage &image,
                 const std::string &arguments) {
  // A square-pixel profile of the frame's size, or melt scales the frame.
  WriteText(dir / "profile.txt",
            "description=solvane test\nframe_rate_num=25\nframe_rate_den=1\nwidth=" +
                std::to_string(image.Width) + "\nheight=" + std::to_string(image.Height) +
                "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                "display_aspect_num=" +
                std::to_string(image.Width) +
                "\ndisplay_aspect_den=" + std::to_string(image.Height) + "\ncolorspace=709\n");
  return "MLT_FREI0R_PLUGIN_PATH=" + Quote(SOLVANE_FREI0R_DIR) + " " + Quote(SOLVANE_MELT) +
         " -quiet -profile " + Quote(dir / "profile.txt") + " " + arguments +
         " -consumer avformat:" + Quote(dir / "melt%03d.png") +
         " vcodec=png pix_fmt=rgba real_time=0";
}

// A row of settings with every parameter up to the last one given, as
// ffmpeg sets them: the tool's boxes get the values they map to.
struct HostRow {
  std::string Name;
  std::vector<Param> Params; // in index order
  std::vector<std::string> ToolArgs;
};

// Bit k stands for keys[k] in FlagsRow and for parameter P_Lighted + k, so the three orders must
// change together. Rays = 16 is bit 4: keys[4] is RAYS, and P_Lighted + 4 is P_Rays.
enum Flag { Lighted = 1, Shaded = 2, Fade = 4, Haze = 8, Rays = 16, High = 32 };

// Builds a row that sets all 18 parameters, pushed in index order: 0 to 4 here, 5 to 10 in the
// loop, 11 to 17 from the boxes. The light at (0.25, 0.75) of the 96 × 64 frame is the tool's
// pixel 24,48.
HostRow FlagsRow(const std::string &name, int flags, const std::string &gradient = "") {
  HostRow row{name,
              {Text(P_Preset, ""), Number(P_X, 0.25), Number(P_Y, 0.75), Text(P_Gradient, gradient),
               Number(P_Processors, 0)},
              {"--light", "24,48"}};
  const char *keys[] = {"LIGHTEN", "DARKEN", "DISTANCEFADE", "GLOW", "RAYS", "RENDERMODE"};
  for (int k = 0; k < 6; ++k) {
    // An option that is off is still written out, as 0, for the hosts and the tool alike, so the
    // result does not lean on either side's default.
    const bool on = (flags & (1 << k)) != 0;
    row.Params.push_back(Number(P_Lighted + k, on ? 1 : 0));
    row.ToolArgs.insert(row.ToolArgs.end(), {"--set", std::string(keys[k]) + (on ? "=1" : "=0")});
  }
  // The boxes' values: 50.5 → 51, 82.9 → 83, 3.07 → 3, 10.9 → 11, the ends
  // and quarters exactly.
  const std::vector<Param> boxes = {Number(P_Strength, 0.5),  Number(P_Falloff, 0.0025),
                                    Number(P_Sampling, 0.23), Number(P_Size, 0.1),
                                    Number(P_Power, 1.0),     Number(P_Mult, 0.5),
                                    Number(P_Density, 0.25)};
  row.Params.insert(row.Params.end(), boxes.begin(), boxes.end());
  // FADEMULTIPLIER is not rounded to an integer: 0.1 + 0.5 * 9.9 is about 5.05, and Real's 17
  // digits carry the same double to the tool.
  row.ToolArgs.insert(row.ToolArgs.end(),
                      {"--set", "FORCE=51", "--set", "FALLOFF=83", "--set", "SAMPLESIZE=3", "--set",
                       "SHADOW=11", "--set", "SHADEFORCE=100", "--set",
                       "FADEMULTIPLIER=" + Real(0.1 + 0.5 * 9.9), "--set", "MULTIPLIER=25"});
  // An empty gradient gives the tool no argument, while the hosts' list keeps an empty text to
  // hold its position.
  if (!gradient.empty()) row.ToolArgs.insert(row.ToolArgs.end(), {"--gradient", gradient});
  return row;
}

// The two preset rows stop at Y and at the gradient on purpose of the comparison: a parameter set
// after them would replace the preset's value in the hosts, while the tool would still render the
// preset's own.
std::vector<HostRow> HostTable() {
  const std::string preset = ExamplesDir() + "/raytraced.light";
  return {
      FlagsRow("Lighted", Lighted),
      FlagsRow("Shaded", Shaded),
      FlagsRow("Fade", Fade),
      FlagsRow("VolumicHaze", Haze),
      FlagsRow("AllFour", Lighted | Shaded | Fade | Haze),
      FlagsRow("AllFourRaytracing", Lighted | Shaded | Fade | Haze | Rays),
      FlagsRow("HighQualitySampling3", Lighted | Shaded | Fade | Haze | Rays | High),
      FlagsRow("Gradient", Lighted | Shaded | Fade | Haze, "#FFF0C0FF,#FF6020C0,#2040FF00"),
      HostRow{"Preset",
              {Text(P_Preset, preset), Number(P_X, 0.25), Number(P_Y, 0.75)},
              {"--preset", preset, "--light", "24,48"}},
      HostRow{"PresetAndGradient",
              {Text(P_Preset, preset), Number(P_X, 0.25), Number(P_Y, 0.75),
               Text(P_Gradient, "#FF8000FF,#2040FFFF")},
              {"--preset", preset, "--light", "24,48", "--gradient", "#FF8000FF,#2040FFFF"}},
  };
}

// frei0r=filter_name=solvane:filter_params='…': booleans y/n, texts raw in
// the quotes that keep their commas and colons from the filter graph.
std::string FfmpegFilter(const std::vector<Param> &params) {
  // The position in the list alone tells ffmpeg which parameter is meant; Index merely picks the
  // y/n form. So params must start at index 0 and have no gaps. The Preset row becomes the path,
  // then |0.25|0.75.
  std::string list;
  for (size_t i = 0; i < params.size(); ++i) {
    const Param &p = params[i];
    // The separator is written even after an empty text, which keeps the later values in their
    // places: an empty preset gives |0.25|0.75 and so on.
    if (i > 0) list += "|";
    if (p.IsText)
      list += p.Text;
    else if (p.Index >= P_Lighted && p.Index <= P_HighQuality)
      list += p.Value >= 0.5 ? "y" : "n";
    else
      list += Real(p.Value);
  }
  return "frei0r=filter_name=solvane:filter_params='" + list + "'";
}

// Names each parameter by its index, as in 1=0.25, so order and gaps do not matter here and empty
// texts can be left out.
std::string MeltFilter(const std::vector<Param> &params) {
  std::string filter = "-filter frei0r.solvane";
  for (const Param &p : params)
    if (!p.IsText || !p.Text.empty())
      filter += " " + Quote(std::to_string(p.Index) + "=" + (p.IsText ? p.Text : Real(p.Value)));
  return filter;
}

std::vector<std::string> MeltFrameNames(const ScratchDir &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir.Path)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("melt", 0) == 0 && name.size() > 4 && name.find(".png") != std::string::npos)
      names.push_back(entry.path().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The frames melt wrote, read and then removed.
std::vector<hostkit::RgbaImage> MeltFrames(const ScratchDir &dir) {
  const std::vector<std::string> names = MeltFrameNames(dir);
  std::vector<hostkit::RgbaImage> frames;
  for (const std::string &name : names)
    frames.push_back(LoadPng(name));
  for (const std::string &name : names)
    std::remove(name.c_str());
  return frames;
}

// melt 7.12's avformat consumer starts its thread before it marks itself
// running: a thread that looks first (on a busy machine the starting thread
// can lose the processor in between) ends before its first frame, and melt
// exits 0 having written nothing and filtered nothing. Only such a run is
// run again; one that wrote a frame or failed is kept as it came.
HostRun RunMelt(const ScratchDir &dir, const hostkit::RgbaImage &image,
                const std::string &arguments) {
  const std::string command = Melt(dir, image, arguments);
  HostRun run = Shell(dir, command);
  for (int again = 0; again < 4 && run.Status == 0 && MeltFrameNames(dir).empty(); ++again)
    run = Shell(dir, command);
  return run;
}

const hostkit::RgbaImage &Frame() {
  static const hostkit::RgbaImage frame = Sprite(96, 64, 40, 26);
  return frame;
}

TEST(Frei0rHosts, FfmpegAndMeltGiveTheToolsBytes) {
  ScratchDir dir;
  SavePng(dir / "in.png", Frame());
  for (const HostRow &row : HostTable()) {
    const hostkit::RgbaImage tool = ToolRender(dir, dir / "in.png", row.ToolArgs);
    const HostRun ffmpeg = Shell(dir, Ffmpeg("-i in.png -vf " + Quote(FfmpegFilter(row.Params)) +
                                             " -pix_fmt rgba ffmpeg.png"));
    ASSERT_EQ(ffmpeg.Status, 0) << row.Name << ": " << ffmpeg.Err;
    EXPECT_EQ(DifferenceFromTool(dir, LoadPng(dir / "ffmpeg.png"), tool, Frame()), "")
        << row.Name << " in ffmpeg";
    const HostRun melt = RunMelt(dir, Frame(), "in.png out=0 " + MeltFilter(row.Params));
    ASSERT_EQ(melt.Status, 0) << row.Name << ": " << melt.Err;
    const std::vector<hostkit::RgbaImage> frames = MeltFrames(dir);
    ASSERT_EQ(frames.size(), 1u) << row.Name;
    EXPECT_EQ(DifferenceFromTool(dir, frames[0], tool, Frame()), "") << row.Name << " in melt";
    EXPECT_EQ(ffmpeg.FilterMessages() + melt.FilterMessages(), 0u) << ffmpeg.Err << melt.Err;
  }
}

// Frame i of 25 has the light at (i / 32, 1 − i / 32) of a 64 × 64 frame,
// pixel (2i, 64 − 2i): melt interpolating its keyframes 0 and 32, ffmpeg
// taking one command a frame.
TEST(Frei0rHosts, TheLightFollowsMeltKeyframesAndFfmpegCommands) {
  ScratchDir dir;
  const hostkit::RgbaImage frame = Sprite(64, 64, 34, 30);
  SavePng(dir / "in.png", frame);
  const std::string options = "y|y|y|y|y";
  std::string commands;
  for (int i = 1; i < 25; ++i)
    commands += Real(i * 0.04 - 0.02) + " frei0r filter_params '|" + Real(i / 32.0) + "|" +
                Real(1 - i / 32.0) + "';\n";
  WriteText(dir / "commands.txt", commands);
  const HostRun ffmpeg = Shell(
      dir,
      Ffmpeg("-loop 1 -framerate 25 -i in.png -frames:v 25 -vf " +
             Quote("sendcmd=f=commands.txt,frei0r=filter_name=solvane:filter_params='|0|1||0|" +
                   options + "'") +
             " -pix_fmt rgba ffmpeg%02d.png"));
  ASSERT_EQ(ffmpeg.Status, 0) << ffmpeg.Err;
  const HostRun melt =
      RunMelt(dir, frame,
              "in.png out=24 -filter frei0r.solvane 'x=0=0;32=1' 'y=0=1;32=0' lighted=1 "
              "shaded=1 fade=1 'volumic haze=1' raytracing=1");
  ASSERT_EQ(melt.Status, 0) << melt.Err;
  const std::vector<hostkit::RgbaImage> meltFrames = MeltFrames(dir);
  ASSERT_EQ(meltFrames.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    const hostkit::RgbaImage tool = ToolRender(
        dir, dir / "in.png",
        {"--set", "LIGHTEN=1", "--set", "DARKEN=1", "--set", "DISTANCEFADE=1", "--set", "GLOW=1",
         "--set", "RAYS=1", "--light", std::to_string(2 * i) + "," + std::to_string(64 - 2 * i)});
    char name[32];
    std::snprintf(name, sizeof name, "ffmpeg%02d.png", i + 1);
    EXPECT_EQ(DifferenceFromTool(dir, LoadPng(dir / name), tool, frame), "")
        << "ffmpeg frame " << i;
    EXPECT_EQ(DifferenceFromTool(dir, meltFrames[size_t(i)], tool, frame), "")
        << "melt frame " << i;
  }
}

// Widths whose rows are not a multiple of 64 bytes: Debian's ffmpeg 5.1 pads
// them, in frames it decoded and in frames it converted (bgra to rgba) alike;
// the filter reads and writes them at that stride, the tool's bytes.
TEST(Frei0rHosts, FfmpegFramesOfEveryWidthGiveTheToolsBytes) {
  ScratchDir dir;
  for (const int32_t width : {854, 1080, 1366, 61, 333}) {
    const int32_t height = 24;
    const hostkit::RgbaImage frame = Sprite(width, height, width * 0.4, 12);
    SavePng(dir / "in.png", frame);
    const hostkit::RgbaImage tool = ToolRender(
        dir, dir / "in.png",
        {"--set", "LIGHTEN=1", "--set", "DARKEN=1", "--set", "DISTANCEFADE=1", "--set", "GLOW=1",
         "--set", "RAYS=1", "--set", "FALLOFF=600", "--light", Real(0.9 * width) + ",4"});
    for (const std::string convert : {"", "format=bgra,"}) {
      const HostRun ffmpeg =
          Shell(dir, Ffmpeg("-i in.png -vf " +
                            Quote(convert + "frei0r=filter_name=solvane:filter_params='|0.9|" +
                                  Real(4.0 / height) + "||0|y|y|y|y|y|n|" + Real(19.0 / 99) + "|" +
                                  Real(599.0 / 32767) + "'") +
                            " -pix_fmt rgba ffmpeg.png"));
      ASSERT_EQ(ffmpeg.Status, 0) << ffmpeg.Err;
      EXPECT_EQ(ffmpeg.FilterMessages(), 0u) << ffmpeg.Err;
      EXPECT_EQ(DifferenceFromTool(dir, LoadPng(dir / "ffmpeg.png"), tool, frame), "")
          << "width " << width << " " << convert;
    }
  }
}

TEST(Frei0rHosts, ABadPresetPassesFramesThroughWithOneMessage) {
  ScratchDir dir;
  SavePng(dir / "in.png", Frame());
  const std::string missing = dir / "missing.light";
  const HostRun ffmpeg = Shell(dir, Ffmpeg("-loop 1 -i in.png -frames:v 3 -vf " +
                                           Quote("frei0r=filter_name=solvane:filter_params='" +
                                                 missing + "|0.25|0.75||0|y|y|y|y|y'") +
                                           " -pix_fmt rgba ffmpeg%02d.png"));
  ASSERT_EQ(ffmpeg.Status, 0) << ffmpeg.Err;
  EXPECT_EQ(ffmpeg.FilterMessages(), 1u) << ffmpeg.Err;
  for (const char *name : {"ffmpeg01.png", "ffmpeg02.png", "ffmpeg03.png"})
    EXPECT_EQ(FirstDifference(LoadPng(dir / name), Frame()), "") << name;
  const HostRun melt = RunMelt(dir, Frame(),
                               "in.png out=2 -filter frei0r.solvane " + Quote("preset=" + missing) +
                                   " lighted=1 fade=1");
  ASSERT_EQ(melt.Status, 0) << melt.Err;
  EXPECT_EQ(melt.FilterMessages(), 1u) << melt.Err;
  const std::vector<hostkit::RgbaImage> frames = MeltFrames(dir);
  ASSERT_EQ(frames.size(), 3u);
  for (const hostkit::RgbaImage &out : frames)
    EXPECT_EQ(FirstDifference(out, Frame()), "");
}

// melt's threads=0 cuts each frame into horizontal slices for one instance
// on several threads: a light cannot be rendered from a slice.
TEST(Frei0rHosts, MeltSlicesPassThroughWithOneMessage) {
  if (std::thread::hardware_concurrency() < 2)
    GTEST_SKIP() << "melt cuts no slices on one processor";
  ScratchDir dir;
  const hostkit::RgbaImage frame = Sprite(320, 240, 150, 120);
  SavePng(dir / "in.png", frame);
  const HostRun melt = RunMelt(dir, frame,
                               "in.png out=2 -filter frei0r.solvane threads=0 lighted=1 "
                               "shaded=1 fade=1 'volumic haze=1' raytracing=1");
  ASSERT_EQ(melt.Status, 0) << melt.Err;
  EXPECT_EQ(melt.FilterMessages(), 1u) << melt.Err;
  const std::vector<hostkit::RgbaImage> frames = MeltFrames(dir);
  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(FirstDifference(frames[i], frame), "") << "frame " << i;
}

} // namespace

namespace {

// GStreamer's frei0r wrapper sets every parameter when it builds the
// instance, each one nobody gave at what a new instance shows: the preset's
// look stays, and reach takes the light past the frame although x and y are
// held to 0 to 1.
TEST(Frei0rHosts, GStreamerGivesTheToolsBytesWithAPresetAndTheLightOutside) {
  const std::string launch = SOLVANE_GST_LAUNCH;
  if (launch.empty() || launch.find("NOTFOUND") != std::string::npos)
    GTEST_SKIP() << "gst-launch-1.0 is not installed (gstreamer1.0-tools)";
  ScratchDir dir;
  SavePng(dir / "in.png", Frame());
  const std::string raytraced = ExamplesDir() + "/raytraced.light";
  struct Row {
    std::string Name, Properties;
    std::vector<std::string> ToolArgs;
  };
  const std::vector<Row> rows = {
      {"Preset", "preset=" + Quote(raytraced), {"--preset", raytraced}},
      {"PresetAndLight",
       "preset=" + Quote(raytraced) + " x=0.25 y=0.2",
       {"--preset", raytraced, "--light", Real(0.25 * 96) + "," + Real(0.2 * 64)}},
      {"LightOutside",
       "preset=" + Quote(raytraced) + " reach=1 x=0 y=0.75 falloff=" + Real(399.0 / 32767),
       {"--preset", raytraced, "--set", "FALLOFF=400", "--light=-96," + Real((0.75 * 3 - 1) * 64)}},
      {"TicksAndBoxes",
       "lighted=true fade=true volumic-haze=true strength=0.5 x=0.7",
       {"--set", "LIGHTEN=1", "--set", "DISTANCEFADE=1", "--set", "GLOW=1", "--set", "FORCE=51",
        "--light", Real(0.7 * 96) + ",32"}},
  };
  for (const Row &row : rows) {
    const HostRun gst = Shell(
        dir, "FREI0R_PATH=" + Quote(SOLVANE_FREI0R_DIR) + " " + Quote(launch) +
                 " -q filesrc location=in.png ! pngdec ! videoconvert ! video/x-raw,format=RGBA"
                 " ! frei0r-filter-solvane " +
                 row.Properties +
                 " ! videoconvert ! video/x-raw,format=RGBA ! pngenc ! filesink location=gst.png");
    ASSERT_EQ(gst.Status, 0) << row.Name << ": " << gst.Err;
    const RgbaImage tool = ToolRender(dir, dir / "in.png", row.ToolArgs);
    const RgbaImage got = LoadPng(dir / "gst.png");
    EXPECT_EQ(DifferenceFromTool(dir, got, tool, Frame()), "") << row.Name;
    EXPECT_NE(FirstDifference(got, Frame()), "") << row.Name << " lit nothing";
    EXPECT_EQ(gst.FilterMessages(), 0u) << gst.Err;
  }
}

} // namespace

namespace {

// Kdenlive's description: every parameter it lists at the default it gives,
// as Kdenlive writes them into a project (by index, the colour as 0xRRGGBBAA),
// and the user's preset and light on top; the project rendered by melt, as
// Kdenlive renders, gives the tool's bytes for the preset alone.
TEST(Frei0rHosts, AKdenliveProjectAtTheDescriptionsDefaultsKeepsThePreset) {
  ScratchDir dir;
  SavePng(dir / "in.png", Frame());
  const std::string description =
      ReadText(std::string(SOLVANE_SOURCE_DIR) + "/frei0r/editors/frei0r_solvane.xml");
  ASSERT_FALSE(description.empty());
  std::map<std::string, std::string> values;
  const std::regex parameter(
      "<parameter type=\"([a-z]+)\" name=\"([0-9]+)\"[^>]*default=\"([^\"]*)\"");
  for (std::sregex_iterator it(description.begin(), description.end(), parameter), end; it != end;
       ++it)
    values[(*it)[2]] = (*it)[3];
  ASSERT_EQ(values.size(), 19u) << "parameters in the description";
  EXPECT_EQ(values["18"], "1") << "preset first";
  const std::string raytraced = ExamplesDir() + "/raytraced.light";
  values["0"] = raytraced;
  values["1"] = "0=0.25;24=0.25";
  values["2"] = "0=0.75;24=0.75";
  std::string properties;
  for (const auto &[name, value] : values)
    properties += "   <property name=\"" + name + "\">" + value + "</property>\n";
  WriteText(dir / "project.mlt",
            "<?xml version=\"1.0\"?>\n<mlt>\n <producer id=\"clip\">\n"
            "  <property name=\"resource\">" +
                (dir / "in.png") +
                "</property>\n </producer>\n"
                " <playlist id=\"track\">\n  <entry producer=\"clip\" in=\"0\" out=\"0\">\n"
                "   <filter>\n    <property name=\"mlt_service\">frei0r.solvane</property>\n" +
                properties + "   </filter>\n  </entry>\n </playlist>\n</mlt>\n");
  const HostRun melt = RunMelt(dir, Frame(), "project.mlt");
  ASSERT_EQ(melt.Status, 0) << melt.Err;
  const std::vector<RgbaImage> frames = MeltFrames(dir);
  ASSERT_EQ(frames.size(), 1u);
  const RgbaImage tool =
      ToolRender(dir, dir / "in.png", {"--preset", raytraced, "--light", "24,48"});
  EXPECT_EQ(DifferenceFromTool(dir, frames[0], tool, Frame()), "");
  EXPECT_EQ(melt.FilterMessages(), 0u) << melt.Err;
}

} // namespace
