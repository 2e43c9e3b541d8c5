// Service 968: every row in exactly one band for many band layouts and
// thread counts, bands really running at once, results and odd requests.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using hostkit::HostSession;

namespace {

// Hands the host's run-on-all-processors service small worker functions that record what they were
// given, then compares that record with the bands the session reports. RunAll packs the worker,
// the row range and a data pointer into the service's words, and the pointer comes back to the
// worker as its last argument, carrying results from the host's threads to the test. Bands may
// overlap in time, so what the workers change is atomic. Processor count, band sizes and hooks are
// set before the call they should affect, and results are read after it returns.
struct Coverage {
  // Row number that belongs to Visits[0]: for rows 17 to 500 there are 484 counters, and row 17
  // uses index 0.
  int32_t First = 0;
  std::vector<std::atomic<int32_t>> Visits;
  std::atomic<int32_t> Calls{0};
  int32_t FailRow = -1; // the band holding this row answers 0
  // The counters get their final number here, because a vector of atomics cannot grow: its
  // elements can be neither copied nor moved.
  explicit Coverage(int32_t first, int32_t last) : First(first), Visits(size_t(last - first + 1)) {}
};

int32_t SOLVANE_CDECL CountRows(int32_t ignored, int32_t first, int32_t last, void *data) {
  auto *c = static_cast<Coverage *>(data);
  // A band called with another first argument counts nothing, so the mistake shows both as answer
  // 0 and as rows without a visit.
  if (ignored != 0) return 0;
  c->Calls.fetch_add(1);
  for (int32_t y = first; y <= last; ++y)
    c->Visits[size_t(y - c->First)].fetch_add(1);
  // The rows are counted before the answer is chosen, so a band made to fail still shows that it
  // ran.
  return (c->FailRow >= first && c->FailRow <= last) ? 0 : 1;
}

int32_t RunAll(HostSession &session, BandWorkerFunction worker, int32_t first, int32_t last,
               void *data) {
  return CallService(session, ServiceRunOnAllProcessors,
                     {Word(reinterpret_cast<void *>(worker)), first, last, Word(data), 0, 0, 0, 0});
}

int32_t SOLVANE_CDECL CountNothing(int32_t, int32_t, int32_t, void *) { return 1; }

} // namespace

TEST(AllProcessors, EveryRowInExactlyOneBand) {
  const int32_t threadCounts[] = {1, 2, 3, 8, 15};
  const std::pair<int32_t, int32_t> ranges[] = {{0, 0}, {0, 1079}, {5, 6}, {0, 99}, {17, 500}};
  // An empty layout leaves the split to the host. {3, 1, 50} over rows 0 to 99 gives 0-2, 3, 4-53
  // and 54-99, the last size repeating until it is cut. Sizes of 0 and -2 must not lose or repeat
  // a row either.
  const std::vector<std::vector<int32_t>> layouts = {{}, {1}, {7}, {3, 1, 50}, {1000}, {0, -2, 4}};
  for (int32_t threads : threadCounts)
    for (auto [first, last] : ranges)
      for (const std::vector<int32_t> &layout : layouts) {
        HostSession session({});
        session.SetProcessorCount(threads);
        session.SetBandSizes(layout);
        Coverage c(first, last);
        ASSERT_EQ(RunAll(session, CountRows, first, last, &c), 1);
        for (size_t i = 0; i < c.Visits.size(); ++i)
          ASSERT_EQ(c.Visits[i].load(), 1) << "row " << first + int32_t(i) << " threads " << threads
                                           << " layout size " << layout.size();
        std::vector<HostSession::Band> bands = session.LastBands();
        // Ties the session's own list of bands to the calls the worker really received.
        ASSERT_EQ(int32_t(bands.size()), c.Calls.load());
        for (const HostSession::Band &band : bands) {
          EXPECT_LE(band.First, band.Last);
          EXPECT_GE(band.Thread, 0);
          EXPECT_LT(band.Thread, threads);
        }
      }
}

TEST(AllProcessors, OwnBandsShrinkToSingleRowsSoThatThreadsEndTogether) {
  HostSession session({});
  session.SetProcessorCount(15);
  // 1080 rows on 15 threads are 72 rows each, so the first band may hold at most 18.
  auto bands = session.PlanBands(0, 1079);
  ASSERT_FALSE(bands.empty());
  EXPECT_EQ(bands.front().first, 0);
  EXPECT_EQ(bands.back().second, 1079);
  // No band is larger than a quarter of a thread's even share, none follows
  // a smaller one, and the last threads' worth are single rows.
  EXPECT_LE(bands.front().second - bands.front().first + 1, 1080 / 15 / 4);
  for (size_t i = 1; i < bands.size(); ++i) {
    // Each band starts right after the one before it; with the fixed first and last rows this
    // proves there is no gap and no overlap.
    EXPECT_EQ(bands[i].first, bands[i - 1].second + 1);
    EXPECT_LE(bands[i].second - bands[i].first, bands[i - 1].second - bands[i - 1].first);
  }
  // Must stop the test when it fails: with fewer than 60 bands the unsigned subtraction below
  // would wrap round to a huge index.
  ASSERT_GE(bands.size(), size_t(15 * 4));
  for (size_t i = bands.size() - 15 * 4; i < bands.size(); ++i)
    EXPECT_EQ(bands[i].first, bands[i].second) << "band " << i;
  // Few enough that handing them out costs nothing worth counting.
  EXPECT_LE(bands.size(), size_t(15 * 20));
  // After 10 rows the size 20 is used four times, up to row 89, which leaves ten rows for the
  // sixth band.
  session.SetBandSizes({10, 20});
  bands = session.PlanBands(0, 99);
  ASSERT_EQ(bands.size(), 6u);
  EXPECT_EQ(bands[0], std::make_pair(0, 9));
  EXPECT_EQ(bands[1], std::make_pair(10, 29));
  EXPECT_EQ(bands[4], std::make_pair(70, 89)); // the last size repeats
  EXPECT_EQ(bands[5], std::make_pair(90, 99)); // and is cut at the end
}

namespace {
struct Meeting {
  std::atomic<int32_t> InFlight{0};
  std::atomic<int32_t> MostAtOnce{0};
};
// Waits (up to twenty seconds: on a busy machine the other thread may wait
// long for a processor) until another band runs at the same time.
int32_t SOLVANE_CDECL MeetAnotherBand(int32_t, int32_t, int32_t, void *data) {
  auto *m = static_cast<Meeting *>(data);
  int32_t now = m->InFlight.fetch_add(1) + 1;
  int32_t seen = m->MostAtOnce.load();
  while (now > seen && !m->MostAtOnce.compare_exchange_weak(seen, now)) {
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (m->MostAtOnce.load() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  m->InFlight.fetch_sub(1);
  return 1;
}
} // namespace

TEST(AllProcessors, BandsRunAtTheSameTimeOnSeveralThreads) {
  HostSession session({});
  session.SetProcessorCount(4);
  session.SetBandSizes({1});
  Meeting m;
  EXPECT_EQ(RunAll(session, MeetAnotherBand, 0, 7, &m), 1);
  EXPECT_GE(m.MostAtOnce.load(), 2);
}

TEST(AllProcessors, AnyBandAnsweringZeroMakesTheAnswerZeroButAllBandsRun) {
  HostSession session({});
  session.SetProcessorCount(3);
  session.SetBandSizes({4});
  Coverage c(0, 39);
  // Bands of four put row 13 into rows 12 to 15, so exactly one of the ten bands answers 0.
  c.FailRow = 13;
  EXPECT_EQ(RunAll(session, CountRows, 0, 39, &c), 0);
  for (auto &v : c.Visits)
    EXPECT_EQ(v.load(), 1);
  int32_t zeros = 0;
  for (const HostSession::Band &band : session.LastBands())
    zeros += band.Result == 0;
  EXPECT_EQ(zeros, 1);
}

TEST(AllProcessors, OddRequests) {
  HostSession session({});
  session.SetProcessorCount(0); // taken as one thread
  Coverage c(0, 9);
  EXPECT_EQ(RunAll(session, CountRows, 0, 9, &c), 1);
  for (auto &v : c.Visits)
    EXPECT_EQ(v.load(), 1);
  Coverage none(0, 0);
  EXPECT_EQ(RunAll(session, CountRows, 5, 4, &none), 1); // no rows, no band
  EXPECT_EQ(none.Calls.load(), 0);
  // A null worker is answered with 0 and never called.
  EXPECT_EQ(RunAll(session, nullptr, 0, 9, &c), 0);
  // Rows at the ends of the 32-bit range do not overflow the split.
  session.SetBandSizes({INT32_MAX});
  auto bands = session.PlanBands(INT32_MAX - 2, INT32_MAX);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0], std::make_pair(INT32_MAX - 2, INT32_MAX));
  session.SetBandSizes({1});
  // The last band ends at INT32_MAX, where stepping to a next row would overflow.
  EXPECT_EQ(session.PlanBands(INT32_MAX - 2, INT32_MAX).size(), 3u);
}

// Every call must pass rows of the image and the plug-in's one user data
// word: a real host may split, check or log the rows as the image's. The
// stand-in host reports each call that does not, and still runs its bands.
TEST(AllProcessors, CallsOutsideTheContractAreReported) {
  struct Case {
    int32_t First, Last;
    int Data;          // 0: none, 1: the first call's, 2: another
    const char *Fault; // null: none
  } cases[] = {
      {0, 63, 1, nullptr},
      {10, 20, 1, nullptr},
      {0, 63, 1, nullptr},
      {-1, 63, 1, "outside the image's rows 0 to 63"},
      {0, 64, 1, "outside the image's rows 0 to 63"},
      {0, 129, 1, "outside the image's rows 0 to 63"}, // units of a preparation as rows
      {6, 4, 1, "outside the image's rows"},
      {0, 63, 0, "no user data"},
      {0, 63, 2, "user data other than the first call's"},
  };
  HostSession session({});
  session.SetImage(hostkit::HostImage::Filled(8192, 64));
  session.SetProcessorCount(3);
  Coverage first(-1, 200), other(-1, 200), unused(0, 0);
  size_t faults = 0;
  for (const Case &c : cases) {
    Coverage *counted = c.Data == 0 ? &unused : c.Data == 1 ? &first : &other;
    const int32_t callsBefore = counted->Calls.load();
    if (c.Data == 0)
      RunAll(session, CountNothing, c.First, c.Last, nullptr);
    else
      RunAll(session, CountRows, c.First, c.Last, counted);
    const std::vector<std::string> reported = session.AllProcessorsFaults();
    const std::string what = std::to_string(c.First) + " to " + std::to_string(c.Last);
    if (c.Fault == nullptr) {
      EXPECT_EQ(reported.size(), faults) << what;
    } else {
      ASSERT_EQ(reported.size(), faults + 1) << what;
      EXPECT_NE(reported.back().find(c.Fault), std::string::npos) << reported.back();
      EXPECT_NE(reported.back().find("rows " + what), std::string::npos) << reported.back();
    }
    faults = reported.size();
    if (c.Data != 0 && c.Last >= c.First && c.First >= 0) {
      EXPECT_GT(counted->Calls.load(), callsBefore) << what << ": the bands still run";
    }
  }
  // An image without rows gets the call of no rows, 0 to -1.
  HostSession empty({});
  empty.SetImage(hostkit::HostImage::Filled(5, 0));
  Coverage none(0, 0);
  RunAll(empty, CountRows, 0, -1, &none);
  EXPECT_TRUE(empty.AllProcessorsFaults().empty());
}

namespace {
// Nest receives no data pointer, so it finds the session here; this has to be set before the outer
// call.
HostSession *NestedSession = nullptr;
std::atomic<int32_t> InnerRows{0};
int32_t SOLVANE_CDECL CountInner(int32_t, int32_t first, int32_t last, void *) {
  InnerRows.fetch_add(last - first + 1);
  return 1;
}
// Passes on the inner call's answer, so a failed inner run also turns the outer answer to 0.
int32_t SOLVANE_CDECL Nest(int32_t, int32_t, int32_t, void *) {
  return RunAll(*NestedSession, CountInner, 0, 9, nullptr);
}
} // namespace

TEST(AllProcessors, ServiceCalledFromABandRunsThereInsteadOfWaiting) {
  HostSession session({});
  NestedSession = &session;
  InnerRows = 0;
  session.SetProcessorCount(2);
  session.SetBandSizes({1});
  EXPECT_EQ(RunAll(session, Nest, 0, 3, nullptr), 1);
  EXPECT_EQ(InnerRows.load(), 40);
}

TEST(AllProcessors, HookSeesEveryBandOnItsThreadAndHostileAnswerRunsNothing) {
  HostSession session({});
  session.SetProcessorCount(3);
  session.SetBandSizes({2});
  std::atomic<int32_t> hooked{0};
  session.SetBandHook([&](const HostSession::Band &) { hooked.fetch_add(1); });
  Coverage c(0, 9);
  RunAll(session, CountRows, 0, 9, &c);
  // Ten rows in bands of two make five hook calls.
  EXPECT_EQ(hooked.load(), 5);
  // From here the service answers 0 without calling the worker, which the untouched counter
  // proves.
  session.FailService(ServiceRunOnAllProcessors, 0);
  Coverage untouched(0, 9);
  EXPECT_EQ(RunAll(session, CountRows, 0, 9, &untouched), 0);
  EXPECT_EQ(untouched.Calls.load(), 0);
}
