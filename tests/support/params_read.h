// A plug-in's parameter block read by its one reader on both render paths from the parameters
// the plug-in itself declared: on the effect-API path from the render call's parameter array, on
// the GPU path through the host's GetParam records.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/host/param_reader.h"
#include "host/lib/host_app.h"
#include "tests/support/gpu_param_records.h"
#include "tests/support/plugin_fixture.h"

namespace testing_support {

// The plug-in set up on a layer of `layerWidth` x `layerHeight` pixels, where its points' defaults
// lie and whose frames the effect-API path reads them from (0 x 0: points as setup left them, and
// frames without a size).
template <typename Params, void (*ReadBlock)(const ParamReader&, Params&)>
class ParamsReadTest : public testing::Test {
 protected:
  explicit ParamsReadTest(const std::string& matchName, int32_t layerWidth = 0,
                          int32_t layerHeight = 0)
      : effect(matchName), layerWidth_(layerWidth), layerHeight_(layerHeight) {}

  void SetUp() override {
    ASSERT_EQ(host::SendGlobalSetup(effect.instance), PF_Err_NONE);
    ASSERT_EQ(host::SendParamsSetup(effect.instance), PF_Err_NONE);
    if (layerWidth_ > 0) host::PlaceOnLayer(effect.instance, layerWidth_, layerHeight_);
    params = effect.instance.params;
  }
  void TearDown() override { host::SendCommand(effect.instance, PF_Cmd_GLOBAL_SETDOWN); }

  PF_ParamDef& Param(int32_t index) { return params[size_t(index)]; }

  // The block of a frame of the layer's size and `pixelAspect`.
  Params ReadAe(float pixelAspect = 1.0f) {
    std::vector<PF_ParamDef*> pointers;
    for (PF_ParamDef& p : params) pointers.push_back(&p);
    Params block{};
    ReadBlock(EffectApiReader(pointers.data(), layerWidth_, layerHeight_, pixelAspect), block);
    return block;
  }

  Params ReadGpu() {
    const GpuParamRecords records(params);
    Params block{};
    ReadBlock(GpuReader(records.Source(7)), block);
    return block;
  }

  LoadedEffect effect;
  // A copy of the instance's parameters that a test may change before it reads.
  std::vector<PF_ParamDef> params;

 private:
  int32_t layerWidth_, layerHeight_;
};

}  // namespace testing_support
