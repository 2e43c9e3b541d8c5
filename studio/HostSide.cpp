// The host thread's work: opening the plug-in and its panel, the user's
// actions through the toolbox, the frames in the host's pixels, renders of a
// frame or of the sequence, saving, and publishing what the interface shows.
// State: the HostSide's members, touched on the host thread only.
#include "studio/HostSide.h"

#include "studio/RecentFiles.h"
#include "studio/StudioFiles.h"

#include "hostkit/HostSession.h"
#include "hostkit/PixelConvert.h"
#include "hostkit/RenderNotes.h"
#include "hostkit/png/PngFile.h"
#include "hostkit/png/Stripes.h"

#include "platform/toolbox/ToolboxUser.h"

#include <cstring>
#include <filesystem>

namespace studio {
namespace {

constexpr const char *StudioSection = "Studio";
constexpr const char *LanguageSection = "multilanguage";
constexpr const char *LanguageKey = "prefered";

// A null pointer becomes the empty text, so Publish can pass the labels, titles and help texts of
// the toolbox without checking each one.
std::string Utf8(const char *latin1) { return hostkit::Latin1ToUtf8(latin1 ? latin1 : ""); }

// Text that is missing or not a whole number gives 0. Callers rely on that: a stored FPS that
// cannot be read arrives as 0, falls outside 1 to 60 and becomes 12.
int32_t ReadInt(const hostkit::IniStore &store, const char *key) {
  int32_t value = 0;
  return hostkit::IntegerText(store.Get(StudioSection, key), value) ? value : 0;
}

} // namespace

// A studio that could not start still puts the language preference back and
// leaves the store as the plug-in left it.
HostSide::~HostSide() { Close(0, 0); }

// The callbacks, the preference store, the colour range, the stroke and the first frame are in
// place before host.Open(), so the plug-in finds them as it starts. The preset and the light come
// after it, because they are entered through the panel. After a false return the host may be half
// set up; the destructor's Close copes with that.
bool HostSide::Open(const StudioOptions &options, std::string &error) {
  const std::string pluginPath =
      options.PluginPath.empty() ? hostkit::DefaultPluginPath() : options.PluginPath;
  if (!Library.Load(pluginPath, error)) return false;
  if (!options.PluginPath.empty()) {
    std::error_code absoluteCode;
    const std::filesystem::path absolute =
        std::filesystem::absolute(options.PluginPath, absoluteCode);
    // Kept as an absolute path, so that it still names the same file from another working
    // directory. When it cannot be made absolute, the text as given is kept.
    PluginPath = absoluteCode ? options.PluginPath : absolute.string();
  }
  Host = std::make_unique<hostkit::HostSession>(Library.Entry());
  hostkit::HostSession &host = *Host;
  host.SetProcessorCount(options.Threads);
  // A session of hours must not keep every row's redraw in memory.
  host.SetRecording(false);
  // Counted when PI_Work has returned. Render compares the count before and after it applies,
  // which tells a render that took place from one the plug-in turned down.
  host.SetEntryPointHook([this](const char *name, bool before) {
    if (!before && std::strcmp(name, "PI_Work") == 0) ++WorkCalls;
  });
  host.SetMessageCallback([this](const std::string &text) {
    // LiveMessage points at a local string of Render and is set back to null there, so it is used
    // only while InLiveRender holds. A second message in the same live render replaces the first.
    if (InLiveRender && LiveMessage != nullptr)
      *LiveMessage = text;
    else
      Tell(text);
  });
  // A row the render finished: the progress of a single large frame.
  host.SetRedrawHook([this](int32_t, int32_t y1, int32_t, int32_t y2) {
    // A redraw that covers exactly one row counts as progress; a taller rectangle does not.
    if (y1 == y2) Owner.RowRedrawn();
  });
  host.SetConfirmCallback(
      [this](const std::string &question, const std::string &first, const std::string &second) {
        UserQuestion asked;
        asked.Which = UserQuestion::Confirm;
        asked.Text = question;
        asked.First = first;
        asked.Second = second;
        // The time from here to the answer is the user's, not the plug-in's. NoteDialog keeps the
        // span and Render takes it off the measured time.
        const auto asking = std::chrono::steady_clock::now();
        const int32_t answer = Owner.AskConfirm(asked);
        NoteDialog(asking);
        return answer;
      });
  host.SetRequesterCallback([this](const hostkit::RequesterShown &shown) {
    UserQuestion asked;
    // The requester itself does not say whether it loads or saves, so the mode comes from the File
    // menu entry that Choose or Open noted just before.
    asked.Which = RequesterMode == 1 ? UserQuestion::SaveFile : UserQuestion::OpenFile;
    asked.Title = shown.Title ? hostkit::Latin1ToUtf8(*shown.Title) : "";
    asked.Filter = shown.Filter;
    asked.Proposed = shown.ProposedPath;
    const auto asking = std::chrono::steady_clock::now();
    std::optional<std::string> chosen = Owner.AskFile(asked);
    NoteDialog(asking);
    // Left for Choose, which reads the ramp from this file after a load. A cancelled requester
    // leaves it empty, and then no ramp is read.
    ChosenPath = chosen ? *chosen : "";
    return chosen;
  });

  std::error_code code;
  std::filesystem::path prefs(options.PreferencesPath);
  StoreFolder = std::filesystem::absolute(prefs, code).parent_path().string();
  if (prefs.has_parent_path()) std::filesystem::create_directories(prefs.parent_path(), code);
  if (!host.UsePreferenceFile(options.PreferencesPath)) {
    error = options.PreferencesPath + ": cannot read the preference store";
    return false;
  }
  // Taken before the language is set below, so it is the store's text as it was read, without the
  // studio's own changes.
  PreferencesAtStart = host.Preferences().FormatText();
  hostkit::IniStore &store = host.Preferences();
  WindowWidth = ReadInt(store, "WIDTH");
  WindowHeight = ReadInt(store, "HEIGHT");
  // Live is on unless the store holds exactly "0"; a missing key counts as "1".
  Live = store.Get(StudioSection, "LIVE", "1") != "0";
  // A rate that is missing or no number of frames a second is the usual 12.
  const int32_t rate = ReadInt(store, "FPS");
  PlaybackRate = rate >= 1 && rate <= 60 ? rate : 12;
  {
    double scale = 1;
    // A scale that is no number or lies outside 0.5 to 4 is passed over, and UserScale keeps its
    // initial 1.
    if (hostkit::RealText(store.Get(StudioSection, "UISCALE", "1"), scale) && scale >= 0.5 &&
        scale <= 4)
      UserScale = float(scale);
  }
  PanelPlaceStored = store.Has("Solvane", "WIN_X");
  if (!options.Language.empty()) {
    LanguageTouched = true;
    // Whether the key was there is kept beside its value, so that Close can remove a key that did
    // not exist before instead of writing one.
    LanguageWasSet = store.Has(LanguageSection, LanguageKey);
    LanguageBefore = store.Get(LanguageSection, LanguageKey);
    // The plug-in compares the language's name byte for byte, in Latin-1.
    store.Set(LanguageSection, LanguageKey,
              options.Language == "fr" ? "fran\xe7"
                                         "ais"
                                       : "english");
  }

  // The host's colour range is the gradient the editor left last time.
  EditorGradient = store.Get(StudioSection, "GRADIENT");
  HostRange.assign(256, {255, 255, 255, 255});
  if (!EditorGradient.empty() && !hostkit::ParseGradient(EditorGradient, HostRange, error)) {
    // A stored gradient that cannot be read does not keep the studio from opening: the range goes
    // back to 256 white entries, and the error text is cleared because Open goes on.
    HostRange.assign(256, {255, 255, 255, 255});
    error.clear();
  }
  host.SetColourRange(HostRange);
  if (!options.StrokePath.empty()) LoadStroke(options.StrokePath);
  if (!options.Images.empty()) OpenFrames(options.Images);
  if (!Frames.empty()) host.SetImage(ToHost(0));

  if (host.Open() == 0) {
    error = pluginPath + ": the plug-in did not open";
    return false;
  }
  // From here on Close must also close the plug-in; before this point it has only the session to
  // take down.
  Opened = true;
  // The panel may already be up, since the plug-in can open it by itself at the start. Otherwise
  // it is asked for here, and the messages are pumped before the second check decides that it
  // failed.
  if (host.Panel() == nullptr) host.Parameters();
  host.PumpMessages();
  if (host.Panel() == nullptr) {
    error = pluginPath + ": the plug-in's panel did not open";
    return false;
  }
  RampFromText(store.Get("Solvane", "COLORS"));
  if (!options.PresetPath.empty()) {
    std::filesystem::path absolute = std::filesystem::absolute(options.PresetPath, code);
    const std::string path = code ? options.PresetPath : absolute.string();
    // The path is queued before the menu entry is chosen, so that the requester the entry brings
    // up is answered with it and the user sees no dialog. The ramp is then read from the same
    // file, as Choose does after a load by hand.
    host.QueueRequesterPath(path);
    RequesterMode = 0;
    host.UserChoosePopupValue(ItemFileMenu, 0);
    RampFromPreset(path);
  }
  // X is typed first, and when it is refused Y is not typed at all.
  if (options.Light) {
    if (host.UserType(ItemLightX, options.Light->first) == 0 ||
        host.UserType(ItemLightY, options.Light->second) == 0)
      Tell("--light " + options.Light->first + "," + options.Light->second +
           ": the X and Y boxes refused it");
  }
  // With Live on, the opened image is lit without waiting for a first edit, and its render time
  // counts from this moment.
  RenderWanted = Live;
  ChangedAt = std::chrono::steady_clock::now();
  TakeAboutBoxes();
  // Recorded last, so that a preset or a light given at the start belongs to the first recorded
  // state and is not an undo step of its own.
  RecordEdit();
  return true;
}

// The order matters: the panel and the plug-in close first, while the store can still take what
// they write, then the studio's own keys go in, and then the store is saved. The session is freed
// at the end, which makes a second call, such as the destructor's after a normal quit, return at
// once.
void HostSide::Close(int32_t windowWidth, int32_t windowHeight) {
  if (!Host) return;
  hostkit::HostSession &host = *Host;
  // Closed with the flag set, the panel opens again with the plug-in next time.
  if (host.Panel() != nullptr) host.UserClosePanel(1);
  if (Opened) host.Close();
  Opened = false;
  hostkit::IniStore &store = host.Preferences();
  // Done after the plug-in has closed, so that the language set for this session is not what ends
  // up on disk.
  if (LanguageTouched) {
    if (LanguageWasSet)
      store.Set(LanguageSection, LanguageKey, LanguageBefore);
    else
      store.Remove(LanguageSection, LanguageKey);
  }
  // The destructor passes 0 for both, and the window size already stored then stays.
  if (windowWidth > 0 && windowHeight > 0) {
    store.Set(StudioSection, "WIDTH", std::to_string(windowWidth));
    store.Set(StudioSection, "HEIGHT", std::to_string(windowHeight));
  }
  store.Set(StudioSection, "LIVE", Live ? "1" : "0");
  if (!host.SavePreferences())
    std::fprintf(stderr, "solvane-studio: could not write the preference store\n");
  Host.reset();
}

// --- The panel --------------------------------------------------------------------

void HostSide::Type(int32_t item, const std::string &text) {
  if (Host) Host->UserType(item, text);
}
void HostSide::Check(int32_t item, int32_t checked) {
  if (Host) Host->UserCheck(item, checked);
}
void HostSide::Choose(int32_t item, int32_t entryIndex) {
  if (!Host) return;
  if (item == ItemFileMenu) {
    // The index is the entry's position in the popup, while RequesterMode needs the entry's own
    // value, so the entry is looked up before it is chosen. An index out of range leaves the mode
    // as it was.
    TBUItemInfo info{};
    TBDialog *panel = Host->Panel();
    if (panel != nullptr && TBUFindItem(panel, item, &info) != 0 && entryIndex >= 0 &&
        entryIndex < info.PopupEntryCount)
      RequesterMode = info.PopupEntries[entryIndex].Value;
    // The requester answers during the choice below and fills this in. An answer left from an
    // earlier choice would otherwise be read as a preset when this one is cancelled.
    ChosenPath.clear();
  }
  Host->UserChoosePopupEntry(item, entryIndex);
  if (item == ItemFileMenu && RequesterMode == 0 && !ChosenPath.empty()) RampFromPreset(ChosenPath);
}
void HostSide::Click(int32_t item) {
  if (!Host) return;
  if (item == ItemApply) {
    // With several frames the button lights the whole sequence, with one only that image: 8 frames
    // give Render(0, 7), a single image Render(0, 0).
    Render(Frames.size() > 1 ? 0 : Current,
           Frames.size() > 1 ? int32_t(Frames.size()) - 1 : Current, RenderKind::Apply);
    return;
  }
  // A click on Colors that went through makes the plug-in take the host's range, so the ramp the
  // studio remembers becomes that range too.
  if (Host->UserClick(item) != 0 && item == ItemColors) SetRampRange(HostRange);
}
void HostSide::MovePanel(int32_t x, int32_t y) {
  if (!Host) return;
  if (TBDialog *panel = Host->Panel()) TBUMoveDialog(panel, x, y);
  PanelPlaceStored = true;
}
void HostSide::ClosePanel() {
  if (!Host) return;
  Host->UserClosePanel(0);
  // The plug-in has just written its settings to the store: on disk they
  // outlive a studio that is killed before it quits.
  if (!Host->SavePreferences())
    std::fprintf(stderr, "solvane-studio: could not write the preference store\n");
}
void HostSide::OpenPanel() {
  if (!Host) return;
  Host->Parameters();
  Host->PumpMessages();
}
void HostSide::About() {
  if (Host) Host->About();
}
void HostSide::PointAt(double x, double y) {
  if (Host && Host->PickingActive()) DragLight(x, y);
}
void HostSide::PlaceLight(double x, double y) {
  if (!Host || !Host->PickingActive()) return;
  // The position goes ahead of the end of picking, so that the plug-in takes this pixel as the
  // last one before it stops listening; both messages are then delivered together.
  Host->PostCanvasPosition(x, y);
  Host->PostPickingEnded();
  Host->PumpMessages();
}
void HostSide::DragLight(double x, double y) {
  if (!Host) return;
  Host->PostCanvasPosition(x, y);
  Host->PumpMessages();
}

// A closed panel, an unknown item and an item without a whole number all read as 0. For ItemPath
// that means not following the stroke, as PrepareImage and Render test for 1.
int32_t HostSide::ItemInt(int32_t item) const {
  TBUItemInfo info{};
  TBDialog *panel = Host ? Host->Panel() : nullptr;
  if (panel == nullptr || TBUFindItem(panel, item, &info) == 0 || info.IntValue == nullptr)
    return 0;
  return *info.IntValue;
}

// Without a panel this is false, so neither a live render nor the lighting for a save starts.
bool HostSide::ApplyEnabled() const {
  TBUItemInfo info{};
  TBDialog *panel = Host ? Host->Panel() : nullptr;
  return panel != nullptr && TBUFindItem(panel, ItemApply, &info) != 0 &&
         (info.Flags & DisabledFlag) == 0;
}

void HostSide::TakeAboutBoxes() {
  // The toolbox's About box is the plug-in's; the studio shows its text.
  const int32_t calls = TBUCallCount();
  // The toolbox keeps a log of its calls. Ten characters are compared, the length of the name, so
  // an entry with more text after it matches too. The log is cleared afterwards, so that a box is
  // not shown again at the next Publish.
  for (int32_t i = 0; i < calls; ++i) {
    const char *call = TBUCallAt(i);
    if (call != nullptr && std::strncmp(call, "TBAboutBox", 10) == 0)
      Owner.ShowMessage(Utf8(TBULastAboutText()));
  }
  TBUClearCalls();
}

// --- Frames ---------------------------------------------------------------------------

bool HostSide::OpenFrames(const std::vector<std::string> &paths) {
  // The images gather in a local list and replace the members only when each one has been read and
  // has the first one's size. A failure part way leaves the frames opened before as they are.
  std::vector<ImagePointer> frames;
  for (const std::string &path : paths) {
    auto image = std::make_shared<Image>();
    std::string error;
    if (!hostkit::ReadPngFile(path, *image, error)) {
      Tell("Cannot open " + error);
      return false;
    }
    if (!frames.empty() &&
        (image->Width != frames[0]->Width || image->Height != frames[0]->Height)) {
      Tell("Cannot open " + path + ": its size differs from the first frame's");
      return false;
    }
    frames.push_back(std::move(image));
  }
  Frames = std::move(frames);
  Paths = paths;
  if (Host) AddRecent(Host->Preferences(), paths);
  // Lit and LitWith run parallel to Frames. The 0 cannot match a SettingsVersion, which starts at
  // 1 and rises, so each new frame begins stale.
  Lit.assign(Frames.size(), nullptr);
  LitWith.assign(Frames.size(), 0);
  KeepLightInside();
  Current = 0;
  ++LitVersion;
  // The copy that PrepareImage keeps in the host's pixels is tied to this number, so the next
  // render converts the new image.
  ++FramesVersion;
  if (Host && !Frames.empty()) Host->SetImage(ToHost(0));
  return true;
}

// A light outside the image just opened goes where the plug-in puts it when
// its panel opens, the image's centre (its halves rounded down), typed into
// X and Y as the user would; a light inside stays.
void HostSide::KeepLightInside() {
  // While Open is still starting the plug-in there is no panel yet, and the light is left to the
  // plug-in.
  if (!Host || Host->Panel() == nullptr || Frames.empty()) return;
  TBUItemInfo x{}, y{};
  TBDialog *panel = Host->Panel();
  if (TBUFindItem(panel, ItemLightX, &x) == 0 || TBUFindItem(panel, ItemLightY, &y) == 0 ||
      x.DoubleValue == nullptr || y.DoubleValue == nullptr)
    return;
  const int32_t width = Frames[0]->Width, height = Frames[0]->Height;
  const double lx = *x.DoubleValue, ly = *y.DoubleValue;
  // Pixels run from 0 to width - 1, so X equal to the width is already outside. For an image of
  // 101 by 60 such a light goes to 50, 30.
  if (lx >= 0 && ly >= 0 && lx < width && ly < height) return;
  Host->UserType(ItemLightX, std::to_string(width / 2));
  Host->UserType(ItemLightY, std::to_string(height / 2));
}

void HostSide::LoadStroke(const std::string &path) {
  std::vector<hostkit::StrokePoint> points;
  std::string error;
  if (!hostkit::ReadStrokeFile(path, points, error)) {
    Tell(error);
    return;
  }
  SetStroke(std::move(points));
  // Set after SetStroke, which clears the path because a stroke handed to it directly comes from
  // no file.
  StrokePath = path;
}

void HostSide::SetStroke(std::vector<hostkit::StrokePoint> points) {
  Stroke = std::move(points);
  StrokePath.clear();
  if (Host) Host->SetStroke(Stroke);
}

void HostSide::SetFrame(int32_t frame) {
  if (frame < 0 || frame >= int32_t(Frames.size())) return;
  Current = frame;
}

void HostSide::SetLive(bool live) {
  Live = live;
  // Turned on, Live shows the current frame lit with the current settings.
  RenderWanted = live;
}

void HostSide::SetUserScale(float scale) {
  UserScale = scale;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(scale));
  if (Host) Host->Preferences().Set(StudioSection, "UISCALE", text);
}

void HostSide::SetPlaybackRate(int32_t rate) {
  // The same limits as Open accepts from the store: 0 becomes 1 and 90 becomes 60.
  PlaybackRate = std::clamp(rate, 1, 60);
  if (Host) Host->Preferences().Set(StudioSection, "FPS", std::to_string(PlaybackRate));
}

hostkit::HostImage HostSide::ToHost(int32_t frame) const {
  hostkit::HostImage image;
  hostkit::PngToHost(*Frames[size_t(frame)], Host->Channels(), hostkit::AlphaMode::Straight, image);
  return image;
}

ImagePointer HostSide::FromHost(const hostkit::HostImage &image, int32_t frame) const {
  // A new image is made each time and the old one is not written over, because views already
  // published share the old one's pointer.
  auto lit = std::make_shared<Image>();
  hostkit::HostToPng(image, Host->Channels(), hostkit::AlphaMode::Straight,
                     Frames[size_t(frame)].get(), *lit);
  return lit;
}

// --- Rendering ---------------------------------------------------------------------------

void HostSide::MarkChanged(std::chrono::steady_clock::time_point when) {
  // ChangedAt stays at the first change not yet rendered. Edits at 0, 40 and 80 ms that end in one
  // live render are timed from 0, the wait the user has felt.
  if (!RenderWanted) ChangedAt = when;
  RenderWanted = true;
  // Every lit frame is of the settings before this change now.
  ++SettingsVersion;
}

bool HostSide::Stale(size_t frame) const {
  return !Lit[frame] || LitWith[frame] != SettingsVersion;
}

void HostSide::RenderIfWanted() {
  if (!RenderWanted || !Live || Frames.empty()) return;
  // Cleared before Render, because Render sets it again when a newer change overtakes it; clearing
  // it afterwards would lose that request.
  RenderWanted = false;
  if (ApplyEnabled() && Stale(size_t(Current))) Render(Current, Current, RenderKind::Live);
}

void HostSide::PrepareImage(int32_t first, int32_t last) {
  hostkit::HostSession &host = *Host;
  const int32_t n = int32_t(Frames.size());
  // A single image following the stroke is a sequence of one frame, so that
  // the light sits at the stroke's first point, as solvane render does it.
  if (n == 1 && ItemInt(ItemPath) != 1) {
    host.ClearSequence();
    // The frame in the host's pixels is kept: every live render of a large
    // image starts from a copy of it, not from a conversion.
    if (HostCopyOf != FramesVersion) {
      HostCopy = ToHost(0);
      HostCopyOf = FramesVersion;
    }
    host.SetImage(HostCopy);
    return;
  }
  // The host is told the full length n even when only first to last are rendered, so that a frame
  // keeps its place in the whole sequence. Frames are converted one at a time as the host asks for
  // them.
  host.SetSequence(
      n,
      [this](int32_t frame, hostkit::HostImage &image) {
        if (Owner.StopRequested()) return false;
        image = ToHost(frame);
        return true;
      },
      [this](int32_t frame, const hostkit::HostImage &image, int32_t) {
        // A result that arrives after a stop was asked for is dropped, and the frame keeps the
        // image and the settings number it had.
        if (Owner.StopRequested()) return;
        Lit[size_t(frame)] = FromHost(image, frame);
        LitWith[size_t(frame)] = SettingsVersion;
        ++LitVersion;
        ++FramesDone;
        // During a render of several frames the shown frame follows the one just finished, and
        // Publish brings it to the interface before the next is done.
        if (WholeSequence) Current = frame;
        Publish();
      },
      first, last);
}

// Needs a Host and, when there are frames, first and last as valid indices in order. Results come
// back in two ways: for a sequence through the callbacks of PrepareImage, for a single image from
// the host's image after the render.
void HostSide::Render(int32_t first, int32_t last, RenderKind kind) {
  // A quitting user waits for nothing that has not started yet; the settings
  // and saves asked for before still happen.
  if (Owner.Quitting() && kind != RenderKind::ForSave) return;
  // Renders the user asked for go through the Apply button, so that the
  // plug-in's own checks (an option ticked) and messages come as for a click.
  const bool throughApply = kind != RenderKind::Live;
  // Without frames the Apply click still reaches the plug-in, so that it can answer as it would in
  // its host; a live render has nothing to do.
  if (Frames.empty()) {
    if (throughApply) Host->UserClick(ItemApply);
    return;
  }
  hostkit::HostSession &host = *Host;
  const auto started = kind == RenderKind::Live ? ChangedAt : std::chrono::steady_clock::now();
  PrepareImage(first, last);
  // A newer change came while the image was made ready: a live render of
  // the old one would only be stopped again; the new change renders.
  if (kind == RenderKind::Live && Owner.HasQueuedActions()) {
    // The sequence set up by PrepareImage is dropped and the request put back, so that the next
    // RenderIfWanted takes up the newer settings.
    host.ClearSequence();
    RenderWanted = true;
    return;
  }
  // The same test as in PrepareImage; the two must agree, or a result would be looked for in the
  // wrong place.
  const bool single = Frames.size() == 1 && ItemInt(ItemPath) != 1;
  Owner.StartRows(Frames[0]->Height);
  // A stop left from an earlier render must not end this one. It is cleared before the Quitting
  // check below, whose StopRender it would otherwise wipe out.
  Owner.ClearStop();
  hostkit::HostSession::PressEscape(false);
  Rendering = true;
  WholeSequence = first != last;
  FramesDone = 0;
  FramesTotal = last - first + 1;
  Owner.SetRendering(true, kind == RenderKind::ForSave);
  // Quitting began while this render was being set up: it must not start.
  if (Owner.Quitting() && kind != RenderKind::ForSave) Owner.StopRender();
  Publish();
  const int64_t before = WorkCalls;
  // The settings number at the start, which is what the single image is marked with below.
  const uint64_t settings = SettingsVersion;
  // What the plug-in says during a live render goes to the notice line: the
  // user did not ask for this render and would get a dialog per edit.
  InLiveRender = kind == RenderKind::Live;
  std::string liveMessage;
  LiveMessage = &liveMessage;
  if (throughApply)
    host.UserClick(ItemApply);
  else
    host.Apply();
  InLiveRender = false;
  LiveMessage = nullptr;
  Owner.SetRendering(false, false);
  Rendering = false;
  const bool stopped = Owner.StopRequested();
  hostkit::HostSession::PressEscape(false);
  // A live render that a newer change has overtaken is not converted for
  // the screen: the newer one's pixels come next.
  const bool overtaken = !throughApply && Owner.HasQueuedActions();
  if (single && WorkCalls > before && !stopped && !overtaken) {
    Lit[0] = FromHost(host.Image(), 0);
    LitWith[0] = settings;
    ++LitVersion;
  }
  if (WorkCalls > before && !stopped && !overtaken) {
    // Counts renders that ran to their end. Export compares it before and after its own render to
    // see whether the frames were really lit.
    ++Renders;
    const auto ended = std::chrono::steady_clock::now();
    // A render begun at 0 and ended at 900 ms, with a dialog open for 600 of them, is shown as 300
    // ms.
    LastRenderMs =
        std::chrono::duration<double, std::milli>(ended - started - DialogTime(started, ended))
            .count();
    LastLiveMessage = liveMessage;
    NoteWhatChangedNothing(first, last);
  } else if (!liveMessage.empty()) {
    // The plug-in spoke but the render did not count, for instance because it was stopped: the
    // message is still shown, and the time and notes of the last full render stay.
    LastLiveMessage = liveMessage;
  }
  host.ClearSequence();
  Publish();
}

// The first frame stands for the range: its name and its opacity go into the notes on options,
// while the count of unchanged frames covers first to last.
void HostSide::NoteWhatChangedNothing(int32_t first, int32_t last) {
  const std::string name = std::filesystem::path(Paths[size_t(first)]).filename().string();
  Notes = hostkit::IneffectiveOptionNotes(hostkit::ReadLighting(Host->Panel()),
                                          hostkit::FullyOpaque(*Frames[size_t(first)]), name,
                                          hostkit::PanelNoteWords());
  int32_t unchanged = 0;
  // Unchanged means that the lit pixels equal the source's byte for byte; a frame without a lit
  // image is not counted.
  for (int32_t i = first; i <= last; ++i)
    if (Lit[size_t(i)] && Lit[size_t(i)]->Pixels == Frames[size_t(i)]->Pixels) ++unchanged;
  const std::string note = hostkit::UnchangedNote(unchanged, last - first + 1, name, !Notes.empty(),
                                                  hostkit::PanelNoteWords());
  if (!note.empty()) Notes.push_back(note);
}

void HostSide::NoteDialog(std::chrono::steady_clock::time_point asked) {
  // At most eight spans are kept and the oldest goes first, so a long session does not grow the
  // list.
  if (Dialogs.size() == 8) Dialogs.erase(Dialogs.begin());
  Dialogs.push_back({asked, std::chrono::steady_clock::now()});
}

std::chrono::steady_clock::duration
HostSide::DialogTime(std::chrono::steady_clock::time_point from,
                     std::chrono::steady_clock::time_point to) const {
  std::chrono::steady_clock::duration open{};
  // Adds up only the part of each dialog that lies inside the span. For 100 to 500 ms, a dialog
  // from 50 to 200 adds 100 and one from 300 to 400 adds 100, together 200; one closed before 100
  // is skipped, as its difference would be negative.
  for (const auto &[opened, closed] : Dialogs)
    if (closed > from && opened < to) open += std::min(closed, to) - std::max(opened, from);
  return open;
}

// Without frames this passes 0 and -1, which Render does not use: it returns after the Apply
// click.
void HostSide::RenderSequence() { Render(0, int32_t(Frames.size()) - 1, RenderKind::Apply); }

bool HostSide::LightStaleFrames() {
  // One range from the first stale frame to the last is rendered, fresh ones between them
  // included: with frames 1 and 4 of 6 stale, 1 to 4 are lit.
  int32_t first = -1, last = -1;
  for (size_t i = 0; i < Frames.size(); ++i)
    if (Stale(i)) {
      if (first < 0) first = int32_t(i);
      last = int32_t(i);
    }
  // With nothing stale the save goes ahead without a render, even when no render option is ticked
  // any more.
  if (first < 0) return true;
  if (!ApplyEnabled()) {
    Tell("Nothing to save: tick one of the render options first.");
    return false;
  }
  Render(first, last, RenderKind::ForSave);
  // Counted again because the render may have been stopped or turned down; one frame left stale is
  // enough to hold the save back.
  int32_t unlit = 0;
  for (size_t i = 0; i < Frames.size(); ++i)
    unlit += Stale(i) ? 1 : 0;
  if (unlit == 0) return true;
  Tell(unlit == 1 && Frames.size() == 1
           ? "The image was not lit with the current settings: nothing was saved."
           : std::to_string(unlit) + " of the " + std::to_string(Frames.size()) +
                 " frames were not lit with the current settings: nothing was saved.");
  return false;
}

void HostSide::SaveFrame(const std::string &path) {
  if (Frames.empty()) {
    Tell("Nothing to save yet: open an image first.");
    return;
  }
  // This asks for the whole sequence to be fresh, although one frame is written. When it returns
  // true, Lit holds an image for Current.
  if (!LightStaleFrames()) return;
  std::string error;
  if (!WriteLitPng(path, *Lit[size_t(Current)], error))
    Tell(error);
  else
    Saved(path);
}

void HostSide::SaveSequence(const std::string &folder) {
  if (Frames.empty() || !LightStaleFrames()) return;
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  const std::vector<std::string> paths = SequenceFramePaths(folder, Paths);
  // The paths are in the order of the frames. The first failure ends the save: files written
  // before it stay, and Saved is not called, so the results still count as unsaved.
  for (size_t i = 0; i < Lit.size(); ++i) {
    std::string error;
    if (!WriteLitPng(paths[i], *Lit[i], error)) {
      Tell(error);
      return;
    }
  }
  Saved(folder);
}

void HostSide::Saved(const std::string &where) {
  // Publish compares this with LitVersion, so the next lit frame makes the results unsaved again.
  // SavedCount rises even when the place is the same as last time, which tells two such saves
  // apart.
  SavedLitVersion = LitVersion;
  SavedTo = where;
  ++SavedCount;
}

void HostSide::SaveStroke(const std::string &path) {
  std::string error;
  if (Stroke.empty())
    Tell("There is no stroke to save: load or draw one first.");
  else if (!WriteStrokeFile(path, Stroke, error))
    Tell(error);
}

// --- Publishing -------------------------------------------------------------------------

void HostSide::Publish() {
  if (!Host) return;
  TakeAboutBoxes();
  // Each call fills a new view and hands it over whole, so the interface reads a finished picture
  // and not the members this thread goes on changing. Images are shared by pointer and not copied.
  auto view = std::make_shared<HostView>();
  hostkit::HostSession &host = *Host;
  view->Version = ++Version;
  TBDialog *panel = host.Panel();
  PanelView &pv = view->Panel;
  pv.Open = panel != nullptr;
  if (panel != nullptr) {
    pv.Title = Utf8(TBUDialogTitle(panel));
    int32_t x = 0, y = 0, w = 0, h = 0, flags = 0;
    TBUDialogGeometry(panel, &x, &y, &w, &h, &flags);
    pv.ScreenX = x;
    pv.ScreenY = y;
    const int32_t count = TBUItemCount(panel);
    for (int32_t i = 0; i < count; ++i) {
      TBUItemInfo info{};
      if (TBUItemAt(panel, i, &info) == 0) continue;
      ItemView item;
      item.Item = info.Item;
      item.Kind = info.Kind;
      item.X = info.X;
      item.Y = info.Y;
      item.Width = info.Width;
      item.Height = info.Height;
      item.Style = info.Style;
      item.ButtonFlags = info.ButtonFlags;
      item.Flags = info.Flags;
      item.Label = Utf8(info.Label);
      item.Title = Utf8(info.Title);
      item.Text = Utf8(info.Text);
      item.Help = Utf8(info.Help);
      item.Format = Utf8(info.Format);
      item.Unit = Utf8(info.Unit);
      char value[256] = "";
      TBUItemValueText(panel, info.Item, value, sizeof value);
      item.ValueText = Utf8(value);
      if (info.IntValue != nullptr) item.IntValue = *info.IntValue;
      if (info.DoubleValue != nullptr) item.DoubleValue = *info.DoubleValue;
      // Whole-number boxes carry their limits in separate fields; the other kinds take theirs from
      // the double fields.
      if (info.Kind == TBUKindIntBox) {
        item.Minimum = info.IntMinimum;
        item.Maximum = info.IntMaximum;
        item.Step = info.IntStep;
      } else {
        item.Minimum = info.DoubleMinimum;
        item.Maximum = info.DoubleMaximum;
        item.Step = info.DoubleStep;
      }
      item.HasFace = info.OnDraw != nullptr;
      item.Selected = info.Selected != 0;
      for (int32_t k = 0; k < info.PopupEntryCount; ++k)
        item.Entries.push_back(PopupEntryView{Utf8(info.PopupEntries[k].Text),
                                              info.PopupEntries[k].Value,
                                              info.PopupEntries[k].Separator != 0});
      // These four are also lifted out of the item list, so that the canvas need not search it.
      // PositionSource decides below whether the stroke is asked.
      if (info.Item == ItemLightX) view->LightX = item.DoubleValue;
      if (info.Item == ItemLightY) view->LightY = item.DoubleValue;
      if (info.Item == ItemFalloff) view->Falloff = item.IntValue;
      if (info.Item == ItemPath) view->PositionSource = item.IntValue;
      pv.Items.push_back(std::move(item));
    }
  }
  pv.Pixels.resize(size_t(hostkit::PanelPixelWidth) * hostkit::PanelPixelHeight * 4);
  for (int32_t y = 0; y < hostkit::PanelPixelHeight; ++y)
    for (int32_t x = 0; x < hostkit::PanelPixelWidth; ++x) {
      const std::array<uint8_t, 4> p = host.PanelPixel(x, y);
      // Four bytes a pixel, row after row: pixel 3 of row 2 starts at (2 * PanelPixelWidth + 3) *
      // 4.
      std::memcpy(&pv.Pixels[(size_t(y) * hostkit::PanelPixelWidth + size_t(x)) * 4], p.data(), 4);
    }
  for (const hostkit::PanelText &text : host.PanelTexts())
    pv.Texts.push_back(PanelTextView{hostkit::Latin1ToUtf8(text.Text), text.X, text.Y});
  view->Ghosts = host.GhostLines();
  view->Picking = host.PickingActive();
  view->Frames = Frames;
  view->FramePaths = Paths;
  view->Lit = Lit;
  for (size_t i = 0; i < Frames.size(); ++i)
    view->Fresh.push_back(!Stale(i));
  view->LiveMessage = LastLiveMessage;
  view->Notes = Notes;
  view->CurrentFrame = Current;
  view->Stroke = Stroke;
  view->Rendering = Rendering;
  view->WholeSequence = WholeSequence;
  view->FramesDone = FramesDone;
  view->FramesTotal = FramesTotal;
  view->Renders = Renders;
  view->LastRenderMs = LastRenderMs;
  view->LitVersion = LitVersion;
  view->FramesVersion = FramesVersion;
  view->Live = Live;
  view->PluginName = host.PluginNameText();
  view->WindowWidth = WindowWidth;
  view->WindowHeight = WindowHeight;
  view->PanelPlaceStored = PanelPlaceStored;
  view->CanUndo = Edits.CanUndo();
  view->CanRedo = Edits.CanRedo();
  view->Gradient = EditorGradient;
  view->Command = Command;
  view->CommandVersion = CommandVersion;
  bool anyLit = false;
  for (const ImagePointer &lit : Lit)
    anyLit = anyLit || lit != nullptr;
  // Opening frames raises LitVersion too, but with nothing lit yet there is nothing to lose, so
  // that alone does not count as unsaved.
  view->Unsaved = anyLit && LitVersion != SavedLitVersion;
  view->SavedTo = SavedTo;
  view->SavedCount = SavedCount;
  view->Recent = ReadRecent(host.Preferences());
  view->PlaybackRate = PlaybackRate;
  view->UserScale = UserScale;
  // The shown frame's place on the stroke, asked of the host as the
  // plug-in asks it when it renders that frame of the sequence.
  if (view->PositionSource == 1 && !Stroke.empty() && !Frames.empty()) {
    char command[96];
    // The place is a fraction of the frame count, not of the last index: with 5 frames and 9
    // points, frame 2 asks for 2 / 5 * 8 = 3.2 and the last frame for 6.4. An empty stroke is
    // ruled out above, since its size less one would wrap around.
    std::snprintf(command, sizeof command, "TV_StrokePoint %lf",
                  double(Current) / double(Frames.size()) * double(Stroke.size() - 1));
    const std::optional<std::string> reply = host.AnswerCommand(command);
    // The place counts only when the reply holds two numbers; no reply or a shorter one leaves
    // HasStrokeLight false.
    view->HasStrokeLight = reply && std::sscanf(reply->c_str(), "%lf %lf", &view->StrokeLightX,
                                                &view->StrokeLightY) == 2;
  }
  Owner.Publish(std::move(view));
}

} // namespace studio
