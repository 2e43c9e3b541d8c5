// The host's dialogs on a terminal: what is written, what is read back.
#include "hostkit/Terminal.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Writes the scripted input to a temporary file and rewinds it, so the reader starts at the first
// byte. The caller owns the stream and must close it.
FILE *InputOf(const std::string &text) {
  FILE *f = std::tmpfile();
  std::fputs(text.c_str(), f);
  std::rewind(f);
  return f;
}

// Rewinds the stream before reading, because its position stands after the last write. The
// character is kept in an int so that byte 0xFF stays distinct from EOF.
std::string Written(FILE *f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;)
    text += char(c);
  return text;
}

} // namespace

TEST(Terminal, MessagesConfirmationsAndRequesterAreAnsweredThere) {
  hostkit::HostSession session({});
  // The lines are used up in order: "maybe" and "1" by the first confirmation, the empty line and
  // the path by the two requester runs. Nothing is left for the last confirmation.
  FILE *in = InputOf("maybe\n1\n\n/tmp/chosen.light\r\n");
  FILE *out = std::tmpfile();
  ASSERT_TRUE(in && out);
  hostkit::UseTerminal(session, in, out);

  CallService(session, ServiceShowMessage, {Word("Can't open file")});
  EXPECT_EQ(CallService(session, ServiceConfirm,
                        {Word("Overwrite ?\n"), Word("CONTINUE"), Word("CANCEL")}),
            1); // "maybe" is asked again
  std::vector<uint8_t> record(FileRequesterRecordSize, 0);
  CallService(session, ServicePrepareRequester, {Word(record.data())});
  EXPECT_EQ(CallService(session, ServiceRunRequester, {Word(record.data())}), 0); // empty line
  EXPECT_EQ(CallService(session, ServiceRunRequester, {Word(record.data())}), 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(record.data() + FileRequesterPathOffset),
               "/tmp/chosen.light");
  // The end of input answers the second button.
  EXPECT_EQ(CallService(session, ServiceConfirm, {Word("Again ?"), Word("A"), Word("B")}), 0);

  std::string shown = Written(out);
  EXPECT_EQ(shown.find("Can't open file\n"), 0u);
  // The question appears twice on one line because the typed answers come from a separate stream
  // and are not echoed here.
  EXPECT_NE(shown.find("Overwrite ?\n[1] CONTINUE  [2] CANCEL ? [1] CONTINUE"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Again ?\n[1] A  [2] B ? "), std::string::npos) << shown;
  std::fclose(in);
  std::fclose(out);
}
