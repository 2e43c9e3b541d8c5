// The host's command language (service 139), numbers in the "C" form
// whatever the locale. Owns no state beyond the session's stroke, colour
// range and overlay segments.
#include "hostkit/HostSession.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace hostkit {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *SkipBlanks(const char *p, const char *end) {
  while (p < end && Blank(*p))
    ++p;
  return p;
}

bool ReadReal(const char *&p, const char *end, double &value) {
  p = SkipBlanks(p, end);
  // from_chars accepts a minus sign but no leading plus, so a plus is stepped over first.
  if (p < end && *p == '+') ++p;
  auto [next, error] = std::from_chars(p, end, value);
  if (error != std::errc() && error != std::errc::result_out_of_range) return false;
  p = next;
  return true;
}

// Reads a whole number and leaves p behind it, so that calls in a row read a list. Numbers too
// large are held to the int32_t limits instead of being refused: 3000000000 gives 2147483647.
// False, with value unchanged, when no number stands there.
bool ReadInteger(const char *&p, const char *end, int32_t &value) {
  p = SkipBlanks(p, end);
  if (p < end && *p == '+') ++p;
  long long wide = 0;
  auto [next, error] = std::from_chars(p, end, wide);
  if (error == std::errc::result_out_of_range) {
    // On overflow from_chars leaves wide at 0, so the sign at p, which has not moved yet, picks
    // the limit.
    wide = (p < end && *p == '-') ? INT32_MIN : INT32_MAX;
    while (next < end && (*next == '-' || (*next >= '0' && *next <= '9')))
      ++next;
  } else if (error != std::errc()) {
    return false;
  }
  value = int32_t(std::clamp<long long>(wide, INT32_MIN, INT32_MAX));
  p = next;
  return true;
}

// Six decimals, with a point in any locale. The longest fixed double takes 317 characters (sign,
// 309 digits, point, six decimals), which the buffer holds.
std::string RealText(double value) {
  char text[400];
  std::to_chars_result done =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (done.ec != std::errc())
    done = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6);
  return std::string(text, done.ptr);
}

} // namespace

void HostSession::SetStroke(std::vector<StrokePoint> points) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  StrokePoints = std::move(points);
}

// A shorter range changes only its own entries and the rest keep their colours; entries past 255
// are ignored.
void HostSession::SetColourRange(const std::vector<std::array<uint8_t, 4>> &range) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  for (size_t i = 0; i < 256; ++i)
    Range[i] = i < range.size() ? range[i] : Range[i];
}

void HostSession::SetColourRangeEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  if (index >= 0 && index < 256) Range[size_t(index)] = {r, g, b, a};
}

std::vector<GhostSegment> HostSession::GhostLines() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return Ghosts;
}

std::vector<std::string> HostSession::Commands() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return CommandLog;
}

std::vector<std::string> HostSession::UnknownCommands() const {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  return UnknownCommandLog;
}

// Matches the first word without regard to case, then reads arguments from behind it. An empty
// string answers a query whose argument cannot be read; no value means the command has no reply.
// The lock is held throughout, so the stroke or range cannot be replaced midway.
std::optional<std::string> HostSession::AnswerCommand(const std::string &command) {
  std::lock_guard<std::recursive_mutex> guard(Lock);
  if (Recording) CommandLog.push_back(command);
  const char *p = command.data(), *end = p + command.size();
  p = SkipBlanks(p, end);
  const char *wordEnd = p;
  while (wordEnd < end && !Blank(*wordEnd))
    ++wordEnd;
  std::string word(p, wordEnd);
  p = wordEnd;

  if (SameIgnoringCase(word, "TV_StrokeSize")) return std::to_string(StrokePoints.size());

  if (SameIgnoringCase(word, "TV_StrokePoint")) {
    double index;
    if (StrokePoints.empty() || !ReadReal(p, end, index)) return std::string();
    // Between two recorded points the stroke is a straight line; indices
    // outside the stroke give its ends.
    const double lastIndex = double(StrokePoints.size() - 1);
    // NaN compares false with everything, so the negated test catches it where index < 0 would let
    // it through to the cast.
    if (!(index > 0)) index = 0; // NaN included
    if (index > lastIndex) index = lastIndex;
    size_t i0 = size_t(std::floor(index));
    size_t i1 = std::min(i0 + 1, StrokePoints.size() - 1);
    // Index 2.5 gives the midpoint of points 2 and 3, with the pressure and time of point 2. At
    // the last point i1 equals i0 and t is 0.
    double t = index - double(i0);
    const StrokePoint &a = StrokePoints[i0], &b = StrokePoints[i1];
    double x = a.X + (b.X - a.X) * t, y = a.Y + (b.Y - a.Y) * t;
    return RealText(x) + ' ' + RealText(y) + ' ' + std::to_string(a.Pressure) + ' ' +
           std::to_string(a.Time);
  }

  if (SameIgnoringCase(word, "tv_rangegrab")) {
    int32_t index;
    if (!ReadInteger(p, end, index)) return std::string();
    const std::array<uint8_t, 4> &c = Range[size_t(std::clamp(index, 0, 255))];
    return std::to_string(c[0]) + ' ' + std::to_string(c[1]) + ' ' + std::to_string(c[2]) + ' ' +
           std::to_string(c[3]);
  }

  if (SameIgnoringCase(word, "tv_ghostline")) {
    int32_t v[5];
    bool ok = true;
    for (int32_t &n : v)
      ok = ok && ReadInteger(p, end, n);
    GhostSegment segment{v[1], v[2], v[3], v[4]};
    // 1 adds the segment even if an equal one is there; 0 removes one equal segment, so a line
    // added twice takes two removals. Removing an absent one does nothing and is not logged as
    // unknown.
    if (ok && v[0] == 1) {
      Ghosts.push_back(segment);
    } else if (ok && v[0] == 0) {
      auto it = std::find(Ghosts.begin(), Ghosts.end(), segment);
      if (it != Ghosts.end()) Ghosts.erase(it);
    } else {
      if (Recording) UnknownCommandLog.push_back(command);
    }
    return std::nullopt;
  }

  if (Recording) UnknownCommandLog.push_back(command);
  return std::nullopt;
}

// A null text runs as an empty command, and without a reply buffer the command still takes effect.
// No value and an empty answer both go out as empty text; the result is 1 in every case.
int32_t HostSession::ServeCommand(HostWord *block, JournalEntry &entry) {
  // The command and the reply may share one buffer: the whole command is
  // read before anything is written.
  const char *text = reinterpret_cast<const char *>(block[0]);
  char *reply = reinterpret_cast<char *>(block[1]);
  std::string command;
  if (text != nullptr) {
    size_t length = 0;
    while (length < JournalTextLimit && text[length] != 0)
      ++length;
    command.assign(text, length);
  }
  std::optional<std::string> answer = AnswerCommand(command);
  size_t first = command.find_first_not_of(" \t\r\n");
  std::string word = first == std::string::npos ? "" : command.substr(first);
  word = word.substr(0, word.find_first_of(" \t\r\n"));
  if (reply != nullptr)
    WriteReply(ServiceHostCommand, word, command, reply, HostReplySize, answer.value_or(""), entry);
  return 1;
}

} // namespace hostkit
