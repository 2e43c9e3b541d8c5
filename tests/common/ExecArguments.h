// A command line as execv and posix_spawn take it: the words, and the
// null-terminated array of pointers into them. Owns both; not copied, so the
// pointers stay valid.
#pragma once

#include <string>
#include <utility>
#include <vector>

class ExecArguments {
public:
  explicit ExecArguments(std::vector<std::string> words) : Words(std::move(words)) {
    for (std::string &word : Words)
      Pointers.push_back(word.data());
    Pointers.push_back(nullptr);
  }
  ExecArguments(const ExecArguments &) = delete;
  ExecArguments &operator=(const ExecArguments &) = delete;

  const char *Program() const { return Pointers[0]; }
  char **Argv() { return Pointers.data(); }

private:
  std::vector<std::string> Words;
  std::vector<char *> Pointers;
};
