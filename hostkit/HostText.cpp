// The small text forms a host reads and shows. No state.
#include "hostkit/HostText.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace hostkit {

namespace {

// The whole text must be consumed: "12x" parses as 12 but stops before end and is refused.
// from_chars skips no leading blanks and takes no '+', so " 5" and "+5" fail too. value may
// already be changed when the answer is false.
bool WholeInteger(const std::string &text, long long &value) {
  const char *end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// A finite real: "inf" and "nan" are no position and no setting.
bool WholeReal(const std::string &text, double &value) {
  const char *begin = text.data(), *end = text.data() + text.size();
  // from_chars accepts '-' but not '+', so one plus is stepped over here: "+1.5" gives 1.5, while
  // "+" alone leaves nothing to parse and fails.
  if (begin != end && *begin == '+') ++begin;
  auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && begin != end && std::isfinite(value);
}

} // namespace

bool SameIgnoringCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; bytes from 0x80 up must match exactly, whatever the locale.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string Latin1ToUtf8(const std::string &latin1) {
  std::string out;
  out.reserve(latin1.size());
  for (char c : latin1) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // b is 0x80 to 0xFF here, so two bytes always suffice: the top two bits go into the lead
      // byte, the low six into the next. 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

bool IntegerText(const std::string &text, int32_t &value) {
  long long wide = 0;
  // Parsing into the wider type lets 2147483648 be read and then refused by range; value stays
  // untouched on failure.
  if (!WholeInteger(text, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  value = int32_t(wide);
  return true;
}

bool RealText(const std::string &text, double &value) { return WholeReal(text, value); }

std::vector<std::string> Words(const std::string &line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  // Extraction splits at any run of whitespace, including the CR a CRLF line keeps, so a blank
  // line yields no words.
  while (in >> word)
    words.push_back(word);
  return words;
}

bool OptionFileTakeable(const std::string &option, const std::string &path, const char *what,
                        uint64_t limit, bool missingIsFine, std::string &error) {
  namespace fs = std::filesystem;
  // An option that already ends in a blank, or is empty, is joined to the path as it stands; "-p"
  // and "a.txt" become "-p a.txt".
  const bool spaced = option.empty() || option.back() == ' ';
  const std::string named = option + (spaced ? "" : " ") + path;
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  // Tested before code, which can be set for a missing path as well; the other order would defeat
  // missingIsFine.
  if (status.type() == fs::file_type::not_found) {
    if (missingIsFine) return true;
    error = named + ": cannot read " + what + " (" + std::strerror(ENOENT) + ")";
    return false;
  }
  if (code) {
    error = named + ": cannot read " + what + " (" + code.message() + ")";
    return false;
  }
  if (status.type() == fs::file_type::directory) {
    error = named + ": cannot read " + what + " (it is a directory)";
    return false;
  }
  if (status.type() != fs::file_type::regular) {
    // Opening a pipe would wait for a writer, and a device may never end.
    const char *kind = status.type() == fs::file_type::fifo        ? "a named pipe"
                       : status.type() == fs::file_type::character ? "a character device"
                       : status.type() == fs::file_type::block     ? "a block device"
                       : status.type() == fs::file_type::socket    ? "a socket"
                                                                   : "something else";
    error = named + ": cannot read " + what + " (it is " + kind + ", not a regular file)";
    return false;
  }
  const uintmax_t size = fs::file_size(path, code);
  // A file of exactly limit bytes still passes.
  if (!code && size > limit) {
    error = named + ": cannot read " + what + " (" + std::to_string(size) +
            " bytes; such a file has at most " + std::to_string(limit) + ")";
    return false;
  }
  return true;
}

bool OpenOptionFile(const std::string &path, const char *what, uint64_t limit, std::ifstream &in,
                    std::string &error) {
  // The check comes before the open, and the empty option makes its message start with the path.
  if (!OptionFileTakeable("", path, what, limit, false, error)) return false;
  in.open(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read " + what + " (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

bool ReadWordLines(const std::string &path, const char *what, uint64_t limit,
                   const WordLineReader &read, std::string &error) {
  std::ifstream in;
  if (!OpenOptionFile(path, what, limit, in, error)) return false;
  std::string line, why;
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    const std::vector<std::string> words = Words(line);
    // why is shared by all lines, so read must set it whenever it refuses.
    if (words.empty() || read(words, why)) continue;
    error = path + ":" + std::to_string(lineNumber) + ": " + why;
    // Reading ends at the first refusal, but read has already taken the earlier lines; the caller
    // must expect partial results.
    return false;
  }
  return true;
}

} // namespace hostkit
