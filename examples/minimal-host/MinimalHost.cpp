// The smallest host of the plug-in, for whoever writes one: it loads the
// library by path, fills a FilterRecord around one PNG, answers ServiceCall
// with one switch, and lights the image once. State: the one record and
// image of the run, on the main thread.
//
//   minimal-host PLUGIN IN.png OUT.png
//
// The settings come from the preference store the host answers (service
// 729): Lighted and Shaded with a strong edge, the rest at the plug-in's
// defaults; the light stays where the panel puts it, the image's centre.
// The pixels go to the plug-in as the PNG holds them, byte order RGBA.
#include "hostkit/png/PngFile.h"
#include "hostkit/png/Stripes.h"
#include "platform/interface/HostInterface.h"
#include "platform/toolbox/ToolboxUser.h"

#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The host's preference store: section "Solvane", the rest answer defaults.
const char *const Preferences[][2] = {
    {"LIGHTEN", "1"}, {"DARKEN", "1"}, {"FORCE", "60"}, {"SAMPLESIZE", "2"}, {"SHADEFORCE", "100"},
};

void CopyText(char *buffer, size_t room, const char *text) {
  std::strncpy(buffer, text, room);
  buffer[room] = '\0';
}

const char *StoredPreference(const char *section, const char *key, const char *fallback) {
  if (std::strcmp(section, "Solvane") != 0) return fallback;
  for (const auto &entry : Preferences)
    if (std::strcmp(entry[0], key) == 0) return entry[1];
  return fallback;
}

// Every request of the plug-in comes here: a service number and its words.
int32_t SOLVANE_CDECL ServiceCall(FilterRecord *, int32_t service, HostWord *block) {
  switch (service) {
  case ServiceReadPreference: { // section, key, buffer, default, size
    const char *value = StoredPreference(reinterpret_cast<const char *>(block[0]),
                                         reinterpret_cast<const char *>(block[1]),
                                         reinterpret_cast<const char *>(block[3]));
    CopyText(reinterpret_cast<char *>(block[2]), size_t(block[4]), value);
    return 1;
  }
  case ServiceHostCommand: { // command, reply buffer (256 bytes) or null
    const std::string command = reinterpret_cast<const char *>(block[0]);
    char *reply = reinterpret_cast<char *>(block[1]);
    if (reply == nullptr) return 1;
    // The host's colour range, all white; no stroke is recorded.
    const char *answer = command.rfind("tv_rangegrab", 0) == 0 ? "255 255 255 255" : "0";
    CopyText(reply, HostReplySize - 1, answer);
    return 1;
  }
  case ServiceShowMessage: // text, in Latin-1
    std::fprintf(stderr, "Solvane: %s\n", reinterpret_cast<const char *>(block[0]));
    return 1;
  case ServiceWritePreference: // nothing is kept beyond this run
  case ServiceRedrawArea:      // no window shows the image while it is lit
  case ServicePanelDrawing:    // nor the panel
    return 1;
  default: // every other service: not offered by this host
    return 0;
  }
}

// The library and the five entry points this host calls.
struct Plugin {
  void *Library = nullptr;
  PI_OpenFunction Open = nullptr;
  PI_ParametersFunction Parameters = nullptr;
  PI_WorkFunction Work = nullptr;
  PI_MsgFunction Msg = nullptr;
  PI_CloseFunction Close = nullptr;
};

void *EntryPoint(void *library, const char *name) {
#if defined(_WIN32)
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

bool LoadPlugin(const char *path, Plugin &plugin) {
#if defined(_WIN32)
  plugin.Library = LoadLibraryA(path);
#else
  plugin.Library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
  if (plugin.Library == nullptr) return false;
  plugin.Open = reinterpret_cast<PI_OpenFunction>(EntryPoint(plugin.Library, "PI_Open"));
  plugin.Parameters =
      reinterpret_cast<PI_ParametersFunction>(EntryPoint(plugin.Library, "PI_Parameters"));
  plugin.Work = reinterpret_cast<PI_WorkFunction>(EntryPoint(plugin.Library, "PI_Work"));
  plugin.Msg = reinterpret_cast<PI_MsgFunction>(EntryPoint(plugin.Library, "PI_Msg"));
  plugin.Close = reinterpret_cast<PI_CloseFunction>(EntryPoint(plugin.Library, "PI_Close"));
  return plugin.Open && plugin.Parameters && plugin.Work && plugin.Msg && plugin.Close;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: minimal-host PLUGIN IN.png OUT.png\n");
    return 2;
  }
  Plugin plugin;
  if (!LoadPlugin(argv[1], plugin)) {
    std::fprintf(stderr, "%s: not a Solvane plug-in library\n", argv[1]);
    return 2;
  }
  hostkit::RgbaImage image;
  std::string error;
  if (!hostkit::ReadPngFile(argv[2], image, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  // The record the host keeps for the plug-in: a 5.0 host, which renders on
  // its own thread (from 5.1 on the plug-in asks for service 968).
  ImageBlock block{image.Width, image.Height, 0, image.Pixels.data()};
  FilterRecord record{};
  record.HostVersionMajor = 5;
  record.HostVersionMinor = 0;
  record.ServiceCall = ServiceCall;
  record.RedIndex = 0;
  record.GreenIndex = 1;
  record.BlueIndex = 2;
  record.AlphaIndex = 3;
  record.Image = &block;

  // Open; open the panel, which reads the settings; light the image.
  if (plugin.Open(&record) != 1 || plugin.Parameters(&record, 0) != 1) {
    std::fprintf(stderr, "the plug-in did not open\n");
    return 1;
  }
  const int32_t lit = plugin.Work(&record);
  // Close the panel as the user would, with the host's close message to
  // its window (the toolbox is the host's: here the stand-in one), flag 0
  // so that it does not reopen with the plug-in; then close the plug-in.
  int32_t flag[8] = {0};
  if (TBUDialogCount() > 0) plugin.Msg(&record, MessageClose, TBUDialogAt(0)->Window, flag);
  if (plugin.Close(&record) != 1) std::fprintf(stderr, "the plug-in leaked toolbox memory\n");
  if (lit != 1) return 1;
  hostkit::PngWriteOptions png;
  png.Stripes = hostkit::ProcessorStripes();
  if (!hostkit::WritePngFile(argv[3], image, error, png)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  return 0;
}
