// Dezarir's parameter list: indices as the host stores them in projects (ids equal indices), and
// its two parameter handlers.
#pragma once

#include "framework/host/param_frame.h"

enum DezarirParamIndex : int32_t {
  DezarirSeed = 5,
  DezarirPositionOffset = 6,
  DezarirScaleX = 7,
  DezarirUniformScale = 8,
  DezarirScaleY = 9,
  DezarirRotation = 10,
  DezarirAnchor = 11,
  DezarirFlipHorizontal = 12,
  DezarirFlipVertical = 13,
  DezarirDesaturate = 14,
  DezarirContrast = 15,
  DezarirRgbSplit = 16,
  DezarirColorize = 17,
  DezarirColor = 18,
  DezarirHueVariation = 19,
  DezarirGrain = 20,
  DezarirVerticalScanlines = 21,
  DezarirVerticalScanlineCount = 22,
  DezarirHorizontalScanlines = 23,
  DezarirHorizontalScanlineCount = 24,
  DezarirLimitDezarirs = 25,
  DezarirDezarirCount = 26,
  DezarirStrobe = 27,
  DezarirEdgeBehavior = 28,
  DezarirFirstReserved = 29,
  DezarirInput = 34,
  DezarirUpdateButton = 35,
  DezarirNumParams = 36,
};

// Invisible slots 29 to 33 keep Input and the update button at the indices stored projects use.
constexpr int32_t DezarirReservedSlots = DezarirInput - DezarirFirstReserved;

// The Edge Behavior popup counted from 0.
enum DezarirEdge : int32_t {
  DezarirEdgeRepeat = 0,
  DezarirEdgeMirrorRepeat = 1,
  DezarirEdgeRepeatEdgePixels = 2,
  DezarirEdgeTransparent = 3,
};

PF_Err DezarirParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output);

// The Start/End order, the scale link (while Uniform Scale is on, a change of Scale X or Scale Y
// is copied to the other, and turning it on copies Scale X to Scale Y), the update button's press
// and its reveal. Sets no out flag.
PF_Err DezarirUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                               PF_LayerDef* output, void* extra);
