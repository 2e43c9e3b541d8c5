// The studio's host thread: it owns the plug-in library and the host session
// and makes every call into the plug-in (entry points, the toolbox's user
// actions that fire its callbacks, PI_Msg), one at a time, as the paint
// application's own thread does. The interface thread posts actions to it,
// reads the published HostView, and answers the questions the plug-in asks
// through the host (file requester, confirmation) while the host waits.
#pragma once

#include "studio/StudioOptions.h"
#include "studio/StudioView.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace studio {

class HostSide;

// A question the plug-in asked through the host, waiting for the user.
struct UserQuestion {
  enum Kind { OpenFile, SaveFile, Confirm } Which = OpenFile;
  std::string Title, Filter, Proposed; // requester (UTF-8)
  std::string Text, First, Second;     // confirmation (UTF-8)
};

class HostThread {
public:
  using Action = std::function<void(HostSide &)>;

  HostThread();
  ~HostThread();
  HostThread(const HostThread &) = delete;
  HostThread &operator=(const HostThread &) = delete;

  // Starts the thread, loads and opens the plug-in and its panel, opens the
  // images; false with the reason when the plug-in cannot be used at all.
  bool Start(const StudioOptions &options, std::string &error);
  // Closes the panel (so that it reopens next time) and the plug-in, saves the
  // preference store with the window's geometry, and ends the thread.
  void Stop(int32_t windowWidth, int32_t windowHeight);

  std::shared_ptr<const HostView> View() const;
  // Called (from the host thread) whenever a new view is published or a
  // question or message arrives; the interface wakes its event loop with it.
  void SetWake(std::function<void()> wake) { Wake = std::move(wake); }

  // An action that does not change the picture (moving the panel, saving).
  void Post(Action action);
  // A change of the settings or the light: while a live render runs it is
  // stopped through the escape key, and the frame is rendered again after.
  void PostChange(Action action);
  // The user's Stop (Escape): the running render stops at its next row.
  void StopRender();
  bool Idle() const; // no action queued and no render running
  bool HasQueuedActions() const;
  // The rows of the frame being rendered that the plug-in redrew so far, of
  // how many; any thread.
  void RowRedrawn() { RowsDone.fetch_add(1, std::memory_order_relaxed); }
  void StartRows(int32_t total) {
    RowsDone = 0;
    RowsTotal = total;
  }
  std::pair<int32_t, int32_t> RowProgress() const { return {RowsDone.load(), RowsTotal.load()}; }

  // The question the host is waiting on, if any, and its answer.
  std::optional<UserQuestion> Question() const;
  void AnswerFile(std::optional<std::string> path);
  void AnswerConfirm(bool first);
  // Messages the plug-in showed (UTF-8) and About texts, since the last call.
  std::vector<std::string> TakeMessages();

  // For the host side.
  std::optional<std::string> AskFile(const UserQuestion &question);
  int32_t AskConfirm(const UserQuestion &question);
  void ShowMessage(const std::string &text);
  void Publish(std::shared_ptr<const HostView> view);
  bool StopRequested() const { return Stopping.load(); }
  // The studio is quitting: renders not yet started are dropped.
  bool Quitting() const { return Ending.load(); }
  void ClearStop() { Stopping = false; }
  void SetRendering(bool rendering, bool forSave) {
    SaveRenderRunning = forSave;
    RenderRunning = rendering;
  }

private:
  void Run(StudioOptions options);
  bool AwaitAnswer(std::unique_lock<std::mutex> &lock, const UserQuestion &question);

  std::thread Thread;
  mutable std::mutex QueueLock;
  std::condition_variable QueueSignal;
  std::deque<Action> Queue;
  std::atomic<bool> Ending{false};
  bool Started = false, StartOk = false;
  std::string StartError;
  std::condition_variable StartSignal;
  std::atomic<bool> Busy{false};
  std::atomic<bool> RenderRunning{false};
  std::atomic<bool> SaveRenderRunning{false}; // a save waits on it: no change or quit stops it
  std::atomic<bool> Stopping{false};
  std::atomic<bool> LiveOn{true};
  std::atomic<int32_t> RowsDone{0}, RowsTotal{0};

  mutable std::mutex ViewLock;
  std::shared_ptr<const HostView> Current;
  std::function<void()> Wake;

  mutable std::mutex QuestionLock;
  std::condition_variable QuestionSignal;
  std::optional<UserQuestion> Asked;
  bool Answered = false;
  std::optional<std::string> FileAnswer;
  bool ConfirmAnswer = false;
  std::vector<std::string> Messages;

  friend class HostSide;
};

} // namespace studio
