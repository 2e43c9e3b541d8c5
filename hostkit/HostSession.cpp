// One host session: the record and its image, the entry point calls, the
// sequence run of service 130, the message pump and the panel helpers. Owns
// the registry of live sessions that maps a record back to its session.
#include "hostkit/HostSession.h"

#include "platform/toolbox/ToolboxUser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <shared_mutex>
#include <type_traits>

namespace hostkit {

namespace {

// Marks a record as made by a session; the session's address follows it in
// HostReserved0, and HostReserved1 repeats the mark.
constexpr uint32_t RecordMark = 0x53485354;
// The mark takes the first 4 bytes; starting the pointer at 8 keeps the two apart and leaves room
// for a pointer of up to 8 bytes at an even offset.
constexpr size_t SessionPointerOffset = 8;

// Every service call looks its session up here, from any thread: readers
// share the lock.
std::shared_mutex RegistryLock;
// Plain addresses, not owned: the constructor adds one and the destructor removes it, both under
// the exclusive lock.
std::vector<HostSession *> LiveSessions;

const std::array<uint8_t, 4> WhiteEntry = {255, 255, 255, 255};

// One user action in the session's open panel, then the messages it posted
// delivered as the host's loop would, whether the toolbox took it or not.
template <typename Action> int32_t UserAction(HostSession &session, Action act) {
  // Without a panel the action is skipped and the result is 0, yet messages already queued are
  // still delivered below.
  TBDialog *dialog = session.Panel();
  const int32_t result = dialog ? act(dialog) : 0;
  session.PumpMessages();
  return result;
}

} // namespace

// Builds a complete record before the session can be found: host bytes, byte order, image block
// and panel come first, the registry entry last. The record holds the session's own address and a
// pointer to its Block member, so a session must stay where it was constructed.
HostSession::HostSession(const PluginEntryPoints &entry)
    : EntryPoints(entry), HostThread(std::this_thread::get_id()), Range(256, WhiteEntry) {
  FilterRec.HostVersionMajor = 6;
  FilterRec.HostVersionMinor = 0;
  FilterRec.ServiceCall = &HostSession::Dispatch;
  HostSession *self = this;
  std::memcpy(FilterRec.HostReserved0, &RecordMark, sizeof RecordMark);
  // Copies the value of the pointer, not the object, so that FromRecord can read the address back
  // out of the host bytes.
  std::memcpy(FilterRec.HostReserved0 + SessionPointerOffset, &self, sizeof self);
  std::memcpy(FilterRec.HostReserved1, &RecordMark, sizeof RecordMark);
  SetChannelOrder(ChannelOrder{});
  FilterRec.Image = &Block;
  SyncImageBlock();
  // The buffer must have its full size before FillPanel paints the background (mode 2, index 0)
  // over the whole panel; both corners are inclusive, hence the - 1.
  PanelBuffer.assign(size_t(PanelPixelWidth) * PanelPixelHeight * 4, 0);
  FillPanel(0, 0, PanelPixelWidth - 1, PanelPixelHeight - 1, 2, 0);
  // Once the address is in the list, FromRecord accepts this record, so nothing that sets the
  // session up may move below this point.
  std::lock_guard<std::shared_mutex> guard(RegistryLock);
  LiveSessions.push_back(this);
}

// Leaves the registry first, in a scope of its own, so that FromRecord stops finding the session
// and the lock is free again before the file is written and the pool is torn down.
HostSession::~HostSession() {
  {
    std::lock_guard<std::shared_mutex> guard(RegistryLock);
    LiveSessions.erase(std::remove(LiveSessions.begin(), LiveSessions.end(), this),
                       LiveSessions.end());
  }
  if (!PreferencePath.empty()) SavePreferences();
  ThreadPool.reset();
}

// Both marks must match before the stored address is even read, and that address is only compared
// with the live ones, not followed. A record copied from a destroyed session therefore gives null
// instead of a dangling pointer, unless a new live session occupies the same address.
HostSession *HostSession::FromRecord(const FilterRecord *record) {
  if (record == nullptr) return nullptr;
  uint32_t mark0, mark1;
  std::memcpy(&mark0, record->HostReserved0, sizeof mark0);
  std::memcpy(&mark1, record->HostReserved1, sizeof mark1);
  if (mark0 != RecordMark || mark1 != RecordMark) return nullptr;
  HostSession *session;
  std::memcpy(&session, record->HostReserved0 + SessionPointerOffset, sizeof session);
  std::shared_lock<std::shared_mutex> guard(RegistryLock);
  for (HostSession *live : LiveSessions)
    if (live == session) return session;
  return nullptr;
}

bool HostSession::OnHostThread() const { return std::this_thread::get_id() == HostThread; }

// --- Set-up ------------------------------------------------------------------

void HostSession::SetHostVersion(int32_t major, int32_t minor) {
  FilterRec.HostVersionMajor = major;
  FilterRec.HostVersionMinor = minor;
}

// The text is parsed into a local first, so a refused order leaves the record's indices as they
// were.
bool HostSession::SetChannelOrder(const std::string &order) {
  ChannelOrder parsed;
  if (!ChannelOrder::Parse(order, parsed)) return false;
  SetChannelOrder(parsed);
  return true;
}

void HostSession::SetChannelOrder(const ChannelOrder &order) {
  FilterRec.RedIndex = order.Red;
  FilterRec.GreenIndex = order.Green;
  FilterRec.BlueIndex = order.Blue;
  FilterRec.AlphaIndex = order.Alpha;
}

// Reads the indices back from the record, which is the only place the session keeps them; a change
// made directly in the record shows up here.
ChannelOrder HostSession::Channels() const {
  ChannelOrder order;
  order.Red = FilterRec.RedIndex;
  order.Green = FilterRec.GreenIndex;
  order.Blue = FilterRec.BlueIndex;
  order.Alpha = FilterRec.AlphaIndex;
  return order;
}

void HostSession::SetImage(const HostImage &image) {
  CurrentImage = image;
  SyncImageBlock();
}

// Taking over the vector changes the address of the pixels, so the block has to be synchronised
// before the plug-in looks at it again.
void HostSession::SetImage(HostImage &&image) {
  CurrentImage = std::move(image);
  SyncImageBlock();
}

void HostSession::SyncImageBlock() {
  // The pixels always cover the stated size, so that the plug-in never
  // reads past them; a negative size is handed on as it is.
  HostImage &im = CurrentImage;
  size_t bytes;
  // Resizing may move the buffer, which is why the block's pointer is taken only afterwards. Bytes
  // that are added are zero and surplus ones are cut from the end; rows are not rearranged for a
  // new width.
  if (HostImage::ByteCount(im.Width, im.Height, bytes) && im.Pixels.size() != bytes)
    im.Pixels.resize(bytes, 0);
  Block.Width = CurrentImage.Width;
  Block.Height = CurrentImage.Height;
  Block.HostReserved = 0;
  // An image without bytes is handed over as an explicit null.
  Block.Pixels = CurrentImage.Pixels.empty() ? nullptr : CurrentImage.Pixels.data();
  FilterRec.Image = &Block;
}

// Each channel is shifted to the byte its index names. With the default order BGRA, r = 0x11, g =
// 0x22, b = 0x33, a = 0x44 gives 0x44112233: blue in the lowest byte, alpha in the highest. An
// index outside 0..3 contributes nothing, which also avoids an invalid shift.
uint32_t HostSession::PackRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const {
  auto at = [](int8_t k, uint8_t v) { return (k >= 0 && k < 4) ? uint32_t(v) << (8 * k) : 0u; };
  return at(FilterRec.RedIndex, r) | at(FilterRec.GreenIndex, g) | at(FilterRec.BlueIndex, b) |
         at(FilterRec.AlphaIndex, a);
}

// The inverse of PackRgba under the same indices; a channel whose index lies outside 0..3 reads as
// 0.
void HostSession::UnpackRgba(uint32_t packed, uint8_t rgba[4]) const {
  auto of = [&](int8_t k) { return (k >= 0 && k < 4) ? uint8_t(packed >> (8 * k)) : uint8_t(0); };
  rgba[0] = of(FilterRec.RedIndex);
  rgba[1] = of(FilterRec.GreenIndex);
  rgba[2] = of(FilterRec.BlueIndex);
  rgba[3] = of(FilterRec.AlphaIndex);
}

// --- Entry points ------------------------------------------------------------------

// Every call into the plug-in goes through here, so that a hook sees each
// one (those made inside service 130 and by the pump included).
template <typename Function, typename... Args>
auto HostSession::CallEntry(const char *name, Function function, Args... args) {
  using Result = decltype(function(&FilterRec, args...));
  // An entry point the plug-in does not provide answers 0, or nothing for a void one, and the hook
  // is not told of it.
  if (function == nullptr) {
    if constexpr (std::is_void_v<Result>)
      return;
    else
      return Result(0);
  }
  if (EntryHook) EntryHook(name, true);
  if constexpr (std::is_void_v<Result>) {
    function(&FilterRec, args...);
    if (EntryHook) EntryHook(name, false);
  } else {
    // The result is held in a local because the hook's second call has to come between the
    // plug-in's return and our own.
    Result result = function(&FilterRec, args...);
    if (EntryHook) EntryHook(name, false);
    return result;
  }
}

int32_t HostSession::Open() { return CallEntry("PI_Open", EntryPoints.Open); }
int32_t HostSession::Close() { return CallEntry("PI_Close", EntryPoints.Close); }
int32_t HostSession::About() { return CallEntry("PI_About", EntryPoints.About); }
int32_t HostSession::Parameters() {
  return CallEntry("PI_Parameters", EntryPoints.Parameters, int32_t(0));
}
int32_t HostSession::Work() { return CallEntry("PI_Work", EntryPoints.Work); }
int32_t HostSession::SequenceStart(int32_t frames) {
  return CallEntry("PI_SequenceStart", EntryPoints.SequenceStart, frames);
}
int32_t HostSession::Start(double position) {
  // Only the position varies; the two further arguments are passed as 0 on each call.
  return CallEntry("PI_Start", EntryPoints.Start, position, int32_t(0), int32_t(0));
}
void HostSession::Finish() { CallEntry("PI_Finish", EntryPoints.Finish); }
void HostSession::SequenceFinish() { CallEntry("PI_SequenceFinish", EntryPoints.SequenceFinish); }
int32_t HostSession::Msg(int32_t code, int32_t window, int32_t *data) {
  return CallEntry("PI_Msg", EntryPoints.Msg, code, window, data);
}

// --- Sequences and apply -----------------------------------------------------------

void HostSession::SetSequence(int32_t frames, FrameProvider provider, FrameDone done, int32_t first,
                              int32_t last) {
  SequenceLength = frames;
  Provider = std::move(provider);
  Done = std::move(done);
  // Apply prefers a frame list to a provider, so an earlier list must be dropped for the provider
  // to be asked.
  FrameList = nullptr;
  SequenceFirst = first;
  SequenceLast = last;
}

// The vector is borrowed, not copied: it must outlive the runs that use it and keep at least its
// present number of frames, since the length is taken here once. Clearing first also resets the
// range to the whole sequence and drops any provider and done callback.
void HostSession::SetSequence(std::vector<HostImage> *frames) {
  ClearSequence();
  if (frames == nullptr) return;
  SequenceLength = int32_t(frames->size());
  FrameList = frames;
}

void HostSession::ClearSequence() {
  SequenceLength = 0;
  Provider = nullptr;
  Done = nullptr;
  FrameList = nullptr;
  SequenceFirst = 0;
  SequenceLast = -1;
}

// Runs on the calling thread and returns the record it also stores. The session's Lock is not held
// while the plug-in or the frame callbacks run, only while the finished record is put away.
ApplyRecord HostSession::Apply() {
  ApplyRecord run;
  // Sets the flag for the duration of the run and clears it on every way out of the function, an
  // exception from a callback included.
  struct ApplyingNow {
    std::atomic<bool> &Flag;
    explicit ApplyingNow(std::atomic<bool> &flag) : Flag(flag) { Flag = true; }
    ~ApplyingNow() { Flag = false; }
  } applying(Applying);
  // Without a sequence there is a single Work on the current image, with no Start or Finish around
  // it, logged as frame 0.
  if (SequenceLength <= 0) {
    run.FramesRendered.push_back(0);
    run.WorkResults.push_back(Work());
  } else {
    const int32_t n = SequenceLength;
    run.Sequence = true;
    run.Frames = n;
    run.SequenceStartResult = SequenceStart(n);
    // A 0 from SequenceStart means the sequence was refused: no frame is rendered and
    // SequenceFinish is not called either.
    if (run.SequenceStartResult != 0) {
      // Clamps the range to the frames that exist. With n = 10, first = -3 and last = 20 give
      // 0..9, and last = -1 gives 9. If first ends up beyond last, the loop runs no frame, but
      // SequenceFinish still follows.
      int32_t first = std::max(SequenceFirst, 0);
      int32_t last = SequenceLast < 0 ? n - 1 : std::min(SequenceLast, n - 1);
      for (int32_t i = first; i <= last; ++i) {
        if (FrameList != nullptr) {
          // The plug-in works on a copy in CurrentImage; the list's own image is replaced only
          // after the frame is finished.
          CurrentImage = (*FrameList)[size_t(i)];
        } else if (Provider && !Provider(i, CurrentImage)) {
          // The provider ended the sequence early. Leaving the loop rather than the function keeps
          // SequenceFinish paired with the successful SequenceStart.
          break;
        }
        // The new frame may have another size and another buffer, so the record must be pointed at
        // it before Start.
        SyncImageBlock();
        // Frame i of n sits at i / n: the plug-in counts the frames before
        // the current one from it, which its time-left estimate relies on.
        Start(double(i) / double(n));
        int32_t result = Work();
        // Finish closes the frame whatever Work answered; the answer itself goes into the record
        // and on to Done.
        Finish();
        run.FramesRendered.push_back(i);
        run.WorkResults.push_back(result);
        // The list receives the lit frame before Done is called, so the callback already finds it
        // there.
        if (FrameList != nullptr) (*FrameList)[size_t(i)] = CurrentImage;
        if (Done) Done(i, CurrentImage, result);
      }
      SequenceFinish();
    }
  }
  std::lock_guard<std::recursive_mutex> guard(Lock);
  LastApplyRecord = run;
  if (Recording) ApplyLog.push_back(run);
  return run;
}

ApplyRecord HostSession::LastApply() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return LastApplyRecord;
}

// --- Preferences ---------------------------------------------------------------------

bool HostSession::UsePreferenceFile(const std::string &path) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // LoadStop is passed along so that a long read can be abandoned; an abandoned read comes back as
  // a failure like any other.
  if (PreferenceStore.LoadFile(path, LoadStop)) {
    PreferencePath = path;
    return true;
  }
  // Loading failed, so find out why: only a file that does not exist counts as a fresh start.
  // errno is read straight after fopen, before another call can change it.
  FILE *probe = std::fopen(path.c_str(), "rb");
  bool missing = probe == nullptr && errno == ENOENT;
  if (probe) std::fclose(probe);
  // A file that exists but could not be loaded, or a read that was told to stop, is refused
  // without adopting the path; otherwise the next save would overwrite that file with an empty
  // store.
  if (!missing || (LoadStop && LoadStop())) return false;
  // No store yet: the host starts empty and creates the file at the end.
  PreferenceStore.Clear();
  PreferencePath = path;
  return true;
}

bool HostSession::SavePreferences() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // Answers false when no path has been adopted, without attempting to write.
  return !PreferencePath.empty() && PreferenceStore.SaveFile(PreferencePath);
}

// --- Messages to the plug-in ------------------------------------------------------------

void HostSession::PostHostMessage(int32_t code, int32_t window, std::vector<int32_t> data) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  MessageQueue.push_back(HostMessage{code, window, std::move(data)});
}

void HostSession::PostCanvasPosition(double x, double y) {
  auto fixed = [](double v) {
    // Rounds to the nearest 1/65536, halves upwards: 1.5 becomes 98304 and -0.25 becomes -16384.
    double scaled = std::floor(v * 65536.0 + 0.5);
    // Written as a negated comparison so that a NaN, which fails every comparison, is caught here
    // too and becomes INT32_MIN instead of reaching the integer cast. Values too large are clamped
    // below: 40000.0 scales to 2621440000 and becomes INT32_MAX.
    if (!(scaled > -2147483648.0)) return INT32_MIN;
    if (scaled > 2147483647.0) return INT32_MAX;
    return int32_t(scaled);
  };
  PostHostMessage(MessageCanvasPosition, PanelWindow(), {fixed(x), fixed(y)});
}

void HostSession::PostPickingEnded() {
  // One lock spans the test, the reset and the push, so two calls at once cannot both report the
  // end of the same picking.
  std::lock_guard<std::recursive_mutex> guard(Lock);
  if (!Picking) return;
  Picking = false;
  MessageQueue.push_back(HostMessage{MessagePickingEnded, PanelWindow(), {}});
}

void HostSession::PostPanelClose(int32_t flag) {
  PostHostMessage(MessageClose, PanelWindow(), {flag});
}

int32_t HostSession::PumpMessages(int32_t limit) {
  // Nothing reaches PI_Msg from inside a service call: a message posted
  // there waits for the pump on the host's own loop.
  if (ServiceNesting > 0) return 0;
  int32_t delivered = 0;
  // The limit ends the loop even if the plug-in's handling of each message causes another one to
  // be posted.
  while (delivered < limit) {
    HostMessage message;
    {
      // The lock covers only taking the message off the queue. It is released before Msg, so other
      // threads can post while the plug-in is busy.
      std::lock_guard<std::recursive_mutex> guard(Lock);
      if (MessageQueue.empty()) break;
      message = std::move(MessageQueue.front());
      MessageQueue.pop_front();
      // The plug-in gets a pointer without a length, so short data is padded with zeros to 8
      // words; longer data keeps its size. What the plug-in writes there goes to this local copy
      // and is dropped with it.
      if (message.Data.size() < 8) message.Data.resize(8, 0);
    }
    Msg(message.Code, message.Window, message.Data.data());
    ++delivered;
  }
  return delivered;
}

size_t HostSession::PendingMessages() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return MessageQueue.size();
}

// --- The panel ------------------------------------------------------------------------------

TBDialog *HostSession::Panel() const {
  TBDialog *found = nullptr;
  int32_t count = TBUDialogCount();
  for (int32_t i = 0; i < count; ++i) {
    TBDialog *dialog = TBUDialogAt(i);
    // Dialogs are matched by the address of this session's record, which keeps the panels of other
    // sessions apart. The search does not stop at a hit, so of several matches the one with the
    // highest index wins.
    if (dialog != nullptr && TBUIsDialogAlive(dialog) && dialog->Filter == &FilterRec)
      found = dialog;
  }
  return found;
}

int32_t HostSession::PanelWindow() const {
  TBDialog *dialog = Panel();
  return dialog ? dialog->Window : 0;
}

int32_t HostSession::UserType(int32_t item, const std::string &text) {
  // Capturing by reference is fine because UserAction runs the lambda before it returns.
  return UserAction(*this, [&](TBDialog *d) { return TBUTypeValue(d, item, text.c_str()); });
}

int32_t HostSession::UserCheck(int32_t item, int32_t checked) {
  return UserAction(*this, [&](TBDialog *d) { return TBUSetCheck(d, item, checked); });
}

int32_t HostSession::UserChoosePopupValue(int32_t item, int32_t value) {
  return UserAction(*this, [&](TBDialog *d) { return TBUChoosePopupValue(d, item, value); });
}

int32_t HostSession::UserChoosePopupEntry(int32_t item, int32_t entryIndex) {
  return UserAction(*this, [&](TBDialog *d) { return TBUChoosePopupEntry(d, item, entryIndex); });
}

int32_t HostSession::UserClick(int32_t item) {
  return UserAction(*this, [&](TBDialog *d) { return TBUClick(d, item); });
}

// The close request joins the end of the queue, so messages posted earlier reach the plug-in
// first. The 1 says that a panel was there and the request was posted, not that the panel has
// gone.
int32_t HostSession::UserClosePanel(int32_t flag) {
  if (Panel() == nullptr) return 0;
  PostPanelClose(flag);
  PumpMessages();
  return 1;
}

// --- What the host recorded -------------------------------------------------------------------

void HostSession::SetRecording(bool on) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  Recording = on;
}

// Static because the key state is kept by the toolbox and not by any one session.
void HostSession::PressEscape(bool pressed) { TBUSetEscape(pressed ? 1 : 0); }

std::string HostSession::PluginNameText() const {
  const char *name = FilterRec.PluginName;
  size_t length = 0;
  // The bound is tested before the byte is read, so a name that fills the whole field without a
  // zero is returned at full length.
  while (length < sizeof FilterRec.PluginName && name[length] != 0)
    ++length;
  return std::string(name, length);
}

// Reports only the first problem in the order tested, and leaves the text alone on success. The
// terminator is checked first, since the name means little without it.
bool HostSession::VerifyOpened(std::string &problem) const {
  const FilterRecord &r = FilterRec;
  if (std::memchr(r.PluginName, 0, sizeof r.PluginName) == nullptr)
    problem = "the plug-in's name is not terminated within its 128 bytes";
  else if (r.PluginName[0] == 0)
    problem = "the plug-in wrote no name";
  else if (r.PluginData == nullptr)
    problem = "the plug-in hung no data block on its record";
  else if (r.PluginDataSize < int32_t(sizeof(int32_t)))
    problem = "the plug-in's data block is " + std::to_string(r.PluginDataSize) + " bytes";
  else if (r.ServiceCall != &HostSession::Dispatch)
    problem = "the plug-in overwrote the host's ServiceCall";
  else
    return true;
  return false;
}

// Returns a copy made under the lock, so the caller can walk it while services on other threads go
// on adding entries.
std::vector<JournalEntry> HostSession::Journal() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return JournalEntries;
}

std::vector<JournalEntry> HostSession::JournalOf(int32_t service) const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  std::vector<JournalEntry> out;
  for (const JournalEntry &entry : JournalEntries)
    if (entry.Service == service) out.push_back(entry);
  return out;
}

void HostSession::ClearJournal() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  JournalEntries.clear();
}

std::vector<RedrawRequest> HostSession::Redraws() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return RedrawLog;
}

void HostSession::ClearRedraws() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  RedrawLog.clear();
}

std::vector<std::string> HostSession::ShownMessages() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return Messages;
}

void HostSession::SetMessageCallback(std::function<void(const std::string &)> callback) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  MessageCallback = std::move(callback);
}

void HostSession::QueueConfirmAnswer(int32_t answer) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  ConfirmAnswers.push_back(answer);
}

void HostSession::SetConfirmCallback(
    std::function<int32_t(const std::string &, const std::string &, const std::string &)>
        callback) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  ConfirmCallback = std::move(callback);
}

std::vector<std::string> HostSession::ConfirmQuestions() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return Questions;
}

void HostSession::QueueRequesterPath(const std::string &path) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  RequesterQueue.push_back(path);
}

void HostSession::QueueRequesterCancel() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // A nullopt in the queue is one deliberate cancel, which is different from an empty queue, where
  // the requester callback is asked.
  RequesterQueue.push_back(std::nullopt);
}

void HostSession::SetRequesterCallback(
    std::function<std::optional<std::string>(const RequesterShown &)> callback) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  RequesterCallback = std::move(callback);
}

std::array<uint8_t, 4> HostSession::PanelPixel(int32_t x, int32_t y) const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // Outside the panel the answer is four zeros, so the caller needs no bounds check but cannot
  // tell this from a pixel that holds zeros.
  if (x < 0 || y < 0 || x >= PanelPixelWidth || y >= PanelPixelHeight) return {0, 0, 0, 0};
  const uint8_t *p = PanelBuffer.data() + (size_t(y) * PanelPixelWidth + size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::vector<PanelText> HostSession::PanelTexts() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return Texts;
}

std::optional<PanelText> HostSession::PanelTextAt(int32_t x, int32_t y) const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // Searches from the newest text back, so that of several drawn at one spot the last is found.
  // The position must equal the text's own X and Y; a point merely inside the text does not match.
  for (auto it = Texts.rbegin(); it != Texts.rend(); ++it)
    if (it->X == x && it->Y == y) return *it;
  return std::nullopt;
}

void HostSession::FailService(int32_t service, int32_t value) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // Failing a service a second time replaces its value. The map is filled before the flag goes up,
  // so the flag does not announce an entry that is still missing.
  FailedServices[service] = value;
  AnyServiceFailed = true;
}

void HostSession::RestoreService(int32_t service) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  FailedServices.erase(service);
  // The flag stays up while other services are still failed: with 134 and 138 failed, restoring
  // 134 leaves it true. Restoring a service that was not failed changes nothing.
  AnyServiceFailed = !FailedServices.empty();
}

void HostSession::OverrideReply(int32_t service, ReplyOverride reply,
                                const std::string &commandWord) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  // Rules add up: a new one for the same service and word does not remove the earlier one, which
  // stays until ClearReplyOverrides.
  ReplyRules.push_back(ReplyRule{service, commandWord, std::move(reply)});
}

void HostSession::SetReplyCallback(ReplyCallback callback) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  ReplyHook = std::move(callback);
}

void HostSession::ClearReplyOverrides() {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  ReplyRules.clear();
  ReplyHook = nullptr;
}

} // namespace hostkit
