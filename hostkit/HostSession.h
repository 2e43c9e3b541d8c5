// A host session takes the paint application's place around one plug-in
// instance, owning its record, image and every part behind ServiceCall; it
// journals each call and can act as a hostile host.
#pragma once

#include "hostkit/HostImage.h"
#include "hostkit/HostText.h"
#include "hostkit/IniStore.h"
#include "hostkit/Journal.h"
#include "hostkit/PluginLibrary.h"
#include "hostkit/SessionRecords.h"
#include "hostkit/StrokeFile.h"
#include "platform/interface/HostInterface.h"
#include "platform/interface/PlugInToolbox.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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

namespace hostkit {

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
  // The last Apply's record, kept whether or not the host was recording;
  // empty before the first.
  ApplyRecord LastApply() const;

  // --- Preference store (services 728, 729) ---------------------------------
  IniStore &Preferences() { return PreferenceStore; }
  // Loads the store from a file (missing file: empty store) and remembers the
  // path, so that SavePreferences and the destructor write it back.
  bool UsePreferenceFile(const std::string &path);
  bool SavePreferences();
  // Asked while a preference store or a keyed file is read (service 738):
  // true abandons the reading, which then fails as if the file could not be
  // read. Set from the host's thread before the files are read.
  void SetLoadStop(std::function<bool()> stop) { LoadStop = std::move(stop); }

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
  // Called for every redraw, recorded or not, on the thread that asked (a
  // render band's): a host's progress of a frame. Set it while nothing renders.
  void SetRedrawHook(std::function<void(int32_t x1, int32_t y1, int32_t x2, int32_t y2)> hook) {
    RedrawHook = std::move(hook);
  }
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
  // Calls of service 968 outside its contract, one line each: rows that are
  // not the image's (first below 0, last beyond Height - 1, or last before
  // first - 1), no user data, or user data other than that of the session's
  // first call (the plug-in hands every call its one settings record).
  // The bands still run: a host may only log such a call.
  std::vector<std::string> AllProcessorsFaults() const;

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
  std::function<void(int32_t, int32_t, int32_t, int32_t)> RedrawHook;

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
  std::function<bool()> LoadStop;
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
  ApplyRecord LastApplyRecord;
  std::atomic<bool> Applying{false};
  // Atomic so that service calls from worker threads can test them without
  // the lock; written under the lock.
  std::atomic<bool> Recording{true};
  std::atomic<bool> AnyServiceFailed{false};

  std::vector<int32_t> BandSizes;
  std::vector<Band> BandLog;
  std::vector<std::string> AllProcessorsFaultLog;
  void *AllProcessorsUserData = nullptr; // of the session's first 968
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

} // namespace hostkit
