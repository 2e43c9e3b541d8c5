// A small panel for the toolbox's item tests: one item of every kind, bound
// to fields of its own, with callbacks that record what they saw.
#pragma once

#include "platform/toolbox/ToolboxUser.h"

#include <vector>

struct TestPanelFields {
  int32_t Force = 20;
  double LightX = 320.0;
  int32_t Lighten = 0;
  int32_t Source = 0;
  int32_t Menu = 0;
};

// One callback call: the item and the bound fields as the callback found them.
struct TestPanelCall {
  TBDialog *Dialog;
  int32_t Item;
  TestPanelFields Fields;
};

enum TestPanelItem : int32_t {
  TestFrame = 500,
  TestSet = 1,
  TestApply = 8,
  TestColors = 19,
  TestForce = 4,
  TestFalloffQuiet = 9, // an integer box without a callback
  TestLightX = 2,
  TestLighten = 10,
  TestSource = 7,
  TestMenu = 50,
};

extern TestPanelFields Fields;
extern int32_t QuietFalloff;
extern std::vector<TestPanelCall> Calls;
extern TBDialog *TestPanel;

// Resets the toolbox and the recorders, then creates the panel.
TBDialog *CreateTestPanel();
