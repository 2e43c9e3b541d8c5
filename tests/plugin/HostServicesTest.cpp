// Every service wrapper's block word by word, zero words included, through a
// recording dispatch function; and the termination of host-filled buffers.
#include "base/HostServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One dispatch as the recording host saw it. The words are copied while the call runs, so the
// checks made after a wrapper has returned do not read through its block pointer.
struct Call {
  int32_t Service;
  std::vector<HostWord> Words;
};

// What the recording host saw, and how it answers.
std::vector<Call> Calls;
// A block carries no length, so the test says beforehand how many words to copy; 0 records the
// service number alone. SetUp does not reset it, so a test that calls a wrapper outside Expect
// sets it itself.
size_t WordsToRead = 0;
int32_t Answer = 0;
// When set, the host fills the buffer at this word with bytes and no zero.
int32_t FloodWord = -1;
size_t FloodBytes = 0;

// Copies the words before any flooding, so Calls holds what the wrapper passed.
int32_t SOLVANE_CDECL Recorder(FilterRecord *, int32_t service, HostWord *block) {
  Calls.push_back({service, std::vector<HostWord>(block, block + WordsToRead)});
  // The word at FloodWord is taken as a buffer address, so it must name a buffer with at least
  // FloodBytes of room.
  if (FloodWord >= 0) std::memset(reinterpret_cast<char *>(block[FloodWord]), 'z', FloodBytes);
  return Answer;
}

HostWord W(const void *pointer) { return reinterpret_cast<HostWord>(pointer); }

// Puts Recorder in the record as its dispatch function, so each wrapper given this record ends in
// Calls.
struct ServiceBlocks : ::testing::Test {
  FilterRecord Record{};
  void SetUp() override {
    Calls.clear();
    Answer = 0;
    FloodWord = -1;
    Record.ServiceCall = Recorder;
  }
  // Runs one wrapper and checks the single call it made.
  template <typename F>
  void Expect(F call, int32_t service, std::vector<HostWord> words, int32_t answer = 31) {
    Calls.clear();
    // The expected list sets how many words are read, so trailing zero words must be written out
    // in it to be checked.
    WordsToRead = words.size();
    // The default of 31 differs from the 0 a wrapper answers without a dispatch function, so a
    // matching result was passed through from the host.
    Answer = answer;
    EXPECT_EQ(call(), answer) << "service " << service;
    // Stops here when nothing was recorded, since the next lines index Calls[0].
    ASSERT_EQ(Calls.size(), 1u) << "service " << service;
    EXPECT_EQ(Calls[0].Service, service);
    EXPECT_EQ(Calls[0].Words, words) << "service " << service;
  }
};

// Recorder does not run it; the test compares its address as a block word.
int32_t SOLVANE_CDECL SomeWorker(int32_t, int32_t, int32_t, void *) { return 1; }

TEST_F(ServiceBlocks, EachServiceGetsItsWordsInOrder) {
  FilterRecord *r = &Record;
  const char *a = "section", *b = "key", *c = "value";
  char buffer[1024];
  char requester[FileRequesterRecordSize];
  int32_t data = 5;
  Expect([&] { return ApplyFilterNow(r); }, 130, {0, 0, 0});
  Expect([&] { return ShowMessage(r, a); }, 134, {W(a)});
  Expect([&] { return ConfirmChoice(r, a, b, c); }, 135, {W(a), W(b), W(c)});
  Expect([&] { return RedrawImageArea(r, 0, 7, 640, 8); }, 138, {0, 7, 640, 8});
  // A null reply pointer travels as a zero word.
  Expect([&] { return SendHostCommand(r, a, nullptr); }, 139, {W(a), 0});
  Expect([&] { return SendHostCommand(r, buffer, buffer); }, 139, {W(buffer), W(buffer)});
  // The three panel wrappers share service 230 and differ in the first word: 3 raises, 20 draws
  // text, 21 fills.
  Expect([&] { return RaisePanelWindow(r, 77); }, 230, {3, 77});
  // The text pointer comes before the position.
  Expect([&] { return DrawPanelText(r, 77, a, 5, 260, 2); }, 230, {20, 77, W(a), 5, 260, 2, 0, 0});
  Expect([&] { return FillPanelRectangle(r, 77, 1, 256, 296, 271, 2, 0); }, 230,
         {21, 77, 1, 256, 296, 271, 2, 0});
  // The colour has its top bit set. Cast from an unsigned value, the expected word is
  // zero-extended where HostWord is wider than 32 bits, so a sign-extended one would fail.
  Expect([&] { return FillPanelRectangle(r, 77, 9, 3, 9, 20, 0, 0x80FF0010u); }, 230,
         {21, 77, 9, 3, 9, 20, 0, static_cast<HostWord>(0x80FF0010u)});
  Expect([&] { return StartPositionPicking(r); }, 328, {1, 0, 0});
  Expect([&] { return StopPositionPicking(r); }, 329, {0, 0, 0});
  Expect([&] { return WritePreference(r, a, b, c); }, 728, {W(a), W(b), W(c), 0, 0});
  Expect([&] { return ReadPreference(r, a, b, buffer, c, 255); }, 729,
         {W(a), W(b), W(buffer), W(c), 255});
  Expect([&] { return OpenKeyFile(r, a, 1); }, 738, {W(a), 1, 0, 0, 0, 0});
  Expect([&] { return CloseKeyFile(r, 0x4B01); }, 739, {0x4B01, 0, 0, 0, 0, 0});
  Expect([&] { return ReadFileKey(r, 12, a, b, buffer, c, 1023); }, 740,
         {12, W(a), W(b), W(buffer), W(c), 1023, 0, 0});
  Expect([&] { return WriteFileKey(r, 12, a, b, c); }, 741, {12, W(a), W(b), W(c), 0, 0, 0, 0, 0});
  Expect([&] { return PrepareFileRequester(r, requester); }, 928,
         {W(requester), 0, 0, 0, 0, 0, 0, 0});
  Expect([&] { return RunFileRequester(r, requester); }, 930, {W(requester), 0, 0, 0, 0, 0, 0, 0});
  Expect([&] { return ReleaseFileRequester(r, requester); }, 929,
         {W(requester), 0, 0, 0, 0, 0, 0, 0});
  Expect([&] { return RunOnAllProcessorsService(r, SomeWorker, 0, 479, &data); }, 968,
         {reinterpret_cast<HostWord>(SomeWorker), 0, 479, W(&data), 0, 0, 0, 0});
}

TEST_F(ServiceBlocks, NoRecordOrNoDispatchCallsNothing) {
  // The text must survive both refused calls, which shows that a wrapper without a host does not
  // even write a terminator.
  char reply[HostReplySize] = "kept";
  Answer = 9;
  EXPECT_EQ(ApplyFilterNow(nullptr), 0);
  EXPECT_EQ(SendHostCommand(nullptr, "TV_StrokeSize", reply), 0);
  // The second way to have no host: a record is there, but its dispatch function is null.
  FilterRecord empty{};
  EXPECT_EQ(ShowMessage(&empty, "x"), 0);
  EXPECT_EQ(ReadPreference(&empty, "a", "b", reply, "d", 255), 0);
  EXPECT_EQ(RunOnAllProcessorsService(&empty, SomeWorker, 0, 1, nullptr), 0);
  EXPECT_TRUE(Calls.empty());
  EXPECT_STREQ(reply, "kept");
}

TEST_F(ServiceBlocks, BuffersTheHostFillsEndInAZero) {
  WordsToRead = 0;
  // Four bytes more than the reply size, filled with a mark, show any write past the end.
  std::vector<char> reply(HostReplySize + 4, '#');
  FloodWord = 1;
  FloodBytes = HostReplySize;
  SendHostCommand(&Record, "TV_StrokeSize", reply.data());
  // The host left no zero in the reply, so this length needs the wrapper to have overwritten the
  // last byte.
  EXPECT_EQ(std::strlen(reply.data()), static_cast<size_t>(HostReplySize - 1));
  EXPECT_EQ(reply[HostReplySize], '#');

  std::vector<char> value(257, '#');
  FloodWord = 2;
  // The size argument of 255 leaves out the terminator: the buffer has 256 bytes, and byte 256 of
  // the vector is the guard.
  FloodBytes = 256;
  ReadPreference(&Record, "s", "k", value.data(), "d", 255);
  EXPECT_EQ(std::strlen(value.data()), 255u);
  EXPECT_EQ(value[256], '#');

  std::vector<char> key(1024, '#');
  // The buffer is word 3 here, because the file key's block begins with the file number.
  FloodWord = 3;
  FloodBytes = 1024;
  ReadFileKey(&Record, 1, "s", "k", key.data(), "d", 1023);
  EXPECT_EQ(std::strlen(key.data()), 1023u);

  std::vector<char> requester(FileRequesterRecordSize, 0);
  // No flooding this time: the path field is filled beforehand, and the wrapper must end it after
  // the host returns, whoever wrote it.
  FloodWord = -1;
  std::memset(requester.data() + FileRequesterPathOffset, 'p', FileRequesterPathRoom);
  RunFileRequester(&Record, requester.data());
  EXPECT_EQ(std::strlen(requester.data() + FileRequesterPathOffset), FileRequesterPathRoom - 1);
}

} // namespace
