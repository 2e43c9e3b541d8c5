// The escape key polled by several render bands at once while another
// thread presses it; the poll is counted, not journaled.
#include "platform/toolbox/ToolboxUser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Polls the escape key through a live dialog, from one thread and from several, and compares the
// toolbox's count of polls with the number made. SetUp creates the dialog and then empties the
// journal, so a call count of 0 shows that polling adds no entry.
class ToolboxEscape : public ::testing::Test {
protected:
  void SetUp() override {
    TBUReset();
    TBCreateDialog(&Record, &Panel, 0, 0, 300, 273, 0, "", nullptr, 0, nullptr);
    ASSERT_NE(Panel, nullptr);
    TBUClearCalls();
  }
  void TearDown() override { TBUReset(); }
  FilterRecord Record{};
  TBDialog *Panel = nullptr;
};

TEST_F(ToolboxEscape, PressedUntilReleased) {
  EXPECT_EQ(TBTestEscape(Panel), 0);
  TBUSetEscape(1);
  // The key is a state, not an event: reading it does not use it up.
  EXPECT_NE(TBTestEscape(Panel), 0);
  EXPECT_NE(TBTestEscape(Panel), 0);
  TBUSetEscape(0);
  EXPECT_EQ(TBTestEscape(Panel), 0);
  EXPECT_EQ(TBUEscapeTestCount(), 4);
  EXPECT_EQ(TBUCallCount(), 0);
}

TEST_F(ToolboxEscape, NoLiveDialogNoEscape) {
  TBUSetEscape(1);
  EXPECT_EQ(TBTestEscape(nullptr), 0);
  TBDestroyAllDialogs(&Record);
  EXPECT_EQ(TBTestEscape(Panel), 0);
  // Polls with a null or destroyed dialog are counted as well.
  EXPECT_EQ(TBUEscapeTestCount(), 2);
}

TEST_F(ToolboxEscape, BandsOnOtherThreadsSeeAPressFromYetAnotherThread) {
  constexpr int Bands = 6;
  std::atomic<int> stopped{0};
  std::atomic<int> polls{0};
  std::vector<std::thread> bands;
  for (int b = 0; b < Bands; ++b)
    bands.emplace_back([&] {
      // Bounded: a band that never sees the press gives up after a while.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < deadline) {
        // Counted once per TBTestEscape call, so both totals must agree.
        polls.fetch_add(1);
        if (TBTestEscape(Panel) != 0) {
          stopped.fetch_add(1);
          return;
        }
        std::this_thread::yield();
      }
    });
  std::thread user([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    TBUSetEscape(1);
  });
  user.join();
  // All bands must have ended before the totals are compared, as a running one may have raised
  // polls but not yet made its call.
  for (std::thread &b : bands)
    b.join();
  EXPECT_EQ(stopped.load(), Bands);
  EXPECT_EQ(TBUEscapeTestCount(), polls.load());
  EXPECT_EQ(TBUCallCount(), 0);
  TBUReset();
  EXPECT_EQ(TBUEscapeTestCount(), 0);
}

} // namespace
