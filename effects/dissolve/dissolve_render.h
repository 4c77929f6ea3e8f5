// The Dissolve plug-in's CPU band renderer for the effect-API path: clip A (the effect's own
// layer) and clip B (the "Input" layer) combined into the output in the "Cross Dissolve" or
// the "Film Dissolve" mode, by four band threads. Frames are 32-bit float BGRA.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/ae_effect.h"

// The output area: the workers take the row length from `right` and the row count from
// `bottom`.
struct DissolveRect {
  int32_t left, top, right, bottom;
};

// A frame as the workers read or write it: row y starts y * stride floats from data, so a
// stride is negative when the host's rows run upwards in memory. An input may be smaller or
// larger than the output: rows and columns that it lacks read as transparent black.
struct DissolvePlane {
  float* data;
  ptrdiff_t stride;
  int32_t width;
  int32_t height;
};

DissolvePlane DissolvePlaneOf(const PF_EffectWorld& world);

// Rows [begin, end) of the band that a band code (100 * k for band k) selects out of
// `height` rows: a quarter each, rounded down, the remainder to the last band.
struct DissolveRows {
  int32_t begin, end;
};
DissolveRows DissolveBandRows(int32_t height, float bandCode);

// One band of the output. The inputs are only read.
void DissolveCrossWorker(DissolvePlane a, DissolvePlane b, DissolvePlane out, DissolveRect rect,
                         float bandCode, float q);
void DissolveFilmWorker(DissolvePlane a, DissolvePlane b, DissolvePlane out, DissolveRect rect,
                        float bandCode, float q);

// Render the whole rectangle with four band threads and return once all of them are joined.
// False when a band thread could not be started: the bands that did start are finished first,
// and the output is then incomplete, so the render must fail.
bool DissolveRunCross(const PF_EffectWorld& a, const PF_EffectWorld& b, PF_EffectWorld& output,
                      const DissolveRect& rect, float q);
bool DissolveRunFilm(const PF_EffectWorld& a, const PF_EffectWorld& b, PF_EffectWorld& output,
                     const DissolveRect& rect, float q);

// An output of exactly 160 x 120 pixels (the host's small preview) gets every channel capped:
// blue, green and red at 0.9, alpha at 1; a NaN channel becomes its cap. Other sizes are left
// as they are.
void DissolveCapSmallFrame(PF_EffectWorld& output);
