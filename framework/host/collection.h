// Constants shared by the ten OpenGL transitions of the collection.
#pragma once

#include "framework/host/plugin.h"

// Version 3.6, patch 0, release, build 4.
constexpr uint32_t kCollectionVersionWord = PF_VERSION(3, 6, 0, PF_Stage_RELEASE, 4);
constexpr InstalledVersion kCollectionVersion{3, 6, 4};
constexpr const char* kCollectionProductName = "Veltro 4";
constexpr const char* kCollectionUpdatePath = "/updates/NX4V3.ver";
