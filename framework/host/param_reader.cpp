#include "framework/host/param_reader.h"

#include <algorithm>
#include <cmath>

namespace {

// The definition at `index` of an effect-API reader, or null when it reads nothing.
const PF_ParamDef* Def(const ParamReader& r, int32_t index) {
  return r.params ? r.params[index] : nullptr;
}

// The row of `index` when it is of `kind`, else null.
const ParamRow* RowOf(const ParamReader& r, int32_t index, ParamKind kind) {
  const ParamRow* row = r.rows ? r.rows(index) : nullptr;
  return row && row->kind == kind ? row : nullptr;
}

double LayerPixels(PF_Fixed value) { return double(value) / 65536.0; }

// A slider or angle value within [low, high]; NaN reads as the row's default.
double WithinRange(double value, double low, double high, const ParamRow& row) {
  return std::isnan(value) ? row.value : std::clamp(value, low, high);
}

// A coordinate of a point that is not finite reads as `fallback`.
double FiniteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// A point's fractions, x scaled by `aspect`. The effect-API path's 16.16 pixels over a layer of
// at least one pixel stay within the limit by themselves; only a frame without a size leaves
// them undefined.
PointFraction ReadScaledPoint(const ParamReader& r, int32_t index, double aspect) {
  const ParamRow* row = RowOf(r, index, ParamKind::Point);
  const double defaultX = row ? row->x / 100.0 : 0.0, defaultY = row ? row->y / 100.0 : 0.0;
  if (r.path == RenderPath::Gpu) {
    const prFPoint64 point = GetGpuParam(r.source, index).mPoint;
    auto within = [](double v, double fallback) {
      return std::clamp(FiniteOr(v, fallback), -kPointLimitLayers, kPointLimitLayers);
    };
    return {within(point.x, defaultX) * aspect, within(point.y, defaultY)};
  }
  const PF_ParamDef* def = Def(r, index);
  if (!def) return {0.0, 0.0};
  return {FiniteOr(LayerPixels(def->u.td.x_value) * aspect / double(r.width), defaultX * aspect),
          FiniteOr(LayerPixels(def->u.td.y_value) / double(r.height), defaultY)};
}

}  // namespace

ParamReader EffectApiReader(PF_ParamDef* const* params, int32_t width, int32_t height,
                            float pixelAspect) {
  return {RenderPath::EffectApi, params, GpuParamSource{}, width, height, pixelAspect, TimingRowAt};
}

ParamReader GpuReader(const GpuParamSource& source, int32_t width, int32_t height,
                      float pixelAspect) {
  return {RenderPath::Gpu, nullptr, source, width, height, pixelAspect, TimingRowAt};
}

ParamReader ReaderOf(const MyThreadInData& job) {
  return EffectApiReader(job.params, job.width, job.height, job.pixelAspect);
}

ParamReader ReaderOf(const MyGPUThreadInData& job) {
  return GpuReader(GpuParamsOf(job), job.width, job.height, job.pixelAspect);
}

ParamReader WithRows(const ParamReader& reader, ParamRowLookup rows) {
  ParamReader r = reader;
  r.rows = rows;
  return r;
}

double ReadSlider(const ParamReader& r, int32_t index) {
  double value = 0.0;
  if (r.path == RenderPath::Gpu) {
    value = GetGpuParam(r.source, index).mFloat64;
  } else if (const PF_ParamDef* def = Def(r, index)) {
    value = def->u.fs_d.value;
  }
  const ParamRow* row = RowOf(r, index, ParamKind::FloatSlider);
  return row ? WithinRange(value, row->rangeMin, row->rangeMax, *row) : value;
}

float ReadPercent(const ParamReader& r, int32_t index) {
  return float(ReadSlider(r, index) / 100.0);
}

double ReadAngle(const ParamReader& r, int32_t index) {
  double degrees = 0.0;
  if (r.path == RenderPath::Gpu) {
    degrees = GetGpuParam(r.source, index).mFloat32;
  } else if (const PF_ParamDef* def = Def(r, index)) {
    degrees = double(def->u.ad.value) / 65536.0;
  }
  const ParamRow* row = RowOf(r, index, ParamKind::Angle);
  return row ? WithinRange(degrees, -kAngleLimitDegrees, kAngleLimitDegrees, *row) : degrees;
}

int32_t ReadPopup(const ParamReader& r, int32_t index) {
  // Widened: the effect-API path's value − 1 cannot overflow.
  int64_t item = 0;
  if (r.path == RenderPath::Gpu) {
    item = GetGpuParam(r.source, index).mInt32;
  } else if (const PF_ParamDef* def = Def(r, index)) {
    item = int64_t(def->u.pd.value) - 1;
  }
  const ParamRow* row = RowOf(r, index, ParamKind::Popup);
  if (row && (item < 0 || item >= row->choices)) item = int64_t(row->value) - 1;
  return int32_t(std::max<int64_t>(item, INT32_MIN));
}

bool ReadCheckbox(const ParamReader& r, int32_t index) {
  if (r.path == RenderPath::Gpu) return GetGpuParam(r.source, index).mInt32 != 0;
  const PF_ParamDef* def = Def(r, index);
  return def && def->u.bd.value != 0;
}

PointFraction ReadPoint(const ParamReader& r, int32_t index) {
  return ReadScaledPoint(r, index, 1.0);
}

PointFraction ReadPointWithAspect(const ParamReader& r, int32_t index) {
  return ReadScaledPoint(r, index, r.pixelAspect);
}

ParamColor ReadColor(const ParamReader& r, int32_t index) {
  if (r.path == RenderPath::Gpu) {
    // Red in bits 32 to 47, green 16 to 31, blue 0 to 15; the top 16 bits are not read.
    const uint64_t value = uint64_t(GetGpuParam(r.source, index).mInt64);
    return {uint8_t(value >> 40), uint8_t(value >> 24), uint8_t(value >> 8)};
  }
  const PF_ParamDef* def = Def(r, index);
  if (!def) return {0, 0, 0};
  const PF_Pixel& c = def->u.cd.value;
  return {c.red, c.green, c.blue};
}

int32_t ColorWord(const ParamColor& c) {
  return int32_t(c.red) << 16 | int32_t(c.green) << 8 | int32_t(c.blue);
}
