// Driving solvane-studio for its tests: an X server of the test's own, the
// studio started in it with a probe file, real input events through
// xdotool, the probe read back, the screen read back through xwd. State:
// the Studio and XServer records of one test.
#pragma once

#include "hostkit/png/PngImage.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace studiotest {

// An Xvfb of the test's own on a free display, stopped at the end.
class XServer {
public:
  // dpi: the screen's resolution in dots per inch, as a HiDPI screen states it.
  XServer(int width = 1280, int height = 800, int dpi = 96);
  ~XServer();
  bool Running() const { return Pid > 0 && Display >= 0; }
  std::string Name() const { return ":" + std::to_string(Display); }

private:
  int Pid = -1;
  int Display = -1;
};

struct ProbeItem {
  float X = 0, Y = 0, Width = 0, Height = 0;
  int Flags = 0;
  std::string Value, Label;
  float CentreX() const { return X + Width / 2; }
  float CentreY() const { return Y + Height / 2; }
};

// The probe file as the studio last wrote it.
struct Probe {
  std::map<std::string, std::vector<std::string>> Lines; // key → words
  std::map<int, ProbeItem> Items;
  std::vector<std::vector<int>> Ghosts;
  std::vector<std::string> Texts;
  std::vector<std::string> Notes; // the status line's notes on options that change nothing
  std::map<std::string, ProbeItem> Controls; // the studio's own buttons, by name
  bool Read(const std::string &path);
  std::string Word(const std::string &key, size_t i = 0) const;
  double Number(const std::string &key, size_t i = 0) const;
  std::string Line(const std::string &key) const; // every word after the key
};

class Studio {
public:
  // Starts the studio on the server with these arguments; a fresh folder for
  // its files (Folder()) holds the probe and, unless given, the preferences.
  Studio(const XServer &server, const std::vector<std::string> &arguments);
  ~Studio();
  const std::string &Folder() const { return Dir; }
  std::string PreferencesPath() const { return Dir + "/studio.ini"; }

  // Waits (polling, up to a generous limit) until the condition holds on a
  // fresh probe; false on timeout or when the studio ended.
  bool WaitFor(const std::function<bool(const Probe &)> &condition, double seconds = 90);
  bool WaitIdle() {
    return WaitFor([](const Probe &p) { return p.Word("idle") == "1"; });
  }
  const Probe &Last() const { return Latest; }
  // Window coordinates of an image pixel's centre on the canvas.
  void ImagePixelOnScreen(int x, int y, int &sx, int &sy) const;

  // Input through xdotool, in window coordinates.
  void Move(int x, int y);
  void Click(int x, int y, int button = 1);
  void ClickItem(int item);
  // Waits for the studio's control of that name to be shown, and clicks it.
  bool ClickControl(const std::string &name);
  // Button 1 held from one point to another, in small steps.
  void Drag(int fromX, int fromY, int toX, int toY);
  // The same drag between the centres of two image pixels.
  void DragOnImage(int fromX, int fromY, int toX, int toY);
  void Keys(const std::string &keys); // "ctrl+a Return"
  // The keys pressed and let go at once, quicker than a frame ("ctrl+o").
  void Tap(const std::string &keys);
  void Type(const std::string &text);
  // The focused field's text selected, typed over and confirmed with Return.
  void TypeOver(const std::string &text);
  // A click with a modifier key held ("shift", "ctrl").
  void ClickWith(const std::string &modifier, int x, int y);
  void Resize(int width, int height);
  // The files dropped on the window as a file manager drops them; false when
  // the window did not take them (or no dropping tool was built).
  bool Drop(const std::vector<std::string> &paths);
  // The window's title as the X server holds it.
  std::string WindowTitle();
  // The window's pixels now, through xwd.
  bool Screenshot(hostkit::RgbaImage &image);

  // Asks the studio to quit (Ctrl+Q), answers its question about unsaved
  // results with Quit, and waits; its exit status, or -1.
  int Quit();
  int WaitExit(double seconds = 60);
  bool Alive();

private:
  std::string Xdotool(const std::string &arguments);
  std::string DisplayName;
  std::string Dir;
  std::string WindowId;
  int Pid = -1;
  int ExitStatus = -1;
  Probe Latest;
};

std::string BuildBin(); // the folder of the built programs
std::string SourceDir();
// Runs a command; its exit status.
int RunCommand(const std::string &command);

} // namespace studiotest
