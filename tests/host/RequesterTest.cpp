// The file requester (services 928, 930, 929): what the host reads from the
// record and how it writes the chosen path back.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using hostkit::HostSession;
using hostkit::RequesterShown;

namespace {

// Holds the raw bytes of one requester record, followed by sixteen guard bytes of 'G' that show a
// write past its end. The vector is not resized after construction, so prepare, run and release
// all pass the same address.
struct Requester {
  std::vector<uint8_t> Record = std::vector<uint8_t>(FileRequesterRecordSize + 16, 0);
  Requester(const char *title, const char *filter, const std::string &proposed) {
    HostWord titleWord = Word(title);
    // The title field is an address of four bytes. Where a word is wider it stays zero, which is
    // why the first test checks the title only when pointers have four bytes.
    if (sizeof(HostWord) == 4) std::memcpy(Record.data() + FileRequesterTitleOffset, &titleWord, 4);
    std::strcpy(reinterpret_cast<char *>(Record.data() + FileRequesterFilterOffset), filter);
    // The added one copies the closing zero too. Neither this copy nor the one above checks its
    // length, so the caller must pass texts shorter than their rooms.
    std::memcpy(Record.data() + FileRequesterPathOffset, proposed.c_str(), proposed.size() + 1);
    std::memset(Record.data() + FileRequesterRecordSize, 'G', 16);
  }
  // Reads up to the first zero, so the path field must hold a terminated text when this is called.
  std::string Path() const {
    return reinterpret_cast<const char *>(Record.data() + FileRequesterPathOffset);
  }
  bool GuardsIntact() const {
    for (size_t i = 0; i < 16; ++i)
      if (Record[FileRequesterRecordSize + i] != 'G') return false;
    return true;
  }
};

int32_t CallRequester(HostSession &session, Requester &r, int32_t service) {
  return CallService(session, service, {Word(r.Record.data())});
}

} // namespace

TEST(FileRequester, ChosenPathIsWrittenAtItsOffset) {
  HostSession session({});
  Requester r("Save Parameters", "*.light", "/presets/old.light");
  session.QueueRequesterPath("/presets/new scene.light");
  ASSERT_EQ(CallRequester(session, r, ServicePrepareRequester), 1);
  EXPECT_EQ(session.RequestersOpen(), 1);
  EXPECT_EQ(CallRequester(session, r, ServiceRunRequester), 1);
  EXPECT_EQ(r.Path(), "/presets/new scene.light");
  EXPECT_EQ(CallRequester(session, r, ServiceReleaseRequester), 1);
  EXPECT_EQ(session.RequestersOpen(), 0);
  ASSERT_EQ(session.RequesterRuns().size(), 1u);
  const RequesterShown &shown = session.RequesterRuns()[0];
  EXPECT_EQ(shown.Filter, "*.light");
  // The run keeps the path as it was proposed, although the record itself already holds the chosen
  // one.
  EXPECT_EQ(shown.ProposedPath, "/presets/old.light");
  if (sizeof(void *) == 4) {
    EXPECT_EQ(shown.Title, std::optional<std::string>("Save Parameters"));
  }
  EXPECT_TRUE(r.GuardsIntact());
}

TEST(FileRequester, CancelOrNoAnswerGivesZeroAndKeepsTheRecord) {
  HostSession session({});
  Requester r("t", "*.light", "/keep.light");
  CallRequester(session, r, ServicePrepareRequester);
  session.QueueRequesterCancel();
  // The queued cancel serves this run only, so the next one finds the queue empty.
  EXPECT_EQ(CallRequester(session, r, ServiceRunRequester), 0);
  EXPECT_EQ(CallRequester(session, r, ServiceRunRequester),
            0); // empty queue, no callback: cancelled
  EXPECT_EQ(r.Path(), "/keep.light");
  // With the queue empty the callback is asked. Its answer is built from the proposed path, so the
  // ".bak" result also proves that the two cancelled runs left the record alone.
  session.SetRequesterCallback([](const RequesterShown &shown) -> std::optional<std::string> {
    return shown.ProposedPath + ".bak";
  });
  EXPECT_EQ(CallRequester(session, r, ServiceRunRequester), 1);
  EXPECT_EQ(r.Path(), "/keep.light.bak");
}

TEST(FileRequester, PathThatDoesNotFitIsRefusedNotCut) {
  HostSession session({});
  Requester r("t", "*.light", "/keep.light");
  CallRequester(session, r, ServicePrepareRequester);
  // The room counts the closing zero, so a text of exactly FileRequesterPathRoom characters is one
  // byte too long.
  session.QueueRequesterPath(std::string(FileRequesterPathRoom, 'p')); // no room for the zero
  EXPECT_EQ(CallRequester(session, r, ServiceRunRequester), 0);
  EXPECT_EQ(r.Path(), "/keep.light");
  // One character less is the longest path that fits, its zero taking the last byte of the room.
  std::string longest(FileRequesterPathRoom - 1, 'q');
  session.QueueRequesterPath(longest);
  EXPECT_EQ(CallRequester(session, r, ServiceRunRequester), 1);
  EXPECT_EQ(r.Path(), longest);
  EXPECT_TRUE(r.GuardsIntact());
}

TEST(FileRequester, UnpreparedOrFailingRequesterAnswersZero) {
  HostSession session({});
  Requester r("t", "*.light", "");
  session.QueueRequesterPath("/x.light");
  EXPECT_EQ(CallRequester(session, r, ServiceRunRequester), 0); // not prepared
  EXPECT_EQ(CallRequester(session, r, ServiceReleaseRequester), 0);
  // A zero word stands where the record's address belongs.
  EXPECT_EQ(CallService(session, ServicePrepareRequester, {0}), 0);
  session.FailService(ServicePrepareRequester, 0);
  EXPECT_EQ(CallRequester(session, r, ServicePrepareRequester), 0);
  EXPECT_EQ(session.RequestersOpen(), 0);
  // A filter or proposed path without a zero is read only within its room.
  session.RestoreService(ServicePrepareRequester);
  // The whole room is filled, so the lengths checked below can come only from the host stopping at
  // the field's end.
  std::memset(r.Record.data() + FileRequesterFilterOffset, 'f', FileRequesterFilterRoom);
  std::memset(r.Record.data() + FileRequesterPathOffset, 'p', FileRequesterPathRoom);
  CallRequester(session, r, ServicePrepareRequester);
  CallRequester(session, r, ServiceRunRequester);
  // Taking the last run keeps the check independent of whether the refused run above was recorded.
  EXPECT_EQ(session.RequesterRuns().back().Filter.size(), FileRequesterFilterRoom);
  EXPECT_EQ(session.RequesterRuns().back().ProposedPath.size(), FileRequesterPathRoom);
}
