// The preference store (services 728, 729) and the keyed text files
// (services 738 to 741) as the plug-in reaches them.
#include "HostTestSupport.h"
#include "tests/common/WholeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using hostkit::HostSession;
using hostkit::IniStore;
using hostkit::ReplyOverride;

namespace {

// Reads a preference into a buffer of size + 1 bytes followed by guards.
std::string ReadPreference(HostSession &session, const char *section, const char *key,
                           const char *fallback, int32_t size) {
  // The service may use size characters and one zero; the sixteen bytes after that must stay 'G'.
  // With size 4 the guards begin at index 5.
  std::vector<char> area(size_t(size) + 1 + 16, 'G');
  CallService(session, ServiceReadPreference,
              {Word(section), Word(key), Word(area.data()), Word(fallback), size});
  for (size_t i = size_t(size) + 1; i < area.size(); ++i)
    EXPECT_EQ(area[i], 'G') << i;
  // A hostile reply may fill the area without a zero, so the search for the end is limited to the
  // bytes the service was allowed to write.
  return std::string(area.data(), strnlen(area.data(), size_t(size) + 1));
}

std::string ReadFileKey(HostSession &session, int32_t handle, const char *key,
                        const char *fallback) {
  char buffer[256];
  // Filled with 'X' so that a value not ended by a zero shows up as extra characters. The size
  // passed is 255, which leaves the last byte for the zero.
  std::memset(buffer, 'X', sizeof buffer);
  CallService(session, ServiceReadFileKey,
              {handle, Word("Solvane"), Word(key), Word(buffer), Word(fallback), 255});
  return buffer;
}

} // namespace

TEST(PreferenceServices, WriteThenReadAndDefaults) {
  HostSession session({});
  CallService(session, ServiceWritePreference, {Word("Solvane"), Word("FORCE"), Word("42")});
  EXPECT_EQ(session.Preferences().Get("Solvane", "FORCE"), "42");
  EXPECT_EQ(ReadPreference(session, "Solvane", "FORCE", "20", 255), "42");
  EXPECT_EQ(ReadPreference(session, "Solvane", "SHADOW", "10", 255), "10");
  // With neither a key nor a default the answer is an empty, terminated text.
  EXPECT_EQ(ReadPreference(session, "Solvane", "SHADOW", nullptr, 255), "");
  // A null value takes the key away.
  CallService(session, ServiceWritePreference, {Word("Solvane"), Word("FORCE"), 0});
  EXPECT_FALSE(session.Preferences().Has("Solvane", "FORCE"));
}

TEST(PreferenceServices, ReadCopiesAtMostSizeCharactersAndAZero) {
  HostSession session({});
  // At 5000 characters the value is longer than some of the sizes below and shorter than the
  // largest.
  session.Preferences().Set("Solvane", "COLORS", std::string(5000, 'a'));
  struct Case {
    int32_t Size;
    size_t Expected;
  };
  // Size 255 cuts the value to 255 characters, 10239 returns all 5000, and 0 leaves room for the
  // zero only.
  for (Case c : {Case{255, 255}, Case{1023, 1023}, Case{10239, 5000}, Case{0, 0}, Case{3, 3}})
    EXPECT_EQ(ReadPreference(session, "Solvane", "COLORS", "", c.Size).size(), c.Expected)
        << c.Size;
  // The default is bounded the same way.
  EXPECT_EQ(ReadPreference(session, "Solvane", "NONE", "0123456789", 4), "0123");
  // A negative size writes nothing at all.
  char buffer[4] = {'k', 0, 0, 0};
  CallService(session, ServiceReadPreference,
              {Word("Solvane"), Word("COLORS"), Word(buffer), Word(""), -1});
  // The first byte still holds its 'k': not even a closing zero was written.
  EXPECT_EQ(buffer[0], 'k');
}

TEST(PreferenceServices, HostileReadRepliesStayInsideTheBuffer) {
  HostSession session({});
  // Replaces the service's reply with 400 bytes, more than the 256 the caller has room for.
  session.OverrideReply(ServiceReadPreference,
                        ReplyOverride{false, std::vector<uint8_t>(400, 'Z')});
  std::string value = ReadPreference(session, "Solvane", "FORCE", "20", 255);
  // ReadPreference has also checked its guards by now, so the other 144 bytes were dropped and not
  // written behind the buffer.
  EXPECT_EQ(value, std::string(256, 'Z')); // every byte, no zero: exactly the buffer
}

TEST(PreferenceServices, PreferenceFileIsLoadedAndSavedBack) {
  std::string path = testing::TempDir() + "host_prefs_test.ini";
  // A file left by an earlier run would make the store start with keys in it.
  std::remove(path.c_str());
  {
    HostSession session({});
    ASSERT_TRUE(session.UsePreferenceFile(path)); // missing: an empty store
    CallService(session, ServiceWritePreference, {Word("Solvane"), Word("WASOPEN"), Word("YES")});
  } // the session writes its store back when it ends
  // Reads the file without a session, so the check depends on what is on disk and not on anything
  // a session remembers.
  IniStore onDisk;
  ASSERT_TRUE(onDisk.LoadFile(path));
  EXPECT_EQ(onDisk.Get("Solvane", "WASOPEN"), "YES");
  HostSession again({});
  ASSERT_TRUE(again.UsePreferenceFile(path));
  EXPECT_EQ(ReadPreference(again, "Solvane", "WASOPEN", "NO", 255), "YES");
  std::remove(path.c_str());
}

TEST(KeyFileServices, WriteCloseReopenAndRead) {
  std::string path = testing::TempDir() + "host_keyfile_test.light";
  std::remove(path.c_str());
  HostSession session({});
  // The second word chooses the mode: 1 opens for writing and 0, as used further down, for
  // reading.
  int32_t out = CallService(session, ServiceOpenKeyFile, {Word(path.c_str()), 1});
  ASSERT_NE(out, 0);
  CallService(session, ServiceWriteFileKey, {out, Word("Solvane"), Word("FORCE"), Word("33")});
  CallService(session, ServiceWriteFileKey,
              {out, Word("Solvane"), Word("MULTIPLIER"), Word("0.333333")});
  CallService(session, ServiceCloseKeyFile, {out, 0});
  // Compared after the close, when the file must be complete. The section heading stands once and
  // the keys follow in the order they were written.
  EXPECT_EQ(testfiles::ReadWholeFile(path), "[Solvane]\nFORCE=33\nMULTIPLIER=0.333333\n");

  int32_t in = CallService(session, ServiceOpenKeyFile, {Word(path.c_str()), 0});
  ASSERT_NE(in, 0);
  // A plug-in that keeps an old handle therefore cannot reach a file opened later by mistake.
  EXPECT_NE(in, out); // handles are not reused
  EXPECT_EQ(ReadFileKey(session, in, "FORCE", "20"), "33");
  EXPECT_EQ(ReadFileKey(session, in, "SHADOW", "10"), "10");
  // Writing through a handle opened for reading changes nothing.
  EXPECT_EQ(
      CallService(session, ServiceWriteFileKey, {in, Word("Solvane"), Word("FORCE"), Word("1")}),
      0);
  CallService(session, ServiceCloseKeyFile, {in, 0});
  // Checked after the close, because a change that was wrongly kept in memory could reach the disk
  // only then.
  EXPECT_EQ(testfiles::ReadWholeFile(path), "[Solvane]\nFORCE=33\nMULTIPLIER=0.333333\n");
  // A closed handle reads the default.
  EXPECT_EQ(ReadFileKey(session, in, "FORCE", "20"), "20");
  std::remove(path.c_str());
}

TEST(KeyFileServices, FilesThatCannotBeOpenedAnswerZero) {
  HostSession session({});
  std::string missing = testing::TempDir() + "host_no_such_file.light";
  // Makes sure the file is absent, since the first call below must fail for that reason.
  std::remove(missing.c_str());
  std::string noDir = testing::TempDir() + "no/such/dir/x.light";
  EXPECT_EQ(CallService(session, ServiceOpenKeyFile, {Word(missing.c_str()), 0}), 0);
  // Opening for writing may create a file but not the folders above it.
  EXPECT_EQ(CallService(session, ServiceOpenKeyFile, {Word(noDir.c_str()), 1}), 0);
  // A zero word stands in place of the path.
  EXPECT_EQ(CallService(session, ServiceOpenKeyFile, {0, 0}), 0);
  // A mode that is neither 0 nor 1 is refused.
  EXPECT_EQ(CallService(session, ServiceOpenKeyFile, {Word(missing.c_str()), 7}), 0);
  // A hostile host refuses a file it could open, and creates nothing.
  session.FailService(ServiceOpenKeyFile, 0);
  EXPECT_EQ(CallService(session, ServiceOpenKeyFile, {Word(missing.c_str()), 1}), 0);
  // Opening with "rb" does not create a file, so a null result proves that the refused write left
  // nothing behind.
  EXPECT_EQ(std::fopen(missing.c_str(), "rb"), nullptr);
}
