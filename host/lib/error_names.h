// The names of the failures the host meets from outside the render engine: the results of the
// effect API and of the GPU filter API (the sdk/ declarations), and OpenCL's statuses.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// A failed result of either API by its name, number and meaning, such as
// "suiteError_Fail (-2147483648), the GPU filter API's generic failure".
std::string ApiResultText(int32_t result);

// An OpenCL status's name ("CL_OUT_OF_HOST_MEMORY"), or null for one OpenCL does not name.
const char* OpenClStatusName(int32_t status);

}  // namespace host
