// The Dissolve plug-in's parameters: their indices in the order of declaration, and the
// handlers of parameter setup and parameter changes. Unlike the OpenGL transitions, each
// parameter has a fixed id that differs from its index; the host stores the ids in projects.
#pragma once

#include <cstdint>

#include "framework/host/param_reader.h"
#include "sdk/ae_effect.h"

enum DissolveParamIndex : int32_t {
  DissolveLayer = 0,  // the effect's own layer (clip A), supplied by the host
  DissolveTimingGroup = 1,
  DissolveStart = 2,
  DissolveEnd = 3,
  DissolveTimingGroupEnd = 4,
  DissolveCurveGraph = 5,
  DissolveCurveGroup = 6,
  DissolveEaseIn = 7,
  DissolveEaseOut = 8,
  DissolveCurveGroupEnd = 9,
  DissolveType = 10,
  DissolveEase = 11,           // hidden and read by nothing
  DissolveFirstReserved = 12,  // 12 to 16: hidden, read by nothing, keep the indices occupied
  DissolveInput = 17,          // clip B
  DissolveUpdateButton = 18,
  DissolveNumParams = 19,
};

// "Type" counted from 0, as the kernels take it: Cross, then Film. The reader hands out no other
// value.
constexpr int32_t kDissolveTypeCross = 0;

// The row at an index of the list (indices 1 to 16), which the values are read within.
const ParamRow* DissolveParamRow(int32_t index);

// The values a frame renders with, the same on both paths.
struct DissolveParams {
  double start, end;       // percent
  double easeIn, easeOut;  // percent
  int32_t type;            // counted from 0; a value outside the list reads as Cross
};
void DissolveReadParams(const ParamReader& reader, DissolveParams& params);

// PF_Cmd_PARAMS_SETUP: the 19 parameters with their ids, the "Curve Graph" custom UI and, in
// Premiere Pro, "Input" as the transition's second input. The first failing PF_ADD_PARAM ends
// it with that error.
PF_Err DissolveParamsSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                           PF_LayerDef* output);

// PF_Cmd_USER_CHANGED_PARAM: keeps Start <= End, has the curve graph redrawn when an ease amount
// changes, runs the update dialog from the update button and reveals that button once a newer
// version is known. PF_Err_BAD_CALLBACK_PARAM without the host's basic suite or its
// "PF Param Utils Suite"; otherwise the result of PF_UpdateParamUI.
PF_Err DissolveUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                PF_LayerDef* output, void* extra);
