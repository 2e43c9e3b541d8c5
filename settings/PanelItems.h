// The control panel's item numbers, declared once: the settings' table binds
// fields to them, the panel lays them out, and hosts and tests name them.
#pragma once

#include <cstdint>

enum PanelItem : int32_t {
  ItemSet = 1,
  ItemLightX = 2,
  ItemLightY = 3,
  ItemStrength = 4,
  ItemSize = 5,
  ItemQuality = 6,
  ItemPath = 7,
  ItemApply = 8,
  ItemFalloff = 9,
  ItemLighted = 10,
  ItemShaded = 11,
  ItemFade = 12,
  ItemHaze = 13,
  ItemRaytracing = 14,
  ItemDensity = 15,
  ItemMultiplier = 16,
  ItemPower = 17,
  ItemSampling = 18,
  ItemColors = 19,
  ItemFileMenu = 50,
};
