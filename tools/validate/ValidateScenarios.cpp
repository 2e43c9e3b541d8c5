// The validator's scenarios: what a hostile host does to a plug-in (many
// open/close cycles, entry points out of order, failing services, a comma
// locale, unmasked floating-point traps, extreme settings on odd images) and
// what the plug-in must still do. Each runs in a child process of its own;
// the module state here (the session the band interceptor forwards to) lives
// only as long as that one scenario.
#include "tools/validate/Validate.h"

#include "platform/toolbox/ToolboxUser.h"
#include "settings/PanelItems.h"
#include "tools/ToolOptions.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

namespace solvanetool::validate {

namespace {

// The entries of the panel's File menu as values for UserChoosePopupValue: choosing 0 runs a
// preset load, choosing 1 a preset save.
constexpr int32_t FileLoad = 0, FileSave = 1;

// The three makers fill Outcome in the order passed, reason, note, not run. RunInChild prints the
// note of a pass and the reason of the other two.
Outcome Fail(const std::string &reason) { return Outcome{false, reason, ""}; }
Outcome Pass(const std::string &note = "") { return Outcome{true, "", note}; }
// Passed is false here as well, so whoever reads an Outcome has to test NotRun before treating it
// as a failure, as RunInChild does.
Outcome NotRun(const std::string &reason) { return Outcome{false, reason, "", true}; }

// Returns from the enclosing function, so it fits functions that return an Outcome. The reason is
// evaluated after the condition and just when that is false: it may use a text the condition has
// filled in, such as problem after VerifyOpened. The do/while makes the macro one statement, so it
// can stand in an unbraced if or loop.
#define REQUIRE(condition, reason)                                                                 \
  do {                                                                                             \
    if (!(condition)) return Fail(reason);                                                         \
  } while (0)

// The toolbox is reset before the session exists, so its live-block counts and planned failures
// start afresh for the scenario. The session uses the library's entry point, so the library has to
// outlive it. Scenarios that need real content replace the blank 32 x 24 image.
std::unique_ptr<hostkit::HostSession> NewSession(hostkit::PluginLibrary &library) {
  TBUReset();
  auto host = std::make_unique<hostkit::HostSession>(library.Entry());
  host->SetImage(hostkit::HostImage::Filled(32, 24, 0));
  return host;
}

// A small scene: an opaque disc on a transparent ground, some colour noise.
hostkit::HostImage Scene(const hostkit::HostSession &host, int32_t width, int32_t height) {
  // The image depends on its size and the host's packing alone, so two calls with the same
  // arguments give the same bytes and a failing render can be repeated.
  hostkit::HostImage image = hostkit::HostImage::Filled(width, height, 0);
  // The seed comes from the size: 16 x 12 gives 12345 + 16 * 31 + 12 = 12853.
  uint32_t state = 12345u + uint32_t(width * 31 + height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, which this generator relies on; with a signed type
      // the overflow would be undefined.
      state = state * 1103515245u + 12345u;
      const double dx = x - width / 2.0, dy = y - height / 2.0;
      // The squared radius is a sixteenth of the squared diagonal. For 16 x 12 that is 400 / 16 =
      // 25, a disc of radius 5 around (8, 6). For 1 x 1 the one pixel has distance 0.5 against a
      // limit of 0.125, so it belongs to the ground.
      const bool inside = dx * dx + dy * dy < (width * width + height * height) / 16.0;
      // The ground is not wholly clear: its alpha runs from 0 to 63, so renders meet low partial
      // opacities beside the 255 of the disc.
      const uint8_t a = inside ? 255 : uint8_t((state >> 24) & 0x3F);
      // Packing goes through the session, so a caller that wants another channel order sets it
      // before building the scene, as SettingsExtremes does.
      uint32_t packed = host.PackRgba(uint8_t(state >> 8), uint8_t(state >> 16), 200, a);
      std::memcpy(image.PixelAt(x, y), &packed, 4);
    }
  return image;
}

// Six significant digits, used both in messages and as text typed into panel boxes: 1e9 becomes
// "1e+09". The decimal separator follows the C locale in force, so under a comma locale 1.5 comes
// out as "1,5"; CommaDecimalLocale uses this in its messages, not as input.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

int ProcessId() {
#if defined(_WIN32)
  return _getpid();
#else
  return int(getpid());
#endif
}

// A scratch file of this child process, in the run's scratch folder, which
// the run removes whatever became of the child.
std::string Path(const char *name) {
  // Stays clear when the environment gives the folder, because temp_directory_path is then not
  // called. A child started by hand, without that variable, falls back to the system's temporary
  // folder, and to the current folder if that cannot be found either.
  std::error_code error;
  const char *scratch = std::getenv(ScratchVariable);
  std::filesystem::path base = scratch != nullptr ? std::filesystem::path(scratch)
                                                  : std::filesystem::temp_directory_path(error);
  if (error) base = ".";
  // The process number keeps apart the files of children that share a folder: "locale.light" in
  // process 4711 becomes "solvane-validate-4711-locale.light".
  return (base / ("solvane-validate-" + std::to_string(ProcessId()) + "-" + name)).string();
}

// Looks for text anywhere inside a message, so the checks don't depend on the rest of the wording
// or on which message came first.
bool Shown(const hostkit::HostSession &host, const std::string &text) {
  for (const std::string &message : host.ShownMessages())
    if (message.find(text) != std::string::npos) return true;
  return false;
}

// The number of journalled calls of one service. Callers clear the journal before the action they
// examine, otherwise calls made while opening the panel or in an earlier round would be counted
// too.
size_t Count(const hostkit::HostSession &host, int32_t service) {
  return host.JournalOf(service).size();
}

// Every setting key given a text in the store, the rest removed: the panel
// then reads exactly these.
void StoreSettings(hostkit::HostSession &host, const std::map<std::string, std::string> &values) {
  // Removing comes first because the store may hold values from an earlier opening, and a key
  // missing from values would otherwise keep its old one. An empty map leaves no setting stored at
  // all, so the plug-in has to use its own defaults.
  for (const SettingItem &setting : SettingItems)
    host.Preferences().Remove("Solvane", setting.Key);
  for (const auto &[key, value] : values)
    host.Preferences().Set("Solvane", key, value);
}

// Closes the panel when open, stores the values and opens it again, so that
// the plug-in reads them as it does at every opening.
bool ReopenWith(hostkit::HostSession &host, const std::map<std::string, std::string> &values) {
  // Closing has to come before storing: the plug-in writes its preferences when the panel closes,
  // which CommaDecimalLocale checks, and that would overwrite the values meant for the next
  // opening.
  if (host.Panel() != nullptr) host.UserClosePanel(0);
  // A panel that refuses to close counts as a failure here; otherwise the old panel would be
  // mistaken for a new one that had read the values.
  if (host.Panel() != nullptr) return false;
  StoreSettings(host, values);
  host.Parameters();
  return host.Panel() != nullptr;
}

// --- 1000 open/close cycles -----------------------------------------------------------

Outcome OpenCloseCycles(hostkit::PluginLibrary &library) {
  // Compares the process's memory after cycle 100 with that after cycle 1000. What the first
  // cycles allocate once and keep falls before the first reading, so growth that goes on from
  // cycle to cycle is what shows.
  auto host = NewSession(library);
  // A journal kept over a thousand cycles would itself take memory in the process being measured.
  host->SetRecording(false);
  constexpr int32_t Cycles = 1000, Settled = 100;
  uint64_t settled = 0;
  for (int32_t cycle = 0; cycle < Cycles; ++cycle) {
    // Cycles are counted from 0 in the loop and from 1 in the messages.
    const std::string at = " at cycle " + std::to_string(cycle + 1);
    REQUIRE(host->Open() == 1, "PI_Open failed" + at);
    std::string problem;
    REQUIRE(host->VerifyOpened(problem), problem + at);
    // Every tenth cycle also opens and closes the panel.
    if (cycle % 10 == 0) {
      // The panel opens in cycles 1, 11, 21 and so on up to 991, a hundred times in all. Ten of
      // these come before the first memory reading, so one-time costs of the panel are already in
      // it.
      host->Parameters();
      REQUIRE(host->Panel() != nullptr, "PI_Parameters opened no panel" + at);
      host->UserClosePanel(0);
      REQUIRE(host->Panel() == nullptr, "the panel did not close" + at);
    }
    // Close hands back the answer of verifie_memoire, and 1 is the answer that passes. It is kept
    // in a variable because it is both tested and printed, and a second call would be a second
    // PI_Close.
    const int32_t verdict = host->Close();
    REQUIRE(verdict == 1, "verifie_memoire answered " + std::to_string(verdict) + at);
    // The stand-in toolbox journals every call; that record is the test
    // rig's, not the plug-in's.
    TBUClearCalls();
    // Counted for this host's record after PI_Close: a block still alive now belongs to a cycle
    // that is over.
    REQUIRE(TBULiveAllocations(&host->Record()) == 0, "toolbox blocks outlive PI_Close" + at);
    // True when the loop index is 99, which is the end of the hundredth cycle.
    if (cycle + 1 == Settled) settled = ProcessMemoryBytes();
  }
  const uint64_t end = ProcessMemoryBytes();
  // A reading of 0 means the figure is not available. Without this test two zeros would give a
  // growth of 0 and the scenario would pass having measured nothing.
  REQUIRE(settled > 0 && end > 0, "the system does not report the process's memory");
  // Signed, so that a process that shrank gives a negative growth and passes; an unsigned
  // difference would wrap to a huge number.
  const int64_t growth = int64_t(end) - int64_t(settled);
  // A page or two of noise from the C library's heap is not a leak; 900
  // cycles leaking even 300 bytes each would pass this.
  constexpr int64_t Allowed = 256 * 1024;
  // The limit is 262144 bytes over 900 cycles. A loss of 300 bytes a cycle comes to 270000 and
  // fails, one of 291 comes to 261900 and stays within it.
  REQUIRE(growth <= Allowed,
          "memory grew by " + std::to_string(growth / 1024) + " KiB from cycle 100 to cycle 1000");
  return Pass("memory " + std::to_string(settled / 1024) + " KiB at cycle 100, " +
              std::to_string(end / 1024) + " KiB at cycle 1000");
}

// --- Entry points in unexpected orders ---------------------------------------------------

Outcome WorkBeforeParameters(hostkit::PluginLibrary &library) {
  // No panel is opened at any point of this session, so PI_Work has to get its settings without
  // PI_Parameters having read them first.
  auto host = NewSession(library);
  host->SetImage(Scene(*host, 16, 12));
  REQUIRE(host->Open() == 1, "PI_Open failed");
  const int32_t result = host->Work();
  REQUIRE(result == 1, "PI_Work before any PI_Parameters answered " + std::to_string(result));
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  return Pass();
}

// The two closes with no open before them have their answers ignored, since there is no data block
// to give a verdict on. What counts is the state they leave: no data block, no live toolbox
// blocks, and a PI_Open that works again afterwards.
Outcome CloseTwice(hostkit::PluginLibrary &library) {
  auto host = NewSession(library);
  host->Close(); // before any PI_Open
  REQUIRE(host->Open() == 1, "PI_Open after a PI_Close without PI_Open failed");
  REQUIRE(host->Close() == 1, "the first PI_Close: verifie_memoire did not answer 1");
  host->Close();
  REQUIRE(host->Record().PluginData == nullptr, "a second PI_Close left a data block");
  REQUIRE(TBULiveAllocations(&host->Record()) == 0, "toolbox blocks outlive two PI_Close");
  REQUIRE(host->Open() == 1, "PI_Open after two PI_Close failed");
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1 after reopening");
  return Pass();
}

// Sends messages with a window number that is not the panel's in three states: before PI_Open,
// after it without a panel, and with the panel open. The last state is the strictest, because even
// a close message for another window must leave the panel standing.
Outcome ForeignWindowMessages(hostkit::PluginLibrary &library) {
  auto host = NewSession(library);
  int32_t data[16] = {};
  // Before any PI_Open, and with no panel.
  host->Msg(MessageClose, 4242, data);
  host->Msg(MessageCanvasPosition, 4242, data);
  REQUIRE(host->Open() == 1, "PI_Open failed");
  host->Msg(MessageOpen, 4242, data);
  host->Msg(MessagePickingEnded, 0, data);
  host->Parameters();
  REQUIRE(host->Panel() != nullptr, "PI_Parameters opened no panel");
  const int32_t window = host->PanelWindow();
  // Derived from the panel's own number so that it is sure to differ from it.
  const int32_t other = window + 7919;
  const int32_t codes[] = {MessageOpen,
                           MessageStore,
                           MessageBoxes,
                           MessageUpdateMarker,
                           MessageBoxes200,
                           MessageBoxes201,
                           MessageBoxes202,
                           MessageIgnored211,
                           MessageMiniSlider,
                           MessagePickingEnded,
                           MessageCanvasPosition,
                           MessageClose,
                           7,
                           -1};
  // The list mixes the named messages with the bare codes 7 and -1, and the panel is checked after
  // each one, so a failure names the code that caused it.
  for (int32_t code : codes) {
    // The data is filled again for each code, as a handler may have written to it. Bit 16 is set
    // in each word, so none is zero: code 7 with k = 1 gives 984 | 65536 = 66520.
    for (int32_t k = 0; k < 16; ++k)
      data[k] = (k * 977 + code) | 0x10000;
    host->Msg(code, other, data);
    REQUIRE(host->Panel() != nullptr,
            "a message " + std::to_string(code) + " for another window closed the panel");
  }
  // The counterpart of the loop: the same kind of message for the right window has to work, or a
  // plug-in that ignored all messages would pass.
  host->UserClosePanel(0);
  REQUIRE(host->Panel() == nullptr, "the panel's own close message did not close it");
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  return Pass();
}

// Runs the start, work and finish of single frames without announcing a sequence, once for each of
// two position sources. PI_Start and PI_Work both have to answer 1 at the beginning, the middle
// and the end of the range.
Outcome StartWithoutSequenceStart(hostkit::PluginLibrary &library) {
  auto host = NewSession(library);
  host->SetImage(Scene(*host, 16, 12));
  REQUIRE(host->Open() == 1, "PI_Open failed");
  for (const char *source : {"0", "1"}) {
    REQUIRE(ReopenWith(*host, {{"POSITIONSOURCE", source}, {"LIGHTEN", "1"}}),
            "PI_Parameters opened no panel");
    for (double position : {0.0, 0.5, 1.0}) {
      REQUIRE(host->Start(position) == 1, "PI_Start without PI_SequenceStart did not answer 1");
      const int32_t result = host->Work();
      REQUIRE(result == 1, "PI_Work after a lone PI_Start answered " + std::to_string(result));
      host->Finish();
    }
    // Ends a sequence that was not begun. The next round and the final PI_Close show whether that
    // upset anything.
    host->SequenceFinish();
  }
  host->UserClosePanel(0);
  // The answer is not checked here: the call has to return and leave the data in a state PI_Close
  // accepts.
  host->Start(0.25); // and with the panel closed
  host->Finish();
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  return Pass();
}

// Renders one scene twice with the same settings, with the panel open and then closed, and demands
// identical bytes. This is done with one processor and with four, each starting from a fresh panel
// because the previous round closed it.
Outcome RenderWithPanelClosed(hostkit::PluginLibrary &library) {
  auto host = NewSession(library);
  const hostkit::HostImage scene = Scene(*host, 24, 17);
  REQUIRE(host->Open() == 1, "PI_Open failed");
  std::string note;
  for (int32_t processors : {1, 4}) {
    host->SetProcessorCount(processors);
    REQUIRE(ReopenWith(*host, {{"LIGHTEN", "1"}, {"DISTANCEFADE", "1"}, {"FALLOFF", "12"}}),
            "PI_Parameters opened no panel");
    // The render works in place, so the untouched scene is put back before each PI_Work; otherwise
    // the second render would start from the first one's result.
    host->SetImage(scene);
    REQUIRE(host->Work() == 1, "PI_Work with the panel open failed");
    const hostkit::HostImage withPanel = host->Image();
    // Without this check a plug-in that rendered nothing in either state would pass the comparison
    // below.
    REQUIRE(withPanel.Pixels != scene.Pixels, "the render with the panel open changed nothing");
    host->UserClosePanel(0);
    REQUIRE(host->Panel() == nullptr, "the panel did not close");
    host->SetImage(scene);
    const int32_t result = host->Work();
    REQUIRE(result == 1, "PI_Work with the panel closed answered " + std::to_string(result) +
                             " on " + std::to_string(processors) + " processor(s)");
    REQUIRE(host->Image().Pixels == withPanel.Pixels,
            "the render with the panel closed differs from the one with it open on " +
                std::to_string(processors) + " processor(s)");
  }
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  return Pass();
}

// Every call of service 968 passes rows of the image and the one user data
// word: a host may split, check or log them as the image's rows. Images
// large enough for the frame's preparation to go through the service too,
// wide and short ones among them.
Outcome AllProcessorsCalls(hostkit::PluginLibrary &library) {
  // The settings turn on the effects together with a falloff of 400, and the session collects what
  // it finds wrong with the service's calls while PI_Work runs.
  auto host = NewSession(library);
  host->SetRecording(false);
  REQUIRE(host->Open() == 1, "PI_Open failed");
  host->SetProcessorCount(4);
  REQUIRE(ReopenWith(*host, {{"LIGHTEN", "1"},
                             {"DARKEN", "1"},
                             {"GLOW", "1"},
                             {"DISTANCEFADE", "1"},
                             {"RAYS", "1"},
                             {"SAMPLESIZE", "3"},
                             {"FALLOFF", "400"}}),
          "PI_Parameters opened no panel");
  // Both sizes have 524288 pixels, but one is spread over 64 rows and the other over 512, so the
  // work is split over very different row counts.
  for (const auto &[width, height] : {std::pair{8192, 64}, std::pair{1024, 512}}) {
    host->SetImage(Scene(*host, width, height));
    REQUIRE(host->Work() == 1, "PI_Work failed");
    const std::vector<std::string> faults = host->AllProcessorsFaults();
    REQUIRE(faults.empty(), std::to_string(width) + "x" + std::to_string(height) + ": " +
                                (faults.empty() ? "" : faults.front()));
  }
  host->UserClosePanel(0);
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  return Pass();
}

// --- Failing services ---------------------------------------------------------------------

// A preset file saved by the plug-in itself, to load while a service fails.
bool SaveOwnPreset(hostkit::HostSession &host, const std::string &path) {
  // A file left from before is removed first, so that its existence at the end proves this save
  // wrote it. Removing a missing file is no error, and the error_code forms don't throw. The panel
  // has to be open.
  std::error_code error;
  std::filesystem::remove(path, error);
  // Queued before the menu choice, because the requester runs while the plug-in handles that
  // choice and needs its answer ready.
  host.QueueRequesterPath(path);
  host.UserChoosePopupValue(ItemFileMenu, FileSave);
  return std::filesystem::exists(path, error);
}

// The preset to be loaded is saved while the service still works. Then the service answers 0 for
// one load and one save, and each has to tell the user, leave the files as they were and release
// its requester.
Outcome KeyFileOpenFails(hostkit::PluginLibrary &library) {
  auto host = NewSession(library);
  REQUIRE(host->Open() == 1, "PI_Open failed");
  REQUIRE(ReopenWith(*host, {{"FORCE", "33"}}), "PI_Parameters opened no panel");
  const std::string existing = Path("738.light"), fresh = Path("738-new.light");
  REQUIRE(SaveOwnPreset(*host, existing), "the plug-in could not save a preset to load later");
  std::error_code error;
  std::filesystem::remove(fresh, error);
  host->FailService(ServiceOpenKeyFile, 0);
  host->QueueRequesterPath(existing);
  host->UserChoosePopupValue(ItemFileMenu, FileLoad);
  REQUIRE(Shown(*host, "Can't open file"), "a refused preset load was not told to the user");
  host->QueueRequesterPath(fresh);
  host->UserChoosePopupValue(ItemFileMenu, FileSave);
  // Messages add up over the session and the refused load accounts for one, so a second one is
  // needed to show that the save was reported too.
  REQUIRE(host->ShownMessages().size() >= 2, "a refused preset save was not told to the user");
  REQUIRE(!std::filesystem::exists(fresh, error), "a file appeared though the host refused it");
  REQUIRE(std::filesystem::exists(existing, error), "the existing preset was lost");
  REQUIRE(host->RequestersOpen() == 0, "a file requester was left prepared");
  // The service is back before the panel closes, so the closing and the PI_Close verdict are
  // judged under normal conditions.
  host->RestoreService(ServiceOpenKeyFile);
  host->UserClosePanel(0);
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  std::filesystem::remove(existing, error);
  return Pass();
}

// Shared by two scenarios: service is either the preparation of the requester or its running, and
// it answers 0 throughout. What has to be released depends on which of them failed.
Outcome RequesterFails(hostkit::PluginLibrary &library, int32_t service) {
  auto host = NewSession(library);
  REQUIRE(host->Open() == 1, "PI_Open failed");
  REQUIRE(ReopenWith(*host, {}), "PI_Parameters opened no panel");
  host->FailService(service, 0);
  for (int32_t choice : {FileLoad, FileSave}) {
    // Cleared for each menu choice, so the exact counts below cover one load or one save and not
    // both.
    host->ClearJournal();
    // A path is ready even though the service fails, so a plug-in that overlooked the failure
    // could go on to open a file, which the last check would catch.
    host->QueueRequesterPath(Path("requester.light"));
    host->UserChoosePopupValue(ItemFileMenu, choice);
    const char *what = choice == FileLoad ? "File > Load" : "File > Save";
    REQUIRE(Count(*host, ServicePrepareRequester) == 1,
            std::string(what) + " did not prepare the requester once");
    // A failed preparation leaves nothing to run or release, so both counts must be 0. After a
    // successful preparation the requester has to be released exactly once even though running it
    // failed.
    if (service == ServicePrepareRequester) {
      REQUIRE(Count(*host, ServiceRunRequester) == 0 && Count(*host, ServiceReleaseRequester) == 0,
              std::string(what) + " used a requester whose preparation failed");
    } else {
      REQUIRE(Count(*host, ServiceReleaseRequester) == 1,
              std::string(what) + " did not release the requester exactly once");
    }
    REQUIRE(Count(*host, ServiceOpenKeyFile) == 0,
            std::string(what) + " opened a file although no file was chosen");
  }
  host->RestoreService(service);
  host->UserClosePanel(0);
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  return Pass();
}

// Goes through two failures and the recovery from each: first the data block of PI_Open, then the
// panel of PI_Parameters. Both orders of failure are set for one occurrence, so the next attempt
// can succeed within the same session.
Outcome ToolboxAllocationFails(hostkit::PluginLibrary &library) {
  auto host = NewSession(library);
  TBUFailAllocations(1);
  const int32_t opened = host->Open();
  REQUIRE(opened == 0, "PI_Open answered " + std::to_string(opened) +
                           " although its data block could not be allocated");
  // A pointer left on the record would make the later entry points work on a block that was not
  // allocated.
  REQUIRE(host->Record().PluginData == nullptr, "a failed PI_Open hung a data block on the record");
  // A host may go on calling a plug-in whose PI_Open failed.
  int32_t data[16] = {};
  // The answers of these calls are not examined: each has to return without crashing when the
  // record carries no data block. The counts afterwards show whether one of them allocated
  // something and left it.
  host->About();
  host->Work();
  host->Parameters();
  host->Msg(MessageBoxes, host->PanelWindow(), data);
  host->SequenceStart(3);
  host->Start(0.5);
  host->Finish();
  host->SequenceFinish();
  // PI_Parameters above is free to open a panel or not, so it is closed just when there is one.
  if (host->Panel() != nullptr) host->UserClosePanel(0);
  host->Close();
  REQUIRE(TBULiveAllocations(&host->Record()) == 0, "toolbox blocks outlive PI_Close");
  REQUIRE(host->Open() == 1, "PI_Open failed once memory was there again");
  // The toolbox cannot make the panel either.
  TBUFailDialogCreation(1);
  host->Parameters();
  REQUIRE(host->Panel() == nullptr, "a panel appeared although the toolbox made none");
  REQUIRE(Shown(*host, "Can't create requester"), "the missing panel was not told to the user");
  // A render between the failed panel and the next attempt, to show that the failure left nothing
  // behind that PI_Work stumbles over.
  host->SetImage(Scene(*host, 8, 6));
  host->Work();
  host->Parameters();
  REQUIRE(host->Panel() != nullptr, "PI_Parameters opened no panel once the toolbox could");
  host->UserClosePanel(0);
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1 after recovering");
  return Pass();
}

// PI_Work has to answer 1 on each impossible size while leaving the pixels alone and asking for no
// redraw, and then render an ordinary image in the same session.
Outcome SnapshotAllocationFails(hostkit::PluginLibrary &library) {
  auto host = NewSession(library);
  REQUIRE(host->Open() == 1, "PI_Open failed");
  REQUIRE(ReopenWith(*host, {{"LIGHTEN", "1"}, {"DISTANCEFADE", "1"}}),
          "PI_Parameters opened no panel");
  // The plug-in takes its snapshot from its own C runtime's heap, where no
  // host can make an allocation fail; an image whose byte count cannot be
  // allocated (or does not even fit the address space) stands in for it.
  // Its pixels are a few guarded bytes that nothing may touch.
  std::vector<uint8_t> guard(64, 0x5A);
  // Natively 2^62 bytes pass every size check and only the heap refuses
  // them; in a 32-bit process so do 2 147 395 600 bytes, which no 2 GiB
  // address space holds in one piece.
  std::vector<std::array<int32_t, 2>> sizes = {
      {INT32_MAX, INT32_MAX}, {1 << 30, 1 << 30}, {1 << 20, 1 << 21}, {-5, 10}, {10, -5},
      {INT32_MIN, INT32_MIN}};
  // 23170 * 23170 * 4 is 2147395600, just under 2^31 = 2147483648, and one more pixel each way
  // would exceed it. So this size gets through a signed 32-bit check of the byte count.
  if (sizeof(void *) == 4) sizes.push_back({23170, 23170});
  // The sizes defeat different checks. 2^20 x 2^21 needs 2^43 bytes, a plausible number that is
  // still too much. A pair with one negative side gives a negative product. INT32_MIN squared is a
  // positive 2^62 pixels, and times 4 that is 2^64, which wraps to 0 in 64 bits.
  for (const auto &size : sizes) {
    const std::string what = std::to_string(size[0]) + " x " + std::to_string(size[1]);
    // The host's own image description is altered in place. The pixel pointer is valid and not
    // null, so the plug-in has to refuse because of the size and not because of a missing buffer.
    ImageBlock *block = host->Record().Image;
    block->Width = size[0];
    block->Height = size[1];
    block->Pixels = guard.data();
    host->ClearJournal();
    const int32_t result = host->Work();
    REQUIRE(result == 1, "PI_Work on a " + what + " image answered " + std::to_string(result));
    // The guard bytes all start as 0x5A, so a changed one reveals a write.
    REQUIRE(std::all_of(guard.begin(), guard.end(), [](uint8_t b) { return b == 0x5A; }),
            "PI_Work wrote into the pixels of a " + what + " image it could not copy");
    REQUIRE(Count(*host, ServiceRedrawArea) == 0,
            "PI_Work asked for a redraw of a " + what + " image it did not render");
  }
  // Gives the record a description that matches its pixels again; the false sizes must be gone
  // before a render that is expected to succeed.
  host->SetImage(Scene(*host, 16, 12));
  REQUIRE(host->Work() == 1, "PI_Work on a normal image failed afterwards");
  host->UserClosePanel(0);
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  return Pass("the snapshot comes from the plug-in's own heap: refused through image sizes it "
              "cannot hold");
}

// --- A comma-decimal locale -----------------------------------------------------------

Outcome CommaDecimalLocale(hostkit::PluginLibrary &library) {
  // Switches the whole process to the locale it finds and returns its name, empty when there is
  // none. The plug-in therefore meets the comma from PI_Open onwards.
  const std::string name = UseCommaDecimalLocale();
  // The parent builds one when it can; without one there is nothing to try.
  if (name.empty()) return NotRun("no locale with a comma as decimal separator is installed");
  char probe[32];
  std::snprintf(probe, sizeof probe, "%f", 1.5);
  // Taken after the switch: this is the state each entry point has to hand back.
  const std::string before = CurrentLocaleText();

  auto host = NewSession(library);
  std::string changed;
  // Runs at the start and end of each entry point and compares at the end. A hook cannot return
  // from the scenario, so it records the first entry point that changed the locale, and the text
  // is tested after PI_Close.
  host->SetEntryPointHook([&](const char *entry, bool starting) {
    if (!starting && changed.empty() && CurrentLocaleText() != before)
      changed = std::string(entry) + " left the locale as " + CurrentLocaleText();
  });
  REQUIRE(host->Open() == 1, "PI_Open failed");
  REQUIRE(ReopenWith(*host, {{"MULTIPLIER", "1.500000"},
                             {"FADEMULTIPLIER", "2.250000"},
                             {"SHADEFORCE", "1.000000"}}),
          "PI_Parameters opened no panel");
  TBUItemInfo item{};
  for (const auto &[key, expected] : {std::pair<const char *, double>{"MULTIPLIER", 1.5},
                                      {"FADEMULTIPLIER", 2.25},
                                      {"SHADEFORCE", 1.0}}) {
    const SettingItem *setting = FindSettingItem(key);
    // The order of the tests matters: the setting must be found before its item is looked up, and
    // the item before its value is read.
    REQUIRE(setting != nullptr && TBUFindItem(host->Panel(), setting->Item, &item) &&
                item.DoubleValue != nullptr,
            std::string("the panel has no box for ") + key);
    // Exact comparison is right because 1.5, 2.25 and 1 have exact binary forms. A reader that
    // expected a comma would stop at the point and give 1 and 2 for the first two; SHADEFORCE
    // would still read as 1 and earns its place in the checks of the written text.
    REQUIRE(*item.DoubleValue == expected,
            std::string("the preference ") + key + " was read as " + Number(*item.DoubleValue));
  }

  const std::string saved = Path("locale.light");
  REQUIRE(SaveOwnPreset(*host, saved), "the plug-in did not save a preset");
  // The file is read back as text and compared literally, so "1,500000" would be caught even if
  // the plug-in could read its own commas back.
  hostkit::IniStore preset;
  REQUIRE(preset.LoadFile(saved), "the saved preset cannot be read");
  REQUIRE(preset.Get("Solvane", "SHADEFORCE") == "1.000000",
          "the preset holds SHADEFORCE=" + preset.Get("Solvane", "SHADEFORCE"));
  REQUIRE(preset.Get("Solvane", "MULTIPLIER") == "1.500000",
          "the preset holds MULTIPLIER=" + preset.Get("Solvane", "MULTIPLIER"));

  // A preset written elsewhere in the "C" form loads in full.
  preset.Set("Solvane", "MULTIPLIER", "2.500000");
  // The same file is reused with a value the panel does not hold yet: finding 2.5 in the box
  // afterwards proves the load took effect.
  REQUIRE(preset.SaveFile(saved), "cannot rewrite the preset");
  host->QueueRequesterPath(saved);
  host->UserChoosePopupValue(ItemFileMenu, FileLoad);
  const SettingItem *multiplier = FindSettingItem("MULTIPLIER");
  REQUIRE(TBUFindItem(host->Panel(), multiplier->Item, &item) && *item.DoubleValue == 2.5,
          "the preset's MULTIPLIER=2.500000 was loaded as " + Number(*item.DoubleValue));

  // Closing makes the plug-in write its preferences, so it has to come before the store is
  // examined.
  host->UserClosePanel(0);
  REQUIRE(host->Preferences().Get("Solvane", "MULTIPLIER") == "2.500000",
          "the preference was written as MULTIPLIER=" +
              host->Preferences().Get("Solvane", "MULTIPLIER"));
  REQUIRE(host->Preferences().Get("Solvane", "SHADEFORCE") == "1.000000",
          "the preference was written as SHADEFORCE=" +
              host->Preferences().Get("Solvane", "SHADEFORCE"));
  // The position is not compared with a fixed number, just searched for a comma, since the
  // scenario does not set it.
  const std::string x = host->Preferences().Get("Solvane", "X");
  REQUIRE(x.find(',') == std::string::npos, "the light position was written as X=" + x);
  // These run for the sake of the hook, so that more entry points are covered before the locale is
  // judged.
  host->About();
  host->SetImage(Scene(*host, 12, 9));
  host->Work();
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  REQUIRE(changed.empty(), changed);
  std::error_code error;
  std::filesystem::remove(saved, error);
  return Pass("locale " + name + " (the C library writes 1.5 as " + probe + ")");
}

// --- Floating-point traps unmasked -------------------------------------------------------

Outcome FloatingPointTraps(hostkit::PluginLibrary &library) {
  // Lets invalid operations, divisions by zero and overflows raise a trap in the plug-in's code.
  // Such a trap ends this child, and the parent reports it as a crash; that is why many PI_Work
  // answers below go unchecked.
  auto host = NewSession(library);
  UnmaskFloatingPointTraps();
  // Read after unmasking, so that it describes the state the plug-in finds and has to restore on
  // leaving each entry point.
  const FloatingPointControl hostControl = CurrentFloatingPointControl();
  std::string changed;
  host->SetEntryPointHook([&](const char *entry, bool starting) {
    if (!starting && changed.empty() && !(CurrentFloatingPointControl() == hostControl))
      changed = std::string(entry) + " left " + CurrentFloatingPointControl().Text() +
                " where the host had " + hostControl.Text();
  });
  // The host's own worker threads run with the same traps unmasked.
  host->SetBandHook([](const hostkit::HostSession::Band &) { UnmaskFloatingPointTraps(); });
  host->SetHostVersion(6, 0);
  // One ordinary point, one with coordinates near the limit of a double and one that is not
  // finite. They come into play in the sequence runs below, where the position source is 1.
  host->SetStroke({{3.5, 4.25, 0, 0}, {1e300, -1e300, 0, 0}, {NAN, INFINITY, 0, 0}});

  REQUIRE(host->Open() == 1, "PI_Open failed");
  // Six sets: the defaults, all effects at otherwise default values, huge finite numbers, texts
  // that are not finite numbers, texts beyond the range of a double or at its tiny end, and zeros
  // where something might be divided.
  const std::map<std::string, std::string> hard[] = {
      {},
      {{"LIGHTEN", "1"}, {"DARKEN", "1"}, {"GLOW", "1"}, {"RAYS", "1"}, {"DISTANCEFADE", "1"}},
      {{"LIGHTEN", "1"},
       {"DARKEN", "1"},
       {"GLOW", "1"},
       {"RAYS", "1"},
       {"DISTANCEFADE", "1"},
       {"FALLOFF", "0"},
       {"MULTIPLIER", "1e308"},
       {"FADEMULTIPLIER", "-1e308"},
       {"SHADEFORCE", "1e308"},
       {"FORCE", "2147483647"},
       {"SHADOW", "-2147483648"}},
      {{"LIGHTEN", "1"},
       {"GLOW", "1"},
       {"RAYS", "1"},
       {"DISTANCEFADE", "1"},
       {"FALLOFF", "2147483647"},
       {"MULTIPLIER", "nan"},
       {"FADEMULTIPLIER", "inf"},
       {"SHADEFORCE", "-inf"},
       {"SAMPLESIZE", "3"}},
      {{"LIGHTEN", "1"},
       {"GLOW", "1"},
       {"DISTANCEFADE", "1"},
       {"MULTIPLIER", "1e400"},
       {"FADEMULTIPLIER", "-1e400"},
       {"SHADEFORCE", "4.9e-324"},
       {"FALLOFF", "-2147483648"},
       {"SAMPLESIZE", "2147483647"},
       {"FORCE", "-2147483648"}},
      {{"DARKEN", "1"},
       {"DISTANCEFADE", "1"},
       {"FALLOFF", "1"},
       {"MULTIPLIER", "0"},
       {"FADEMULTIPLIER", "0"},
       {"SHADEFORCE", "0"},
       {"FORCE", "0"},
       {"SHADOW", "0"}},
  };
  int32_t data[16] = {};
  int32_t renders = 0;
  for (const auto &values : hard) {
    for (int32_t processors : {1, 4}) {
      host->SetProcessorCount(processors);
      REQUIRE(ReopenWith(*host, values), "PI_Parameters opened no panel");
      // Three lights for a 13 x 9 image: inside it, at its corner and far outside. With six sets
      // and two processor counts this makes 6 * 2 * 3 = 36 renders.
      for (const auto &[x, y] : {std::pair<double, double>{5, 4}, {0, 0}, {-1e9, 1e9}}) {
        host->UserType(ItemLightX, Number(x));
        host->UserType(ItemLightY, Number(y));
        host->SetImage(Scene(*host, 13, 9));
        host->Work();
        ++renders;
      }
      // Posting queues the position and pumping delivers it, so both are needed before the marker
      // is updated.
      host->PostCanvasPosition(1e9, -1e9);
      host->PumpMessages();
      host->Msg(MessageUpdateMarker, host->PanelWindow(), data);
    }
  }
  host->About();
  REQUIRE(ReopenWith(*host, {{"POSITIONSOURCE", "1"}, {"LIGHTEN", "1"}}),
          "PI_Parameters opened no panel");
  for (int32_t frames : {3, 0, -1, INT32_MAX}) {
    // The plug-in may refuse a frame count such as 0 or -1. A refusal is accepted, and the frames
    // are then skipped.
    if (host->SequenceStart(frames) != 1) continue;
    // Positions a host should never send, and the stroke's odd points.
    for (double position : {0.0, 0.5, 1.0, -1.0, 1e308, -1e308, double(NAN), double(INFINITY)}) {
      host->Start(position);
      host->SetImage(Scene(*host, 7, 5));
      host->Work();
      // The marker follows the light wherever the stroke put it.
      host->Msg(MessageUpdateMarker, host->PanelWindow(), data);
      host->Finish();
    }
    host->SequenceFinish();
  }
  host->UserClosePanel(0);
  const int32_t verdict = host->Close();
  // The traps are masked again before the verdicts are evaluated, which is why the answer of
  // PI_Close was put aside first.
  MaskFloatingPointTraps();
  REQUIRE(verdict == 1, "verifie_memoire did not answer 1");
  REQUIRE(changed.empty(), changed);
  return Pass(std::to_string(renders) + " renders with invalid, zero-divide and overflow "
                                        "traps unmasked");
}

// --- Every setting at its extremes, on odd images, in every channel order ----------------

struct Range {
  // The limits are texts because they go into the settings store as they are.
  std::string Key;
  std::string Minimum, Maximum;
};

// The panel's own ranges for every setting, read from its items.
bool PanelRanges(hostkit::HostSession &host, std::vector<Range> &ranges, std::string &problem) {
  // Needs an open panel. It stops at the first setting without an item and names it in problem;
  // the ranges gathered until then are not complete.
  for (const SettingItem &setting : SettingItems) {
    TBUItemInfo info{};
    if (!TBUFindItem(host.Panel(), setting.Item, &info)) {
      problem = std::string("the panel has no item for ") + setting.Key;
      return false;
    }
    Range range{setting.Key, "", ""};
    switch (setting.Kind) {
    case ItemKind::IntegerBox:
      range.Minimum = std::to_string(info.IntMinimum);
      range.Maximum = std::to_string(info.IntMaximum);
      break;
    case ItemKind::RealBox:
      range.Minimum = Number(info.DoubleMinimum);
      range.Maximum = Number(info.DoubleMaximum);
      break;
    case ItemKind::CheckBox:
      range.Minimum = "0";
      range.Maximum = "1";
      break;
    case ItemKind::Popup: {
      // Starting from the opposite ends, the first real entry sets both limits. Separators carry
      // no choice and are passed over; if nothing else is there, low stays above high, which the
      // test below takes as an empty popup.
      int32_t low = INT32_MAX, high = INT32_MIN;
      for (int32_t k = 0; k < info.PopupEntryCount; ++k) {
        if (info.PopupEntries[k].Separator) continue;
        low = std::min(low, info.PopupEntries[k].Value);
        high = std::max(high, info.PopupEntries[k].Value);
      }
      if (low > high) {
        problem = std::string("the popup of ") + setting.Key + " has no entries";
        return false;
      }
      range.Minimum = std::to_string(low);
      range.Maximum = std::to_string(high);
      break;
    }
    }
    ranges.push_back(range);
  }
  return true;
}

// The value sets: all at the minimum, all at the maximum, each alone at
// either end, and stored values outside every range.
std::vector<std::pair<std::string, std::map<std::string, std::string>>>
ValueSets(const std::vector<Range> &ranges) {
  // Yields two sets for all settings together, two for each single setting and six of stored texts
  // outside the ranges. Each set carries a label that ends up in the failure message.
  std::vector<std::pair<std::string, std::map<std::string, std::string>>> sets;
  std::map<std::string, std::string> low, high;
  for (const Range &r : ranges) {
    low[r.Key] = r.Minimum;
    high[r.Key] = r.Maximum;
  }
  sets.push_back({"every setting at its minimum", low});
  sets.push_back({"every setting at its maximum", high});
  for (const Range &r : ranges) {
    // Two effects are switched on so that the setting under test has a render to influence. When
    // that setting is one of the two, the assignment below replaces its "1".
    std::map<std::string, std::string> on = {{"LIGHTEN", "1"}, {"DISTANCEFADE", "1"}};
    on[r.Key] = r.Minimum;
    sets.push_back({r.Key + " at its minimum " + r.Minimum, on});
    // The map is reused: the set with the minimum was copied into the list already, so changing
    // this entry does not alter it.
    on[r.Key] = r.Maximum;
    sets.push_back({r.Key + " at its maximum " + r.Maximum, on});
  }
  // The last integer is too large even for 64 bits, and among the reals 1e-320 is smaller than any
  // normal double.
  const char *const integers[] = {"-2147483648", "2147483647", "-1", "99999999999999999999"};
  const char *const reals[] = {"-1e308", "1e308", "nan", "inf", "-inf", "1e-320"};
  // Six reals are paired with four integers, which start over: k = 4 joins "-inf" with
  // "-2147483648" again. Real boxes get the real text, while check boxes and popups get the
  // integer like the integer boxes.
  for (size_t k = 0; k < 6; ++k) {
    std::map<std::string, std::string> out;
    for (const SettingItem &setting : SettingItems)
      out[setting.Key] = setting.Kind == ItemKind::RealBox ? reals[k] : integers[k % 4];
    sets.push_back(
        {std::string("stored values out of range (") + integers[k % 4] + ", " + reals[k] + ")",
         out});
  }
  return sets;
}

// Service 968 as a host that hands the plug-in only some rows of the image:
// the other rows must stay as they were.
hostkit::HostSession *Forward = nullptr;
// The first and last row PartialBands may hand out, both included; the initial pair is an empty
// range. They live outside the function because it is called through a plain function pointer,
// which can carry no state.
int32_t BandFirst = 0, BandLast = -1;

// Takes the place of the host's service function during a render. It alters the one service that
// runs bands and passes the others on to the session's normal dispatch.
int32_t SOLVANE_CDECL PartialBands(FilterRecord *record, int32_t service, HostWord *block) {
  if (service == ServiceRunOnAllProcessors) {
    auto worker = reinterpret_cast<BandWorkerFunction>(block[0]);
    // Cuts the requested rows down to the allowed ones. In a 7-row image with rows 0 to 6
    // requested and 1 to 5 allowed, the worker gets rows 1 to 5, one per call and in this thread.
    // If the ranges don't meet, it is not called and the answer is 1.
    const int32_t first = std::max(int32_t(block[1]), BandFirst);
    const int32_t last = std::min(int32_t(block[2]), BandLast);
    int32_t result = 1;
    for (int32_t row = first; row <= last; ++row)
      result = worker(0, row, row, reinterpret_cast<void *>(block[3])) == 0 ? 0 : result;
    // A worker's 0 sticks as the answer, but the remaining rows are still handed out.
    return result;
  }
  return hostkit::HostSession::Dispatch(record, service, block);
}

// Combines each channel order, value set, image size, light place and processor count, and checks
// the bytes around the image and the rows withheld from the plug-in. The answer of PI_Work is not
// examined.
Outcome SettingsExtremes(hostkit::PluginLibrary &library) {
  auto host = NewSession(library);
  host->SetRecording(false);
  host->SetHostVersion(6, 0);
  REQUIRE(host->Open() == 1, "PI_Open failed");
  REQUIRE(ReopenWith(*host, {}), "PI_Parameters opened no panel");
  std::vector<Range> ranges;
  std::string problem;
  // The ranges are read once, from a panel opened with defaults, and serve all the later
  // reopenings.
  REQUIRE(PanelRanges(*host, ranges, problem), problem);
  TBUItemInfo xBox{}, yBox{};
  REQUIRE(TBUFindItem(host->Panel(), ItemLightX, &xBox) &&
              TBUFindItem(host->Panel(), ItemLightY, &yBox),
          "the panel has no light position boxes");
  const auto sets = ValueSets(ranges);

  // A single pixel, a single column, a single row and a small image with an inside; the last is
  // where withholding border rows leaves the most to render.
  const int32_t sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {13, 7}};
  constexpr size_t GuardBytes = 64;
  int32_t renders = 0;
  Forward = host.get();
  const ServiceCallFunction hostDispatch = host->Record().ServiceCall;
  // Four channels can be arranged in 4 * 3 * 2 * 1 = 24 ways, and each number from 0 to 23 stands
  // for one of them.
  for (int32_t order = 0; order < 24; ++order) {
    int8_t pool[4] = {0, 1, 2, 3}, p[4];
    // Takes the number apart with the divisors 4, 3, 2 and 1, each remainder picking one of the
    // positions still free. Order 5 picks 1, 1, 0, 0 and so gives red 1, green 2, blue 0, alpha 3.
    for (int32_t k = 0, n = order; k < 4; ++k) {
      const int32_t left = 4 - k, pick = n % left;
      n /= left;
      p[k] = pool[pick];
      // Closes the gap left by the position just used, so none is picked twice. The source and
      // target overlap, which rules out memcpy.
      std::memmove(pool + pick, pool + pick + 1, size_t(left - pick - 1));
    }
    hostkit::ChannelOrder channels;
    channels.Red = p[0];
    channels.Green = p[1];
    channels.Blue = p[2];
    channels.Alpha = p[3];
    for (const auto &[label, values] : sets) {
      // Set before the panel is reopened and before the scenes are built, since both the plug-in
      // and the scene's pixels have to agree on the order.
      host->SetChannelOrder(channels);
      REQUIRE(ReopenWith(*host, values), "PI_Parameters opened no panel for " + label);
      for (const auto &size : sizes) {
        const int32_t width = size[0], height = size[1];
        const hostkit::HostImage scene = Scene(*host, width, height);
        // Place 0 types nothing and takes the position the panel holds at that moment; places 1
        // and 2 type the lower and upper limits of both boxes.
        for (int32_t place = 0; place < 3; ++place) {
          if (place == 1) {
            host->UserType(ItemLightX, Number(xBox.DoubleMinimum));
            host->UserType(ItemLightY, Number(yBox.DoubleMinimum));
          } else if (place == 2) {
            host->UserType(ItemLightX, Number(xBox.DoubleMaximum));
            host->UserType(ItemLightY, Number(yBox.DoubleMaximum));
          }
          for (int32_t processors : {1, 3}) {
            // The image inside a buffer with guard bytes on both sides.
            const size_t bytes = scene.Pixels.size();
            // For 13 x 7 the image takes 364 bytes and the buffer 492, with 64 guard bytes of 0xA5
            // at each end.
            std::vector<uint8_t> buffer(bytes + 2 * GuardBytes, 0xA5);
            std::memcpy(buffer.data() + GuardBytes, scene.Pixels.data(), bytes);
            host->SetImage(scene);
            ImageBlock *block = host->Record().Image;
            // Has to follow SetImage, which describes the session's own copy to the plug-in. From
            // here the render goes into buffer, and that is where the checks look for the result.
            block->Pixels = buffer.data() + GuardBytes;
            host->SetProcessorCount(processors);
            // With several processors the host hands over only the inner rows.
            BandFirst = processors > 1 && height > 2 ? 1 : 0;
            // With three processors a 7-row image offers rows 1 to 5. Images of one or two rows
            // have no inner rows and are offered whole, as are renders on one processor.
            BandLast = processors > 1 && height > 2 ? height - 2 : height - 1;
            host->Record().ServiceCall = processors > 1 ? PartialBands : hostDispatch;
            host->Work();
            // The normal service function comes back right after the render, so that the next
            // image, typing and panel calls don't run with the narrowed one.
            host->Record().ServiceCall = hostDispatch;
            ++renders;
            const std::string where = label + ", " + std::to_string(width) + "x" +
                                      std::to_string(height) + ", channels " + channels.Text() +
                                      ", light place " + std::to_string(place) + ", " +
                                      std::to_string(processors) + " processor(s)";
            for (size_t k = 0; k < GuardBytes; ++k)
              REQUIRE(buffer[k] == 0xA5 && buffer[GuardBytes + bytes + k] == 0xA5,
                      "bytes outside the image were written: " + where);
            // Rows follow each other without padding, four bytes to a pixel, which the offsets
            // below depend on.
            const size_t row = size_t(width) * 4;
            for (int32_t y = 0; y < height; ++y) {
              // Rows the plug-in was given may have changed and are skipped. With one processor
              // that is all of them, so the guard bytes are then the sole check.
              if (y >= BandFirst && y <= BandLast) continue;
              REQUIRE(std::memcmp(buffer.data() + GuardBytes + y * row,
                                  scene.Pixels.data() + y * row, row) == 0,
                      "row " + std::to_string(y) + " outside the band was written: " + where);
            }
          }
        }
      }
    }
    // A sign of progress for the parent, which quotes the last output line when a child hangs or
    // crashes. It does not disturb the verdict, which is found by its mark.
    std::printf("channel order %s: done\n", channels.Text().c_str());
    // Output to a pipe is buffered, and a crash would lose the lines not flushed yet.
    std::fflush(stdout);
  }
  Forward = nullptr;
  host->UserClosePanel(0);
  REQUIRE(host->Close() == 1, "verifie_memoire did not answer 1");
  // The number of renders is 24 * 4 * 3 * 2 = 576 for each value set.
  return Pass(std::to_string(renders) + " renders, " + std::to_string(sets.size()) +
              " value sets, 4 image sizes, 24 channel orders");
}

} // namespace

// The list is built at the first call and lives until the process ends, so the pointers
// FindScenario takes into it stay valid. Its order is the order in which the parent runs the
// scenarios.
const std::vector<Scenario> &Scenarios() {
  // The names are what --only and --scenario accept, so each must be unique: a lookup returns the
  // first match. "comma-locale" must also stay equal to CommaLocaleScenario in ValidateMain.cpp,
  // which decides by that name whether to build a locale for the run.
  static const std::vector<Scenario> all = {
      {"open-close-cycles", "1000 open/close cycles, memory flat", OpenCloseCycles},
      {"work-before-parameters", "PI_Work before any PI_Parameters", WorkBeforeParameters},
      {"close-twice", "PI_Close before PI_Open and twice", CloseTwice},
      {"foreign-window", "PI_Msg for a window that is not the panel's", ForeignWindowMessages},
      {"start-without-sequence", "PI_Start and PI_Finish without PI_SequenceStart",
       StartWithoutSequenceStart},
      {"render-panel-closed", "a render with the panel closed", RenderWithPanelClosed},
      {"service-968-calls", "service 968 given the image's rows and the settings",
       AllProcessorsCalls},
      {"service-738-fails", "service 738 (open key file) answers 0", KeyFileOpenFails},
      {"service-928-fails", "service 928 (prepare file requester) answers 0",
       [](hostkit::PluginLibrary &l) { return RequesterFails(l, ServicePrepareRequester); }},
      {"service-930-fails", "service 930 (run file requester) answers 0",
       [](hostkit::PluginLibrary &l) { return RequesterFails(l, ServiceRunRequester); }},
      {"toolbox-allocation-fails", "the toolbox's allocation (and its panel) fails",
       ToolboxAllocationFails},
      {"snapshot-allocation-fails", "the snapshot cannot be allocated", SnapshotAllocationFails},
      {"comma-locale", "a comma-decimal locale", CommaDecimalLocale},
      {"fp-traps-unmasked", "floating-point traps unmasked by the host", FloatingPointTraps},
      {"settings-extremes", "settings at their extremes, odd images, every channel order",
       SettingsExtremes},
  };
  return all;
}

} // namespace solvanetool::validate
