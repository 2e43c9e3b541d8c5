// The studio's test driver: Xvfb, the studio process, xdotool, the probe
// file and xwd screenshots. State: the records of the running test.
#include "tests/studio/StudioDriver.h"
#include "tests/common/ExecArguments.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace studiotest {
namespace {

using Clock = std::chrono::steady_clock;

// Single quotes make the shell take everything literally except a single quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string &text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the command through the shell and returns its standard output. The exit status is dropped
// and a failed popen gives an empty string, so callers judge by the text alone.
std::string Capture(const std::string &command) {
  std::string out;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The casts come before the shifts: p[0] would otherwise be promoted to a signed int, which a
// first byte of 128 or more overflows.
uint32_t BigEndian(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Counts the zero bits below a colour mask: 0xff0000 gives 16. The test for 0 is needed, since an
// empty mask would otherwise shift forever.
int Shift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

} // namespace

// The link names the running test program, so the studio and the tool are looked for in the folder
// the test was built into, whatever the working directory.
std::string BuildBin() {
  std::error_code code;
  return fs::read_symlink("/proc/self/exe", code).parent_path().string();
}

std::string SourceDir() { return SOLVANE_SOURCE_DIR; }

// Gives the command's exit status, or -1 when the shell did not exit normally.
int RunCommand(const std::string &command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Xvfb picks a free display itself and reports its number through a pipe, so servers of tests
// running side by side do not collide. The constructor returns once the number is read or the pipe
// has closed.
XServer::XServer(int width, int height, int dpi) {
  int fds[2];
  if (pipe(fds) != 0) return;
  Pid = fork();
  if (Pid == 0) {
    close(fds[0]);
    // The write end stays open across execl, and Xvfb is told its descriptor number as text.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string resolution = std::to_string(dpi > 0 ? dpi : 96);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(SOLVANE_XVFB, SOLVANE_XVFB, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
          "-dpi", resolution.c_str(), "-nolisten", "tcp", static_cast<char *>(nullptr));
    // _exit rather than exit: the forked copy must not run the test program's exit handlers or
    // flush its buffers a second time.
    _exit(127);
  }
  // The parent must close its own write end before reading. Otherwise an Xvfb that dies without a
  // word would never give end of file, and the loop below would hang.
  close(fds[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (!number.empty()) Display = std::atoi(number.c_str());
}

XServer::~XServer() {
  if (Pid > 0) {
    kill(Pid, SIGTERM);
    // Waiting reaps the child and makes sure the server is gone before the test goes on.
    waitpid(Pid, nullptr, 0);
  }
}

// Parses one record per line, its first word being the kind; a kind not named here lands in Lines
// under that word. The old content is cleared only once the file is open. A file without such a
// plain line counts as not read, so WaitFor tries again.
bool Probe::Read(const std::string &path) {
  std::ifstream in(path);
  if (!in) return false;
  Lines.clear();
  Items.clear();
  Ghosts.clear();
  Texts.clear();
  Notes.clear();
  Controls.clear();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "item") {
      int number;
      ProbeItem item;
      words >> number >> item.X >> item.Y >> item.Width >> item.Height >> item.Flags;
      std::string rest;
      std::getline(words, rest);
      // The rest reads like " |75|Strength": the value lies between the first two bars and the
      // label after the second. A label may therefore hold a bar, a value may not.
      const size_t a = rest.find('|'), b = rest.find('|', a + 1);
      if (a != std::string::npos && b != std::string::npos) {
        item.Value = rest.substr(a + 1, b - a - 1);
        item.Label = rest.substr(b + 1);
      }
      Items[number] = item;
    } else if (key == "control") {
      std::string name;
      ProbeItem control;
      words >> name >> control.X >> control.Y >> control.Width >> control.Height;
      Controls[name] = control;
    } else if (key == "ghost") {
      std::vector<int> g(4);
      words >> g[0] >> g[1] >> g[2] >> g[3];
      Ghosts.push_back(g);
    } else if (key == "text" || key == "note") {
      std::string rest;
      // getline keeps the space that follows the key, and the substr below drops it.
      std::getline(words, rest);
      (key == "text" ? Texts : Notes).push_back(rest.empty() ? rest : rest.substr(1));
    } else {
      std::vector<std::string> values;
      std::string word;
      while (words >> word)
        values.push_back(word);
      Lines[key] = values;
    }
  }
  return !Lines.empty();
}

// A missing key or index gives an empty string, so conditions can compare words without first
// checking that they exist.
std::string Probe::Word(const std::string &key, size_t i) const {
  auto it = Lines.find(key);
  return it != Lines.end() && i < it->second.size() ? it->second[i] : "";
}

std::string Probe::Line(const std::string &key) const {
  std::string line;
  auto it = Lines.find(key);
  if (it != Lines.end())
    for (const std::string &word : it->second)
      line += (line.empty() ? "" : " ") + word;
  return line;
}

// A missing word or one that is no number gives 0, which a caller cannot tell from a written 0.
double Probe::Number(const std::string &key, size_t i) const {
  return std::atof(Word(key, i).c_str());
}

Studio::Studio(const XServer &server, const std::vector<std::string> &arguments)
    : DisplayName(server.Name()) {
  char pattern[] = "/tmp/solvane-studio-test-XXXXXX";
  Dir = mkdtemp(pattern) ? pattern : "/tmp";
  std::vector<std::string> args = {BuildBin() + "/solvane-studio"};
  bool prefs = false;
  for (const std::string &a : arguments) {
    args.push_back(a);
    prefs = prefs || a == "--prefs";
  }
  if (!prefs) {
    args.push_back("--prefs");
    args.push_back(PreferencesPath());
  }
  Pid = fork();
  if (Pid == 0) {
    // These settings are made after the fork, so the test program's own environment stays as it
    // was. The last argument 0 lets a value already in the environment win; 1 replaces it.
    setenv("DISPLAY", DisplayName.c_str(), 1);
    // Mesa's software renderer would start a thread per processor.
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("SOLVANE_STUDIO_PROBE", (Dir + "/probe.txt").c_str(), 1);
    const std::string lsan =
        std::string("suppressions=") + SOLVANE_LSAN_SUPPRESSIONS + ":print_suppressions=0";
    setenv("LSAN_OPTIONS", lsan.c_str(), 1);
    const std::string log = Dir + "/studio.log";
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both streams share one open file and so one offset: their lines follow each other instead of
    // overwriting.
    dup2(out, 1);
    dup2(out, 2);
    ExecArguments argv(args);
    execv(argv.Program(), argv.Argv());
    _exit(127);
  }
  // The window comes once the image is read and the panel made, which on a
  // busy machine takes many times as long as on an idle one, the more so
  // for a huge image: the wait ends when the window shows or the studio
  // ends, and only a studio that never shows one meets the limit, set just
  // below the test's own.
  const auto until = Clock::now() + std::chrono::seconds(240);
  while (WindowId.empty() && Clock::now() < until && Alive()) {
    std::string found = Capture("DISPLAY=" + DisplayName + " " SOLVANE_XDOTOOL " search --pid " +
                                std::to_string(Pid) + " --name 'Solvane Studio' 2>/dev/null");
    std::istringstream words(found);
    // Takes the first window id of the output; with no output WindowId stays empty and the loop
    // goes on.
    words >> WindowId;
    if (WindowId.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

Studio::~Studio() {
  // Alive is asked first because a process already reaped has given up its number, which the
  // system may hand to another one.
  if (Alive()) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  std::error_code code;
  if (std::getenv("SOLVANE_KEEP_STUDIO_TEST") == nullptr) fs::remove_all(Dir, code);
}

// Polls without blocking. The call that finds the studio ended also reaps it and stores its
// status; later calls stop at ExitStatus, as a second waitpid would find no child. An end by
// signal 9 is stored as 137.
bool Studio::Alive() {
  if (Pid <= 0 || ExitStatus >= 0) return false;
  int status = 0;
  const pid_t done = waitpid(Pid, &status, WNOHANG);
  if (done == Pid) {
    ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

int Studio::WaitExit(double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Alive() && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // -1 means still running at the deadline; a stored status is never negative.
  return Alive() ? -1 : ExitStatus;
}

int Studio::Quit() {
  Keys("ctrl+q");
  // Lit results not saved: the studio asks first, and the user quits anyway.
  // Otherwise it ends without asking: the wait ends when it has.
  if (WaitFor([](const Probe &p) { return p.Word("modal") == "quit"; })) Keys("Return");
  return WaitExit();
}

// Polls the probe file until the condition holds, the time is up or the studio has ended. Latest
// takes each probe read, even when the condition fails, so after a timeout Last() still shows the
// state seen last.
bool Studio::WaitFor(const std::function<bool(const Probe &)> &condition, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    Probe probe;
    if (probe.Read(Dir + "/probe.txt")) {
      Latest = probe;
      if (condition(probe)) return true;
    }
    // Asked after the probe is read, so the state left by a studio that has already ended is still
    // tried once.
    if (!Alive()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The canvas line gives the image's origin and the zoom. The added 0.5 aims at the pixel's middle:
// origin 100, zoom 4 and x = 10 give 142, within the pixel's 140 to 143. The result follows
// Latest, so a probe must have been read since the view last changed.
void Studio::ImagePixelOnScreen(int x, int y, int &sx, int &sy) const {
  const double zoom = Latest.Number("canvas", 2);
  sx = int(Latest.Number("canvas", 0) + (x + 0.5) * zoom);
  sy = int(Latest.Number("canvas", 1) + (y + 0.5) * zoom);
}

// The arguments pass through the shell, so free text must be quoted by the caller, as Type does.
// Error output is returned with the rest.
std::string Studio::Xdotool(const std::string &arguments) {
  return Capture("DISPLAY=" + DisplayName + " " SOLVANE_XDOTOOL " " + arguments + " 2>&1");
}

bool Studio::Drop(const std::vector<std::string> &paths) {
#ifdef SOLVANE_XDND_DROP
  std::string command = "DISPLAY=" + DisplayName + " " SOLVANE_XDND_DROP " " + WindowId;
  for (const std::string &path : paths)
    command += " " + Quote(path);
  return RunCommand(command) == 0;
#else
  (void)paths;
  return false;
#endif
}

std::string Studio::WindowTitle() {
  std::string title = Xdotool("getwindowname " + WindowId);
  while (!title.empty() && (title.back() == '\n' || title.back() == '\r'))
    title.pop_back();
  return title;
}

void Studio::Move(int x, int y) {
  Xdotool("mousemove --window " + WindowId + " " + std::to_string(x) + " " + std::to_string(y));
}

// Press and release are separate commands with pauses between them, so that an interface reading
// the mouse once a frame sees the button down.
void Studio::Click(int x, int y, int button) {
  Move(x, y);
  // The interface sees the pointer arrive before the button goes down.
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  Xdotool("mousedown " + std::to_string(button));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  Xdotool("mouseup " + std::to_string(button));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

void Studio::Drag(int fromX, int fromY, int toX, int toY) {
  Move(fromX, fromY);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  Xdotool("mousedown 1");
  // The press must reach the interface in a frame of its own, before the
  // pointer moves, or the drag starts where the pointer already is.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const int steps = 12;
  // Multiplying before dividing keeps short drags moving: over 10 pixels, step 6 gives 10 * 6 / 12
  // = 5, where 10 / 12 would give 0. The last step lands exactly on the target.
  for (int i = 1; i <= steps; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    Move(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  Xdotool("mouseup 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

// Selects all so that the typed text replaces the old, then confirms. The field must already have
// the keyboard focus.
void Studio::TypeOver(const std::string &text) {
  Keys("ctrl+a");
  Type(text);
  Keys("Return");
}

void Studio::DragOnImage(int fromX, int fromY, int toX, int toY) {
  int startX = 0, startY = 0, endX = 0, endY = 0;
  // Both ends are worked out before the button goes down, from the same probe, so a canvas that
  // moves during the drag does not shift the target.
  ImagePixelOnScreen(fromX, fromY, startX, startY);
  ImagePixelOnScreen(toX, toY, endX, endY);
  Drag(startX, startY, endX, endY);
}

// Uses the last probe without waiting, and an item missing from it is silently not clicked. Wait
// for the item first, for instance after opening a popup.
void Studio::ClickItem(int item) {
  auto it = Latest.Items.find(item);
  if (it == Latest.Items.end()) return;
  Click(int(it->second.CentreX()), int(it->second.CentreY()));
}

bool Studio::ClickControl(const std::string &name) {
  if (!WaitFor([&](const Probe &p) { return p.Controls.count(name) != 0; }, 30)) return false;
  // Latest is the very probe that met the condition, so the lookup cannot fail.
  const ProbeItem &control = Latest.Controls.at(name);
  Click(int(control.CentreX()), int(control.CentreY()));
  return true;
}

// Words are pressed one after another, while a chord such as ctrl+a is one word. Each is held for
// a moment, unlike in Tap, whose press and release may fall in one frame.
void Studio::Keys(const std::string &keys) {
  std::istringstream words(keys);
  std::string key;
  while (words >> key) {
    Xdotool("keydown " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Xdotool("keyup " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

void Studio::Tap(const std::string &keys) { Xdotool("key --delay 0 " + keys); }

// The modifier goes down before the click and up after it, so it is held for both press and
// release.
void Studio::ClickWith(const std::string &modifier, int x, int y) {
  Move(x, y);
  Xdotool("keydown " + modifier);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  Click(x, y);
  Xdotool("keyup " + modifier);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

void Studio::Type(const std::string &text) {
  Xdotool("type --delay 40 " + Quote(text));
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
}

void Studio::Resize(int width, int height) {
  Xdotool("windowsize " + WindowId + " " + std::to_string(width) + " " + std::to_string(height));
}

// Dumps the window with xwd and turns the dump into RGBA. False means the dump failed, was cut
// short or does not have 32 bits per pixel; the image is then left untouched.
bool Studio::Screenshot(hostkit::RgbaImage &image) {
  const std::string path = Dir + "/shot.xwd";
  if (RunCommand("DISPLAY=" + DisplayName + " " SOLVANE_XWD " -silent -id " + WindowId + " -out " +
                 path) != 0)
    return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The header fields read below reach up to byte 79, so a shorter file must be refused first.
  if (bytes.size() < 100) return false;
  const uint8_t *h = bytes.data();
  const uint32_t headerSize = BigEndian(h), width = BigEndian(h + 16), height = BigEndian(h + 20);
  const uint32_t byteOrder = BigEndian(h + 28), bitsPerPixel = BigEndian(h + 44),
                 bytesPerLine = BigEndian(h + 48);
  const uint32_t red = BigEndian(h + 56), green = BigEndian(h + 60), blue = BigEndian(h + 64);
  const uint32_t colours = BigEndian(h + 76);
  // The colour map lies between header and pixels, 12 bytes an entry: a header of 107 bytes and
  // 256 entries put the first pixel at 3179.
  const size_t data = size_t(headerSize) + size_t(colours) * 12;
  if (bitsPerPixel != 32 || data + size_t(bytesPerLine) * height > bytes.size()) return false;
  image.Width = int32_t(width);
  image.Height = int32_t(height);
  image.Pixels.resize(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are stepped by the dump's own line length, which may include padding beyond width *
      // 4.
      const uint8_t *p = bytes.data() + data + size_t(y) * bytesPerLine + size_t(x) * 4;
      const uint32_t v = byteOrder == 0 ? uint32_t(p[0]) | uint32_t(p[1]) << 8 |
                                              uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                                        : BigEndian(p);
      uint8_t *q = &image.Pixels[(size_t(y) * width + x) * 4];
      // With the mask 0xff0000, the pixel 0x336699 gives red 0x33.
      q[0] = uint8_t((v & red) >> Shift(red));
      q[1] = uint8_t((v & green) >> Shift(green));
      q[2] = uint8_t((v & blue) >> Shift(blue));
      q[3] = 255;
    }
  return true;
}

} // namespace studiotest
