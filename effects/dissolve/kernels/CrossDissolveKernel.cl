// CrossDissolveKernel: one work item per output pixel of a 2-D range rounded up to 16 x 16
// groups. It blends clip A (src0) and clip B (src1) by the eased progress, in the Cross mode
// (type != 1) or the Film mode (type == 1), and writes the output in the frames' format:
// four floats per pixel, or four halves when is16f != 0. Pitches are in pixels. An absent
// frame (a null buffer) reads as transparent black.
//
// This is the OpenCL twin of DissolveKernelItem in dissolve_pixel.h, which the CUDA kernel
// runs; keep the two step for step alike. Channels are BGRA in memory: x blue, y green, z red,
// w alpha.

// Film works in a 2.2 gamma; 0.45454544 is the float nearest 1 / 2.2.
#define GAMMA_IN 2.2f
#define GAMMA_OUT 0.45454544f
// Below this saturation the hue is set to 0. Tested against the saturation, not the chroma, so
// that the gamma steps, which only scale the value, never reset the hue of a dark colour.
#define GREY_SATURATION 0.001f

// Raises the value of (r, g, b), each in [0, 1], to e and keeps hue and saturation.
float3 RaiseValue(float3 c, float e) {
  const float v = fmax(fmax(c.x, c.y), c.z);
  const float d = v - fmin(fmin(c.x, c.y), c.z);
  const float s = v == 0.0f ? 0.0f : d / v;
  float h = 0.0f;
  if (!(s < GREY_SATURATION)) {
    if (v == c.x)
      h = (c.y - c.z) * 60.0f / d;
    else if (v == c.y)
      h = ((c.z - c.x) / d + 2.0f) * 60.0f;
    else
      h = ((c.x - c.y) / d + 4.0f) * 60.0f;
    if (h < 0.0f) h += 360.0f;
  }

  const float value = pow(v, e);
  const float sector = floor(h / 60.0f);
  const float f = h / 60.0f - sector;
  const float p = (1.0f - s) * value;
  const float q = (1.0f - f * s) * value;
  const float t = (1.0f - (1.0f - f) * s) * value;
  // Sector 6 (h = 360) and a NaN fall to sector 0.
  if (sector == 1.0f) return (float3)(q, value, p);
  if (sector == 2.0f) return (float3)(p, value, t);
  if (sector == 3.0f) return (float3)(p, q, value);
  if (sector == 4.0f) return (float3)(t, p, value);
  if (sector == 5.0f) return (float3)(value, p, q);
  return (float3)(value, t, p);
}

float4 Cross(float4 a, float4 b, float progress) {
  const float wA = a.w * (1.0f - progress);
  const float wB = b.w * progress;
  const float alpha = wA + wB;
  const float inv = alpha == 0.0f ? 0.0f : 1.0f / alpha;
  return (float4)(fma(a.xyz, (float3)(wA), b.xyz * wB) * inv, alpha);
}

// Colours outside [0, 1] are brought into range by one shift and scale of the pixel pair
// (alphas included in the mapping, not in its bounds) and mapped back afterwards.
float4 Film(float4 a, float4 b, float progress) {
  const float hi = fmax(fmax(1.0f, fmax(fmax(a.x, a.y), a.z)), fmax(fmax(b.x, b.y), b.z));
  const float lo = fmin(fmin(0.0f, fmin(fmin(a.x, a.y), a.z)), fmin(fmin(b.x, b.y), b.z));
  const float range = hi - lo;
  const float4 an = (a - lo) / range;
  const float4 bn = (b - lo) / range;
  const float3 ga = RaiseValue(an.xyz, GAMMA_IN);
  const float3 gb = RaiseValue(bn.xyz, GAMMA_IN);

  const float wA = an.w * (1.0f - progress);
  const float wB = bn.w * progress;
  const float alpha = wA + wB;
  const float inv = alpha == 0.0f ? 0.0f : 1.0f / alpha;
  const float3 c = RaiseValue((ga * wA + gb * wB) * inv, GAMMA_OUT);
  return fma((float4)(c, alpha), (float4)(range), (float4)(lo));
}

float4 LoadPixel(__global const float4* frame, int pitch, int is16f, int x, int y) {
  if (!frame) return (float4)(0.0f);
  const size_t index = (size_t)((long)y * pitch + x);
  if (is16f) return vload_half4(index, (__global const half*)frame);
  return frame[index];
}

__kernel void CrossDissolveKernel(__global const float4* src0, int pitch0,
                                  __global const float4* src1, int pitch1,
                                  __global float4* dst, int pitchDst, int is16f, int width,
                                  int height, float progress, int type) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  if (y >= height || x >= width) return;

  const float4 a = LoadPixel(src0, pitch0, is16f, x, y);
  const float4 b = LoadPixel(src1, pitch1, is16f, x, y);
  const float4 out = type == 1 ? Film(a, b, progress) : Cross(a, b, progress);

  const size_t index = (size_t)((long)y * pitchDst + x);
  if (is16f)
    vstore_half4_rte(out, index, (__global half*)dst);
  else
    dst[index] = out;
}
