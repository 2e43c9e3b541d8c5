// ServiceCall: finds a record's session, journals each call's words and
// answers it (139 and 968 live in CommandLanguage.cpp, AllProcessors.cpp).
// Owns no state beyond the sessions' own.
#include "hostkit/HostSession.h"

#include <algorithm>
#include <cfenv>
#include <cstring>

namespace hostkit {

thread_local int32_t HostSession::ServiceNesting = 0;

namespace {

// The words each service reads, and which of them are texts (bit i: word i).
struct Shape {
  int32_t Words;
  uint32_t TextWords;
};

bool ShapeOf(int32_t service, const HostWord *block, Shape &shape) {
  switch (service) {
  case ServiceApplyFilter: shape = {3, 0}; return true;
  case ServiceShowMessage: shape = {1, 0x1}; return true;
  case ServiceConfirm: shape = {3, 0x7}; return true;
  case ServiceRedrawArea: shape = {4, 0}; return true;
  case ServiceHostCommand: shape = {2, 0x1}; return true;
  case ServicePanelDrawing:
    switch (int32_t(block[0])) {
    case PanelRaiseWindow: shape = {2, 0}; return true;
    case PanelDrawText: shape = {8, 0x4}; return true;
    case PanelFillRectangle: shape = {8, 0}; return true;
    default: shape = {2, 0}; return false;
    }
  case ServiceStartPicking:
  case ServiceStopPicking: shape = {3, 0}; return true;
  case ServiceWritePreference: shape = {5, 0x7}; return true;
  case ServiceReadPreference: shape = {5, 0xB}; return true;
  case ServiceOpenKeyFile: shape = {6, 0x1}; return true;
  case ServiceCloseKeyFile: shape = {6, 0}; return true;
  case ServiceReadFileKey: shape = {8, 0x16}; return true;
  case ServiceWriteFileKey: shape = {9, 0xE}; return true;
  case ServicePrepareRequester:
  case ServiceRunRequester:
  case ServiceReleaseRequester:
  case ServiceRunOnAllProcessors: shape = {8, 0}; return true;
  default: shape = {0, 0}; return false;
  }
}

const char *TextOf(HostWord word) { return reinterpret_cast<const char *>(word); }

std::optional<std::string> ReadText(HostWord word, size_t limit = JournalTextLimit) {
  const char *text = TextOf(word);
  if (text == nullptr) return std::nullopt;
  size_t length = 0;
  while (length < limit && text[length] != 0)
    ++length;
  return std::string(text, length);
}

std::string TextOr(HostWord word, const char *fallback = "") {
  std::optional<std::string> text = ReadText(word);
  return text ? *text : std::string(fallback);
}

// The panel's palette for mode 2 fills; index 0 is the panel's face.
constexpr uint8_t Palette[4][4] = {
    {192, 192, 192, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}};

} // namespace

int32_t SOLVANE_CDECL HostSession::Dispatch(FilterRecord *record, int32_t service,
                                            HostWord *block) {
  HostSession *session = FromRecord(record);
  if (session == nullptr) return 0;
  // Nothing thrown inside the host may cross back into the plug-in.
  try {
    JournalEntry entry;
    entry.Service = service;
    entry.OnHostThread = session->OnHostThread();
    Shape shape{0, 0};
    entry.Known = block != nullptr && ShapeOf(service, block, shape);
    // Bands call in from every worker thread, row after row: with nothing to
    // journal and no service failed on purpose, a call takes no lock here,
    // so that the threads do not queue behind each other.
    const bool journaled = session->Recording.load(std::memory_order_acquire);
    if (block != nullptr)
      for (int32_t i = 0; i < shape.Words; ++i) {
        entry.Words.push_back(block[i]);
        entry.Texts.push_back((shape.TextWords >> i) & 1 ? ReadText(block[i]) : std::nullopt);
      }
    constexpr size_t NotJournaled = SIZE_MAX;
    size_t index = NotJournaled;
    std::optional<int32_t> failed;
    if (journaled || session->AnyServiceFailed.load(std::memory_order_acquire)) {
      std::lock_guard<std::recursive_mutex> guard(session->Lock);
      if (session->Recording) {
        index = session->JournalEntries.size();
        session->JournalEntries.push_back(entry);
      }
      auto it = session->FailedServices.find(service);
      if (it != session->FailedServices.end()) failed = it->second;
    }
    int32_t result = 0;
    if (failed) {
      result = *failed;
    } else if (entry.Known) {
      struct Nesting {
        Nesting() { ++ServiceNesting; }
        ~Nesting() { --ServiceNesting; }
      } nesting;
      // The host's own arithmetic runs with every floating-point trap
      // masked, whatever the plug-in's thread has unmasked, and leaves the
      // plug-in's settings and flags as they were. Service 130 runs the
      // plug-in itself, which must see its own settings.
      struct FloatingPointHold {
        bool Held;
        std::fenv_t Saved;
        explicit FloatingPointHold(bool hold) : Held(hold) {
          if (Held) std::feholdexcept(&Saved);
        }
        ~FloatingPointHold() {
          if (Held) std::fesetenv(&Saved);
        }
      } hold(service != ServiceApplyFilter);
      result = session->Serve(service, block, entry);
    }
    if (index == NotJournaled) return result;
    std::lock_guard<std::recursive_mutex> guard(session->Lock);
    if (index < session->JournalEntries.size()) {
      session->JournalEntries[index].Result = result;
      session->JournalEntries[index].Reply = entry.Reply;
    }
    return result;
  } catch (...) {
    return 0;
  }
}

int32_t HostSession::Serve(int32_t service, HostWord *block, JournalEntry &entry) {
  // Service 130 runs the plug-in again and service 968 waits for worker
  // threads that call back in; neither may hold the session's lock meanwhile.
  if (service == ServiceApplyFilter) return ServeApply();
  if (service == ServiceRunOnAllProcessors) return ServeAllProcessors(block, entry);

  // Every band's row asks for a redraw: the lock only to log one.
  if (service == ServiceRedrawArea) {
    if (RedrawHook)
      RedrawHook(int32_t(block[0]), int32_t(block[1]), int32_t(block[2]), int32_t(block[3]));
    if (!Recording.load(std::memory_order_acquire)) return 1;
    std::lock_guard<std::recursive_mutex> guard(Lock);
    if (Recording)
      RedrawLog.push_back(RedrawRequest{int32_t(block[0]), int32_t(block[1]), int32_t(block[2]),
                                        int32_t(block[3]), entry.OnHostThread});
    return 1;
  }
  std::lock_guard<std::recursive_mutex> guard(Lock);
  switch (service) {
  case ServiceShowMessage: {
    std::string shown = Latin1ToUtf8(TextOr(block[0]));
    Messages.push_back(shown);
    if (MessageCallback) MessageCallback(shown);
    return 1;
  }
  case ServiceConfirm: {
    std::string question = Latin1ToUtf8(TextOr(block[0]));
    Questions.push_back(question);
    if (!ConfirmAnswers.empty()) {
      int32_t answer = ConfirmAnswers.front();
      ConfirmAnswers.pop_front();
      return answer;
    }
    if (ConfirmCallback)
      return ConfirmCallback(question, Latin1ToUtf8(TextOr(block[1])),
                             Latin1ToUtf8(TextOr(block[2])));
    return 0;
  }
  case ServiceHostCommand: return ServeCommand(block, entry);
  case ServicePanelDrawing: return ServePanelDrawing(block, entry);
  case ServiceStartPicking: Picking = true; return 1;
  case ServiceStopPicking:
    // The host answers the end of picking with code 1000, delivered later
    // by the pump.
    if (Picking) MessageQueue.push_back(HostMessage{MessagePickingEnded, PanelWindow(), {}});
    Picking = false;
    return 1;
  case ServiceWritePreference: {
    if (TextOf(block[0]) == nullptr || TextOf(block[1]) == nullptr) return 0;
    if (TextOf(block[2]) == nullptr) {
      PreferenceStore.Remove(TextOr(block[0]), TextOr(block[1]));
      return 1;
    }
    PreferenceStore.Set(TextOr(block[0]), TextOr(block[1]), TextOr(block[2]));
    return 1;
  }
  case ServiceReadPreference: {
    std::string value = PreferenceStore.Get(TextOr(block[0]), TextOr(block[1]), TextOr(block[3]));
    int32_t size = int32_t(block[4]);
    if (size >= 0)
      WriteReply(service, "", TextOr(block[1]), reinterpret_cast<char *>(block[2]),
                 size_t(size) + 1, value, entry);
    return 1;
  }
  case ServiceOpenKeyFile: {
    const char *path = TextOf(block[0]);
    int32_t mode = int32_t(block[1]);
    if (path == nullptr || (mode != 0 && mode != 1)) return 0;
    KeyFile file{path, mode, {}};
    if (mode == 0) {
      if (!file.Store.LoadFile(file.Path, LoadStop)) return 0;
    } else {
      // Writing keeps the entries already in the file, as a profile
      // write does; the file must be creatable now, not only at close.
      // Reading them abandoned, the file is not opened: written, it would
      // lose them.
      if (!file.Store.LoadFile(file.Path, LoadStop) && LoadStop && LoadStop()) return 0;
      FILE *probe = std::fopen(path, "ab");
      if (probe == nullptr) return 0;
      std::fclose(probe);
    }
    int32_t handle = NextKeyHandle++;
    KeyFiles.emplace(handle, std::move(file));
    return handle;
  }
  case ServiceCloseKeyFile: {
    auto it = KeyFiles.find(int32_t(block[0]));
    if (it == KeyFiles.end()) return 0;
    bool ok = it->second.Mode == 0 || it->second.Store.SaveFile(it->second.Path);
    KeyFiles.erase(it);
    return ok ? 1 : 0;
  }
  case ServiceReadFileKey: {
    auto it = KeyFiles.find(int32_t(block[0]));
    std::string fallback = TextOr(block[4]);
    std::string value = it == KeyFiles.end()
                            ? fallback
                            : it->second.Store.Get(TextOr(block[1]), TextOr(block[2]), fallback);
    int32_t size = int32_t(block[5]);
    if (size >= 0)
      WriteReply(service, "", TextOr(block[2]), reinterpret_cast<char *>(block[3]),
                 size_t(size) + 1, value, entry);
    return it == KeyFiles.end() ? 0 : 1;
  }
  case ServiceWriteFileKey: {
    auto it = KeyFiles.find(int32_t(block[0]));
    if (it == KeyFiles.end() || it->second.Mode != 1) return 0;
    if (TextOf(block[1]) == nullptr || TextOf(block[2]) == nullptr) return 0;
    it->second.Store.Set(TextOr(block[1]), TextOr(block[2]), TextOr(block[3]));
    return 1;
  }
  case ServicePrepareRequester:
  case ServiceRunRequester:
  case ServiceReleaseRequester: return ServeRequester(service, block, entry);
  default: return 0;
  }
}

void HostSession::WriteReply(int32_t service, const std::string &commandWord,
                             const std::string &what, char *buffer, size_t room,
                             const std::string &text, JournalEntry &entry) {
  if (buffer == nullptr || room == 0) return;
  std::optional<ReplyOverride> hostile;
  for (const ReplyRule &rule : ReplyRules) {
    if (rule.Service != service) continue;
    if (!rule.CommandWord.empty() && !SameIgnoringCase(rule.CommandWord, commandWord)) continue;
    hostile = rule.Reply;
    break;
  }
  if (!hostile && ReplyHook) hostile = ReplyHook(service, what);
  if (hostile) {
    if (hostile->Untouched) return;
    size_t n = std::min(room, hostile->Bytes.size());
    if (n > 0) std::memcpy(buffer, hostile->Bytes.data(), n);
    entry.Reply = std::string(reinterpret_cast<const char *>(hostile->Bytes.data()), n);
    return;
  }
  size_t n = std::min(room - 1, text.size());
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  entry.Reply = text.substr(0, n);
}

int32_t HostSession::ServeRequester(int32_t service, HostWord *block, JournalEntry &) {
  uint8_t *record = reinterpret_cast<uint8_t *>(block[0]);
  if (record == nullptr) return 0;
  auto prepared = std::find(PreparedRequesters.begin(), PreparedRequesters.end(), record);
  if (service == ServicePrepareRequester) {
    if (prepared == PreparedRequesters.end()) PreparedRequesters.push_back(record);
    return 1;
  }
  if (prepared == PreparedRequesters.end()) return 0;
  if (service == ServiceReleaseRequester) {
    PreparedRequesters.erase(prepared);
    return 1;
  }
  auto bounded = [&](size_t offset, size_t room) {
    const char *text = reinterpret_cast<const char *>(record + offset);
    size_t length = 0;
    while (length < room && text[length] != 0)
      ++length;
    return std::string(text, length);
  };
  RequesterShown shown;
  // The title pointer fills the four bytes at offset 4 only where pointers
  // are four bytes wide.
  if constexpr (sizeof(void *) == 4) {
    HostWord title;
    std::memcpy(&title, record + FileRequesterTitleOffset, sizeof title);
    shown.Title = ReadText(title);
  }
  shown.Filter = Latin1ToUtf8(bounded(FileRequesterFilterOffset, FileRequesterFilterRoom));
  shown.ProposedPath = bounded(FileRequesterPathOffset, FileRequesterPathRoom);
  if (!RequesterQueue.empty()) {
    shown.Chosen = std::move(RequesterQueue.front());
    RequesterQueue.pop_front();
  } else if (RequesterCallback) {
    shown.Chosen = RequesterCallback(shown);
  }
  // A path the record cannot hold with its zero is refused rather than cut:
  // a cut path names another file.
  if (shown.Chosen.has_value() && shown.Chosen->size() + 1 > FileRequesterPathRoom)
    shown.Chosen.reset();
  Requesters.push_back(shown);
  if (!shown.Chosen.has_value()) return 0;
  const std::string &path = *shown.Chosen;
  std::memcpy(record + FileRequesterPathOffset, path.data(), path.size());
  record[FileRequesterPathOffset + path.size()] = 0;
  return 1;
}

int32_t HostSession::ServePanelDrawing(HostWord *block, JournalEntry &) {
  int32_t window = int32_t(block[1]);
  switch (int32_t(block[0])) {
  case PanelRaiseWindow: ++Raises; return 1;
  case PanelDrawText: {
    PanelText text{TextOr(block[2]), int32_t(block[3]), int32_t(block[4]), int32_t(block[5]),
                   window};
    // A text drawn where another stands replaces it on the screen.
    Texts.erase(std::remove_if(Texts.begin(), Texts.end(),
                               [&](const PanelText &t) { return t.X == text.X && t.Y == text.Y; }),
                Texts.end());
    Texts.push_back(text);
    return 1;
  }
  case PanelFillRectangle:
    FillPanel(int32_t(block[2]), int32_t(block[3]), int32_t(block[4]), int32_t(block[5]),
              int32_t(block[6]), uint32_t(block[7]));
    return 1;
  default: return 0;
  }
}

void HostSession::FillPanel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t mode,
                            uint32_t colour) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  uint8_t rgba[4];
  if (mode == 2) {
    const uint8_t *entry = Palette[colour < 4 ? colour : 0];
    std::memcpy(rgba, entry, 4);
  } else {
    UnpackRgba(colour, rgba);
  }
  int32_t left = std::max(std::min(x1, x2), 0),
          right = std::min(std::max(x1, x2), PanelPixelWidth - 1);
  int32_t top = std::max(std::min(y1, y2), 0),
          bottom = std::min(std::max(y1, y2), PanelPixelHeight - 1);
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x)
      std::memcpy(PanelBuffer.data() + (size_t(y) * PanelPixelWidth + size_t(x)) * 4, rgba, 4);
  int32_t minX = std::min(x1, x2), maxX = std::max(x1, x2);
  int32_t minY = std::min(y1, y2), maxY = std::max(y1, y2);
  Texts.erase(std::remove_if(Texts.begin(), Texts.end(),
                             [&](const PanelText &t) {
                               return t.X >= minX && t.X <= maxX && t.Y >= minY && t.Y <= maxY;
                             }),
              Texts.end());
}

int32_t HostSession::ServeApply() {
  // The host renders on its own thread, and an Apply asked for from inside
  // a render is not run again.
  if (!OnHostThread() || Applying.load()) return 0;
  Apply();
  return 1;
}

} // namespace hostkit
