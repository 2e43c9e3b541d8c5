// The studio's run: starts the host thread, opens the window (SDL2, OpenGL
// 3, Dear ImGui) and runs the event-driven interface loop; --snapshot writes
// one drawn frame to a PNG and exits. State: the locals of RunStudio.
#include "studio/StudioLoop.h"
#include "studio/InputFrames.h"
#include "studio/Probe.h"
#include "studio/Theme.h"

#include "hostkit/png/PngFile.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace studio {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizers the system's graphics libraries stay loaded to the
// end: a driver unloaded at SDL_Quit leaves leaks that LeakSanitizer can no
// longer name, and so no suppression could tell them from the project's.
void KeepGraphicsLibrariesLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info *info, size_t, void *) {
        const char *name = info->dlpi_name;
        if (name == nullptr || *name == '\0') return 0;
        for (const char *part : {"dri", "mesa", "gallium", "LLVM", "glapi", "GLX", "dbus", "SDL"})
          if (std::strstr(name, part) != nullptr) {
            dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
          }
        return 0;
      },
      nullptr);
}
#endif

Uint32 WakeEvent = 0;
constexpr double FramePeriodMs = 16;

// The window's pixels, read from the back buffer just drawn, as a top-down
// RGBA image.
bool WriteSnapshot(SDL_Window *window, const std::string &path) {
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  hostkit::RgbaImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.resize(size_t(width) * size_t(height) * 4);
  std::vector<uint8_t> rows(image.Pixels.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  const size_t stride = size_t(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(&image.Pixels[size_t(y) * stride], &rows[size_t(height - 1 - y) * stride], stride);
  for (size_t i = 3; i < image.Pixels.size(); i += 4)
    image.Pixels[i] = 255;
  std::string error;
  if (!hostkit::WritePngFile(path, image, error)) {
    std::fprintf(stderr, "solvane-studio: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Display pixels per window point: above 1 where the system scales windows
// (the drawable is larger than the window).
float PixelDensity(SDL_Window *window) {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  return w > 0 && dw > w ? float(dw) / float(w) : 1.0f;
}

// The display's dots per inch: on X11 the resources' Xft.dpi, else the
// screen's resolution; elsewhere SDL's; 0 when none is known.
float DisplayDpi(SDL_Window *window) {
#if defined(SOLVANE_STUDIO_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    Display *display = info.info.x11.display;
    if (const char *xft = XGetDefault(display, "Xft", "dpi")) {
      const float dpi = std::strtof(xft, nullptr);
      if (dpi > 0) return dpi;
    }
    const int screen = DefaultScreen(display);
    const int millimetres = DisplayWidthMM(display, screen);
    if (millimetres > 0) return float(DisplayWidth(display, screen)) * 25.4f / float(millimetres);
  }
#endif
  float dpi = 0;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0) return 0;
  return dpi;
}

// The display's own scale where the system does not scale windows: its
// DPI over 96, in quarters, never below 1.
float DisplayScale(SDL_Window *window, float density) {
  if (density > 1) return 1;
  const float dpi = DisplayDpi(window);
  if (dpi <= 0) return 1;
  return std::max(1.0f, std::round(dpi / 96.0f * 4) / 4);
}

} // namespace

int RunStudio(const StudioOptions &options, const FrameHook &hook, WindowWatcher *watcher) {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "solvane-studio: no display (%s)\n", SDL_GetError());
    return 2;
  }
  WakeEvent = SDL_RegisterEvents(1);
  HostThread host;
  host.SetWake([] {
    SDL_Event event{};
    event.type = WakeEvent;
    SDL_PushEvent(&event);
  });
  std::string error;
  if (!host.Start(options, error)) {
    std::fprintf(stderr, "solvane-studio: %s\n", error.c_str());
    SDL_Quit();
    return 2;
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const auto first = host.View();
  int width = first->WindowWidth >= 640 ? first->WindowWidth : 1280;
  int height = first->WindowHeight >= 480 ? first->WindowHeight : 800;
  // A size kept from a larger screen is cut to this one's usable part, so
  // that the status bar at the window's foot stays on the screen.
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 640 && usable.h >= 480) {
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
  }
  SDL_Window *window =
      SDL_CreateWindow("Solvane Studio", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                       height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (context == nullptr) {
    std::fprintf(stderr, "solvane-studio: cannot open an OpenGL 3.3 window (%s)\n", SDL_GetError());
    host.Stop(0, 0);
    SDL_Quit();
    return 2;
  }
  SDL_GL_MakeCurrent(window, context);
#if defined(__SANITIZE_ADDRESS__)
  KeepGraphicsLibrariesLoaded();
#endif
  SDL_GL_SetSwapInterval(0);
  SDL_SetWindowMinimumSize(window, 640, 480);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO &io = ImGui::GetIO();
  io.IniFilename = nullptr; // the studio keeps its own geometry in its preference store
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  const float density = PixelDensity(window);
  ApplyTheme(1, density);
  ImGui_ImplSDL2_InitForOpenGL(window, context);
  ImGui_ImplOpenGL3_Init("#version 330");

  int status = 0;
  {
    StudioWindow studioWindow(host, window, options);
    std::unique_ptr<ProbeFile> probe;
    if (watcher == nullptr)
      if (const char *path = std::getenv("SOLVANE_STUDIO_PROBE"))
        watcher = (probe = std::make_unique<ProbeFile>(path)).get();
    studioWindow.Watcher = watcher;
    studioWindow.DisplayScale = DisplayScale(window, density);
    const bool snapshot = !options.SnapshotPath.empty();
    // Under Xvfb the SDL backend's global mouse position goes stale while a
    // button is held; the last motion event is the truth.
    ImVec2 pointer(-FLT_MAX, -FLT_MAX);
    int settleFrames = 3;
    int snapshotFrames = 0;
    const auto snapshotStart = std::chrono::steady_clock::now();
    auto frameStart = snapshotStart;
    // An event that opens the next frame (InputFrame) waits here for it.
    std::optional<SDL_Event> held;
    while (!studioWindow.WantsQuit()) {
      SDL_Event event;
      // Idle, the loop sleeps until an event (the host thread's publications
      // are events too); while something moves it draws a frame every 16 ms,
      // counted from the last frame's start so that a frame's own work does
      // not lengthen the next, and wakes early for input.
      const bool moving = studioWindow.Animating();
      const bool now = settleFrames > 0 || snapshot;
      const double sinceFrame =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
              .count();
      const int untilNext = int(std::max(0.0, FramePeriodMs - sinceFrame));
      bool got = true;
      if (held) {
        event = *held;
        held.reset();
      } else {
        got = now || (moving && untilNext == 0) ? SDL_PollEvent(&event) != 0
              : moving                          ? SDL_WaitEventTimeout(&event, untilNext) != 0
                                                : SDL_WaitEventTimeout(&event, 1000) != 0;
      }
      frameStart = std::chrono::steady_clock::now();
      InputFrame input;
      while (got) {
        if (!input.Takes(event)) {
          held = event;
          settleFrames = 3;
          break;
        }
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
          // The modifiers held at this key, as the event tells them: the
          // backend asks SDL, which answers for the last event it has read,
          // and by then Ctrl may be up again.
          const Uint16 mod = event.key.keysym.mod;
          io.KeyShift = (mod & KMOD_SHIFT) != 0;
          io.KeyCtrl = (mod & KMOD_CTRL) != 0;
          io.KeyAlt = (mod & KMOD_ALT) != 0;
          io.KeySuper = (mod & KMOD_GUI) != 0;
        }
        // SDL_QUIT comes only from a signal (the window's close button is
        // its own event): the studio ends without a question.
        if (event.type == SDL_QUIT) studioWindow.RequestQuit();
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
          studioWindow.AskQuit();
        if (event.type == SDL_DROPFILE && event.drop.file != nullptr) {
          studioWindow.Dropped(event.drop.file);
          SDL_free(event.drop.file);
        }
        if (event.type == SDL_DROPCOMPLETE) studioWindow.DropFinished();
        if (event.type == SDL_MOUSEMOTION)
          pointer = ImVec2(float(event.motion.x), float(event.motion.y));
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE)
          pointer = ImVec2(-FLT_MAX, -FLT_MAX);
        settleFrames = 3;
        got = SDL_PollEvent(&event) != 0;
      }
      if (settleFrames > 0) --settleFrames;
      if (studioWindow.WantedScale() != studioWindow.Scale) {
        // A new scale: the font made again at its size, the style scaled.
        ApplyTheme(studioWindow.WantedScale(), density);
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
        studioWindow.Scale = studioWindow.WantedScale();
      }
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplSDL2_NewFrame();
      io.MousePos = pointer;
      ImGui::NewFrame();
      studioWindow.Frame();
      ImGui::Render();
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(window, &w, &h);
      glViewport(0, 0, w, h);
      glClearColor(0.094f, 0.094f, 0.106f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      if (hook && !hook(studioWindow, host)) studioWindow.RequestQuit();
      if (snapshot) {
        // The frame is written once the host has nothing left to do and the
        // interface has drawn its last view a few times over.
        const bool idle = host.Idle() && !host.Question();
        snapshotFrames = idle ? snapshotFrames + 1 : 0;
        const bool late =
            std::chrono::steady_clock::now() - snapshotStart > std::chrono::minutes(2);
        if (snapshotFrames >= 5 || late) {
          status = WriteSnapshot(window, options.SnapshotPath) && !late ? 0 : 1;
          studioWindow.RequestQuit();
        }
      }
      SDL_GL_SwapWindow(window);
      if (watcher)
        watcher->FrameShown(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
                .count(),
            host.View()->Rendering);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    host.Stop(w, h);
  }
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

} // namespace studio
