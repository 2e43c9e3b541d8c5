// A panel session with a real temporary directory for preset files, the
// system's own spelling of it, and the actions the preset tests repeat:
// choosing a path in the requester and picking an entry of the File popup.
#pragma once

#include "tests/common/WholeFile.h"
#include "tests/panel/PanelSession.h"

#include <string>
#include <vector>

namespace presettest {

#if defined(_WIN32)
inline constexpr char Sep = '\\';
#else
inline constexpr char Sep = '/';
#endif

// The process's working directory as the system spells it.
std::string WorkingDirectory();
// A new empty directory under the system's temporary directory, spelled as
// the system reads it back; removed with everything in it by RemoveTree.
std::string MakeTemporaryDirectory();
void RemoveTree(const std::string &path);
bool MakeDirectory(const std::string &path);
// Names in a directory, sorted.
std::vector<std::string> ListDirectory(const std::string &path);
using testfiles::ReadWholeFile;
void WriteWholeFile(const std::string &path, const std::string &bytes);

// File popup entries by position: Load, Save, separator, About.
enum FileEntry : int32_t { EntryLoad = 0, EntrySave = 1, EntrySeparator = 2, EntryAbout = 3 };

struct PresetSession : paneltest::PanelSession {
  std::string Dir;

  void SetUp() override {
    PanelSession::SetUp();
    Dir = MakeTemporaryDirectory();
    ASSERT_FALSE(Dir.empty());
  }
  void TearDown() override {
    RemoveTree(Dir);
    PanelSession::TearDown();
  }
  std::string In(const std::string &name) const { return Dir + Sep + name; }

  // The user picks File > Load or File > Save and chooses path.
  int32_t Choose(FileEntry entry, const std::string &path) {
    Host.QueueRequesterPath(path);
    return Host.UserChoosePopupEntry(50, entry);
  }
};

} // namespace presettest
