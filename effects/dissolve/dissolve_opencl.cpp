/*
 * Restores the stored kernel source, builds it into a kernel for one device, and launches that
 * kernel. DissolveCreateOpenClKernel takes the restored text through program creation and build to
 * the kernel; once the program exists, it drops its own reference whether or not the build
 * succeeded. DissolveEnqueueOpenClKernel sets all eleven arguments and enqueues under one
 * process-wide mutex, because renders share kernel objects.
 */
#include "effects/dissolve/dissolve_opencl.h"

#include <cstddef>
#include <new>

#include "framework/host/booooost.h"

extern const unsigned char kDissolveKernelScrambled[];
extern const size_t kDissolveKernelScrambledSize;

const char* const kDissolveOpenClBuildOptions =
    "-cl-single-precision-constant -cl-fast-relaxed-math";

namespace {

// Must match the key of scramble_source.py.
unsigned char ScrambleKey(size_t i) { return 0x80 | ((i * 0x9D + 0x3B) & 0x7F); }

// Guards the shared kernel objects' arguments from their setting to their launch.
booooost::mutex LaunchMutex;

}  // namespace

std::unique_ptr<char[]> DissolveUnscrambleKernelSource() {
  // The extra byte holds the terminating NUL, since the text goes to CreateProgramWithSource with
  // null lengths and is read up to that NUL.
  std::unique_ptr<char[]> text(new (std::nothrow) char[kDissolveKernelScrambledSize + 1]);
  if (!text) return nullptr;
  for (size_t i = 0; i < kDissolveKernelScrambledSize; ++i)
    text[i] = char(kDissolveKernelScrambled[i] ^ ScrambleKey(i));
  text[kDissolveKernelScrambledSize] = '\0';
  return text;
}

cl_int DissolveCreateOpenClKernel(const OpenClApi& cl, cl_context context, cl_device_id device,
                                  cl_kernel* kernel) {
  const std::unique_ptr<char[]> source = DissolveUnscrambleKernelSource();
  if (!source) return CL_OUT_OF_HOST_MEMORY;
  const char* text = source.get();
  cl_int status = CL_SUCCESS;
  const cl_program program = cl.CreateProgramWithSource(context, 1, &text, nullptr, &status);
  if (status != CL_SUCCESS) return status;
  status = cl.BuildProgram(program, 1, &device, kDissolveOpenClBuildOptions, nullptr, nullptr);
  // The kernel is created only after a successful build; on a failed build the build status is
  // returned and *kernel is left as it was.
  if (status == CL_SUCCESS) *kernel = cl.CreateKernel(program, "CrossDissolveKernel", &status);
  // A kernel holds its own reference to the program; without one the program is of no use.
  cl.ReleaseProgram(program);
  return status;
}

cl_int DissolveEnqueueOpenClKernel(const OpenClApi& cl, cl_command_queue queue, cl_kernel kernel,
                                   cl_mem src0, int pitch0, cl_mem src1, int pitch1, cl_mem dst,
                                   int pitchDst, int is16f, int width, int height, float progress,
                                   int type) {
  // Each dimension is rounded up to a multiple of the 16-wide group, e.g. width 1921 gives 1936,
  // because the local size must divide the global size.
  const size_t global[2] = {(size_t(unsigned(width)) + 15) / 16 * 16,
                            (size_t(unsigned(height)) + 15) / 16 * 16};
  const size_t local[2] = {16, 16};
  booooost::mutex::scoped_lock lock(LaunchMutex);
  // Each argument's own status is not looked at: an argument that did not take makes the
  // launch fail.
  cl.SetKernelArg(kernel, 0, sizeof(cl_mem), &src0);
  cl.SetKernelArg(kernel, 1, sizeof(int), &pitch0);
  cl.SetKernelArg(kernel, 2, sizeof(cl_mem), &src1);
  cl.SetKernelArg(kernel, 3, sizeof(int), &pitch1);
  cl.SetKernelArg(kernel, 4, sizeof(cl_mem), &dst);
  cl.SetKernelArg(kernel, 5, sizeof(int), &pitchDst);
  cl.SetKernelArg(kernel, 6, sizeof(int), &is16f);
  cl.SetKernelArg(kernel, 7, sizeof(int), &width);
  cl.SetKernelArg(kernel, 8, sizeof(int), &height);
  cl.SetKernelArg(kernel, 9, sizeof(float), &progress);
  cl.SetKernelArg(kernel, 10, sizeof(int), &type);
  return cl.EnqueueNDRangeKernel(queue, kernel, 2, nullptr, global, local, 0, nullptr, nullptr);
}
