// Loading a plug-in library by path: a complete one opens through the
// session, one that lacks an entry point or is not there is named clearly.
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using hostkit::HostSession;
using hostkit::PluginLibrary;

TEST(PluginLoading, CompleteLibraryIsCalledThroughTheSession) {
  PluginLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(FAKE_PLUGIN_FILE, error)) << error;
  EXPECT_TRUE(hostkit::MissingEntryPoints(library.Entry()).empty());
  HostSession session(library.Entry());
  EXPECT_EQ(session.Open(), 1);
  EXPECT_EQ(session.ShownMessages(), (std::vector<std::string>{"opened by path"}));
  // The move hands the loaded state over: afterwards the source reports itself unloaded and the
  // target loaded, so the two never both count as holding the library.
  PluginLibrary moved = std::move(library);
  EXPECT_FALSE(library.Loaded());
  EXPECT_TRUE(moved.Loaded());
}

TEST(PluginLoading, MissingEntryPointIsNamed) {
  PluginLibrary library;
  std::string error;
  EXPECT_FALSE(library.Load(FAKE_PLUGIN_WITHOUT_MSG_FILE, error));
  EXPECT_FALSE(library.Loaded());
  EXPECT_NE(error.find("lacks PI_Msg"), std::string::npos) << error;
  // PI_Open is exported by this build as well, so finding it in the message would mean that
  // present entry points are reported along with the lacking one.
  EXPECT_EQ(error.find("PI_Open"), std::string::npos) << error;
}

TEST(PluginLoading, MissingLibraryIsNamed) {
  PluginLibrary library;
  std::string error;
  EXPECT_FALSE(library.Load("no_such_plugin_library.bin", error));
  EXPECT_NE(error.find("no_such_plugin_library.bin"), std::string::npos) << error;
}

TEST(PluginLoading, MissingEntryPointsOfAPartialTable) {
  hostkit::PluginEntryPoints entry;
  // A default table has none of its ten entry points set. Filling Msg alone leaves nine, and the
  // list keeps a fixed order, with PI_Open first and PI_Parameters last once PI_Msg is gone.
  EXPECT_EQ(hostkit::MissingEntryPoints(entry).size(), 10u);
  entry.Msg = [](FilterRecord *, int32_t, int32_t, int32_t *) -> int32_t { return 1; };
  std::vector<std::string> missing = hostkit::MissingEntryPoints(entry);
  ASSERT_EQ(missing.size(), 9u);
  EXPECT_EQ(missing.front(), "PI_Open");
  EXPECT_EQ(missing.back(), "PI_Parameters");
}
