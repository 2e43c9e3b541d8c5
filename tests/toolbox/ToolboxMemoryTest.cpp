// The toolbox's memory check: blocks counted per FilterRecord, leaks, double
// and unknown releases, injected allocation failures, and concurrent use.
#include "platform/toolbox/ToolboxUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Plays a plug-in's memory calls against two records. TBInit chooses the record that later blocks
// and faults are charged to, and verifie_memoire answers 1 only while its record has neither live
// blocks nor faults. The toolbox keeps this state outside the fixture, and some tests leave blocks
// or faults behind on purpose, so TBUReset runs both before and after each test.
class ToolboxMemory : public ::testing::Test {
protected:
  void SetUp() override { TBUReset(); }
  void TearDown() override { TBUReset(); }
  FilterRecord RecordA{};
  FilterRecord RecordB{};
};

TEST_F(ToolboxMemory, BlocksCountAgainstTheRecordOfTheLastInitAndAreReleasedByTheirOwn) {
  TBInit(&RecordA, 1.0);
  void *a1 = alloue_memoire(4100);
  void *a2 = alloue_memoire(16);
  TBInit(&RecordB, 1.0);
  // Charged to B, because the second TBInit made it the current record; A keeps its two blocks.
  void *b1 = alloue_memoire(8);
  ASSERT_NE(a1, nullptr);
  ASSERT_NE(a2, nullptr);
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(TBULiveAllocations(&RecordA), 2);
  EXPECT_EQ(TBULiveAllocations(&RecordB), 1);

  // Released while B is current: still taken off A's count.
  libere_memoire(a1);
  libere_memoire(a2);
  EXPECT_EQ(TBULiveAllocations(&RecordA), 0);
  EXPECT_EQ(verifie_memoire(&RecordA), 1);
  EXPECT_EQ(verifie_memoire(&RecordB), 0); // b1 is still live
  libere_memoire(b1);
  EXPECT_EQ(verifie_memoire(&RecordB), 1);
}

TEST_F(ToolboxMemory, BlocksAreUsableAndDistinct) {
  TBInit(&RecordA, 1.0);
  auto *p = static_cast<unsigned char *>(alloue_memoire(4100));
  // A request for 0 bytes still gives a block with an address of its own, and it has to be
  // released like the others.
  auto *q = static_cast<unsigned char *>(alloue_memoire(0));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(p, q);
  for (int k = 0; k < 4100; ++k)
    p[k] = static_cast<unsigned char>(k);
  // Checks the last byte of the block: 4099 is 16 * 256 + 3, so it holds 3.
  EXPECT_EQ(p[4099], static_cast<unsigned char>(4099));
  libere_memoire(p);
  libere_memoire(q);
  EXPECT_EQ(verifie_memoire(&RecordA), 1);
}

TEST_F(ToolboxMemory, LeakFailsTheCheck) {
  TBInit(&RecordA, 1.0);
  // The pointer is dropped on purpose; the reset in TearDown makes the toolbox forget the block.
  ASSERT_NE(alloue_memoire(32), nullptr);
  EXPECT_EQ(verifie_memoire(&RecordA), 0);
  EXPECT_EQ(TBULiveAllocations(&RecordA), 1);
}

TEST_F(ToolboxMemory, DoubleReleaseFailsTheCheckOfTheCurrentRecordOnly) {
  TBInit(&RecordB, 1.0);
  void *b = alloue_memoire(8);
  TBInit(&RecordA, 1.0);
  void *a = alloue_memoire(8);
  libere_memoire(a);
  EXPECT_EQ(verifie_memoire(&RecordA), 1);
  // The second release turns the check to 0 while the live count stays at 0 and does not go
  // negative, so a fault is recorded apart from the count.
  libere_memoire(a);
  EXPECT_EQ(verifie_memoire(&RecordA), 0);
  EXPECT_EQ(TBULiveAllocations(&RecordA), 0);
  // The fault stays with A even after TBExit, as PI_Close releases after it.
  TBExit(&RecordA);
  EXPECT_EQ(verifie_memoire(&RecordA), 0);
  // B's block comes back while A was the last record initialised, and A's fault does not spoil B's
  // check.
  libere_memoire(b);
  EXPECT_EQ(verifie_memoire(&RecordB), 1);
}

TEST_F(ToolboxMemory, ReleaseOfABlockTheToolboxNeverGaveIsAFault) {
  TBInit(&RecordA, 1.0);
  int local = 0;
  // The toolbox must recognise the address as not its own; passing it on to the heap would be
  // undefined behaviour.
  libere_memoire(&local);
  EXPECT_EQ(verifie_memoire(&RecordA), 0);
}

TEST_F(ToolboxMemory, ReleaseOfNullIsNoFault) {
  TBInit(&RecordA, 1.0);
  libere_memoire(nullptr);
  EXPECT_EQ(verifie_memoire(&RecordA), 1);
}

TEST_F(ToolboxMemory, InjectedFailuresAnswerNullAndCountNothing) {
  TBInit(&RecordA, 1.0);
  // The number counts failing calls: the next two answer null and the third succeeds.
  TBUFailAllocations(2);
  EXPECT_EQ(alloue_memoire(4100), nullptr);
  EXPECT_EQ(alloue_memoire(4100), nullptr);
  EXPECT_EQ(TBULiveAllocations(&RecordA), 0);
  void *block = alloue_memoire(4100);
  EXPECT_NE(block, nullptr);
  libere_memoire(block);
  EXPECT_EQ(verifie_memoire(&RecordA), 1);
}

TEST_F(ToolboxMemory, ResetForgetsLiveBlocksAndFaults) {
  TBInit(&RecordA, 1.0);
  ASSERT_NE(alloue_memoire(8), nullptr);
  // This address was never given out, so the reset has a fault to forget as well as a live block.
  libere_memoire(&RecordB);
  TBUReset();
  EXPECT_EQ(TBULiveAllocations(&RecordA), 0);
  EXPECT_EQ(verifie_memoire(&RecordA), 1);
}

TEST_F(ToolboxMemory, CallsAreJournaledWithTheirIntegerArguments) {
  TBInit(&RecordA, 1.0);
  void *block = alloue_memoire(4100);
  libere_memoire(block);
  verifie_memoire(&RecordA);
  TBExit(&RecordA);
  // Pointers and the real 1.0 leave no trace in the texts; the size 4100 is the only argument that
  // shows.
  std::vector<std::string> expected = {"TBInit", "alloue_memoire 4100", "libere_memoire",
                                       "verifie_memoire", "TBExit"};
  ASSERT_EQ(TBUCallCount(), static_cast<int32_t>(expected.size()));
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_STREQ(TBUCallAt(static_cast<int32_t>(k)), expected[k].c_str());
  EXPECT_EQ(TBUCallAt(static_cast<int32_t>(expected.size())), nullptr);
  TBUClearCalls();
  EXPECT_EQ(TBUCallCount(), 0);
}

TEST_F(ToolboxMemory, ConcurrentAllocationsAreAllCountedAndJournaled) {
  TBInit(&RecordA, 1.0);
  constexpr int Threads = 4, Rounds = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([] {
      for (int k = 0; k < Rounds; ++k) {
        void *block = alloue_memoire(64);
        // Skipping a null block would also leave out its release entry, and the total below would
        // come out short.
        if (block != nullptr) libere_memoire(block);
      }
    });
  // The check and the count are final only when every worker has ended.
  for (std::thread &w : workers)
    w.join();
  EXPECT_EQ(verifie_memoire(&RecordA), 1);
  // One TBInit, 4 * 500 pairs of allocation and release, and one verifie_memoire make 4002
  // entries.
  EXPECT_EQ(TBUCallCount(), 1 + Threads * Rounds * 2 + 1);
}

TEST_F(ToolboxMemory, AboutBoxKeepsItsTextAndAnswersOne) {
  EXPECT_STREQ(TBULastAboutText(), "");
  EXPECT_EQ(TBAboutBox(&RecordA, "Solvane V1.20\nthanks"), 1);
  EXPECT_STREQ(TBULastAboutText(), "Solvane V1.20\nthanks");
  // A null text replaces the earlier one with an empty string, so nothing stale remains.
  EXPECT_EQ(TBAboutBox(&RecordA, nullptr), 1);
  EXPECT_STREQ(TBULastAboutText(), "");
}

} // namespace
