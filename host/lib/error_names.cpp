/*
 * Maps result codes to readable text by a linear search of two constant tables. Both tables are
 * built with stringizing macros, so each entry's name is the exact spelling of its constant.
 * ApiResultText falls back to a sentence with the bare number for a code not listed.
 * OpenClStatusName returns null instead, leaving the caller to word its own fallback.
 */
#include "host/lib/error_names.h"

// Chooses which API version the OpenCL headers declare; it must be defined before the first
// include of CL/cl.h to have any effect.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <CL/cl_ext.h>
#include <CL/cl_gl.h>

#include "sdk/premiere_types.h"

namespace host {
namespace {

// The results the two APIs declare, in one table: the effect API's errors are small positive
// numbers, the GPU filter API's the high bit and a few more.
struct ApiResult {
  int32_t code;
  const char* name;
  const char* meaning;
};

// #code stringizes the argument as written, so `name` is the constant's identifier, not its
// numeric value.
#define API_RESULT(code, meaning) {code, #code, meaning}
// Searched front to back, so if two entries share a code, the first one wins; the order of entries
// is otherwise free.
constexpr ApiResult kApiResults[] = {
    API_RESULT(PF_Err_OUT_OF_MEMORY, "out of memory"),
    API_RESULT(A_Err_MISSING_SUITE, "a suite the plug-in needs is missing"),
    API_RESULT(PF_Err_INTERNAL_STRUCT_DAMAGED, "a structure the host handed over is damaged"),
    API_RESULT(PF_Err_INVALID_INDEX, "an index is out of range"),
    API_RESULT(PF_Err_UNRECOGNIZED_PARAM_TYPE, "a parameter of a type that is not known"),
    API_RESULT(PF_Err_INVALID_CALLBACK, "a callback that is not valid"),
    API_RESULT(PF_Err_BAD_CALLBACK_PARAM, "a callback given a parameter that is not valid"),
    API_RESULT(suiteError_Fail, "the GPU filter API's generic failure"),
    API_RESULT(suiteError_InvalidParms, "a parameter that is not valid"),
    API_RESULT(suiteError_NotImplemented, "a call that is not implemented"),
};
#undef API_RESULT

struct OpenClStatus {
  cl_int status;
  const char* name;
};

#define CL_STATUS(status) {status, #status}
// The last two entries are extension statuses, which need cl_gl.h and cl_ext.h besides CL/cl.h.
constexpr OpenClStatus kOpenClStatuses[] = {
    CL_STATUS(CL_DEVICE_NOT_FOUND),
    CL_STATUS(CL_DEVICE_NOT_AVAILABLE),
    CL_STATUS(CL_COMPILER_NOT_AVAILABLE),
    CL_STATUS(CL_MEM_OBJECT_ALLOCATION_FAILURE),
    CL_STATUS(CL_OUT_OF_RESOURCES),
    CL_STATUS(CL_OUT_OF_HOST_MEMORY),
    CL_STATUS(CL_PROFILING_INFO_NOT_AVAILABLE),
    CL_STATUS(CL_MEM_COPY_OVERLAP),
    CL_STATUS(CL_IMAGE_FORMAT_MISMATCH),
    CL_STATUS(CL_IMAGE_FORMAT_NOT_SUPPORTED),
    CL_STATUS(CL_BUILD_PROGRAM_FAILURE),
    CL_STATUS(CL_MAP_FAILURE),
    CL_STATUS(CL_MISALIGNED_SUB_BUFFER_OFFSET),
    CL_STATUS(CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST),
    CL_STATUS(CL_COMPILE_PROGRAM_FAILURE),
    CL_STATUS(CL_LINKER_NOT_AVAILABLE),
    CL_STATUS(CL_LINK_PROGRAM_FAILURE),
    CL_STATUS(CL_DEVICE_PARTITION_FAILED),
    CL_STATUS(CL_KERNEL_ARG_INFO_NOT_AVAILABLE),
    CL_STATUS(CL_INVALID_VALUE),
    CL_STATUS(CL_INVALID_DEVICE_TYPE),
    CL_STATUS(CL_INVALID_PLATFORM),
    CL_STATUS(CL_INVALID_DEVICE),
    CL_STATUS(CL_INVALID_CONTEXT),
    CL_STATUS(CL_INVALID_QUEUE_PROPERTIES),
    CL_STATUS(CL_INVALID_COMMAND_QUEUE),
    CL_STATUS(CL_INVALID_HOST_PTR),
    CL_STATUS(CL_INVALID_MEM_OBJECT),
    CL_STATUS(CL_INVALID_IMAGE_FORMAT_DESCRIPTOR),
    CL_STATUS(CL_INVALID_IMAGE_SIZE),
    CL_STATUS(CL_INVALID_SAMPLER),
    CL_STATUS(CL_INVALID_BINARY),
    CL_STATUS(CL_INVALID_BUILD_OPTIONS),
    CL_STATUS(CL_INVALID_PROGRAM),
    CL_STATUS(CL_INVALID_PROGRAM_EXECUTABLE),
    CL_STATUS(CL_INVALID_KERNEL_NAME),
    CL_STATUS(CL_INVALID_KERNEL_DEFINITION),
    CL_STATUS(CL_INVALID_KERNEL),
    CL_STATUS(CL_INVALID_ARG_INDEX),
    CL_STATUS(CL_INVALID_ARG_VALUE),
    CL_STATUS(CL_INVALID_ARG_SIZE),
    CL_STATUS(CL_INVALID_KERNEL_ARGS),
    CL_STATUS(CL_INVALID_WORK_DIMENSION),
    CL_STATUS(CL_INVALID_WORK_GROUP_SIZE),
    CL_STATUS(CL_INVALID_WORK_ITEM_SIZE),
    CL_STATUS(CL_INVALID_GLOBAL_OFFSET),
    CL_STATUS(CL_INVALID_EVENT_WAIT_LIST),
    CL_STATUS(CL_INVALID_EVENT),
    CL_STATUS(CL_INVALID_OPERATION),
    CL_STATUS(CL_INVALID_GL_OBJECT),
    CL_STATUS(CL_INVALID_BUFFER_SIZE),
    CL_STATUS(CL_INVALID_MIP_LEVEL),
    CL_STATUS(CL_INVALID_GLOBAL_WORK_SIZE),
    CL_STATUS(CL_INVALID_PROPERTY),
    CL_STATUS(CL_INVALID_IMAGE_DESCRIPTOR),
    CL_STATUS(CL_INVALID_COMPILER_OPTIONS),
    CL_STATUS(CL_INVALID_LINKER_OPTIONS),
    CL_STATUS(CL_INVALID_DEVICE_PARTITION_COUNT),
    CL_STATUS(CL_INVALID_GL_SHAREGROUP_REFERENCE_KHR),
    CL_STATUS(CL_PLATFORM_NOT_FOUND_KHR),
};
#undef CL_STATUS

}  // namespace

std::string ApiResultText(int32_t result) {
  for (const ApiResult& r : kApiResults)
    if (r.code == result)
      return std::string(r.name) + " (" + std::to_string(result) + "), " + r.meaning;
  // Success is not in the table, so passing 0 also lands here; callers are expected to pass only
  // failures.
  return "error " + std::to_string(result) + ", which neither API names";
}

// CL_SUCCESS is not listed either, so 0 returns null, the same as an unknown status.
const char* OpenClStatusName(int32_t status) {
  for (const OpenClStatus& s : kOpenClStatuses)
    if (s.status == status) return s.name;
  return nullptr;
}

}  // namespace host
