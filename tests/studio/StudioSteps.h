// Steps the studio's window tests share: the examples, waiting on the
// panel, typing into an item, saving and opening through the studio's own
// file dialog, the tool's render of the same inputs, reading files and
// pixels back, and the fixture with an X server of the case's own. No state.
#pragma once

#include "hostkit/png/PngImage.h"
#include "tests/studio/StudioDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace studiotest {

std::string Example(const std::string &name);
std::vector<uint8_t> FileBytes(const std::string &path);
// A key's value in an INI file, "" without one.
std::string PreferenceValue(const std::string &path, const std::string &section,
                            const std::string &key);
const uint8_t *PixelAt(const solvanetool::RgbaImage &image, int x, int y);
// Whether some pixel within radius of (x, y) has the marker's colour.
bool MarkerNear(const solvanetool::RgbaImage &shot, int x, int y, int radius = 2);
bool WaitItemValue(Studio &studio, int item, const std::string &value);
// The panel drawn once, with its items' places known, and nothing running.
bool WaitPanel(Studio &studio);
void TypeIntoItem(Studio &studio, int item, const std::string &text);
// Ctrl+S (or a click that opened the dialog already), the path typed into
// the studio's file dialog, and the file written.
bool SaveThroughDialog(Studio &studio, const std::string &path, const std::string &written,
                       bool openWithKeys = true);
// Ctrl+O, the path typed into the studio's file dialog; true once the dialog
// closed.
bool OpenThroughDialog(Studio &studio, const std::string &path);
std::vector<std::string> SequenceFrames();
// solvane render of these inputs into output with these extra arguments.
std::string ToolRender(const std::vector<std::string> &inputs, const std::string &output,
                       const std::string &folder, const std::string &arguments);
// How many pixels with soft alpha (neither clear nor opaque) the render left
// exactly as they were read.
int UntouchedSoftPixels(const std::string &originalPath, const std::string &litPath);
// A PNG of this size whose pixels the function gives (RGBA); false when it
// cannot be written.
bool WriteImage(const std::string &path, int width, int height,
                const std::function<void(int x, int y, uint8_t *rgba)> &pixel);
// A preset file: the example raytraced.light with these KEY=value lines put
// in place of its own.
bool WritePreset(const std::string &path, const std::vector<std::string> &lines);

class StudioWindowTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Running()) << "Xvfb did not start"; }
  XServer Server;
};

} // namespace studiotest
