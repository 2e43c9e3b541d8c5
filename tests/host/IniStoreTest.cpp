// The INI form of the preference store and the keyed files: reading,
// writing, malformed lines and file round trips.
#include "hostkit/HostSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

using hostkit::IniStore;

// Feeds the INI store through ParseText, Set and LoadFile and checks what Get, Entries, Sections,
// FormatText and SaveFile give back. Parsing skips the lines it cannot use and counts them; names
// match ignoring case, while values keep their blanks. Formatting replaces or leaves out what the
// text form cannot hold, so its output parses without malformed lines even when the store held odd
// names. Several tests parse a store's own output, so reading and writing have to change together.
TEST(IniStore, ParsesSectionsKeysAndKeepsValuesAsWritten) {
  IniStore store;
  store.ParseText("[Solvane]\r\nFORCE=20\r\n  SHADOW = 10\n\n; note\n# note\n[multilanguage]\n"
                  "language=english\nPATH=C:\\dir with spaces\\ \n");
  // Blank lines and lines starting with ; or # are skipped without counting as malformed.
  EXPECT_EQ(store.MalformedLines(), 0);
  EXPECT_EQ(store.Get("Solvane", "FORCE"), "20");
  EXPECT_EQ(store.Get("Solvane", "SHADOW"), " 10"); // the value is not trimmed
  EXPECT_EQ(store.Get("multilanguage", "PATH"), "C:\\dir with spaces\\ ");
  EXPECT_EQ(store.Get("SOLVANE", "force"), "20"); // names match ignoring case
  EXPECT_EQ(store.Get("Solvane", "MISSING", "dflt"), "dflt");
  EXPECT_EQ(store.Sections(), (std::vector<std::string>{"Solvane", "multilanguage"}));
}

TEST(IniStore, SkipsMalformedLinesAndCountsThem) {
  struct Case {
    const char *Text;
    int32_t Malformed;
    const char *Key;      // looked up in section S
    const char *Expected; // "" when absent
  };
  // After a broken header the key line counts as well: "[broken" and "KEY=4" make 2, and KEY is
  // not added to the earlier section S. Of two equal keys in a text the first one wins, unlike
  // Set, which replaces.
  const Case cases[] = {
      {"KEY=before any section\n[S]\nKEY=1\n", 1, "KEY", "1"},
      {"[S]\nno equals sign\nKEY=2\n", 1, "KEY", "2"},
      {"[S]\n=value without key\nKEY=3\n", 1, "KEY", "3"},
      {"[S]\n[broken\nKEY=4\n", 2, "KEY", ""}, // keys after a broken header are dropped
      {"[S]\n[]\nKEY=5\n", 2, "KEY", ""},
      {"[S]\n[\r]\nKEY=6\n", 2, "KEY", ""}, // a name of blanks only is no name
      {"[S]\n\r\v=x\nKEY=7\n", 1, "KEY", "7"},
      {"[S]\nKEY=first\nkey=second\n", 0, "KEY", "first"},
      {"[S]\nKEY=a=b\n", 0, "KEY", "a=b"},
      {"[S]\nKEY=\n", 0, "KEY", ""},
      {"\xEF\xBB\xBF[S]\nKEY=bom\n", 0, "KEY", "bom"},
      {"[S]\nKEY=no final newline", 0, "KEY", "no final newline"},
  };
  for (const Case &c : cases) {
    IniStore store;
    store.ParseText(c.Text);
    EXPECT_EQ(store.MalformedLines(), c.Malformed) << c.Text;
    // An empty value and an absent key both read as ""; the malformed count is what tells those
    // rows apart.
    EXPECT_EQ(store.Get("S", c.Key), c.Expected) << c.Text;
  }
  IniStore withZero;
  // The length of 10 is given because a string built from the bare literal would end at the zero
  // byte. The value is then a, zero, b: three bytes.
  withZero.ParseText(std::string("[S]\nK=a\0b\n", 10));
  EXPECT_EQ(withZero.Get("S", "K").size(), 3u); // a zero byte does not end the line
}

TEST(IniStore, FormattedTextReadsBackTheSameEntries) {
  IniStore store;
  store.Set("Solvane", "FORCE", "20");
  // A long value has to come back whole, so neither direction may limit the length of a line.
  store.Set("Solvane", "COLORS", std::string(3072, 'f'));
  store.Set("Solvane", "PATH", " lead and trail ");
  store.Set("other", "k", "v=w;x");
  store.Set("Solvane", "force", "21"); // same key, other case: replaced in place
  IniStore back;
  back.ParseText(store.FormatText());
  EXPECT_EQ(back.MalformedLines(), 0);
  EXPECT_EQ(back.Entries("Solvane"), store.Entries("Solvane"));
  EXPECT_EQ(back.Entries("other"), store.Entries("other"));
  EXPECT_EQ(back.Get("Solvane", "FORCE"), "21");
}

TEST(IniStore, TextsTheFormCannotHoldAreWrittenSafely) {
  IniStore store;
  store.Set("S", "KEY", "line one\nline two\r\n");
  store.Set("S", "A=B", "x");
  store.Set("S", ";comment", "y");
  store.Set("S]x", "K", "z");
  store.Set("", "K", "nameless section");
  store.Set("S", "   ", "nameless key");
  IniStore back;
  back.ParseText(store.FormatText());
  EXPECT_EQ(back.MalformedLines(), 0);
  // Each line-break character becomes one space, so the final \r\n leaves two.
  EXPECT_EQ(back.Get("S", "KEY"), "line one line two  ");
  EXPECT_EQ(back.Get("S", "A_B"), "x");
  EXPECT_EQ(back.Get("S", "_comment"), "y");
  EXPECT_EQ(back.Get("S_x", "K"), "z");
  // Only S and S_x are left, because the section without a name is not written.
  EXPECT_EQ(back.Sections().size(), 2u);
  // KEY, A_B and _comment remain; the key made of blanks is dropped.
  EXPECT_EQ(back.Entries("S").size(), 3u);
}

TEST(IniStore, WritingWhatWasReadIsStable) {
  // Texts that were found to change on their way out and back in.
  const std::string texts[] = {std::string("[S]\nO\r\0\0\0=21\n", 14), "[\r]\x9c\n",
                               "[ a ]\n b =\r\r\n[A]\nB=2\n"};
  for (const std::string &text : texts) {
    IniStore once, twice;
    once.ParseText(text);
    // The first pass may still tidy the text, so stability is asked only from here on: the second
    // and third stores must format alike.
    twice.ParseText(once.FormatText());
    EXPECT_EQ(twice.MalformedLines(), 0);
    IniStore thrice;
    thrice.ParseText(twice.FormatText());
    EXPECT_EQ(thrice.FormatText(), twice.FormatText());
  }
}

TEST(IniStore, RemoveAndClear) {
  IniStore store;
  store.Set("S", "A", "1");
  store.Set("S", "B", "2");
  store.Set("S", "C", "3");
  EXPECT_TRUE(store.Remove("s", "a"));
  EXPECT_FALSE(store.Remove("S", "A"));
  EXPECT_FALSE(store.Has("S", "A"));
  EXPECT_TRUE(store.Has("S", "B"));
  // The keys after the removed one are still found with their own values,
  // and one set afterwards goes last.
  EXPECT_EQ(store.Get("S", "C"), "3");
  store.Set("S", "b", "two");
  store.Set("S", "D", "4");
  EXPECT_EQ(store.Entries("S"), (std::vector<std::pair<std::string, std::string>>{
                                    {"B", "two"}, {"C", "3"}, {"D", "4"}}));
  store.Clear();
  EXPECT_TRUE(store.Sections().empty());
}

TEST(IniStore, FileRoundTripAndMissingFile) {
  std::string path = testing::TempDir() + "ini_store_round_trip.ini";
  // A file left by an earlier run would make the missing-file check below fail.
  std::remove(path.c_str());
  IniStore store;
  EXPECT_FALSE(store.LoadFile(path));
  store.Set("Solvane", "MULTIPLIER", "1.000000");
  store.Set("Solvane", "FILENAME", "scene.light");
  ASSERT_TRUE(store.SaveFile(path));
  IniStore back;
  ASSERT_TRUE(back.LoadFile(path));
  EXPECT_EQ(back.Entries("Solvane"), store.Entries("Solvane"));
  // SaveFile reports a missing directory as failure and does not create it.
  EXPECT_FALSE(store.SaveFile(testing::TempDir() + "no/such/dir/file.ini"));
  std::remove(path.c_str());
}

// Reading, looking up, setting and writing cost time in proportion to the
// lines: ten times the keys take well under twenty times as long (a cost that
// grew with the square of the lines, as a search of every key before each
// new one does, takes a hundred times). Best of seven runs of each size, in
// one run of the test, so that the machine's load cancels out.
TEST(IniStore, EveryOperationIsLinearInTheLines) {
  auto text = [](int32_t keys) {
    std::string out = "[Solvane]\n";
    for (int32_t i = 0; i < keys; ++i)
      out += "KEY" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    return out;
  };
  auto seconds = [](const std::function<void()> &run) {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(_WIN32)
    // The thread's own processor time (its clock on Windows counts in ticks
    // too coarse): what other processes take meanwhile
    // does not count.
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    run();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + 1e-9 * double(end.tv_nsec - start.tv_nsec);
#else
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
#endif
  };
  struct Operation {
    const char *Name;
    std::function<void(const std::string &text, int32_t keys)> Run;
  } operations[] = {
      {"ParseText", [](const std::string &t, int32_t) { IniStore().ParseText(t); }},
      {"Get",
       [](const std::string &t, int32_t keys) {
         IniStore store;
         store.ParseText(t);
         for (int32_t i = 0; i < keys; ++i)
           ASSERT_FALSE(store.Get("solvane", "key" + std::to_string(i)).empty());
       }},
      {"Set",
       [](const std::string &, int32_t keys) {
         IniStore store;
         for (int32_t i = 0; i < keys; ++i)
           store.Set("Solvane", "KEY" + std::to_string(i), "v");
       }},
      {"FormatText",
       [](const std::string &t, int32_t) {
         IniStore store;
         store.ParseText(t);
         ASSERT_FALSE(store.FormatText().empty());
       }},
  };
  const int32_t small = 4000, large = 40000;
  const std::string smallText = text(small), largeText = text(large);
  for (const Operation &op : operations) {
    // The sizes alternate, so that a busy moment of the machine falls on both;
    // a measurement the machine still spoiled is made again, twice at most
    // (a cost that grows faster fails every time).
    double smallTime = 0, largeTime = 0;
    for (int32_t attempt = 0; attempt < 3 && !(largeTime < 20 * smallTime); ++attempt) {
      smallTime = largeTime = 1e30;
      for (int32_t round = 0; round < 7; ++round) {
        smallTime = std::min(smallTime, seconds([&] { op.Run(smallText, small); }));
        largeTime = std::min(largeTime, seconds([&] { op.Run(largeText, large); }));
      }
      std::printf("%-10s %d keys %.6f s, %d keys %.6f s: %.1f times\n", op.Name, small, smallTime,
                  large, largeTime, largeTime / smallTime);
    }
    EXPECT_LT(largeTime, 20 * smallTime) << op.Name << ": " << small << " keys " << smallTime
                                         << " s, " << large << " keys " << largeTime << " s";
  }
}

#if !defined(_WIN32)
// Another writer's temporary beside the store (here a link planted where a
// shared temporary name once was) is never written through nor taken over:
// each save makes a name of its own, exclusively.
TEST(IniStore, SavingNeverWritesThroughAnotherWritersTemporary) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "ini_store_own_temporary";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "prefs.ini").string(), victim = (folder / "victim").string();
  {
    std::FILE *file = std::fopen(victim.c_str(), "wb");
    std::fputs("someone else's", file);
    std::fclose(file);
  }
  fs::create_symlink(victim, path + ".tmp");
  IniStore store;
  store.Set("Solvane", "FORCE", "40");
  ASSERT_TRUE(store.SaveFile(path));
  IniStore back;
  ASSERT_TRUE(back.LoadFile(path));
  EXPECT_EQ(back.Get("Solvane", "FORCE"), "40");
  std::FILE *file = std::fopen(victim.c_str(), "rb");
  char text[32] = {};
  ASSERT_NE(file, nullptr);
  std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  EXPECT_STREQ(text, "someone else's");
  EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
  // Only the store and what was there before: no temporary stays.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
  fs::remove_all(folder);
}
#endif
