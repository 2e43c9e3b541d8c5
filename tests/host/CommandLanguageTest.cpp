// The host's command language behind service 139: the recorded stroke, the
// colour range, the overlay segments, and the bounds of every reply.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using hostkit::GhostSegment;
using hostkit::HostSession;
using hostkit::ReplyOverride;
using hostkit::StrokePoint;

namespace {

// Sends a command as the plug-in does, into a 256-byte reply buffer that
// lies between guard bytes; fails the test if the host wrote outside it.
std::string Send(HostSession &session, const std::string &command) {
  char area[HostReplySize + 32];
  std::memset(area, 'G', sizeof area);
  char *reply = area + 16;
  std::memset(reply, 'X', HostReplySize);
  EXPECT_EQ(CallService(session, ServiceHostCommand, {Word(command.c_str()), Word(reply)}), 1);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(area[i], 'G');
    EXPECT_EQ(reply[HostReplySize + i], 'G');
  }
  const void *zero = std::memchr(reply, 0, HostReplySize);
  EXPECT_NE(zero, nullptr) << "reply to " << command << " is not terminated";
  return zero ? std::string(reply) : std::string(reply, HostReplySize);
}

} // namespace

TEST(CommandLanguage, StrokeSizeAndInterpolatedPoints) {
  HostSession session({});
  EXPECT_EQ(Send(session, "TV_StrokeSize"), "0");
  EXPECT_EQ(Send(session, "TV_StrokePoint 0.000000"), ""); // no stroke: no point
  session.SetStroke({{0, 0, 7, 100}, {10, 20, 8, 200}, {10, 40, 9, 300}});
  EXPECT_EQ(Send(session, "TV_StrokeSize"), "3");
  struct Case {
    const char *Command, *Reply;
  };
  const Case cases[] = {
      {"TV_StrokePoint 0.000000", "0.000000 0.000000 7 100"},
      {"TV_StrokePoint 0.250000", "2.500000 5.000000 7 100"},
      {"TV_StrokePoint 1.000000", "10.000000 20.000000 8 200"},
      {"TV_StrokePoint 1.500000", "10.000000 30.000000 8 200"},
      {"TV_StrokePoint 2.000000", "10.000000 40.000000 9 300"},
      {"TV_StrokePoint 57.5", "10.000000 40.000000 9 300"}, // past the end: the last point
      {"TV_StrokePoint -3", "0.000000 0.000000 7 100"},     // before the start: the first
      {"TV_StrokePoint nan", "0.000000 0.000000 7 100"},
      {"TV_StrokePoint +1e0", "10.000000 20.000000 8 200"},
      {"tv_strokepoint 1", "10.000000 20.000000 8 200"}, // command words ignore case
      {"TV_StrokePoint", ""},                            // no index
      {"TV_StrokePoint x", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Send(session, c.Command), c.Reply) << c.Command;
}

TEST(CommandLanguage, CommandAndReplyMayShareTheBuffer) {
  HostSession session({});
  session.SetStroke({{0, 0}, {100, 50}});
  char buffer[HostReplySize];
  std::memset(buffer, 'X', sizeof buffer);
  std::strcpy(buffer, "TV_StrokePoint 0.500000");
  CallService(session, ServiceHostCommand, {Word(buffer), Word(buffer)});
  EXPECT_STREQ(buffer, "50.000000 25.000000 0 0");
}

TEST(CommandLanguage, RangeGrabAnswersTheColourRange) {
  HostSession session({});
  EXPECT_EQ(Send(session, "tv_rangegrab 0"), "255 255 255 255"); // white until set
  session.SetColourRangeEntry(7, 1, 2, 3, 4);
  session.SetColourRangeEntry(255, 9, 8, 7, 6);
  EXPECT_EQ(Send(session, "tv_rangegrab 7"), "1 2 3 4");
  EXPECT_EQ(Send(session, "tv_rangegrab 255"), "9 8 7 6");
  EXPECT_EQ(Send(session, "tv_rangegrab 9999999999"), "9 8 7 6"); // clamped to the range
  EXPECT_EQ(Send(session, "tv_rangegrab -4"), "255 255 255 255");
  EXPECT_EQ(Send(session, "tv_rangegrab"), "");
}

TEST(CommandLanguage, GhostLinesAddAndRemoveSegments) {
  HostSession session({});
  CallService(session, ServiceHostCommand, {Word("tv_ghostline 1 1 2 3 4"), 0});
  CallService(session, ServiceHostCommand, {Word("tv_ghostline 1 1 2 3 4"), 0});
  CallService(session, ServiceHostCommand, {Word("tv_ghostline 1 -5 0 5 0"), 0});
  EXPECT_EQ(session.GhostLines().size(), 3u);
  CallService(session, ServiceHostCommand, {Word("tv_ghostline 0 1 2 3 4"), 0});
  EXPECT_EQ(session.GhostLines(),
            (std::vector<GhostSegment>{{1, 2, 3, 4}, {-5, 0, 5, 0}}));           // one copy removed
  CallService(session, ServiceHostCommand, {Word("tv_ghostline 0 9 9 9 9"), 0}); // not shown
  CallService(session, ServiceHostCommand, {Word("tv_ghostline 1 2 3"), 0});     // too short
  EXPECT_EQ(session.GhostLines().size(), 2u);
  EXPECT_EQ(session.UnknownCommands(), (std::vector<std::string>{"tv_ghostline 1 2 3"}));
  // A command without an answer still leaves a given reply buffer terminated.
  EXPECT_EQ(Send(session, "tv_ghostline 1 0 0 0 0"), "");
}

TEST(CommandLanguage, UnknownCommandsAreJournaledAndAnsweredEmpty) {
  HostSession session({});
  EXPECT_EQ(Send(session, "tv_no_such_thing 1 2"), "");
  EXPECT_EQ(session.UnknownCommands(), (std::vector<std::string>{"tv_no_such_thing 1 2"}));
  EXPECT_EQ(CallService(session, ServiceHostCommand, {0, 0}), 1); // null command, no buffer
  std::vector<hostkit::JournalEntry> calls = session.JournalOf(ServiceHostCommand);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Texts[0], std::optional<std::string>("tv_no_such_thing 1 2"));
  EXPECT_EQ(calls[0].Reply, std::optional<std::string>(""));
  EXPECT_FALSE(calls[1].Texts[0].has_value());
}

TEST(CommandLanguage, RepliesAreCutToTheBuffer) {
  HostSession session({});
  // Coordinates of 200 digits each would make a reply far over 256 bytes.
  session.SetStroke({{1e200, -1e200}});
  std::string reply = Send(session, "TV_StrokePoint 0");
  EXPECT_EQ(reply.size(), size_t(HostReplySize - 1));
  EXPECT_GE(reply.find_first_not_of("0123456789"), size_t(200)); // the x digits come first
}

TEST(CommandLanguage, HostileRepliesStayWithinTheBuffer) {
  HostSession session({});
  session.SetStroke({{1, 2}});
  char buffer[HostReplySize + 8];
  std::memset(buffer, 'G', sizeof buffer);
  std::strcpy(buffer, "kept");

  session.OverrideReply(ServiceHostCommand, ReplyOverride{true, {}}, "tv_strokesize");
  CallService(session, ServiceHostCommand, {Word("TV_StrokeSize"), Word(buffer)});
  EXPECT_STREQ(buffer, "kept"); // untouched
  CallService(session, ServiceHostCommand, {Word("TV_StrokePoint 0"), Word(buffer)});
  EXPECT_STREQ(buffer, "1.000000 2.000000 0 0"); // other commands answer as usual

  session.ClearReplyOverrides();
  session.OverrideReply(ServiceHostCommand, ReplyOverride{false, std::vector<uint8_t>(300, 'Z')});
  CallService(session, ServiceHostCommand, {Word("TV_StrokeSize"), Word(buffer)});
  for (int i = 0; i < HostReplySize; ++i)
    ASSERT_EQ(buffer[i], 'Z') << i;
  for (int i = HostReplySize; i < HostReplySize + 8; ++i)
    EXPECT_EQ(buffer[i], 'G') << i;
}

TEST(CommandLanguage, ReplyCallbackAnswersChosenCallsWithItsOwnBytes) {
  HostSession session({});
  std::vector<std::string> asked;
  session.SetReplyCallback(
      [&](int32_t service, const std::string &what) -> std::optional<ReplyOverride> {
        asked.push_back(std::to_string(service) + " " + what);
        if (what == "tv_rangegrab 3") return ReplyOverride{false, {'1', ' ', '2', 0, '9'}};
        return std::nullopt;
      });
  EXPECT_EQ(Send(session, "tv_rangegrab 3"), "1 2");
  EXPECT_EQ(Send(session, "tv_rangegrab 4"), "255 255 255 255");
  char buffer[8] = "";
  CallService(session, ServiceReadPreference,
              {Word("Solvane"), Word("FORCE"), Word(buffer), Word("20"), 7});
  EXPECT_STREQ(buffer, "20");
  EXPECT_EQ(asked,
            (std::vector<std::string>{"139 tv_rangegrab 3", "139 tv_rangegrab 4", "729 FORCE"}));
  session.ClearReplyOverrides();
  EXPECT_EQ(Send(session, "tv_rangegrab 3"), "255 255 255 255");
  EXPECT_EQ(asked.size(), 3u);
}

#if defined(__GLIBC__)
#include <cfenv>
// A host whose runtime unmasked floating-point traps around the plug-in
// still answers: its own overflow inside the service traps nothing, and the
// plug-in's settings are as they were afterwards.
TEST(CommandLanguage, HostArithmeticTrapsNothingWhenThePlugInUnmaskedTraps) {
  HostSession session({});
  session.SetStroke({{1e308, 0}, {-1e308, 0}}); // the difference overflows
  feenableexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
  std::string reply = Send(session, "TV_StrokePoint 0.5");
  int32_t stillUnmasked = fegetexcept();
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(reply, "-inf 0.000000 0 0");
  EXPECT_EQ(stillUnmasked, FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
}
#endif
