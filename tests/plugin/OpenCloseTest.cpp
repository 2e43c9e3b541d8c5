// PI_Open, PI_Close and PI_About through the host kit and toolbox: the
// record's fields, the data block's life, the tables, the About text in both
// languages and for one or several processors.
#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "platform/toolbox/ToolboxUser.h"
#include "plugin/EntryPoints.h"
#include "tests/common/LinkedPlugin.h"
#include "tests/common/LinkedPluginTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace {

// The processors this process may run on, as the system tells it.
int32_t AllowedProcessors() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  int32_t count = 0;
  // Each step clears the lowest set bit, so the loop runs once per allowed processor: 1011 becomes
  // 1010, 1000, then 0, which counts 3.
  for (; process != 0; process &= process - 1)
    ++count;
  return count;
#else
  cpu_set_t allowed;
  sched_getaffinity(0, sizeof allowed, &allowed);
  return CPU_COUNT(&allowed);
#endif
}

// Confines the process to its first two allowed processors; false when it
// has fewer.
bool ConfineToTwoProcessors() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return false;
  DWORD_PTR two = 0;
  // process & (~process + 1) keeps the lowest set bit alone. From 1100 the first pass takes 0100
  // and the second 1000, so two ends as 1100.
  for (int32_t kept = 0; process != 0 && kept < 2; process &= process - 1, ++kept)
    two |= process & (~process + 1);
  // two & (two - 1) is zero when a single bit is set, so a process with one processor gets false
  // and its mask stays as it was.
  return two != 0 && (two & (two - 1)) != 0 && SetProcessAffinityMask(GetCurrentProcess(), two);
#else
  cpu_set_t allowed, two;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return false;
  CPU_ZERO(&two);
  // The comma joins both actions under the if, so kept counts processors taken and not numbers
  // tried; allowed processors need not be neighbours.
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &two), ++kept;
  // Process id 0 means the calling thread. Nothing here widens the mask again, so later cases in
  // the same run see two processors; AllowedProcessors asks the system afresh and still agrees.
  return sched_setaffinity(0, sizeof two, &two) == 0;
#endif
}

struct OpenClose : LinkedPluginTest<32, 24> {
  // Counts recorded toolbox calls by the start of their text, so "alloue_memoire" matches an
  // allocation of any size and "alloue_memoire 4100" looks for that size.
  static int32_t ToolboxCalls(const std::string &name) {
    int32_t count = 0;
    for (int32_t k = 0; k < TBUCallCount(); ++k)
      if (std::string(TBUCallAt(k)).rfind(name, 0) == 0) ++count;
    return count;
  }
  // Runs the About entry point, which must answer 1, and returns the text the toolbox was last
  // given.
  std::string About() {
    EXPECT_EQ(Host.About(), 1);
    return TBULastAboutText();
  }
};

TEST_F(OpenClose, OpenFillsTheRecordAndAZeroedDataBlock) {
  FilterRecord &r = Host.Record();
  // With no zero left in the field, the comparison below holds just when the open wrote the name's
  // terminator too.
  std::memset(r.PluginName, 'x', sizeof r.PluginName);
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_STREQ(r.PluginName, "Solvane");
  EXPECT_EQ(r.PluginVersionMajor, 1);
  EXPECT_EQ(r.PluginVersionMinor, 20);
  ASSERT_NE(r.PluginData, nullptr);
  EXPECT_EQ(r.PluginDataSize, 4100);
  const unsigned char *block = static_cast<const unsigned char *>(r.PluginData);
  for (int32_t k = 0; k < 4100; ++k)
    ASSERT_EQ(block[k], 0) << "byte " << k;
  EXPECT_EQ(ToolboxCalls("TBInit"), 1);
  EXPECT_EQ(ToolboxCalls("alloue_memoire 4100"), 1);
  EXPECT_EQ(ProcessorCount, AllowedProcessors());
  std::string problem;
  EXPECT_TRUE(Host.VerifyOpened(problem)) << problem;
}

TEST_F(OpenClose, ProcessorCountIsWhatTheHostConfinedItselfTo) {
  // Must come before the open, which is when the processors are counted.
  if (!ConfineToTwoProcessors()) GTEST_SKIP() << "fewer than two processors";
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_EQ(ProcessorCount, 2);
}

TEST_F(OpenClose, TablesHoldEveryWholeDegree) {
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_NEAR(SineTable[90], 1.0, 1e-12);
  EXPECT_NEAR(CosineTable[90], 0.0, 1e-11);
  EXPECT_NEAR(SineTable[30], 0.5, 1e-11);
  EXPECT_NEAR(CosineTable[180], -1.0, 1e-12);
  EXPECT_EQ(SineTable[0], 0.0);
  EXPECT_EQ(CosineTable[0], 1.0);
  for (int32_t d = 0; d < 360; ++d)
    EXPECT_NEAR(SineTable[d], std::sin(d * 3.141592653589793 / 180), 1e-11);
  // This factor exceeds pi/180 by about 1.1e-15, which at 359 degrees moves the angle by some
  // 4e-13 radians. The loop's tolerance of 1e-11 hides that; the exact comparison ties the table
  // to this very factor.
  EXPECT_EQ(SineTable[359], std::sin(359 * 0.017453292519944444));
}

TEST_F(OpenClose, AnExistingDataBlockIsKeptAsItIs) {
  PluginDataBlock mine{};
  mine.CurrentLanguage = 2;
  // A byte deep in the block shows that the open does not clear a block it finds.
  mine.Unused[100] = 0x5A;
  Host.Record().PluginData = &mine;
  Host.Record().PluginDataSize = 4100;
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_EQ(Host.Record().PluginData, &mine);
  EXPECT_EQ(mine.CurrentLanguage, 2);
  EXPECT_EQ(mine.Unused[100], 0x5A);
  EXPECT_EQ(ToolboxCalls("alloue_memoire"), 0);
  // The block lives on this stack frame, so it is detached before a later close could hand it to
  // libere_memoire.
  Host.Record().PluginData = nullptr;
}

TEST_F(OpenClose, AFailedAllocationFailsTheOpenAfterTheNameIsWritten) {
  // Name, version and TBInit come before the allocation, so they are done even though the open
  // answers 0.
  TBUFailAllocations(1);
  EXPECT_EQ(Host.Open(), 0);
  EXPECT_EQ(Host.Record().PluginData, nullptr);
  EXPECT_STREQ(Host.Record().PluginName, "Solvane");
  EXPECT_EQ(Host.Record().PluginVersionMinor, 20);
  EXPECT_EQ(ToolboxCalls("TBInit"), 1);
}

TEST_F(OpenClose, CloseReleasesTheBlockAndAnswersTheMemoryCheck) {
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_EQ(Host.Close(), 1);
  EXPECT_EQ(Host.Record().PluginData, nullptr);
  // The close clears the pointer but leaves the size standing; a reader must go by the pointer.
  EXPECT_EQ(Host.Record().PluginDataSize, 4100);
  EXPECT_EQ(ToolboxCalls("TBExit"), 1);
  EXPECT_EQ(ToolboxCalls("libere_memoire"), 1);
  // A later open takes a fresh block; a leak makes the check, and so the
  // close, answer 0.
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_NE(Host.Record().PluginData, nullptr);
  void *leak = alloue_memoire(16);
  ASSERT_NE(leak, nullptr);
  EXPECT_EQ(Host.Close(), 0);
  // Freed after the close has reported it, so it does not count in the check below.
  libere_memoire(leak);
  // Closing with no block releases nothing.
  TBUReset();
  EXPECT_EQ(Host.Close(), verifie_memoire(&Host.Record()));
  EXPECT_EQ(ToolboxCalls("libere_memoire"), 0);
}

TEST_F(OpenClose, AboutNamesTheVersionCreditsAndProcessorMode) {
  ASSERT_EQ(Host.Open(), 1);
  const std::string credits = MessageText(12, LanguageEnglish);
  // An empty credits text would let the comparisons below pass without showing that About prints
  // it.
  ASSERT_FALSE(credits.empty());
  // Set after the open, which would overwrite it; About reads the count at each call.
  ProcessorCount = 1;
  EXPECT_EQ(About(), "Solvane V1.20" + credits + "\n-----\nUniprocessor mode\n");
  ProcessorCount = 4;
  EXPECT_EQ(About(), "Solvane V1.20" + credits + "\n-----\n4 processors multithread mode.\n");
  EXPECT_EQ(CurrentLanguage(&Host.Record()), LanguageEnglish);

  // The octal escape is the single byte for the c with cedilla in Latin-1 and ends after three
  // digits, so the following "a" stays a letter. About reads the preference again, so the language
  // changes without another open.
  Host.Preferences().Set("multilanguage", "prefered", "Fran\347ais");
  std::string french = About();
  EXPECT_EQ(CurrentLanguage(&Host.Record()), LanguageFrench);
  EXPECT_EQ(french, std::string("Solvane V1.20") + MessageText(12, LanguageFrench) +
                        "\n-----\nmode 4 processeurs.\n");
  Host.Close();
}

TEST_F(OpenClose, AboutRoundsTheMinorVersionUpToTenthsAndBoundsTheName) {
  ASSERT_EQ(Host.Open(), 1);
  ProcessorCount = 1;
  FilterRecord &r = Host.Record();
  // Rounded up to the next multiple of ten: 20 stays 20 and 21 becomes 30.
  r.PluginVersionMinor = 21;
  EXPECT_EQ(About().rfind("Solvane V1.30", 0), 0u);
  // The result, 2147483650, is beyond a 32-bit signed integer, so the rounding has to be done in a
  // wider type.
  r.PluginVersionMinor = 2147483647;
  EXPECT_EQ(About().rfind("Solvane V1.2147483650", 0), 0u);
  // A name field the host filled to its end is read only up to it.
  std::memset(r.PluginName, 'N', sizeof r.PluginName);
  r.PluginVersionMinor = 20;
  std::string text = About();
  // 127 characters of the name are taken even though the field holds no zero.
  EXPECT_EQ(text.rfind(std::string(127, 'N') + " V1.20", 0), 0u);
  Host.Close();
}

} // namespace
