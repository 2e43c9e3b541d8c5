// A host session around a small fake plug-in: the record's link to its
// session, the journal, messages and their pump, picking, panel drawing,
// and the runs of service 130 for single frames and sequences.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using hostkit::ApplyRecord;
using hostkit::ChannelOrder;
using hostkit::HostImage;
using hostkit::HostSession;
using hostkit::JournalEntry;

namespace {

// The fake plug-in: logs its entry points; PI_Work marks the image's first
// pixel with the number of frames worked so far and asks for a redraw.
std::vector<std::string> Calls;
// One entry for each FakeMsg call, holding a copy of its eight data words, so the tests do not
// rely on the host's buffer after the call. These are globals because the entry points are plain
// functions that get no test object.
std::vector<std::vector<int32_t>> MessageData;
// What FakeSequenceStart answers; zero refuses the sequence.
int32_t SequenceStartAnswer = 1;
int32_t WorkCount = 0;
// Makes FakeWork ask for service 130 again while it is itself being run by it.
bool ApplyAgainFromWork = false;
// Starts at -1, which is neither the 0 of a refusal nor the 1 of a finished run, so a nested call
// that was never made can be told apart.
int32_t NestedApplyResult = -1;

int32_t SOLVANE_CDECL FakeSequenceStart(FilterRecord *, int32_t frames) {
  Calls.push_back("SequenceStart " + std::to_string(frames));
  return SequenceStartAnswer;
}
// std::to_string writes six decimals, so a position of 0.25 is logged as "Start 0.250000"; the
// expected logs depend on that form.
int32_t SOLVANE_CDECL FakeStart(FilterRecord *, double position, int32_t, int32_t) {
  Calls.push_back("Start " + std::to_string(position));
  return 1;
}
// Logs the size found in the image block, marks the pixels and calls back into the host through
// the record, as a plug-in would. The calls made here are nested inside the host's own apply,
// which the journal and nesting tests rely on.
int32_t SOLVANE_CDECL FakeWork(FilterRecord *record) {
  ++WorkCount;
  ImageBlock *image = record->Image;
  Calls.push_back("Work " + std::to_string(image->Width) + "x" + std::to_string(image->Height));
  // The mark is one byte, so it equals the frame count only up to 255. An image block may come
  // without pixels, hence the check.
  if (image->Pixels) image->Pixels[0] = uint8_t(WorkCount);
  HostWord block[8] = {0, 0, image->Width, image->Height};
  record->ServiceCall(record, ServiceRedrawArea, block);
  // The flag is not cleared here, so a host that did run the nested apply would come back to this
  // line again and again.
  if (ApplyAgainFromWork) {
    HostWord apply[8] = {};
    NestedApplyResult = record->ServiceCall(record, ServiceApplyFilter, apply);
  }
  return 1;
}
void SOLVANE_CDECL FakeFinish(FilterRecord *) { Calls.push_back("Finish"); }
void SOLVANE_CDECL FakeSequenceFinish(FilterRecord *) { Calls.push_back("SequenceFinish"); }
// Reads eight words whatever the code is, so the host must pad the data of each message to that
// length.
int32_t SOLVANE_CDECL FakeMsg(FilterRecord *, int32_t code, int32_t, int32_t *data) {
  Calls.push_back("Msg " + std::to_string(code));
  MessageData.emplace_back(data, data + 8);
  return 1;
}

// The fake's entry points, its log and answers fresh: each test is a new
// plug-in, whether the tests run alone or one after another in a process.
hostkit::PluginEntryPoints FakeEntry() {
  // The reset happens when this is called, so a test must set SequenceStartAnswer or
  // ApplyAgainFromWork after building its session, or the setting is lost.
  Calls.clear();
  MessageData.clear();
  SequenceStartAnswer = 1;
  WorkCount = 0;
  ApplyAgainFromWork = false;
  NestedApplyResult = -1;
  hostkit::PluginEntryPoints entry;
  // Open is left unset on purpose; the hook test uses it as an entry point that does not exist.
  entry.Work = FakeWork;
  entry.SequenceStart = FakeSequenceStart;
  entry.Start = FakeStart;
  entry.Finish = FakeFinish;
  entry.SequenceFinish = FakeSequenceFinish;
  entry.Msg = FakeMsg;
  return entry;
}

} // namespace

TEST(HostSession, RecordLeadsBackToItsSessionOnly) {
  // Lives outside the inner block so that it still holds the session's bytes after the session has
  // ended.
  FilterRecord copy;
  {
    HostSession session({});
    EXPECT_EQ(HostSession::FromRecord(&session.Record()), &session);
    // The copy has another address but leads to the same session, so the lookup must go by what
    // the record contains and not by where it lies.
    std::memcpy(&copy, &session.Record(), sizeof copy);
    EXPECT_EQ(HostSession::FromRecord(&copy), &session);
  }
  // The bytes of the copy have not changed since the lookup that succeeded. The host must
  // therefore know which sessions are alive and not simply follow a stored link.
  EXPECT_EQ(HostSession::FromRecord(&copy), nullptr); // the session is gone
  FilterRecord stranger{};
  HostWord block[8] = {Word("lost")};
  EXPECT_EQ(HostSession::FromRecord(&stranger), nullptr);
  // A record without a session still gets an answer, zero, so a plug-in calling with a wrong
  // record does not bring the process down.
  EXPECT_EQ(HostSession::Dispatch(&stranger, ServiceShowMessage, block), 0);
  EXPECT_EQ(HostSession::Dispatch(nullptr, ServiceShowMessage, block), 0);
}

TEST(HostSession, ChannelOrdersAndPacking) {
  // R, G, B and A are the byte positions of the channels within a pixel: in "BGRA" red is byte 2
  // and blue is byte 0. For texts that are not valid the positions are not looked at.
  struct Case {
    const char *Text;
    bool Valid;
    int8_t R, G, B, A;
  };
  const Case cases[] = {{"BGRA", true, 2, 1, 0, 3}, {"rgba", true, 0, 1, 2, 3},
                        {"ARGB", true, 1, 2, 3, 0}, {"RGBB", false, 0, 0, 0, 0},
                        {"RGB", false, 0, 0, 0, 0}, {"RGBAX", false, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    // A new session for each case, so an order accepted earlier cannot hide a refusal.
    HostSession session({});
    EXPECT_EQ(session.SetChannelOrder(c.Text), c.Valid) << c.Text;
    if (!c.Valid) continue;
    const FilterRecord &r = session.Record();
    EXPECT_EQ(r.RedIndex, c.R);
    EXPECT_EQ(r.GreenIndex, c.G);
    EXPECT_EQ(r.BlueIndex, c.B);
    EXPECT_EQ(r.AlphaIndex, c.A);
    uint32_t packed = session.PackRgba(10, 20, 30, 40);
    // Byte n of the pixel is bits 8n to 8n+7 of the packed word. For "BGRA", red 10 lands in bits
    // 16 to 23 and alpha 40 in bits 24 to 31, giving 0x280A141E.
    EXPECT_EQ((packed >> (8 * c.R)) & 0xFF, 10u);
    EXPECT_EQ((packed >> (8 * c.A)) & 0xFF, 40u);
    uint8_t rgba[4];
    session.UnpackRgba(packed, rgba);
    // Folds the four bytes into one number so that a single comparison covers them all. The
    // largest term, 40 * 16777216, still fits a 32-bit int.
    EXPECT_EQ(rgba[0] + rgba[1] * 256 + rgba[2] * 65536 + rgba[3] * 16777216,
              10 + 20 * 256 + 30 * 65536 + 40 * 16777216);
    // The order is accepted in either case but given back in capitals, so "rgba" must come back as
    // "RGBA". The cast is needed because toupper takes only values of unsigned char or EOF.
    std::string upper = c.Text;
    for (char &ch : upper)
      ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(session.Channels().Text(), upper);
  }
}

TEST(HostSession, JournalKeepsEveryWordAndTheTextsBehindThem) {
  HostSession session({});
  const char *status = "Frame time : 0.00 s  ";
  CallService(session, ServicePanelDrawing, {PanelDrawText, 77, Word(status), 5, 260, 2, 0, 0});
  CallService(session, ServiceWritePreference, {Word("Solvane"), Word("FORCE"), Word("20"), 0, 0});
  EXPECT_EQ(CallService(session, 4242, {1, 2, 3}), 0);
  // The service is known here, but the first word, which chooses the drawing operation, is not.
  EXPECT_EQ(CallService(session, ServicePanelDrawing, {99, 77}), 0);
  std::vector<JournalEntry> journal = session.Journal();
  ASSERT_EQ(journal.size(), 4u);
  EXPECT_EQ(journal[0].Words,
            (std::vector<HostWord>{PanelDrawText, 77, Word(status), 5, 260, 2, 0, 0}));
  // Texts runs parallel to Words: index 2 has the text behind the address, while index 3, the
  // plain number 5, has none.
  EXPECT_EQ(journal[0].Texts[2], std::optional<std::string>(status));
  EXPECT_FALSE(journal[0].Texts[3].has_value());
  EXPECT_EQ(journal[1].Words.size(), 5u);
  EXPECT_EQ(journal[1].Texts[1], std::optional<std::string>("FORCE"));
  EXPECT_EQ(journal[1].Texts[2], std::optional<std::string>("20"));
  // For a service the host does not know it cannot tell how many words belong to the call, so the
  // entry is kept without any, although three were passed.
  EXPECT_FALSE(journal[2].Known);
  EXPECT_TRUE(journal[2].Words.empty());
  // An unknown operation of a known service is marked in the same way as an unknown service.
  EXPECT_FALSE(journal[3].Known);
  session.ClearJournal();
  EXPECT_TRUE(session.Journal().empty());
}

TEST(HostSession, RedrawsFromWorkerThreadsAreRecordedAsSuch) {
  HostSession session({});
  // Made on the thread that built the session, so this entry is the one to compare the worker's
  // with.
  CallService(session, ServiceRedrawArea, {0, 0, 10, 10});
  std::thread worker([&] {
    for (int32_t y = 0; y < 100; ++y)
      CallService(session, ServiceRedrawArea, {0, y, 9, y});
  });
  // The lists are read only after the worker has ended, so all its calls are in them and nothing
  // is added meanwhile.
  worker.join();
  std::vector<hostkit::RedrawRequest> redraws = session.Redraws();
  ASSERT_EQ(redraws.size(), 101u);
  EXPECT_TRUE(redraws[0].OnHostThread);
  EXPECT_FALSE(redraws[1].OnHostThread);
  // The first redraw has index 0, so the worker's call for row y has index y + 1 and index 100 is
  // row 99. This holds only if the calls are kept in order.
  EXPECT_EQ(redraws[100].Y1, 99);
  EXPECT_FALSE(session.JournalOf(ServiceRedrawArea)[5].OnHostThread);
}

TEST(HostSession, MessagesAndConfirmationsAreShownInUtf8) {
  HostSession session({});
  std::vector<std::string> seen;
  session.SetMessageCallback([&](const std::string &text) { seen.push_back(text); });
  // The plug-in's texts are Latin-1, one byte a character. Each byte from 0x80 up becomes two in
  // UTF-8: 0xE9 turns into C3 A9 and 0xAB into C2 AB.
  CallService(session, ServiceShowMessage, {Word("Caf\xe9 \xab ok \xbb")});
  EXPECT_EQ(session.ShownMessages(),
            (std::vector<std::string>{"Caf\xc3\xa9 \xc2\xab ok \xc2\xbb"}));
  EXPECT_EQ(seen, session.ShownMessages());

  const char *question = "You're about to overwrite\nthe file a.light !\n";
  auto ask = [&] {
    return CallService(session, ServiceConfirm, {Word(question), Word("CONTINUE"), Word("CANCEL")});
  };
  // Queued answers are given out in order, one for each question: first 1, then 0.
  session.QueueConfirmAnswer(1);
  session.QueueConfirmAnswer(0);
  EXPECT_EQ(ask(), 1);
  EXPECT_EQ(ask(), 0);
  EXPECT_EQ(ask(), 0); // the default answer
  // The callback is reached because the queue is empty by now. It answers 7 to show that its value
  // goes back to the plug-in unchanged, not reduced to yes or no.
  session.SetConfirmCallback([](const std::string &, const std::string &first,
                                const std::string &) { return first == "CONTINUE" ? 7 : 0; });
  EXPECT_EQ(ask(), 7);
  // All four questions are kept, whether a queued answer, the default or the callback answered
  // them.
  EXPECT_EQ(session.ConfirmQuestions().size(), 4u);
  EXPECT_EQ(session.ConfirmQuestions()[0], question);
}

TEST(HostSession, PickingEndIsDeliveredByThePumpNotInsideTheService) {
  HostSession session(FakeEntry());
  CallService(session, ServiceStopPicking, {0, 0, 0}); // not picking: nothing to report
  EXPECT_EQ(session.PendingMessages(), 0u);
  CallService(session, ServiceStartPicking, {1, 0, 0});
  EXPECT_TRUE(session.PickingActive());
  CallService(session, ServiceStopPicking, {0, 0, 0});
  EXPECT_FALSE(session.PickingActive());
  EXPECT_TRUE(Calls.empty()); // nothing reached PI_Msg during the call
  EXPECT_EQ(session.PendingMessages(), 1u);
  // The pump returns the number of messages delivered, and only now does PI_Msg run. A plug-in is
  // thus not entered again while it is still waiting for its own service call to return.
  EXPECT_EQ(session.PumpMessages(), 1);
  EXPECT_EQ(Calls, (std::vector<std::string>{"Msg 1000"}));
}

TEST(HostSession, CanvasPositionsAreSixteenDotSixteenAndPadded) {
  HostSession session(FakeEntry());
  // Positions are sent as the value times 65536: 100.0 gives 6553600 and -0.5 gives -32768.
  session.PostCanvasPosition(100.0, -0.5);
  session.PostCanvasPosition(1e12, -1e12); // beyond 16.16: the ends of the range
  session.PostPanelClose(1);
  EXPECT_EQ(session.PumpMessages(), 3);
  ASSERT_EQ(MessageData.size(), 3u);
  // A position uses two words; the other six must arrive as zeros, not as leftovers.
  EXPECT_EQ(MessageData[0], (std::vector<int32_t>{6553600, -32768, 0, 0, 0, 0, 0, 0}));
  // Converting a double outside the range to int32_t is undefined in C++, so the host has to limit
  // the value before it converts.
  EXPECT_EQ(MessageData[1][0], INT32_MAX);
  EXPECT_EQ(MessageData[1][1], INT32_MIN);
  EXPECT_EQ(Calls, (std::vector<std::string>{"Msg 1002", "Msg 1002", "Msg 101"}));
  EXPECT_EQ(MessageData[2][0], 1);
}

TEST(HostSession, PumpDeliversNothingFromInsideAServiceCall) {
  HostSession session(FakeEntry());
  session.PostHostMessage(MessageOpen, 0);
  // Neither 0 nor a count, so the check below also fails if the callback never ran.
  int32_t pumped = -1;
  // The message callback runs while service ShowMessage is still at work, which makes this a pump
  // from inside a service call.
  session.SetMessageCallback([&](const std::string &) { pumped = session.PumpMessages(); });
  CallService(session, ServiceShowMessage, {Word("hello")});
  EXPECT_EQ(pumped, 0);
  // The message was held back, not dropped, so a later pump can still deliver it.
  EXPECT_EQ(session.PendingMessages(), 1u);
}

TEST(HostSession, PanelDrawingFillsPixelsAndKeepsTexts) {
  HostSession session({});
  session.SetChannelOrder("BGRA");
  // Taken before anything is drawn, as the colour that untouched or cleared pixels must have.
  const std::array<uint8_t, 4> face = session.PanelPixel(0, 0);
  EXPECT_EQ(face, (std::array<uint8_t, 4>{192, 192, 192, 255}));
  uint32_t colour = session.PackRgba(10, 20, 30, 255);
  CallService(session, ServicePanelDrawing,
              {PanelFillRectangle, 1, 7, 6, 5, 5, 0, HostWord(colour)});
  // The corners were given in reverse, (7,6) before (5,5), and both belong to the rectangle. It
  // covers columns 5 to 7 and rows 5 to 6, so (8,6) and (5,7) are the first pixels outside.
  EXPECT_EQ(session.PanelPixel(5, 5), (std::array<uint8_t, 4>{10, 20, 30, 255}));
  EXPECT_EQ(session.PanelPixel(7, 6), (std::array<uint8_t, 4>{10, 20, 30, 255}));
  EXPECT_EQ(session.PanelPixel(8, 6), face);
  EXPECT_EQ(session.PanelPixel(5, 7), face);

  CallService(session, ServicePanelDrawing,
              {PanelDrawText, 1, Word("Frame time : 1.00 s  "), 5, 260, 2, 0, 0});
  CallService(session, ServicePanelDrawing,
              {PanelDrawText, 1, Word("Time left : 00:00:09  "), 150, 260, 2, 0, 0});
  CallService(session, ServicePanelDrawing,
              {PanelDrawText, 1, Word("Frame time : 2.00 s  "), 5, 260, 2, 0, 0});
  // Three texts were drawn but two remain: the third has the same position as the first, (5,260),
  // and takes its place.
  ASSERT_EQ(session.PanelTexts().size(), 2u);
  EXPECT_EQ(session.PanelTextAt(5, 260)->Text, "Frame time : 2.00 s  ");
  // Clearing the status strip takes its texts away.
  CallService(session, ServicePanelDrawing, {PanelFillRectangle, 1, 1, 256, 296, 271, 2, 0});
  // The strip runs from (1,256) to (296,271), so it contains the starting points of both texts,
  // (5,260) and (150,260).
  EXPECT_TRUE(session.PanelTexts().empty());
  // The fill passed 2 in its seventh word and 0 as its colour, yet the face colour comes back.
  // With that 2 the colour word is not what gets painted.
  EXPECT_EQ(session.PanelPixel(100, 260), face);
  // Rectangles reaching outside the panel are clipped to it.
  CallService(session, ServicePanelDrawing,
              {PanelFillRectangle, 1, -1000, -1000, 100000, 100000, 0, HostWord(colour)});
  // The last pixel of the panel is painted, so clipping keeps the edge itself.
  EXPECT_EQ(session.PanelPixel(hostkit::PanelPixelWidth - 1, hostkit::PanelPixelHeight - 1),
            (std::array<uint8_t, 4>{10, 20, 30, 255}));
  CallService(session, ServicePanelDrawing, {PanelRaiseWindow, 1});
  EXPECT_EQ(session.RaiseCount(), 1);
}

TEST(HostSession, ApplyRendersOneFrameWithoutASequence) {
  HostSession session(FakeEntry());
  session.SetImage(HostImage::Filled(3, 2, 0xFF000000u));
  EXPECT_EQ(CallService(session, ServiceApplyFilter, {0, 0, 0}), 1);
  // With no sequence set, Work runs alone, without the start and finish calls that frame a
  // sequence.
  EXPECT_EQ(Calls, (std::vector<std::string>{"Work 3x2"}));
  ASSERT_EQ(session.Applies().size(), 1u);
  EXPECT_FALSE(session.Applies()[0].Sequence);
  EXPECT_EQ(session.Applies()[0].WorkResults, (std::vector<int32_t>{1}));
  // FakeWork wrote its mark through the image block and the session's image shows it, so the block
  // points at the session's own pixels and not at a copy.
  EXPECT_EQ(session.Image().Pixels[0], 1);
}

TEST(HostSession, SequenceRunsEveryFrameAtItsPosition) {
  HostSession session(FakeEntry());
  std::vector<int32_t> done;
  session.SetSequence(
      4,
      [](int32_t frame, HostImage &image) {
        // Each frame gets another width, so the sizes in the log prove that the image block is
        // brought up to date before each Work.
        image = HostImage::Filled(frame + 1, 2);
        return true;
      },
      [&](int32_t frame, const HostImage &image, int32_t result) {
        // The image handed back is the one loaded for this frame, after Work has run on it.
        EXPECT_EQ(image.Width, frame + 1);
        EXPECT_EQ(result, 1);
        done.push_back(frame);
      });
  ApplyRecord run = session.Apply();
  // The position is the frame number divided by the count: frame 1 of 4 is at 0.25 and the last at
  // 0.75, so 1.0 is not reached. Start and Finish enclose each Work, and the sequence calls
  // enclose the whole run.
  EXPECT_EQ(Calls, (std::vector<std::string>{
                       "SequenceStart 4", "Start 0.000000", "Work 1x2", "Finish", "Start 0.250000",
                       "Work 2x2", "Finish", "Start 0.500000", "Work 3x2", "Finish",
                       "Start 0.750000", "Work 4x2", "Finish", "SequenceFinish"}));
  EXPECT_EQ(done, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(run.Sequence);
  EXPECT_EQ(run.FramesRendered, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(HostSession, RefusedSequenceRendersNothing) {
  HostSession session(FakeEntry());
  // Must come after FakeEntry, which sets the answer back to 1.
  SequenceStartAnswer = 0;
  session.SetSequence(3, [](int32_t, HostImage &image) {
    image = HostImage::Filled(1, 1);
    return true;
  });
  ApplyRecord run = session.Apply();
  // The refusal ends the run at once: no frame is started, and SequenceFinish is not called for a
  // sequence that never began.
  EXPECT_EQ(Calls, (std::vector<std::string>{"SequenceStart 3"}));
  EXPECT_EQ(run.SequenceStartResult, 0);
  EXPECT_TRUE(run.FramesRendered.empty());
}

TEST(HostSession, PartOfASequenceKeepsEachFramesPosition) {
  HostSession session(FakeEntry());
  std::vector<HostImage> frames(4, HostImage::Filled(2, 2));
  session.SetSequence(
      4,
      [&](int32_t frame, HostImage &image) {
        image = frames[size_t(frame)];
        return true;
      },
      nullptr, 1, 2);
  // The last two arguments above are the first and last frame to render, both included. The null
  // before them means that no one is handed the finished frames.
  ApplyRecord run = session.Apply();
  EXPECT_EQ(run.FramesRendered, (std::vector<int32_t>{1, 2}));
  // SequenceStart still hears the full count of 4, and frame 1 keeps its position 1/4 instead of
  // starting again at 0. A part rendered alone thus matches the same frames of a full run.
  EXPECT_EQ(Calls,
            (std::vector<std::string>{"SequenceStart 4", "Start 0.250000", "Work 2x2", "Finish",
                                      "Start 0.500000", "Work 2x2", "Finish", "SequenceFinish"}));
}

TEST(HostSession, FrameListIsReplacedByTheLitFrames) {
  HostSession session(FakeEntry());
  std::vector<HostImage> frames(3, HostImage::Filled(2, 1, 0));
  // The session gets the address of the list and writes the results into it, so the list must stay
  // alive until the run is over.
  session.SetSequence(&frames);
  session.Apply();
  // The frames start out as zeros and FakeWork writes its running count, so frame 0 must hold 1
  // and frame 2 must hold 3. A frame left out or stored in the wrong place breaks this.
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(frames[size_t(i)].Pixels[0], i + 1) << i;
}

TEST(HostSession, ApplyAskedForDuringARenderIsNotRunAgain) {
  HostSession session(FakeEntry());
  session.SetImage(HostImage::Filled(1, 1));
  ApplyAgainFromWork = true;
  EXPECT_EQ(CallService(session, ServiceApplyFilter, {0, 0, 0}), 1);
  // One run only: the nested request did not reach Work a second time.
  EXPECT_EQ(WorkCount, 1);
  EXPECT_EQ(NestedApplyResult, 0);
  // The outer call is journaled before the calls made inside it.
  std::vector<JournalEntry> journal = session.Journal();
  // The outer apply, the redraw from FakeWork and the nested apply make three. A refused call is
  // journaled like the others.
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].Service, ServiceApplyFilter);
  EXPECT_EQ(journal[1].Service, ServiceRedrawArea);
  EXPECT_EQ(journal[2].Service, ServiceApplyFilter);
}

TEST(HostSession, FailedServicesAnswerTheirValueAndDoNothing) {
  HostSession session({});
  // The value 5 differs from the 1 this service gives when it works, so the answer can come only
  // from the forced failure.
  session.FailService(ServiceShowMessage, 5);
  EXPECT_EQ(CallService(session, ServiceShowMessage, {Word("hidden")}), 5);
  EXPECT_TRUE(session.ShownMessages().empty());
  ASSERT_EQ(session.JournalOf(ServiceShowMessage).size(), 1u);
  // The journal records the forced answer, which is what the plug-in really received.
  EXPECT_EQ(session.JournalOf(ServiceShowMessage)[0].Result, 5);
  session.RestoreService(ServiceShowMessage);
  EXPECT_EQ(CallService(session, ServiceShowMessage, {Word("shown")}), 1);
  EXPECT_EQ(session.ShownMessages().size(), 1u);
}

TEST(HostSession, Latin1TextsBecomeUtf8) {
  EXPECT_EQ(hostkit::Latin1ToUtf8("plain"), "plain");
  // The literal is split because a hex escape takes in all hex digits that follow it: in one
  // piece, the 'a' of "ais" would become part of the escape.
  EXPECT_EQ(hostkit::Latin1ToUtf8("fran\xe7"
                                  "ais"),
            "fran\xc3\xa7"
            "ais");
  // These are the highest Latin-1 byte and the lowest one that needs two bytes: 0xFF gives C3 BF
  // and 0x80 gives C2 80.
  EXPECT_EQ(hostkit::Latin1ToUtf8("\xff\x80"), "\xc3\xbf\xc2\x80");
  EXPECT_EQ(hostkit::Latin1ToUtf8(""), "");
}

TEST(HostSession, RecordingOffKeepsNothingButServesOn) {
  HostSession session({});
  session.SetRecording(false);
  CallService(session, ServiceRedrawArea, {0, 0, 1, 1});
  CallService(session, ServiceWritePreference, {Word("S"), Word("K"), Word("v")});
  EXPECT_TRUE(session.Journal().empty());
  EXPECT_TRUE(session.Redraws().empty());
  // The write took effect in the store although no trace of the call was kept.
  EXPECT_EQ(session.Preferences().Get("S", "K"), "v");
  session.SetRecording(true);
  CallService(session, ServiceRedrawArea, {0, 0, 1, 1});
  // Only the call made after switching recording back on is there; the earlier two are not added
  // later.
  EXPECT_EQ(session.Journal().size(), 1u);
}

TEST(HostSession, ImageBlockAlwaysCoversItsStatedSize) {
  HostSession session({});
  // Only the size is changed here, not the pixels, so the sync has to make the buffer fit: 4 * 3
  // pixels of 4 bytes are 48.
  session.Image().Width = 4;
  session.Image().Height = 3;
  session.SyncImageBlock();
  const ImageBlock *block = session.Record().Image;
  EXPECT_EQ(block->Width, 4);
  EXPECT_EQ(block->Height, 3);
  EXPECT_EQ(session.Image().Pixels.size(), 48u);
  // Growing the vector may move its storage, so the block's pointer must be set again after the
  // resize.
  EXPECT_EQ(block->Pixels, session.Image().Pixels.data());
  session.Image().Width = -2; // a hostile size reaches the plug-in as it is
  session.SyncImageBlock();
  // The block pointer fetched before is used again, so a sync updates the same block and does not
  // replace it.
  EXPECT_EQ(block->Width, -2);
  // No buffer can match a negative width, so the pixels stay as they were.
  EXPECT_EQ(session.Image().Pixels.size(), 48u);
}

TEST(HostSession, ApplyFromAnotherThreadIsRefused) {
  HostSession session(FakeEntry());
  session.SetImage(HostImage::Filled(1, 1));
  int32_t answer = -1;
  // The session belongs to the thread that built it, and this call comes from another one.
  std::thread other([&] { answer = CallService(session, ServiceApplyFilter, {0, 0, 0}); });
  other.join();
  EXPECT_EQ(answer, 0);
  // Zero alone could also be an answer from a failed run; the untouched count shows that the
  // plug-in was never entered.
  EXPECT_EQ(WorkCount, 0);
}

namespace {
int32_t SOLVANE_CDECL OpenWell(FilterRecord *record) {
  // Static because the record keeps this address after the function has returned.
  static int32_t data[1025];
  std::strcpy(record->PluginName, "Solvane");
  record->PluginData = data;
  record->PluginDataSize = int32_t(sizeof data);
  return 1;
}
int32_t SOLVANE_CDECL OpenBadly(FilterRecord *record) {
  // Fills the name to its last byte and leaves no room for a zero, the case VerifyOpened has to
  // notice.
  std::memset(record->PluginName, 'x', sizeof record->PluginName);
  return 1;
}
} // namespace

TEST(HostSession, OpenedRecordIsChecked) {
  // Only Open is filled in below; the other entry points stay unset.
  hostkit::PluginEntryPoints good, bad;
  good.Open = OpenWell;
  bad.Open = OpenBadly;
  std::string problem;
  HostSession fine(good);
  EXPECT_FALSE(fine.VerifyOpened(problem)); // not opened yet: no name
  EXPECT_EQ(fine.Open(), 1);
  EXPECT_TRUE(fine.VerifyOpened(problem)) << problem;
  EXPECT_EQ(fine.PluginNameText(), "Solvane");
  HostSession broken(bad);
  broken.Open();
  EXPECT_FALSE(broken.VerifyOpened(problem));
  EXPECT_NE(problem.find("not terminated"), std::string::npos);
  // Reading the name stops at the end of its 128-byte field even though no zero was found.
  EXPECT_EQ(broken.PluginNameText(), std::string(128, 'x'));
}

TEST(HostSession, EntryPointHookSeesEveryCallIncludingThoseInsideApply) {
  HostSession session(FakeEntry());
  std::vector<std::string> seen;
  session.SetEntryPointHook([&](const char *name, bool before) {
    // A plus marks the moment before a call and a minus the moment after, so the list shows order
    // and pairing.
    seen.push_back(std::string(before ? "+" : "-") + name);
  });
  session.SetSequence(1, [](int32_t, HostImage &image) {
    image = HostImage::Filled(1, 1);
    return true;
  });
  CallService(session, ServiceApplyFilter, {0, 0, 0});
  session.Open(); // no such entry point: not called, not seen
  // Each plus is followed directly by its own minus: the entry points run one after another, not
  // inside each other.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"+PI_SequenceStart", "-PI_SequenceStart", "+PI_Start",
                                      "-PI_Start", "+PI_Work", "-PI_Work", "+PI_Finish",
                                      "-PI_Finish", "+PI_SequenceFinish", "-PI_SequenceFinish"}));
}

TEST(HostSession, ImageSizesAreCheckedBeforeAnythingIsAllocated) {
  size_t bytes = 0;
  EXPECT_TRUE(HostImage::ByteCount(1920, 1080, bytes));
  // The first factor is made a size_t so that the whole product is worked out in that type; here
  // it is 8294400.
  EXPECT_EQ(bytes, size_t(1920) * 1080 * 4);
  EXPECT_FALSE(HostImage::ByteCount(-1, 5, bytes));
  EXPECT_FALSE(HostImage::ByteCount(5, -1, bytes));
  // The exact product is 2^64 - 2^34 + 4, which a 64-bit size_t could just hold, so testing only
  // for a wrap would not refuse it.
  EXPECT_FALSE(HostImage::ByteCount(INT32_MAX, INT32_MAX, bytes));          // 2^64 bytes
  // 65536 * 65536 * 4 is 2^34, too much for a size_t of 32 bits, so the expected answer depends on
  // the build.
  EXPECT_EQ(HostImage::ByteCount(65536, 65536, bytes), sizeof(size_t) > 4); // 16 GiB
  HostImage refused = HostImage::Filled(-3, 4);
  // The refused size is not kept: an image that could not be made has width zero and no pixels.
  EXPECT_EQ(refused.Width, 0);
  EXPECT_TRUE(refused.Pixels.empty());
}
