/*
 * Computes the uniform values for Zodovi's blend, scratch and composite OpenGL passes and draws
 * each pass as one quad. Each pass function gives RunShaderPass its stored shader texts and a draw
 * lambda. The lambda attaches the target, uses the program, computes values with the matching
 * ...ValuesFor function, sets the uniforms, binds the samplers and draws. Uniform locations are
 * cached in namespace-scope tables by index into the pass's name array, so each lambda must set
 * uniforms in exactly that array's order. The ...ValuesFor functions make no GL calls and share
 * the envelope sin(pi x progress), the hash and the wiggle helpers.
 */
#include "effects/grunge/grunge_passes.h"

#include <cmath>
#include <initializer_list>

#include "framework/pi.h"
#include "framework/render/passes.h"
#include "framework/timing/easing.h"
#include "grunge_shaders.h"

namespace {

// A pass's stored texts and its cached uniform locations, in the order the pass sets them.
template <int N>
struct GrungeShaders {
  const char* vertexSource;
  const char* fragmentSource;
  // StoredTexts sets every entry to -1; CachedUniform fills entries in on lookup.
  GLint locations[N];
};

// Blend order: six floats at indices 0-5, then tex1 at 6 on unit 1 and tex0 at 7 on unit 0.
constexpr const char* BlendUniforms[] = {"time",   "maintimeaddition", "blend", "wiggleX",
                                         "vRoll",  "wiggleY",          "tex1",  "tex0"};
// Scratch order: 13 floats at 0-12, the vec2s maincurtains and center at 13 and 14, then
// freklesize and maintimeaddition at 15 and 16.
constexpr const char* ScratchUniforms[] = {
    "time", "Scratches", "ScratchEdges", "Dirt",        "DirtyEdges",   "ph0",
    "ph1",  "ph2",       "ph3",          "ph4",         "ph5",          "sintime",
    "screenratio",       "maincurtains", "center",      "freklesize",   "maintimeaddition"};
// Composite order: ten floats at 0-9, the vec4 Color at 10, three floats at 11-13, and the
// samplers tex2, tex1 and tex0 at 14-16.
constexpr const char* CompositeUniforms[] = {
    "maintimeaddition", "time",     "myratio", "Dirt",     "wiggleX", "wiggleY",
    "flashes",          "wiggleScale",         "blurDisplacement",    "ColorGrunge",
    "Color",            "Colorize", "vRoll",   "hRoll",    "tex2",    "tex1",
    "tex0"};

constexpr int BlendCount = int(sizeof BlendUniforms / sizeof BlendUniforms[0]);
constexpr int ScratchCount = int(sizeof ScratchUniforms / sizeof ScratchUniforms[0]);
constexpr int CompositeCount = int(sizeof CompositeUniforms / sizeof CompositeUniforms[0]);
static_assert(BlendCount == 8 && ScratchCount == 17 && CompositeCount == 17,
              "one cached location per uniform each pass sets");

// The stored texts with every location still to be looked up.
template <int N>
GrungeShaders<N> StoredTexts(const char* vertexSource, const char* fragmentSource) {
  GrungeShaders<N> shaders{vertexSource, fragmentSource, {}};
  for (GLint& location : shaders.locations) location = -1;
  return shaders;
}

// Shared by every call of its pass, so a location cached once is reused afterwards.
GrungeShaders<BlendCount> BlendTexts =
    StoredTexts<BlendCount>(kGrungeBlendVert, kGrungeBlendFrag);
GrungeShaders<ScratchCount> ScratchTexts =
    StoredTexts<ScratchCount>(kFullFrameVert, kGrungeScratchFrag);
GrungeShaders<CompositeCount> CompositeTexts =
    StoredTexts<CompositeCount>(kFullFrameVert, kGrungeCompositeFrag);

// The location of uniform i of a pass, looked up on first use and kept for the process.
template <int N>
GLint Location(const GlFunctionTable& gl, uint32_t program, GrungeShaders<N>& shaders,
               const char* const (&names)[N], int i) {
  // Writes through the reference into shaders.locations[i], so i must be below N.
  return CachedUniform(gl, program, shaders.locations[i], names[i]);
}

// The blend and composite passes share the shake: 0.5 x S^3 x wiggleX with S^3 and the product
// in float, and 0.5 x wiggleY x sin(pi x Smoothstep(0.3, 0.7, t)) in double.
float WiggleXUniform(float envelope, float wiggleX) {
  // At progress 0.5 the envelope is 1, so wiggleX 6 gives 0.5 x 6 = 3.
  const float cube = envelope * envelope * envelope;
  return float(0.5 * double(cube * wiggleX));
}
float WiggleYUniform(float progress, float wiggleY) {
  // The sine is at most 1 in magnitude, so the result never exceeds half of wiggleY.
  return float(0.5 * double(wiggleY) * std::sin(Pi * double(Smoothstep(0.3f, 0.7f, progress))));
}
float RollUniform(float progress, float roll) { return Smoothstep(0.25f, 0.75f, progress) * roll; }
float FrameRandomInput(float seed, float progress) {
  // Seed 444 gives 10412688 + progress in double before the result is rounded to float.
  return float(double(seed) * 23452.0 + double(progress));
}

// Every Zodovi pass draws one quad at depth -1, `half` wide each way from the centre, with
// texture coordinates on `units` units, in the effects' shaded full-frame draw: blending, depth
// test and culling stay as they are.
void DrawQuadFrame(const GlFunctionTable& gl, int32_t width, int32_t height, float half,
                   int units) {
  BeginFullFrame(width, height, ShadedFrame);
  DrawMultiTexturedQuad(gl, half, half, units);
  EndFullFrame(ShadedFrame);
}

}  // namespace

// 0 at progress 0 and 1, and 1 at progress 0.5.
float GrungeEnvelope(float progress) { return float(std::sin(Pi * double(progress))); }

float GrungeSinf(float x) { return float(std::sin(double(x))); }

// The product is taken in float, and fmod of its magnitude keeps the result in [0, 1).
float GrungeHash(float x) { return std::fmod(std::fabs(GrungeSinf(x) * 43758.5453f), 1.0f); }

GrungeBlendValues GrungeBlendValuesFor(float progress, float blend, float roll, float wiggleX,
                                       float wiggleY, float seed) {
  const float s = GrungeEnvelope(progress);
  return {progress,
          FrameRandomInput(seed, progress),
          blend,
          WiggleXUniform(s, wiggleX),
          RollUniform(progress, roll),
          WiggleYUniform(progress, wiggleY)};
}

GrungeScratchValues GrungeScratchValuesFor(int32_t width, int32_t height, float pixelAspect,
                                           float progress, float scratches, float scratchEdges,
                                           float dirt, float dirtyEdges, float seed) {
  const float t = progress;
  // s also becomes maintimeaddition and offsets every hash below.
  const float s = float(double(seed) * 3456.348342325);
  const float envelope = GrungeEnvelope(t);
  // H of t + offset + s, the sum in double and rounded to float before the hash.
  auto h = [&](double offset) { return GrungeHash(float(double(t) + offset + double(s))); };

  GrungeScratchValues v{};
  v.time = t;
  v.scratches = scratches * 4.0f;
  v.scratchEdges = scratchEdges * 2.0f;
  // Dirt 0.8 gives 0.095 and dirt 0 gives 0.475, so more dirt lowers this value.
  v.dirt = (1.0f - dirt) * 0.475f;
  v.dirtyEdges = dirtyEdges * 2.0f;
  v.ph[0] = h(51.9219);
  // Unlike the lambda, this sums s and t in float.
  v.ph[1] = GrungeHash(s + t);
  v.ph[2] = h(1.23);
  v.ph[3] = h(7.423);
  v.ph[4] = h(697.423);
  v.ph[5] = h(76.423);
  v.sintime = envelope;
  // 1920 x 1080 with aspect 1 gives about 1.7778.
  v.screenratio = float(width) * pixelAspect / float(height);
  // Both curtains scale with the envelope, so they vanish at progress 0 and 1.
  v.maincurtains[0] = h(6.511131) * envelope;
  v.maincurtains[1] = h(821.5673) * envelope;
  // A hash in [0, 1) keeps each centre coordinate in [0.25, 0.75).
  v.center[0] = float(0.25 + 0.5 * double(h(12.763)));
  v.center[1] = float(0.25 + 0.5 * double(h(7.82)));
  // F keeps the sign of its dividend: sizes from -4 to 6, of which the shader takes the
  // magnitude.
  const float shifted = float(double(t) + 2.0424);
  // Unlike GrungeHash, there is no fabs here, and the sum is formed in double before rounding.
  const float f = std::fmod(float(double(GrungeSinf(s)) * 43758.5453 + double(shifted)), 1.0f);
  v.freklesize = float(1.0 + 5.0 * double(f));
  v.maintimeaddition = s;
  return v;
}

GrungeCompositeValues GrungeCompositeValuesFor(int32_t width, int32_t height, float pixelAspect,
                                               float progress, float roll, uint32_t color,
                                               float colorize, float colorGrunge, float dirt,
                                               float wiggleX, float wiggleY, float flashes,
                                               float wiggleScale, float seed) {
  const float s = GrungeEnvelope(progress);
  GrungeCompositeValues v{};
  v.maintimeaddition = FrameRandomInput(seed, progress);
  v.time = progress;
  v.myratio = float(width) * pixelAspect / float(height);
  v.dirt = dirt;
  v.wiggleX = WiggleXUniform(s, wiggleX);
  v.wiggleY = WiggleYUniform(progress, wiggleY);
  v.flashes = flashes;
  v.wiggleScale = s * wiggleScale;
  // Envelope 1 and colorGrunge 60 give 0.6.
  v.blurDisplacement = float(double(s * colorGrunge) / 100.0);
  v.colorGrunge = s * s * colorGrunge;
  // Bits 16-23, 8-15 and 0-7 become components 0, 1 and 2, so 0x336699 gives 0.2, 0.4 and 0.6.
  v.color[0] = float(double((color >> 16) & 0xFF) / 255.0);
  v.color[1] = float(double((color >> 8) & 0xFF) / 255.0);
  v.color[2] = float(double(color & 0xFF) / 255.0);
  v.color[3] = 0.0f;
  v.colorize = s * s * colorize;
  v.vRoll = RollUniform(progress, roll);
  // hRoll is always sent as 0 by this function.
  v.hRoll = 0.0f;
  return v;
}

// The unnamed float sits where the other passes take the pixel aspect; the blend values don't need
// it.
RenderErrorCode GrungeBlendPass(GlContextSlot* slots, int32_t slotIndex,
                                ShaderProgramRecord* program, uint32_t flags, uint32_t clipA,
                                uint32_t clipB, uint32_t target, int32_t width, int32_t height,
                                float, float progress, float blend, float roll, float wiggleX,
                                float wiggleY, float seed) {
  auto& shaders = BlendTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t p) {
    AttachTarget(gl, target);
    gl.glUseProgram(p);
    // The values are recomputed on every draw.
    const GrungeBlendValues v =
        GrungeBlendValuesFor(progress, blend, roll, wiggleX, wiggleY, seed);
    const float values[] = {v.time, v.maintimeaddition, v.blend, v.wiggleX, v.vRoll, v.wiggleY};
    for (int i = 0; i < 6; ++i)
      gl.glUniform1f(Location(gl, p, shaders, BlendUniforms, i), values[i]);
    // Unit 1 first, so that unit 0 stays the active unit.
    BindSampler(gl, Location(gl, p, shaders, BlendUniforms, 6), 1, clipB);
    BindSampler(gl, Location(gl, p, shaders, BlendUniforms, 7), 0, clipA);
    // Half-width 1 fills the viewport, and coordinates are supplied on units 0 and 1.
    DrawQuadFrame(gl, width, height, 1.0f, 2);
  };
  // RunShaderPass receives the lambda; its result is returned as is.
  return RunShaderPass(shaders, GrungeBlendPassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode GrungeScratchPass(GlContextSlot* slots, int32_t slotIndex,
                                  ShaderProgramRecord* program, uint32_t flags, uint32_t target,
                                  int32_t width, int32_t height, float pixelAspect,
                                  float progress, float scratches, float scratchEdges, float dirt,
                                  float dirtyEdges, float seed) {
  auto& shaders = ScratchTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t p) {
    AttachTarget(gl, target);
    gl.glUseProgram(p);
    const GrungeScratchValues v = GrungeScratchValuesFor(
        width, height, pixelAspect, progress, scratches, scratchEdges, dirt, dirtyEdges, seed);
    const float first[] = {v.time,  v.scratches, v.scratchEdges, v.dirt,  v.dirtyEdges, v.ph[0],
                           v.ph[1], v.ph[2],     v.ph[3],        v.ph[4], v.ph[5],      v.sintime,
                           v.screenratio};
    // After this loop, i is 13, the index of maincurtains.
    int i = 0;
    for (const float value : first)
      gl.glUniform1f(Location(gl, p, shaders, ScratchUniforms, i++), value);
    gl.glUniform2f(Location(gl, p, shaders, ScratchUniforms, i++), v.maincurtains[0],
                   v.maincurtains[1]);
    gl.glUniform2f(Location(gl, p, shaders, ScratchUniforms, i++), v.center[0], v.center[1]);
    gl.glUniform1f(Location(gl, p, shaders, ScratchUniforms, i++), v.freklesize);
    gl.glUniform1f(Location(gl, p, shaders, ScratchUniforms, i++), v.maintimeaddition);
    // No texture is read: units 2, 1 and 0 are left empty, unit 0 active.
    for (const GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
      gl.glActiveTexture(unit);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Five times the viewport: the target shows texture coordinates 0.3 to 0.7.
    DrawQuadFrame(gl, width, height, 2.5f, 1);
  };
  return RunShaderPass(shaders, GrungeScratchPassBase, true, slots, slotIndex, program, flags,
                       draw);
}

RenderErrorCode GrungeCompositePass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t picture, uint32_t blurred, uint32_t scratchLayer,
                                    uint32_t target, int32_t width, int32_t height,
                                    float pixelAspect, float progress, float roll, uint32_t color,
                                    float colorize, float colorGrunge, float dirt, float wiggleX,
                                    float wiggleY, float flashes, float wiggleScale, float seed) {
  auto& shaders = CompositeTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t p) {
    AttachTarget(gl, target);
    gl.glUseProgram(p);
    const GrungeCompositeValues v =
        GrungeCompositeValuesFor(width, height, pixelAspect, progress, roll, color, colorize,
                                 colorGrunge, dirt, wiggleX, wiggleY, flashes, wiggleScale, seed);
    const float first[] = {v.maintimeaddition, v.time,        v.myratio,
                           v.dirt,             v.wiggleX,     v.wiggleY,
                           v.flashes,          v.wiggleScale, v.blurDisplacement,
                           v.colorGrunge};
    // After this loop, i is 10, the index of Color.
    int i = 0;
    for (const float value : first)
      gl.glUniform1f(Location(gl, p, shaders, CompositeUniforms, i++), value);
    gl.glUniform4f(Location(gl, p, shaders, CompositeUniforms, i++), v.color[0], v.color[1],
                   v.color[2], v.color[3]);
    for (const float value : {v.colorize, v.vRoll, v.hRoll})
      gl.glUniform1f(Location(gl, p, shaders, CompositeUniforms, i++), value);
    // The samplers take indices 14-16 on units 2, 1 and 0; unit 0 goes last, as in the blend pass.
    BindSampler(gl, Location(gl, p, shaders, CompositeUniforms, i++), 2, scratchLayer);
    BindSampler(gl, Location(gl, p, shaders, CompositeUniforms, i++), 1, blurred);
    BindSampler(gl, Location(gl, p, shaders, CompositeUniforms, i++), 0, picture);
    // One texture-coordinate unit over the full viewport.
    DrawQuadFrame(gl, width, height, 1.0f, 1);
  };
  return RunShaderPass(shaders, GrungeCompositePassBase, true, slots, slotIndex, program, flags,
                       draw);
}
