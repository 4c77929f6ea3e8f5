// Text descriptions of parameters, as the command-line host prints them.
#pragma once

#include <string>

#include "sdk/ae_effect.h"

namespace host {

const char* ParamKindName(PF_ParamType type);
// "index id kind "label" value [range] flags ui" on one line.
std::string DescribeParam(int index, const PF_ParamDef& p);

}  // namespace host
