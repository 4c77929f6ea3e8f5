#include "framework/host/param_reader.h"

namespace {

// The definition at `index` of an effect-API reader, or null when it reads nothing.
const PF_ParamDef* Def(const ParamReader& r, int32_t index) {
  return r.params ? r.params[index] : nullptr;
}

double LayerPixels(PF_Fixed value) { return double(value) / 65536.0; }

}  // namespace

ParamReader EffectApiReader(PF_ParamDef* const* params, int32_t width, int32_t height,
                            float pixelAspect) {
  return {RenderPath::EffectApi, params, GpuParamSource{}, width, height, pixelAspect};
}

ParamReader GpuReader(const GpuParamSource& source, int32_t width, int32_t height,
                      float pixelAspect) {
  return {RenderPath::Gpu, nullptr, source, width, height, pixelAspect};
}

ParamReader ReaderOf(const MyThreadInData& job) {
  return EffectApiReader(job.params, job.width, job.height, job.pixelAspect);
}

ParamReader ReaderOf(const MyGPUThreadInData& job) {
  return GpuReader(GpuParamsOf(job), job.width, job.height, job.pixelAspect);
}

double ReadSlider(const ParamReader& r, int32_t index) {
  if (r.path == RenderPath::Gpu) return GetGpuParam(r.source, index).mFloat64;
  const PF_ParamDef* def = Def(r, index);
  return def ? def->u.fs_d.value : 0.0;
}

float ReadPercent(const ParamReader& r, int32_t index) {
  return float(ReadSlider(r, index) / 100.0);
}

double ReadAngle(const ParamReader& r, int32_t index) {
  if (r.path == RenderPath::Gpu) return GetGpuParam(r.source, index).mFloat32;
  const PF_ParamDef* def = Def(r, index);
  return def ? double(def->u.ad.value) / 65536.0 : 0.0;
}

int32_t ReadPopup(const ParamReader& r, int32_t index) {
  if (r.path == RenderPath::Gpu) return GetGpuParam(r.source, index).mInt32;
  const PF_ParamDef* def = Def(r, index);
  return def ? def->u.pd.value - 1 : 0;
}

bool ReadCheckbox(const ParamReader& r, int32_t index) {
  if (r.path == RenderPath::Gpu) return GetGpuParam(r.source, index).mInt32 != 0;
  const PF_ParamDef* def = Def(r, index);
  return def && def->u.bd.value != 0;
}

PointFraction ReadPoint(const ParamReader& r, int32_t index) {
  if (r.path == RenderPath::Gpu) {
    const prFPoint64 point = GetGpuParam(r.source, index).mPoint;
    return {point.x, point.y};
  }
  const PF_ParamDef* def = Def(r, index);
  if (!def) return {0.0, 0.0};
  return {LayerPixels(def->u.td.x_value) / double(r.width),
          LayerPixels(def->u.td.y_value) / double(r.height)};
}

PointFraction ReadPointWithAspect(const ParamReader& r, int32_t index) {
  const double aspect = r.pixelAspect;
  if (r.path == RenderPath::Gpu) {
    const prFPoint64 point = GetGpuParam(r.source, index).mPoint;
    return {point.x * aspect, point.y};
  }
  const PF_ParamDef* def = Def(r, index);
  if (!def) return {0.0, 0.0};
  return {LayerPixels(def->u.td.x_value) * aspect / double(r.width),
          LayerPixels(def->u.td.y_value) / double(r.height)};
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
