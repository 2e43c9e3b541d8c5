// A test fixture around the linked plug-in: a host kit session over a black
// image of the given size, with the stand-in toolbox reset before and after
// each case. Owns the session of the running case.
#pragma once

#include "platform/toolbox/ToolboxUser.h"
#include "tests/common/LinkedPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>

template <int32_t Width, int32_t Height> struct LinkedPluginTest : ::testing::Test {
  hostkit::HostSession Host{LinkedPluginEntryPoints()};

  void SetUp() override {
    TBUReset();
    Host.SetImage(hostkit::HostImage::Filled(Width, Height, 0));
  }
  void TearDown() override { TBUReset(); }
};
