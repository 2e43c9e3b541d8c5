// Child processes of the validator: the tool runs itself once per scenario,
// with a time limit, and collects what the child printed and how it ended
// (fork/exec natively, CreateProcess on Windows). Owns no state.
#include "tools/validate/Validate.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace solvanetool::validate {

#if defined(_WIN32)

std::string SelfPath() {
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, length);
}

namespace {

// One argument quoted the way the C runtime's command-line parser undoes.
std::string Quote(const std::string &argument) {
  // An empty argument still needs its quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote. There each is doubled and one more escapes the
    // quote, so one backslash and a quote become three backslashes and a quote; before other
    // characters they stay as they are.
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes are doubled too, or the last would escape the closing quote.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

} // namespace

ChildResult RunChild(const std::string &program, const std::vector<std::string> &arguments,
                     double seconds) {
  ChildResult result;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
  // The pipe was made with both ends inheritable; the child is to get only the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  std::string command = Quote(program);
  for (const std::string &a : arguments)
    command += " " + Quote(a);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  // CreateProcessA takes the command line as a writable, null-terminated buffer.
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  // No error box when the child crashes: the validator reports it.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  BOOL started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process);
  SetErrorMode(oldMode);
  // The parent's copy must go, or ReadFile would never see the end of the pipe and the join below
  // would hang.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return result;
  }
  result.Started = true;

  // The output is read on a thread of its own so that a chatty child never
  // blocks on a full pipe while the time limit runs.
  std::thread reader([&] {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
      result.Output.append(buffer, got);
  });
  DWORD waited = WaitForSingleObject(process.hProcess, DWORD(seconds * 1000));
  if (waited == WAIT_TIMEOUT) {
    result.TimedOut = true;
    // The 124 is not reported: after a timeout ExitCode keeps its -1 and TimedOut tells the story.
    TerminateProcess(process.hProcess, 124);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The reader ends when the last write handle is closed. It must be joined before readEnd is
  // closed and before Output is handed back.
  reader.join();
  CloseHandle(readEnd);
  if (!result.TimedOut) {
    // Exception codes (0xC0000005 and the like) mean the child crashed.
    if ((code & 0xC0000000u) == 0xC0000000u) {
      char text[64];
      std::snprintf(text, sizeof text, "crashed with exception 0x%08lX", (unsigned long)code);
      result.Crash = text;
    } else {
      result.ExitCode = int(code);
    }
  }
  return result;
}

#else

std::string SelfPath() {
  std::error_code code;
  // The link leads to the running executable; if it cannot be read, the result is an empty string,
  // not an exception.
  return std::filesystem::read_symlink("/proc/self/exe", code).string();
}

ChildResult RunChild(const std::string &program, const std::vector<std::string> &arguments,
                     double seconds) {
  ChildResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  // Built before the fork, so the child has nothing to allocate before execv. The pointers refer
  // to the caller's strings.
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : arguments)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return result;
  }
  if (child == 0) {
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and stdio buffers copied
    // from the parent, and the caller sees a started child with exit code 127.
    _exit(127);
  }
  // With the parent's write end closed, read can report the end of the output once the child's
  // side is closed.
  close(pipeEnds[1]);
  result.Started = true;

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
  bool open = true;
  int status = 0;
  bool reaped = false;
  while (!reaped) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      result.TimedOut = true;
      kill(child, SIGKILL);
      // Waits for the killed child so that it does not stay behind as a zombie.
      waitpid(child, &status, 0);
      reaped = true;
      break;
    }
    if (open) {
      pollfd watch{pipeEnds[0], POLLIN, 0};
      const int wait =
          int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
      // Waits at most 100 ms at a time, so the child's end is noticed even when the pipe stays
      // silent but open, and never past the deadline.
      if (poll(&watch, 1, wait < 100 ? wait : 100) > 0) {
        char buffer[4096];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0)
          result.Output.append(buffer, size_t(got));
        else
          open = false;
      }
    } else {
      // The child closed its output but still runs; a short sleep replaces poll, which would
      // return at once on the closed pipe.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (waitpid(child, &status, WNOHANG) == child) reaped = true;
  }
  // What the child wrote just before it ended.
  if (!result.TimedOut) {
    // A process the child started may still hold the write end. Without O_NONBLOCK the read would
    // then wait for it, past the time limit; now it fails and ends the loop.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
      result.Output.append(buffer, size_t(got));
  }
  close(pipeEnds[0]);
  // The status would only show the SIGKILL sent above, so a timeout is not also reported as a
  // crash.
  if (result.TimedOut) return result;
  if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char *name = signal == SIGFPE    ? "SIGFPE (a floating-point trap)"
                       : signal == SIGSEGV ? "SIGSEGV"
                       : signal == SIGABRT ? "SIGABRT"
                       : signal == SIGBUS  ? "SIGBUS"
                       : signal == SIGILL  ? "SIGILL"
                                           : nullptr;
    result.Crash = name != nullptr ? std::string("killed by ") + name
                                   : "killed by signal " + std::to_string(signal);
  }
  return result;
}

#endif

} // namespace solvanetool::validate
