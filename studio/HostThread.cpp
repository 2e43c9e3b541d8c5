// The host thread's loop and the hand-over between it and the interface:
// the action queue, the published view, and the questions the host waits on.
// State: the HostThread's members, each under the lock named beside it.
#include "studio/HostThread.h"

#include "studio/HostSide.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace studio {

HostThread::HostThread() : Current(std::make_shared<HostView>()) {}

HostThread::~HostThread() {
  if (Thread.joinable()) Stop(0, 0);
}

bool HostThread::Start(const StudioOptions &options, std::string &error) {
  Thread = std::thread([this, options] { Run(options); });
  std::unique_lock<std::mutex> lock(QueueLock);
  StartSignal.wait(lock, [this] { return Started; });
  if (!StartOk) {
    error = StartError;
    lock.unlock();
    Thread.join();
    return false;
  }
  return true;
}

void HostThread::Stop(int32_t windowWidth, int32_t windowHeight) {
  if (!Thread.joinable()) return;
  {
    // What the user did last still happens (a change, a save, the panel's
    // new place); a render not started yet does not (HostSide::Render looks
    // at Ending), and the one running stops at its next row.
    std::lock_guard<std::mutex> lock(QueueLock);
    Queue.push_back(
        [windowWidth, windowHeight](HostSide &side) { side.Close(windowWidth, windowHeight); });
    Ending = true;
  }
  if (!SaveRenderRunning.load()) StopRender();
  QueueSignal.notify_all();
  {
    // A question still open is answered as cancelled: nobody is left to ask.
    std::lock_guard<std::mutex> lock(QuestionLock);
    if (Asked) {
      Answered = true;
      FileAnswer.reset();
      ConfirmAnswer = false;
    }
  }
  QuestionSignal.notify_all();
  Thread.join();
}

void HostThread::Run(StudioOptions options) {
  // The host thread and the render threads it starts (they inherit this)
  // yield to the interface thread, so that the window keeps its frame rate
  // while every processor renders.
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 6);
  HostSide side(*this);
  std::string error;
  const bool ok = side.Open(options, error);
  if (ok) side.Publish();
  {
    std::lock_guard<std::mutex> lock(QueueLock);
    Started = true;
    StartOk = ok;
    StartError = error;
  }
  StartSignal.notify_all();
  if (!ok) return;
  for (;;) {
    std::deque<Action> batch;
    bool ending = false;
    {
      std::unique_lock<std::mutex> lock(QueueLock);
      QueueSignal.wait(lock, [this] { return !Queue.empty() || Ending; });
      batch.swap(Queue);
      ending = Ending;
      Busy = true;
    }
    for (Action &action : batch)
      action(side);
    if (ending) break;
    bool more = false;
    {
      std::lock_guard<std::mutex> lock(QueueLock);
      more = !Queue.empty();
    }
    side.RecordEdit();
    // What the batch changed is shown before a render starts: the marker
    // and the boxes follow the pointer however long the render takes.
    side.Publish();
    // Changes that came during the batch are taken first, then one render.
    if (!more) side.RenderIfWanted();
    side.Publish();
    {
      std::lock_guard<std::mutex> lock(QueueLock);
      Busy = !Queue.empty();
    }
  }
}

std::shared_ptr<const HostView> HostThread::View() const {
  std::lock_guard<std::mutex> lock(ViewLock);
  return Current;
}

void HostThread::Publish(std::shared_ptr<const HostView> view) {
  {
    std::lock_guard<std::mutex> lock(ViewLock);
    Current = std::move(view);
  }
  if (Wake) Wake();
}

void HostThread::Post(Action action) {
  {
    std::lock_guard<std::mutex> lock(QueueLock);
    if (Ending) return;
    Queue.push_back(std::move(action));
    Busy = true;
  }
  QueueSignal.notify_all();
}

void HostThread::PostChange(Action action) {
  const auto when = std::chrono::steady_clock::now();
  const bool live = View()->Live;
  // A newer change makes the running preview stale: stop it at its next row.
  if (live && RenderRunning.load() && !SaveRenderRunning.load() && !View()->WholeSequence)
    StopRender();
  Post([action = std::move(action), when](HostSide &side) {
    action(side);
    side.MarkChanged(when);
  });
}

void HostThread::StopRender() {
  if (!RenderRunning.load()) return;
  Stopping = true;
  hostkit::HostSession::PressEscape(true);
}

bool HostThread::HasQueuedActions() const {
  std::lock_guard<std::mutex> lock(QueueLock);
  return !Queue.empty();
}

bool HostThread::Idle() const {
  std::lock_guard<std::mutex> lock(QueueLock);
  return Queue.empty() && !Busy.load() && !RenderRunning.load();
}

std::optional<UserQuestion> HostThread::Question() const {
  std::lock_guard<std::mutex> lock(QuestionLock);
  if (Answered) return std::nullopt;
  return Asked;
}

void HostThread::AnswerFile(std::optional<std::string> path) {
  {
    std::lock_guard<std::mutex> lock(QuestionLock);
    FileAnswer = std::move(path);
    Answered = true;
  }
  QuestionSignal.notify_all();
}

void HostThread::AnswerConfirm(bool first) {
  {
    std::lock_guard<std::mutex> lock(QuestionLock);
    ConfirmAnswer = first;
    Answered = true;
  }
  QuestionSignal.notify_all();
}

// Puts the question to the window thread and waits, lock held again, for its
// answer or the end of the thread; false when ending, so that nothing is asked.
bool HostThread::AwaitAnswer(std::unique_lock<std::mutex> &lock, const UserQuestion &question) {
  if (Ending) return false;
  Asked = question;
  Answered = false;
  lock.unlock();
  if (Wake) Wake();
  lock.lock();
  QuestionSignal.wait(lock, [this] { return Answered || Ending.load(); });
  Asked.reset();
  Answered = false;
  return true;
}

std::optional<std::string> HostThread::AskFile(const UserQuestion &question) {
  std::unique_lock<std::mutex> lock(QuestionLock);
  if (!AwaitAnswer(lock, question)) return std::nullopt;
  return FileAnswer;
}

int32_t HostThread::AskConfirm(const UserQuestion &question) {
  std::unique_lock<std::mutex> lock(QuestionLock);
  if (!AwaitAnswer(lock, question)) return 0;
  return ConfirmAnswer ? 1 : 0;
}

void HostThread::ShowMessage(const std::string &text) {
  {
    std::lock_guard<std::mutex> lock(QuestionLock);
    Messages.push_back(text);
  }
  if (Wake) Wake();
}

std::vector<std::string> HostThread::TakeMessages() {
  std::lock_guard<std::mutex> lock(QuestionLock);
  std::vector<std::string> taken;
  taken.swap(Messages);
  return taken;
}

} // namespace studio
