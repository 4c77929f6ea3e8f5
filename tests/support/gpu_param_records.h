// The GPU path's parameters of a set-up effect instance, as the editor's video segment suite
// hands them to the plug-in.
#pragma once

#include <vector>

#include "framework/host/gpu_filter_params.h"
#include "sdk/ae_effect.h"

namespace testing_support {

// Answers GetParam from `params` (the host's array of a set-up instance) as the host does: each
// parameter at its index - 1; sliders as doubles, angles as float degrees, checkboxes as
// integers, popups counted from 0, points as fractions of a layer of layerWidth x layerHeight
// pixels, colours with 16 bits a channel whose lower bytes and the alpha word carry noise that
// the reader must drop. Other kinds, and points without a layer size, are not answered. One set
// of records lives at a time: the suite's callback has no context to tell two apart.
class GpuParamRecords {
 public:
  explicit GpuParamRecords(const std::vector<PF_ParamDef>& params, int32_t layerWidth = 0,
                           int32_t layerHeight = 0);
  ~GpuParamRecords();
  GpuParamRecords(const GpuParamRecords&) = delete;
  GpuParamRecords& operator=(const GpuParamRecords&) = delete;

  GpuParamSource Source(int32_t nodeId) const { return {&suite_, nodeId, 0}; }

  // From now on GetParam answers `record` for the parameter at `effectIndex`, whatever it holds:
  // a value as a damaged project stores it.
  void Set(int32_t effectIndex, const PrParam& record);

 private:
  PrSDKVideoSegmentSuite suite_{};
};

}  // namespace testing_support
