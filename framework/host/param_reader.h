// How render code reads an effect's controls, the same way on both render paths. An effect
// writes one function that fills its parameter block through the accessors below; where each
// path keeps a value and in which units is this file's business alone:
//
//   control     effect-API path (PF_ParamDef)         GPU path (GetParam at index - 1)
//   slider      64-bit float                          64-bit float
//   angle       16.16 fixed-point degrees             32-bit float degrees
//   popup       counted from 1                        counted from 0
//   checkbox    32-bit integer, non-zero is on        32-bit integer, non-zero is on
//   point       16.16 layer pixels                    64-bit float fractions of the frame
//   colour      PF_Pixel, 8 bits a channel            16 bits a channel, the high byte read
//
// A stored project can hold any value: an older version's, a damaged file's, an expression's.
// Every value is brought into what its row declares before an effect sees it, so that no formula
// meets a NaN, an infinity or a count it cannot finish:
//
//   slider      clamped to the row's valid range; NaN reads as the row's default
//   angle       clamped to +-32768 degrees, what the effect-API path's 16.16 storage holds (rows
//               declare no range); NaN reads as the row's default
//   popup       an item outside the row's list reads as the row's default item
//   point       clamped to +-32768 layer widths and heights, the farthest the effect-API path
//               can store on the smallest layer; a coordinate that is not finite reads as the
//               row's default
//   checkbox    any value is on or off
//   colour      any bits are a colour
//
// Values within those bounds come out exactly as stored. A value brought into bounds is the
// reader's alone: nothing is written back to the host. The rows come from the plug-in's table
// (param_rows.h) through the reader's lookup; an index without a row of the accessor's kind reads
// as stored, only without overflow (a popup value of INT32_MIN stays the lowest item).
//
// Every accessor takes the parameter's effect-API index, which is how a row is found. Values
// come out in double where the path has more than a float: a point's fraction is formed in
// double from its pixels and an angle is widened without rounding, so each rounding to float is
// the effect's own.
#pragma once

#include <cstdint>

#include "framework/host/gpu_filter.h"
#include "framework/host/gpu_filter_params.h"
#include "framework/host/param_rows.h"
#include "framework/host/render_job.h"
#include "sdk/ae_effect.h"

enum class RenderPath : uint8_t { EffectApi, Gpu };

// The largest angle and point coordinate a reader hands out (above).
constexpr double kAngleLimitDegrees = 32768.0;
constexpr double kPointLimitLayers = 32768.0;

// The controls of one frame on one path. An effect-API reader without an array, or a GPU reader
// without a suite, reads 0 (popup item 0, checkbox off) as the stored value of everything.
struct ParamReader {
  RenderPath path;
  PF_ParamDef* const* params;  // effect-API path: the render call's array
  GpuParamSource source;       // GPU path: the job's node at its clip time
  int32_t width;               // the frame that points are fractions of
  int32_t height;
  float pixelAspect;
  ParamRowLookup rows;  // the rows the values are brought into
};

ParamReader EffectApiReader(PF_ParamDef* const* params, int32_t width = 0, int32_t height = 0,
                            float pixelAspect = 1.0f);
ParamReader GpuReader(const GpuParamSource& source, int32_t width = 0, int32_t height = 0,
                      float pixelAspect = 1.0f);

// The reader of a render job: its parameters with its frame size and pixel aspect.
ParamReader ReaderOf(const MyThreadInData& job);
ParamReader ReaderOf(const MyGPUThreadInData& job);

// The readers above know the rows every OpenGL transition's list opens with (Start and End).
// An effect reads its own controls through the reader with its whole list's rows.
ParamReader WithRows(const ParamReader& reader, ParamRowLookup rows);

double ReadSlider(const ParamReader& reader, int32_t index);
// A percent slider as the effects take it: value / 100 in double, held as a float.
float ReadPercent(const ParamReader& reader, int32_t index);
// Degrees.
double ReadAngle(const ParamReader& reader, int32_t index);
// The item counted from 0 on both paths: it indexes the effect's tables directly.
int32_t ReadPopup(const ParamReader& reader, int32_t index);
bool ReadCheckbox(const ParamReader& reader, int32_t index);

struct PointFraction {
  double x, y;
};
// A point as fractions of the frame: x / width and y / height of its layer pixels.
PointFraction ReadPoint(const ParamReader& reader, int32_t index);
// The same with x also scaled by the pixel aspect (x × pixelAspect / width), for offsets that
// the chain draws in square units.
PointFraction ReadPointWithAspect(const ParamReader& reader, int32_t index);

// A colour control as the user chose it, the same on both paths. The textures of a chain may
// hold colour in another order: see TextureColorWord in framework/render/chain.h.
struct ParamColor {
  uint8_t red, green, blue;
};
ParamColor ReadColor(const ParamReader& reader, int32_t index);
// The colour as one word: red × 65536 + green × 256 + blue.
int32_t ColorWord(const ParamColor& color);
