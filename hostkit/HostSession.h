// The stand-in host: a HostSession takes the paint application's place
// around one plug-in instance, owning its record, image and every part
// behind ServiceCall; it journals each call and can act as a hostile host.
#pragma once

#include "platform/interface/HostInterface.h"
#include "platform/interface/PlugInToolbox.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace standin {

// ---------------------------------------------------------------------------
// Entry points

// The ten exported entry points of a plug-in. Fill from linked symbols
// (tests/common/LinkedPlugin.h) or with PluginLibrary::Load.
struct PluginEntryPoints {
  PI_OpenFunction Open = nullptr;
  PI_CloseFunction Close = nullptr;
  PI_AboutFunction About = nullptr;
  PI_WorkFunction Work = nullptr;
  PI_SequenceStartFunction SequenceStart = nullptr;
  PI_StartFunction Start = nullptr;
  PI_FinishFunction Finish = nullptr;
  PI_SequenceFinishFunction SequenceFinish = nullptr;
  PI_ParametersFunction Parameters = nullptr;
  PI_MsgFunction Msg = nullptr;
};

// The exported names, in the order of PluginEntryPoints.
extern const char *const EntryPointNames[10];

// Names of the entry points still null, in the order above.
std::vector<std::string> MissingEntryPoints(const PluginEntryPoints &entry);

// A plug-in library loaded by path (dlopen / LoadLibraryA). Unloads on
// destruction. Move-only.
class PluginLibrary {
public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(PluginLibrary &&other) noexcept;
  PluginLibrary &operator=(PluginLibrary &&other) noexcept;
  PluginLibrary(const PluginLibrary &) = delete;
  PluginLibrary &operator=(const PluginLibrary &) = delete;

  // Loads the library and resolves all ten entry points. On failure returns
  // false, loads nothing and puts one line into error: the library that
  // could not be loaded (with the system's reason), or every missing entry
  // point by name ("libfoo.so lacks PI_Start, PI_Msg").
  bool Load(const std::string &path, std::string &error);
  void Unload();
  bool Loaded() const { return Handle != nullptr; }
  const PluginEntryPoints &Entry() const { return EntryPoints; }
  const std::string &Path() const { return LibraryPath; }

private:
  void *Handle = nullptr;
  PluginEntryPoints EntryPoints;
  std::string LibraryPath;
};

// ---------------------------------------------------------------------------
// INI store: the preference store and the keyed files

// Sections of KEY=value texts in the INI form. Section and key names match
// ignoring ASCII letter case (as the host's profile functions do); the order
// of first insertion is kept when writing. Thread-compatible, not
// thread-safe: the session locks around it.
class IniStore {
public:
  // Replaces the contents with the parsed text. Lines are "[Section]",
  // "KEY=value", blank, or comments starting with ';' or '#'. Names are
  // trimmed of blanks (space, tab, CR, VT, FF); the value is taken as it
  // stands up to the line end (a trailing CR is dropped). Malformed lines (no '=', empty key, a key
  // before any section, a section line without ']') are skipped and counted;
  // keys after a malformed section line are skipped until the next good
  // one. When a key repeats within a section, its first value counts.
  void ParseText(const char *text, size_t length);
  void ParseText(const std::string &text) { ParseText(text.data(), text.size()); }
  // The INI text. Line breaks inside names or values cannot be kept in this
  // form: they are written as blanks. A ']' in a section name, a '=' in a key
  // and a key's leading ';', '#' or '[' are written as '_'; names lose their
  // outer blanks when read back.
  std::string FormatText() const;

  // Loads a file; false (and the store left empty) when it cannot be read.
  bool LoadFile(const std::string &path);
  // Writes the text to the file; false when it cannot be written.
  bool SaveFile(const std::string &path) const;

  bool Has(const std::string &section, const std::string &key) const;
  // The stored value, or fallback when the key is missing.
  std::string Get(const std::string &section, const std::string &key,
                  const std::string &fallback = "") const;
  // An empty (or all-blank) section or key is not stored.
  void Set(const std::string &section, const std::string &key, const std::string &value);
  bool Remove(const std::string &section, const std::string &key);
  void Clear();

  // Sections in order, and the keys of one in order.
  std::vector<std::string> Sections() const;
  std::vector<std::pair<std::string, std::string>> Entries(const std::string &section) const;
  int32_t MalformedLines() const { return Malformed; }

private:
  struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Entries;
  };
  Section *FindSection(const std::string &name);
  const Section *FindSection(const std::string &name) const;
  static bool WriteInPlace(const std::string &path, const std::string &text);
  std::vector<Section> Data;
  int32_t Malformed = 0;
};

// ---------------------------------------------------------------------------
// Images

// A host image: 4-byte pixels, rows back to back.
struct HostImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;

  // A width × height image of the pixel value (bytes in memory order); an
  // empty one when the size is negative or its bytes cannot be held.
  static HostImage Filled(int32_t width, int32_t height, uint32_t packed = 0);
  // width × height × 4 without overflow; false for a negative size or one
  // whose byte count does not fit the address space's half.
  static bool ByteCount(int32_t width, int32_t height, size_t &bytes);
  uint8_t *PixelAt(int32_t x, int32_t y) { return Pixels.data() + (size_t(y) * Width + x) * 4; }
  const uint8_t *PixelAt(int32_t x, int32_t y) const {
    return Pixels.data() + (size_t(y) * Width + x) * 4;
  }
};

// A byte order of a pixel as the host states it: "BGRA" puts blue in byte 0,
// green in 1, red in 2, alpha in 3. Letters in any case; false unless the
// text is a permutation of R, G, B and A.
struct ChannelOrder {
  int8_t Red = 2, Green = 1, Blue = 0, Alpha = 3;
  static bool Parse(const std::string &text, ChannelOrder &out);
  std::string Text() const;
};

// Texts equal when ASCII letters are compared ignoring case.
bool SameIgnoringCase(const std::string &a, const std::string &b);

// Latin-1 (the plug-in's message bytes) to UTF-8 for display.
std::string Latin1ToUtf8(const std::string &latin1);

// ---------------------------------------------------------------------------
// The journal

// One service call as the host received it. Words holds exactly the words
// the service reads (none for an unknown service). Texts[i] is the text
// behind word i when that word is a text pointer (read up to its zero, at
// most JournalTextLimit bytes), std::nullopt otherwise or when the pointer is
// null. Reply is what the host wrote into a reply buffer (139, 729, 740).
struct JournalEntry {
  int32_t Service = 0;
  std::vector<HostWord> Words;
  std::vector<std::optional<std::string>> Texts;
  std::optional<std::string> Reply;
  int32_t Result = 0;
  bool OnHostThread = true;
  bool Known = true;
};

constexpr size_t JournalTextLimit = 65536;

// ---------------------------------------------------------------------------
// Things the host records

struct RedrawRequest {
  int32_t X1, Y1, X2, Y2;
  bool OnHostThread;
};

struct PanelText {
  std::string Text; // as the plug-in sent it (Latin-1)
  int32_t X, Y, Mode;
  int32_t Window;
};

struct GhostSegment {
  int32_t X1, Y1, X2, Y2;
  bool operator==(const GhostSegment &) const = default;
};

// A stroke point recorded in the host. The two integers are answered after
// x and y by "TV_StrokePoint".
struct StrokePoint {
  double X = 0, Y = 0;
  int32_t Pressure = 0, Time = 0;
};

// What the plug-in showed in one run of the file requester.
struct RequesterShown {
  std::optional<std::string> Title; // read on the 32-bit target only
  std::string Filter;
  std::string ProposedPath;
  std::optional<std::string> Chosen; // nullopt: cancelled or refused
};

struct HostMessage {
  int32_t Code = 0;
  int32_t Window = 0;
  std::vector<int32_t> Data; // delivered padded with zeros to at least 8 words
};

// One run of service 130 (or HostSession::Apply).
struct ApplyRecord {
  bool Sequence = false;
  int32_t Frames = 1;                  // n given to PI_SequenceStart
  int32_t SequenceStartResult = 1;     // 1 for a single frame
  std::vector<int32_t> FramesRendered; // frame numbers, in order
  std::vector<int32_t> WorkResults;    // PI_Work's result per rendered frame
};

// The panel's pixels as the host draws them for service 230: RGBA bytes.
constexpr int32_t PanelPixelWidth = 300;
constexpr int32_t PanelPixelHeight = 273;

// How a hostile host answers the reply of a service that fills a buffer.
struct ReplyOverride {
  // true: the buffer is left untouched. false: Bytes are written as they are
  // (no terminating zero added), cut at the buffer's size.
  bool Untouched = false;
  std::vector<uint8_t> Bytes;
};

// ---------------------------------------------------------------------------
// The session

class HostSession {
public:
  explicit HostSession(const PluginEntryPoints &entry);
  ~HostSession(); // saves the preference file when one was loaded; stops the pool
  HostSession(const HostSession &) = delete;
  HostSession &operator=(const HostSession &) = delete;

  // The session a record belongs to, read back from the record's host bytes;
  // null for a record no live session made.
  static HostSession *FromRecord(const FilterRecord *record);
  // The ServiceCall stored in every session's record.
  static int32_t SOLVANE_CDECL Dispatch(FilterRecord *record, int32_t service, HostWord *block);

  FilterRecord &Record() { return FilterRec; }
  const PluginEntryPoints &Entry() const { return EntryPoints; }

  // --- Host set-up --------------------------------------------------------
  void SetHostVersion(int32_t major, int32_t minor);
  // Threads of service 968 (at least 1 is used).
  void SetProcessorCount(int32_t count) { ProcessorCount = count; }
  int32_t Processors() const { return ProcessorCount; }
  bool SetChannelOrder(const std::string &order); // false: not a permutation of RGBA
  void SetChannelOrder(const ChannelOrder &order);
  ChannelOrder Channels() const;

  // The current image; may be replaced at any time between entry points.
  void SetImage(const HostImage &image);
  void SetImage(HostImage &&image);
  HostImage &Image() { return CurrentImage; }
  // Call after changing Image() in place (size or buffer) so the record's
  // ImageBlock points at it. Pixels are grown or cut to Width × Height × 4
  // bytes first; a negative Width or Height is handed on unchanged.
  void SyncImageBlock();
  // Packs an RGBA colour in the session's byte order, and back.
  uint32_t PackRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const;
  void UnpackRgba(uint32_t packed, uint8_t rgba[4]) const;

  // --- Entry points (on the calling thread, which is the host's) ------------
  int32_t Open();
  int32_t Close();
  int32_t About();
  int32_t Parameters();
  int32_t Work();
  int32_t SequenceStart(int32_t frames);
  int32_t Start(double position);
  void Finish();
  void SequenceFinish();
  int32_t Msg(int32_t code, int32_t window, int32_t *data);
  // Called on the host's thread right before (before = true) and after each
  // call of an entry point, with its exported name; e.g. to unmask
  // floating-point traps around the plug-in, or to check the process's
  // locale and floating-point settings after it.
  void SetEntryPointHook(std::function<void(const char *name, bool before)> hook) {
    EntryHook = std::move(hook);
  }

  // After Open: false, with the reason, when the plug-in left its record in a
  // state no host accepts (no terminated name, no data block, a replaced
  // ServiceCall).
  bool VerifyOpened(std::string &problem) const;
  std::string PluginNameText() const; // bounded by the field's 128 bytes

  // Renders as service 130 does: one PI_Work, or the sequence when one is set.
  // Service 130 itself is refused (answers 0) from any thread but the
  // host's and from inside a running Apply.
  ApplyRecord Apply();

  // --- Sequences ------------------------------------------------------------
  // A sequence of frames frames, rendered by Apply / service 130. For frame i
  // the provider puts the frame's image into the given image (the session's
  // current one; any size); after PI_Finish, done receives the lit image and
  // PI_Work's result. Only frames first..last are rendered, each at its
  // position i / frames in the whole sequence (-1 for last: to the end).
  using FrameProvider = std::function<bool(int32_t frame, HostImage &image)>;
  using FrameDone = std::function<void(int32_t frame, const HostImage &image, int32_t result)>;
  void SetSequence(int32_t frames, FrameProvider provider, FrameDone done = nullptr,
                   int32_t first = 0, int32_t last = -1);
  // A sequence from a list of images; each is replaced by its lit frame.
  void SetSequence(std::vector<HostImage> *frames);
  void ClearSequence();
  const std::vector<ApplyRecord> &Applies() const { return ApplyLog; }

  // --- Preference store (services 728, 729) ---------------------------------
  IniStore &Preferences() { return PreferenceStore; }
  // Loads the store from a file (missing file: empty store) and remembers the
  // path, so that SavePreferences and the destructor write it back.
  bool UsePreferenceFile(const std::string &path);
  bool SavePreferences();

  // --- Command language (service 139) ---------------------------------------
  void SetStroke(std::vector<StrokePoint> points);
  const std::vector<StrokePoint> &Stroke() const { return StrokePoints; }
  // The host's current colour range, straight RGBA; all white by default.
  void SetColourRange(const std::vector<std::array<uint8_t, 4>> &range); // 256 entries
  void SetColourRangeEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  std::vector<GhostSegment> GhostLines() const;
  // Every command text received, in order, and those the host did not know.
  std::vector<std::string> Commands() const;
  std::vector<std::string> UnknownCommands() const;
  // The reply the host writes for a command text, as a zero-terminated text
  // of at most 255 characters; nullopt for commands that have no reply.
  std::optional<std::string> AnswerCommand(const std::string &command);

  // --- Messages and confirmations (134, 135) --------------------------------
  // Shown texts in UTF-8, in order. The callback, when set, also gets each.
  std::vector<std::string> ShownMessages() const;
  void SetMessageCallback(std::function<void(const std::string &utf8)> callback);
  // Answers of service 135 in order; when the queue is empty the callback
  // decides (question, first button, second button in UTF-8 → nonzero for
  // the first), without a callback 0: the second button.
  void QueueConfirmAnswer(int32_t answer);
  void
  SetConfirmCallback(std::function<int32_t(const std::string &question, const std::string &first,
                                           const std::string &second)>
                         callback);
  std::vector<std::string> ConfirmQuestions() const; // UTF-8

  // --- File requester (928, 930, 929) ---------------------------------------
  // Paths chosen by the user, in order; an empty queue asks the callback
  // (title, filter, proposed path → chosen path, or nullopt to cancel);
  // without a callback the user cancels. A chosen path that does not fit the
  // record's path room (with its zero) is refused: service 930 answers 0.
  void QueueRequesterPath(const std::string &path);
  void QueueRequesterCancel();
  void SetRequesterCallback(
      std::function<std::optional<std::string>(const RequesterShown &shown)> callback);
  const std::vector<RequesterShown> &RequesterRuns() const { return Requesters; }
  int32_t RequestersOpen() const { return int32_t(PreparedRequesters.size()); }

  // --- Redraws (138) and the panel (230) -------------------------------------
  std::vector<RedrawRequest> Redraws() const;
  void ClearRedraws();
  // One RGBA pixel of the panel's PanelPixelWidth × PanelPixelHeight. A fill
  // with mode 0 (or any mode but 2) takes its colour as a packed pixel in the
  // image byte order; mode 2 takes it as an index of the panel's palette (0:
  // the panel's background). A fill also removes the texts drawn inside it.
  std::array<uint8_t, 4> PanelPixel(int32_t x, int32_t y) const;
  std::vector<PanelText> PanelTexts() const; // still visible, in drawing order
  std::optional<PanelText> PanelTextAt(int32_t x, int32_t y) const;
  int32_t RaiseCount() const { return Raises; }

  // --- Picking (328, 329) and host → plug-in messages ------------------------
  bool PickingActive() const { return Picking; }
  // Queues a message for PI_Msg; delivered by PumpMessages, never from inside
  // a service call.
  void PostHostMessage(int32_t code, int32_t window, std::vector<int32_t> data = {});
  // The user points at canvas position (x, y): code 1002, 16.16 fixed point.
  void PostCanvasPosition(double x, double y);
  // The user clicked the canvas while picking: the host stops picking on its
  // side and tells the plug-in so with code 1000.
  void PostPickingEnded();
  void PostPanelClose(int32_t flag); // code 101, d0 = flag
  // Delivers queued messages, those posted meanwhile included, in order; at
  // most limit deliveries. Returns the number delivered.
  int32_t PumpMessages(int32_t limit = 1000);
  size_t PendingMessages() const;

  // --- The panel, through the toolbox ----------------------------------------
  // The live dialog whose record is this session's, or null.
  TBDialog *Panel() const;
  int32_t PanelWindow() const; // 0 without a panel
  // User actions in the open panel; each then pumps the messages. 0 when
  // there is no panel or the toolbox refuses.
  int32_t UserType(int32_t item, const std::string &text);
  int32_t UserCheck(int32_t item, int32_t checked);
  int32_t UserChoosePopupValue(int32_t item, int32_t value);
  int32_t UserChoosePopupEntry(int32_t item, int32_t entryIndex);
  int32_t UserClick(int32_t item);
  // Closes the panel the way the host does: code 101 with the flag, pumped.
  int32_t UserClosePanel(int32_t flag);
  // The user's escape key, pressed until released; safe from any thread.
  static void PressEscape(bool pressed);

  // --- Service 968 -------------------------------------------------------------
  // Band sizes in rows, used in order, the last one repeating; empty: the
  // host's own choice (many bands of a few rows, so that every thread stays
  // busy when rows cost unevenly). Sizes below 1 count as 1.
  void SetBandSizes(std::vector<int32_t> sizes) { BandSizes = std::move(sizes); }
  // The bands of the last service 968, in the order they were handed out.
  struct Band {
    int32_t First, Last, Result;
    int32_t Thread; // pool thread index
  };
  std::vector<Band> LastBands() const;
  // Called on the pool thread before each band (e.g. to press escape midway).
  void SetBandHook(std::function<void(const Band &band)> hook) { BandHook = std::move(hook); }
  // How service 968 splits first..last for the current settings.
  std::vector<std::pair<int32_t, int32_t>> PlanBands(int32_t first, int32_t last) const;

  // --- Hostile host --------------------------------------------------------------
  // The service answers value and does nothing else (no record written, no
  // work run; still journaled).
  void FailService(int32_t service, int32_t value = 0);
  void RestoreService(int32_t service);
  // Replies of 139 (optionally only for one command word, matched ignoring
  // case), 729 and 740.
  void OverrideReply(int32_t service, ReplyOverride reply, const std::string &commandWord = "");
  // Asked before every reply of 139, 729 and 740 (with the command text, or
  // the key), after the fixed overrides found none; an answer replaces the
  // host's own reply. For fuzzing the plug-in's reading of replies.
  using ReplyCallback =
      std::function<std::optional<ReplyOverride>(int32_t service, const std::string &what)>;
  void SetReplyCallback(ReplyCallback callback);
  void ClearReplyOverrides(); // the fixed ones and the callback

  // --- Journal ---------------------------------------------------------------------
  // Off: nothing more is kept in the journal nor in the logs of redraws,
  // commands, delivered messages, applies and bands (a long run or a soak
  // test keeps its memory flat); shown messages, questions and requester
  // runs are still kept, and every service still works. On by default.
  void SetRecording(bool on);
  std::vector<JournalEntry> Journal() const;
  std::vector<JournalEntry> JournalOf(int32_t service) const;
  void ClearJournal();

private:
  struct KeyFile {
    std::string Path;
    int32_t Mode;
    IniStore Store;
  };
  struct Pool;

  template <typename Function, typename... Args>
  auto CallEntry(const char *name, Function function, Args... args);
  int32_t Serve(int32_t service, HostWord *block, JournalEntry &entry);
  int32_t ServePanelDrawing(HostWord *block, JournalEntry &entry);
  int32_t ServeCommand(HostWord *block, JournalEntry &entry);
  int32_t ServeRequester(int32_t service, HostWord *block, JournalEntry &entry);
  int32_t ServeApply();
  int32_t ServeAllProcessors(HostWord *block, JournalEntry &entry);
  void WriteReply(int32_t service, const std::string &commandWord, const std::string &what,
                  char *buffer, size_t room, const std::string &text, JournalEntry &entry);
  void FillPanel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode, uint32_t colour);
  bool OnHostThread() const;

  PluginEntryPoints EntryPoints;
  std::function<void(const char *, bool)> EntryHook;
  FilterRecord FilterRec{};
  ImageBlock Block{};
  HostImage CurrentImage;
  int32_t ProcessorCount = 1;
  std::thread::id HostThread;

  // Guards everything below: services may come from worker threads (138) and
  // the host's own code reads the records meanwhile. Recursive because
  // callbacks run under it may call back into the session.
  mutable std::recursive_mutex Lock;
  // Depth of service calls on this thread; the pump delivers nothing inside.
  static thread_local int32_t ServiceNesting;
  std::vector<JournalEntry> JournalEntries;
  std::vector<RedrawRequest> RedrawLog;

  IniStore PreferenceStore;
  std::string PreferencePath;
  std::map<int32_t, KeyFile> KeyFiles;
  int32_t NextKeyHandle = 0x4B01;

  std::vector<StrokePoint> StrokePoints;
  std::vector<std::array<uint8_t, 4>> Range;
  std::vector<GhostSegment> Ghosts;
  std::vector<std::string> CommandLog, UnknownCommandLog;

  std::vector<std::string> Messages, Questions;
  std::function<void(const std::string &)> MessageCallback;
  std::deque<int32_t> ConfirmAnswers;
  std::function<int32_t(const std::string &, const std::string &, const std::string &)>
      ConfirmCallback;

  std::deque<std::optional<std::string>> RequesterQueue;
  std::function<std::optional<std::string>(const RequesterShown &)> RequesterCallback;
  std::vector<RequesterShown> Requesters;
  std::vector<const void *> PreparedRequesters;

  std::vector<uint8_t> PanelBuffer;
  std::vector<PanelText> Texts;
  int32_t Raises = 0;

  bool Picking = false;
  std::deque<HostMessage> MessageQueue;

  int32_t SequenceLength = 0;
  int32_t SequenceFirst = 0, SequenceLast = -1;
  FrameProvider Provider;
  FrameDone Done;
  std::vector<HostImage> *FrameList = nullptr;
  std::vector<ApplyRecord> ApplyLog;
  std::atomic<bool> Applying{false};
  // Atomic so that service calls from worker threads can test them without
  // the lock; written under the lock.
  std::atomic<bool> Recording{true};
  std::atomic<bool> AnyServiceFailed{false};

  std::vector<int32_t> BandSizes;
  std::vector<Band> BandLog;
  std::function<void(const Band &)> BandHook;
  struct PoolDeleter {
    void operator()(Pool *pool) const;
  };
  std::unique_ptr<Pool, PoolDeleter> ThreadPool;
  std::mutex AllProcessorsLock;

  std::map<int32_t, int32_t> FailedServices;
  struct ReplyRule {
    int32_t Service;
    std::string CommandWord;
    ReplyOverride Reply;
  };
  std::vector<ReplyRule> ReplyRules;
  ReplyCallback ReplyHook;
};

// Answers the session's messages, confirmations and file requester on a
// terminal: messages are written to out (UTF-8), a confirmation asks for 1
// (first button) or 2 on in, the requester asks for a path (an empty line
// or the end of input cancels). Only the queues the session already holds
// come first.
void UseTerminal(HostSession &session, FILE *in, FILE *out);

} // namespace standin
