// What GetParam of the video segment suite hands a GPU filter: popups counted from 0, whatever
// value a project stored, without overflowing on the lowest one.
#include <gtest/gtest.h>

#include <climits>

#include "host/lib/gpu_render.h"
#include "host/lib/suites.h"
#include "host/lib/timeline.h"

namespace {

TEST(GpuParamTest, PopupsAreCountedFromZeroForAnyStoredValue) {
  host::EffectInstance effect;
  effect.params.resize(2);
  effect.params[0].param_type = PF_Param_LAYER;
  effect.params[1].param_type = PF_Param_POPUP;
  const int32_t node = host::AddGpuTransitionNode(effect, 1000);
  const std::pair<int32_t, int32_t> cases[] = {
      {1, 0}, {3, 2}, {0, -1}, {INT_MAX, INT_MAX - 1}, {INT_MIN, INT_MAX}};
  for (const auto& c : cases) {
    effect.params[1].u.pd.value = c.first;
    PrParam param{};
    ASSERT_EQ(host::GetNodeParam(node, 0, 0, &param), suiteError_NoError);
    EXPECT_EQ(param.mType, kPrParamType_Int32);
    EXPECT_EQ(param.mInt32, c.second) << "stored " << c.first;
  }
  host::ClearGpuTransitionNodes();
  host::ResetTimeline();
}

}  // namespace
