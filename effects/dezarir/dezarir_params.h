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

// Rows 5 to 28, in index order. The scales' sliders start at 0 while the host holds them at 100
// or more: a picture is never scaled below its own size.
inline constexpr ParamRow kDezarirRows[] = {
    FloatSlider("Seed", 1, 0, 1000, 0, kPlain, kSupervised),
    RestrictedPoint("Position Offset", 0, 0, kSupervised),
    ClampedFloatSlider("Scale X", 100, 100, 1000, 0, 1000, 1, kPercent, kSupervised),
    Checkbox("Uniform Scale", true, kSupervised),
    ClampedFloatSlider("Scale Y", 100, 100, 1000, 0, 1000, 1, kPercent, kSupervised),
    Angle("Rotation", 0, kSupervised),
    RestrictedPoint("Anchor", 50, 50, kSupervised),
    Checkbox("Flip Horizontal", false, kSupervised),
    Checkbox("Flip Vertical", false, kSupervised),
    FloatSlider("Desaturate", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Contrast", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("RGB Split", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Colorize", 0, 0, 100, 1, kPlain, kSupervised),
    Color("Color", PF_Pixel{255, 127, 127, 127}, kSupervised),
    FloatSlider("Hue Variation", 50, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Grain", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Vertical Scanlines", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Vertical Scanline Count", 160, 0, 2000, 0, kPlain, kSupervised),
    FloatSlider("Horizontal Scanlines", 0, 0, 100, 1, kPlain, kSupervised),
    FloatSlider("Horizontal Scanline Count", 90, 0, 2000, 0, kPlain, kSupervised),
    Checkbox("Limit Dezarirs", true, kSupervised),
    FloatSlider("Dezarir Count", 4, 1, 10000, 0, kPlain, kSupervised),
    FloatSlider("Strobe", 1, 1, 10, 0, kPlain, kSupervised),
    Popup("Edge Behavior", 4, 2, "Repeat|Mirror Repeat|Repeat Edge Pixels|Transparent", kFixed),
};

static_assert(FirstOwnParam + sizeof(kDezarirRows) / sizeof(kDezarirRows[0]) ==
                  DezarirFirstReserved,
              "the reserved slots follow Dezarir's last own row");

// The row at an index of Dezarir's list: the timing group's and its own.
inline const ParamRow* DezarirParamRow(int32_t index) { return FrameRowAt(kDezarirRows, index); }

PF_Err DezarirParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                          PF_LayerDef* output);

// The Start/End order, the scale link (while Uniform Scale is on, a change of Scale X or Scale Y
// is copied to the other, and turning it on copies Scale X to Scale Y), the update button's press
// and its reveal. Sets no out flag.
PF_Err DezarirUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                               PF_LayerDef* output, void* extra);
