/*
 * Stands in for the editor's GetParam with a process-wide map, filled from a set-up instance's
 * parameters by the constructor, changed by Set and emptied by the destructor. Because the
 * callback gets no context, every GpuParamRecords shares the one map, and the newest one's
 * contents win.
 */
#include "tests/support/gpu_param_records.h"

#include <map>

namespace testing_support {

namespace {

std::map<int32_t, PrParam>& Records() {
  static std::map<int32_t, PrParam> records;
  return records;
}

prSuiteError GetParam(int32_t, int32_t index, PrTime, PrParam* param) {
  auto it = Records().find(index);
  // An index with no record leaves *param as the caller set it, and the call still reports no
  // error.
  if (it != Records().end()) *param = it->second;
  return suiteError_NoError;
}

}  // namespace

GpuParamRecords::GpuParamRecords(const std::vector<PF_ParamDef>& params, int32_t layerWidth,
                                 int32_t layerHeight) {
  Records().clear();
  // Starts at 1, so params[0] is never answered; parameter i is stored under i - 1.
  for (int32_t i = 1; i < int32_t(params.size()); ++i) {
    const PF_ParamDef& p = params[size_t(i)];
    PrParam r{};
    switch (p.param_type) {
      case PF_Param_FLOAT_SLIDER:
        r.mType = kPrParamType_Float64, r.mFloat64 = p.u.fs_d.value;
        break;
      case PF_Param_ANGLE:
        // Angles are 16.16 fixed point: 5898240 / 65536 gives 90.0f.
        r.mType = kPrParamType_Float32, r.mFloat32 = float(p.u.ad.value / 65536.0);
        break;
      case PF_Param_CHECKBOX:
        r.mType = kPrParamType_Int32, r.mInt32 = p.u.bd.value;
        break;
      case PF_Param_POPUP:
        // Popups count from 1 in the host's array; a value of 3 becomes 2.
        r.mType = kPrParamType_Int32, r.mInt32 = p.u.pd.value - 1;
        break;
      case PF_Param_POINT:
        if (layerWidth < 1 || layerHeight < 1) continue;
        r.mType = kPrParamType_Point;
        // Fixed-point pixels become fractions of the layer: x 62914560 (960 pixels) over a
        // 1920-wide layer gives 0.5.
        r.mPoint = {p.u.td.x_value / 65536.0 / layerWidth, p.u.td.y_value / 65536.0 / layerHeight};
        break;
      case PF_Param_COLOR: {
        const PF_Pixel& c = p.u.cd.value;
        r.mType = kPrParamType_Int64;
        // Each 8-bit channel is scaled by 256 into the upper byte of its 16-bit word, so red 200
        // puts 200 in that byte.
        r.mInt64 = int64_t(0x5A5Aull << 48 | (c.red * 256ull + 0x7F) << 32 |
                           (c.green * 256ull + 0xC3) << 16 | (c.blue * 256ull + 0x01));
        break;
      }
      default:
        continue;
    }
    Records()[i - 1] = r;
  }
  suite_.GetParam = GetParam;
}

GpuParamRecords::~GpuParamRecords() { Records().clear(); }

void GpuParamRecords::Set(int32_t effectIndex, const PrParam& record) {
  // Uses the same index - 1 as the constructor and replaces any record already there.
  Records()[effectIndex - 1] = record;
}

}  // namespace testing_support
