#include "effects/slice/slice_passes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "effects/common/gauss_random.h"
#include "effects/slice/slice_mesh.h"
#include "framework/pi.h"
#include "framework/render/mesh.h"
#include "framework/render/passes.h"
#include "slice_shaders.h"

namespace {

// The texts of a strip program: slice_strip.vert and one of its pass's fragment texts.
struct StripTexts {
  const char* vertexSource;
  const char* fragmentSource;
};

// The strip passes' own programs, which the passes build.
constexpr StripTexts SliceBurnTexts{kSliceStripVert, kSliceBurnFrag};
constexpr StripTexts SliceMeshTexts{kSliceStripVert, kSliceMeshFrag};
constexpr StripTexts SliceStepTexts{kSliceStripVert, kSliceStepFrag};

// A strip pass's programs: its own, which works each fragment's lane out and chooses between the
// lane's strips across and along them, at every angle; and its variants for upright cuts, which
// take the lane's columns: the upright one, which chooses along the strips only, and the whole
// one, which keeps every fragment of the lane.
enum StripProgramKind { AnyAngle, Upright, Whole, StripProgramKinds };

// The locations of the uniforms that every strip program has (slice_strip.vert and
// slice_lanes.glsl), looked up as CachedUniform looks up.
struct StripLocations {
  GLint stripMargin = -1, marginShare = -1, laneCoord = -1, otherStrip = -1, stripIndex = -1,
        laneSpan = -1;
};

// Those and each pass's own, one set per pass and StripProgramKind.
struct BurnLocations {
  StripLocations strip;
  GLint amountoverprogress = -1, burnAmount = -1, lineWidth = -1, preLineWidth = -1,
        resolution = -1, glowcolor = -1, highlightcolor = -1, tex0 = -1;
};
struct MeshLocations {
  StripLocations strip;
  GLint tex0 = -1;
};
struct StepLocations {
  StripLocations strip;
  GLint stepsToDraw = -1, resolution = -1, nextBlock = -1, tex0 = -1;
};
BurnLocations BurnUniforms[StripProgramKinds];
MeshLocations MeshUniforms[StripProgramKinds];
StepLocations StepUniforms[StripProgramKinds];

struct SliceBlendShaders {
  const char* vertexSource;
  const char* fragmentSource;
  GLint tex0, texel;
};
SliceBlendShaders SliceBlendTexts{kFullFrameVert, kSliceBlendFrag, -1, -1};

// The framework resolve's frame with the viewport set first, clearing only the colour, and the
// program released on destroy.
constexpr ResolveFrame SliceMotionBlurFrame{
    "MotionBlurSteps", true, {2048.0, FrameStatesOff | FrameWhiteColour, GL_COLOR_BUFFER_BIT},
    true};
ResolveShaders<2> SliceMotionBlurTexts{kFullFrameVert, kSliceMotionBlurFrag};

// The strips' camera: 90 degrees at the frame's ratio, the mesh plane at depth -4 so that the
// frame spans 8 ratio by 8 units.
void SetStripProjection(int32_t width, int32_t height, float ratio) {
  SetPerspectiveView(width, height, ratio, 0.15, 800.0);
}

void EnableBlending(const GlFunctionTable& gl, GLenum equation) {
  glEnable(GL_BLEND);
  gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
  gl.glBlendEquationSeparate(equation, equation);
}

void ClearAndPlaceStrips() {
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glTranslatef(0.0f, 0.0f, -4.0f);
}

// One of a strip pass's programs and the locations of what changes between its draws: the lanes
// of a sample, `lanecoord` (fragment stage), and the strip drawn, `otherstrip`, `stripindex` and
// `lanespan` (vertex stage, slice_strip.vert).
struct StripProgram {
  uint32_t id;
  GLint laneCoord, otherStrip, stripIndex, laneSpan;
};

// A pass's programs by StripProgramKind.
struct StripPrograms {
  StripProgram kinds[StripProgramKinds];
};

// Makes the pass's own program (`own`) and each of its variants current in turn and sets the
// pass's own uniforms through `setUniforms(program, locations)` and the margin of
// slice_strip.vert (SliceOutline). A variant without a record is its pass's own program.
template <typename Locations, typename SetUniforms>
StripPrograms UseStripPrograms(const GlFunctionTable& gl, uint32_t own,
                               const SliceVariantRecords& variants,
                               Locations (&locations)[StripProgramKinds],
                               const SliceOutline& outline, SetUniforms setUniforms) {
  const uint32_t ids[StripProgramKinds] = {own, variants.upright ? variants.upright->program : 0,
                                           variants.whole ? variants.whole->program : 0};
  StripPrograms programs{};
  for (int kind = AnyAngle; kind < StripProgramKinds; ++kind) {
    const uint32_t id = ids[kind];
    if (!id) {
      programs.kinds[kind] = programs.kinds[AnyAngle];
      continue;
    }
    StripLocations& u = locations[kind].strip;
    gl.glUseProgram(id);
    setUniforms(id, locations[kind]);
    gl.glUniform4fv(CachedUniform(gl, id, u.stripMargin, "stripmargin"), 1, outline.margin);
    gl.glUniform4fv(CachedUniform(gl, id, u.marginShare, "marginshare"), 1, outline.share);
    programs.kinds[kind] = {id, CachedUniform(gl, id, u.laneCoord, "lanecoord"),
                            CachedUniform(gl, id, u.otherStrip, "otherstrip"),
                            CachedUniform(gl, id, u.stripIndex, "stripindex"),
                            CachedUniform(gl, id, u.laneSpan, "lanespan")};
  }
  return programs;
}

// Makes a program current with the lanes of the sample being drawn.
const StripProgram& UseProgramWithLanes(const GlFunctionTable& gl, const StripProgram& program,
                                        const float laneCoord[4]) {
  gl.glUseProgram(program.id);
  gl.glUniform4fv(program.laneCoord, 1, laneCoord);
  return program;
}

// Where both clips' strip i stand at sample time tau: clip A's moved along the travel by its
// distance, clip B's a full travel behind it (world units, along the travel). `toB` leads from
// clip A's strip to clip B's at the same point of the frame (`otherstrip`; from B's, -toB): clip
// B's strip reads the texture a travel further on (in texture units, s across 8 ratio, t across
// 8) and lies that share of a strip length further towards its green-0 end.
struct StripPlace {
  double moveA[2];
  double behind[2];
  float toB[3];
};

StripPlace StripPlaceAt(const SliceSchedule& schedule, const SliceTravel& travel, int32_t i,
                        float tau, float endCenter, float ratio) {
  const SliceStrip& strip = schedule.strips[i];
  const double cosine = travel.along[0], sine = travel.along[1];
  const double distance =
      SliceDistance(travel, strip.direction, SliceLocalProgress(strip, tau), tau, endCenter);
  const double behind = double(travel.length) * strip.direction * travel.scale;
  return {{distance * cosine, distance * sine},
          {behind * cosine, behind * sine},
          {float(behind * cosine / (8.0 * double(ratio))), float(behind * sine / 8.0),
           float(-behind / double(travel.length))}};
}

// One sample of the burn or mesh pass: where its strips stand, its lanes and how each clip's
// strip shows. The burn pass moves clip A's strips by the single-precision products.
struct StripSample {
  StripPlace places[SliceStripCapacity];
  int32_t count;
  bool singlePrecision;
  float laneCoord[4];
  SliceLaneColumns columns;
  // Clip A's and clip B's; Chosen throughout where the cuts do not stand upright.
  SliceStripShowing showing[2][SliceStripCapacity];
};

StripSample StripSampleAt(const SliceSchedule& schedule, const SliceTravel& travel, float tau,
                          float endCenter, bool singlePrecision, const double jitter[2],
                          const SliceOutline& outline, int32_t width, int32_t height,
                          float ratio) {
  StripSample sample;
  sample.count = schedule.count;
  sample.singlePrecision = singlePrecision;
  SliceLaneCoord(outline, jitter, sample.laneCoord);
  sample.columns = SliceLaneColumnsFor(sample.laneCoord, width);
  // Each clip's picture's shift from rest in window pixels; upright strips run along y, and
  // their margin along them is margin[3].
  const double perWorld[2] = {double(width) / (8.0 * double(ratio)), double(height) / 8.0};
  const double marginPixels = double(outline.margin[3]) * perWorld[1];
  for (int32_t i = 0; i < sample.count; ++i) {
    const StripPlace& place = sample.places[i] =
        StripPlaceAt(schedule, travel, i, tau, endCenter, ratio);
    double shift[2][2];
    for (int k = 0; k < 2; ++k) {
      shift[0][k] = (jitter[k] + place.moveA[k]) * perWorld[k];
      shift[1][k] = shift[0][k] - place.behind[k] * perWorld[k];
    }
    for (int clip = 0; clip < 2; ++clip)
      sample.showing[clip][i] =
          sample.columns.upright
              ? SliceStripShowingFor(width, height, sample.columns.first[i],
                                     sample.columns.first[i + 1] - 1, shift[clip],
                                     shift[1 - clip], marginPixels)
              : SliceStripShowing{SliceShowing::Chosen, {0, height - 1}, {1, 0}};
  }
  return sample;
}

// Sets the strip values of lane i that `program` reads: its index and, where the cuts stand
// upright, its columns.
void SetLane(const GlFunctionTable& gl, const StripProgram& program, int32_t i,
             const SliceLaneColumns& columns) {
  gl.glUniform1f(program.stripIndex, float(i));
  if (columns.upright)
    gl.glUniform2f(program.laneSpan, float(columns.first[i]), float(columns.first[i + 1]));
}

// The parts of the strips (SliceStripPart) in the order the passes draw clip A's, each with its
// program.
struct StripGroup {
  SliceStripPart part;
  StripProgramKind kind;
};
constexpr StripGroup StripGroups[] = {{SliceStripPart::WholeStrip, Whole},
                                      {SliceStripPart::InsideRows, Whole},
                                      {SliceStripPart::OutsideRows, Upright},
                                      {SliceStripPart::AlongStrip, Upright},
                                      {SliceStripPart::ChosenStrip, AnyAngle}};
constexpr int StripGroupCount = int(std::size(StripGroups));

// Draws strips, switching programs, lanes and scissor boxes only where they change: each switch
// makes the renderer store its fragment state anew.
struct StripDrawer {
  const GlFunctionTable& gl;
  const StripPrograms& programs;
  int32_t width, height;
  uint32_t current;
  float laneCoord[4];
  SliceScissorBox box;
};

// Clip A's (clip 0) or clip B's (clip 1) parts `group` of the strips of `sample`, on top of the
// sample's model-view matrix.
void DrawGroup(StripDrawer& drawer, const StripSample& sample, int clip, const StripGroup& group) {
  const GlFunctionTable& gl = drawer.gl;
  const StripProgram& program = drawer.programs.kinds[group.kind];
  for (int32_t i = 0; i < sample.count; ++i) {
    const int32_t laneColumns = sample.columns.first[i + 1] - sample.columns.first[i];
    SliceScissorBox boxes[2];
    const int count = SlicePartBoxes(sample.showing[clip][i], laneColumns, group.part,
                                     drawer.width, drawer.height, boxes);
    if (count == 0) continue;
    if (drawer.current != program.id ||
        std::memcmp(drawer.laneCoord, sample.laneCoord, sizeof drawer.laneCoord) != 0) {
      UseProgramWithLanes(gl, program, sample.laneCoord);
      drawer.current = program.id;
      std::memcpy(drawer.laneCoord, sample.laneCoord, sizeof drawer.laneCoord);
    }
    const StripPlace& place = sample.places[i];
    const float sign = clip == 0 ? 1.0f : -1.0f;
    gl.glUniform3f(program.otherStrip, sign * place.toB[0], sign * place.toB[1],
                   sign * place.toB[2]);
    SetLane(gl, program, i, sample.columns);
    glPushMatrix();
    if (sample.singlePrecision)
      glTranslatef(float(place.moveA[0]), float(place.moveA[1]), 0.0f);
    else
      glTranslated(place.moveA[0], place.moveA[1], 0.0);
    if (clip == 1) glTranslated(-place.behind[0], -place.behind[1], 0.0);
    for (int b = 0; b < count; ++b) {
      const SliceScissorBox& box = boxes[b];
      if (std::memcmp(&drawer.box, &box, sizeof box) != 0) {
        glScissor(box.x0, box.y0, box.x1 - box.x0 + 1, box.y1 - box.y0 + 1);
        drawer.box = box;
      }
      DrawMeshRow(gl, sample.count, 1, i);
    }
    glPopMatrix();
  }
}

// The groups of one clip in the order that keeps the program from changing between the clips:
// clip A's as listed, clip B's the other way round.
const StripGroup& GroupOf(int clip, int n) {
  return StripGroups[clip == 0 ? n : StripGroupCount - 1 - n];
}

// A drawer for one strip pass, its scissor box the whole frame.
StripDrawer StartStripDraw(const GlFunctionTable& gl, const StripPrograms& programs,
                           int32_t width, int32_t height) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, width, height);
  return {gl, programs, width, height, 0, {}, {0, 0, width - 1, height - 1}};
}

void FinishStripDraw(const GlFunctionTable& gl) {
  EndMeshDraw(gl);
  glFlush();
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

const ShaderVariant SliceUprightBurn{kSliceStripVert, kSliceBurnUprightFrag, SliceBurnPassBase};
const ShaderVariant SliceWholeBurn{kSliceStripVert, kSliceBurnWholeFrag, SliceBurnPassBase};
const ShaderVariant SliceUprightMesh{kSliceStripVert, kSliceMeshUprightFrag, SliceMeshPassBase};
const ShaderVariant SliceWholeMesh{kSliceStripVert, kSliceMeshWholeFrag, SliceMeshPassBase};
const ShaderVariant SliceUprightStep{kSliceStripVert, kSliceStepUprightFrag, SliceStepPassBase};

SliceBurnUniforms SliceBurnUniformsFor(float progress, float burnWidth, int32_t burnColor,
                                       float burnWhite) {
  SliceBurnUniforms u{};
  const double p = progress;
  const float cube = progress * progress * progress;
  u.amountOverProgress = float(2.8 * (1.0 - double(cube)) * 3.0 * p * p * (1.0 - p));
  u.lineWidth = float((1.0 - double(burnWidth)) * 3.0);
  u.preLineWidth = float(1.0 - double(burnWidth));
  const int shifts[3] = {16, 8, 0};
  for (int c = 0; c < 3; ++c) {
    const float channel = float((burnColor >> shifts[c]) & 255) / 255.0f;
    u.glowColor[c] = channel * channel;
    u.highlightColor[c] = burnWhite * burnWhite;
  }
  u.glowColor[3] = u.highlightColor[3] = 1.0f;
  return u;
}

void SliceNextBlock(int32_t width, int32_t height, float pixelAspect, float angle, int32_t slices,
                    float nextBlock[2]) {
  const float ratio = SliceFrameRatio(width, height, pixelAspect);
  const float c = std::cos(angle), s = std::sin(angle);
  const float k = float(double(std::fabs(c) * ratio + std::fabs(s)) / (double(slices) * 3.0));
  nextBlock[0] = k * c / ratio;
  nextBlock[1] = k * s;
}

void SliceJitter(int32_t width, int32_t height, float time, double jitter[2]) {
  const double weight = std::sin(Pi * double(time));
  jitter[0] = double(std::fmod(GaussRandom(), 1.0f)) * 4.0 / width * weight;
  jitter[1] = double(std::fmod(GaussRandom(), 1.0f)) * 4.0 / height * weight;
}

int SlicePartBoxes(const SliceStripShowing& s, int32_t laneColumns, SliceStripPart part,
                   int32_t width, int32_t height, SliceScissorBox boxes[2]) {
  const int64_t insideFragments = int64_t(laneColumns) * std::max(0, s.inside[1] - s.inside[0] + 1);
  const bool inParts = s.kind == SliceShowing::Along && insideFragments >= SliceSplitFragments;
  const auto rowsBox = [&](int32_t first, int32_t last) {
    return SliceScissorBox{0, first, width - 1, last};
  };
  int count = 0;
  switch (part) {
    case SliceStripPart::WholeStrip:
      if (s.kind == SliceShowing::Whole) boxes[count++] = rowsBox(0, height - 1);
      break;
    case SliceStripPart::InsideRows:
      if (inParts) boxes[count++] = rowsBox(s.inside[0], s.inside[1]);
      break;
    case SliceStripPart::OutsideRows:
      if (inParts && s.rows[0] < s.inside[0])
        boxes[count++] = rowsBox(s.rows[0], s.inside[0] - 1);
      if (inParts && s.inside[1] < s.rows[1])
        boxes[count++] = rowsBox(s.inside[1] + 1, s.rows[1]);
      break;
    case SliceStripPart::AlongStrip:
      if (s.kind == SliceShowing::Along && !inParts) boxes[count++] = rowsBox(0, height - 1);
      break;
    case SliceStripPart::ChosenStrip:
      if (s.kind == SliceShowing::Chosen) boxes[count++] = rowsBox(0, height - 1);
      break;
  }
  return count;
}

RenderErrorCode SliceBurnPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceVariantRecords& variants, uint32_t textureA,
                              uint32_t textureB, uint32_t target, int32_t width, int32_t height,
                              float pixelAspect, uint32_t, int32_t, float blurAmount, float angle,
                              int32_t slices, const SliceSchedule& schedule, float progress,
                              int32_t sampleCount, int32_t burnColor, float burnWhite,
                              uint32_t* vertexBuffer, uint32_t* indexBuffer, float burnWidth,
                              float endCenter, float burnAmount) {
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    const SliceBurnUniforms values =
        SliceBurnUniformsFor(progress, burnWidth, burnColor, burnWhite);
    const SliceOutline outline = SliceOutlineFor(width, height, pixelAspect, angle, slices);
    const StripPrograms programs = UseStripPrograms(
        gl, prog, variants, BurnUniforms, outline, [&](uint32_t p, BurnLocations& u) {
          gl.glUniform1f(CachedUniform(gl, p, u.amountoverprogress, "amountoverprogress"),
                         values.amountOverProgress);
          gl.glUniform1f(CachedUniform(gl, p, u.burnAmount, "BurnAmount"), burnAmount);
          gl.glUniform1f(CachedUniform(gl, p, u.lineWidth, "LineWidth"), values.lineWidth);
          gl.glUniform1f(CachedUniform(gl, p, u.preLineWidth, "PreLineWidth"), values.preLineWidth);
          gl.glUniform2f(CachedUniform(gl, p, u.resolution, "resolution"), float(width),
                         float(height));
          gl.glUniform4fv(CachedUniform(gl, p, u.glowcolor, "glowcolor"), 1, values.glowColor);
          gl.glUniform4fv(CachedUniform(gl, p, u.highlightcolor, "highlightcolor"), 1,
                          values.highlightColor);
          BindSampler(gl, CachedUniform(gl, p, u.tex0, "tex0"), 0, textureB);
        });

    const float ratio = SliceFrameRatio(width, height, pixelAspect);
    SetStripProjection(width, height, ratio);
    // The strips' samples combine by per-channel maximum: the burn layer holds the brightest
    // edge that passed each pixel.
    EnableBlending(gl, GL_MAX);
    ClearAndPlaceStrips();
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    const SliceTravel travel = SliceTravelFor(width, height, pixelAspect, angle);
    const double unjittered[2] = {0.0, 0.0};
    std::vector<StripSample> samples;
    for (int32_t j = 0; float(j) < float(sampleCount); ++j)
      samples.push_back(StripSampleAt(schedule, travel,
                                      SliceSampleTime(j, sampleCount, blurAmount, progress),
                                      endCenter, true, unjittered, outline, width, height, ratio));
    // The maximum takes the fragments in any order: the samples' strips are drawn clip by clip
    // and group by group, so that the clip and the program change a few times a frame.
    StripDrawer drawer = StartStripDraw(gl, programs, width, height);
    for (int clip = 0; clip < 2; ++clip) {
      glBindTexture(GL_TEXTURE_2D, clip == 0 ? textureA : textureB);
      for (int n = 0; n < StripGroupCount; ++n)
        for (const StripSample& sample : samples) DrawGroup(drawer, sample, clip, GroupOf(clip, n));
    }
    FinishStripDraw(gl);
  };
  return RunShaderPass(SliceBurnTexts, SliceBurnPassBase, true, slots, slotIndex, program,
                       flags, draw);
}

RenderErrorCode SliceMeshPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceVariantRecords& variants, uint32_t textureA,
                              uint32_t textureB, uint32_t target, int32_t width, int32_t height,
                              float pixelAspect, uint32_t, int32_t, float blurAmount, float angle,
                              int32_t slices, const SliceSchedule& schedule, float progress,
                              int32_t sampleCount, uint32_t* vertexBuffer, uint32_t* indexBuffer,
                              float endCenter) {
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    const SliceOutline outline = SliceOutlineFor(width, height, pixelAspect, angle, slices);
    const StripPrograms programs = UseStripPrograms(
        gl, prog, variants, MeshUniforms, outline, [&](uint32_t p, MeshLocations& u) {
          BindSampler(gl, CachedUniform(gl, p, u.tex0, "tex0"), 0, textureB);
        });

    const float ratio = SliceFrameRatio(width, height, pixelAspect);
    SetStripProjection(width, height, ratio);
    // Every sample adds to what the target holds; the motion-blur pass divides by their count.
    EnableBlending(gl, GL_FUNC_ADD);
    ClearAndPlaceStrips();
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    // The same jitter on every frame of the transition, only weighed by sin(pi p): seeded anew
    // for each frame, it would make the strips' antialiased edges shimmer from frame to frame
    // and jump between two frames a progress step apart.
    SeedGaussRandom(SliceJitterSeed);
    const SliceTravel travel = SliceTravelFor(width, height, pixelAspect, angle);
    StripDrawer drawer = StartStripDraw(gl, programs, width, height);
    for (int32_t j = 0; float(j) < float(sampleCount); ++j) {
      double jitter[2];
      SliceJitter(width, height, progress, jitter);
      const StripSample sample =
          StripSampleAt(schedule, travel, SliceSampleTime(j, sampleCount, blurAmount, progress),
                        endCenter, false, jitter, outline, width, height, ratio);
      glPushMatrix();
      glTranslated(jitter[0], jitter[1], 0.0);
      // The sum keeps the samples' order and, within a sample, a pixel's clip A fragment before
      // its clip B one: each pixel takes fragments from its own lane's two strips only.
      for (int clip = 0; clip < 2; ++clip) {
        glBindTexture(GL_TEXTURE_2D, clip == 0 ? textureA : textureB);
        for (int n = 0; n < StripGroupCount; ++n) DrawGroup(drawer, sample, clip, GroupOf(clip, n));
      }
      glPopMatrix();
    }
    FinishStripDraw(gl);
  };
  return RunShaderPass(SliceMeshTexts, SliceMeshPassBase, true, slots, slotIndex, program,
                       flags, draw);
}

RenderErrorCode SliceStepPass(GlContextSlot* slots, int32_t slotIndex,
                              ShaderProgramRecord* program, uint32_t flags,
                              const SliceVariantRecords& variants, uint32_t source, uint32_t,
                              uint32_t target, int32_t width, int32_t height, float pixelAspect,
                              uint32_t, float angle, int32_t, int32_t slices, float progress,
                              int32_t stepCount, uint32_t* vertexBuffer, uint32_t* indexBuffer) {
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    AttachTarget(gl, target);
    float block[2];
    SliceNextBlock(width, height, pixelAspect, angle, slices, block);
    const SliceOutline outline = SliceOutlineFor(width, height, pixelAspect, angle, slices);
    const StripPrograms programs = UseStripPrograms(
        gl, prog, variants, StepUniforms, outline, [&](uint32_t p, StepLocations& u) {
          gl.glUniform1f(CachedUniform(gl, p, u.stepsToDraw, "StepsToDraw"), float(stepCount));
          gl.glUniform2f(CachedUniform(gl, p, u.resolution, "resolution"), float(width),
                         float(height));
          gl.glUniform2f(CachedUniform(gl, p, u.nextBlock, "NextBlock"), block[0], block[1]);
          BindSampler(gl, CachedUniform(gl, p, u.tex0, "tex0"), 0, source);
        });

    const float ratio = SliceFrameRatio(width, height, pixelAspect);
    SetStripProjection(width, height, ratio);
    EnableBlending(gl, GL_FUNC_ADD);
    ClearAndPlaceStrips();
    BeginMeshDraw(gl, *vertexBuffer, *indexBuffer);
    const int32_t count = SliceStripCount(slices);
    // No seeding: the jitter goes on from where the mesh pass left the generator.
    for (int32_t j = 0; float(j) < float(stepCount); ++j) {
      const float tau = std::clamp(progress, 0.0f, 1.0f);
      double jitter[2];
      SliceJitter(width, height, tau, jitter);
      float laneCoord[4];
      SliceLaneCoord(outline, jitter, laneCoord);
      const SliceLaneColumns columns = SliceLaneColumnsFor(laneCoord, width);
      const StripProgram& used =
          UseProgramWithLanes(gl, programs.kinds[columns.upright ? Upright : AnyAngle], laneCoord);
      glPushMatrix();
      glTranslated(jitter[0], jitter[1], 0.0);
      for (int32_t i = 0; i < count; ++i) {
        SetLane(gl, used, i, columns);
        DrawMeshRow(gl, count, 1, i);
      }
      glPopMatrix();
    }
    FinishStripDraw(gl);
  };
  return RunShaderPass(SliceStepTexts, SliceStepPassBase, true, slots, slotIndex, program,
                       flags, draw);
}

RenderErrorCode SliceBlendPass(GlContextSlot* slots, int32_t slotIndex,
                               ShaderProgramRecord* program, uint32_t flags, uint32_t source,
                               uint32_t target, int32_t width, int32_t height, float) {
  SliceBlendShaders& u = SliceBlendTexts;
  const auto draw = [&](const GlFunctionTable& gl, uint32_t prog) {
    glViewport(0, 0, width, height);
    AttachTarget(gl, target);
    gl.glUseProgram(prog);
    BindSampler(gl, CachedUniform(gl, prog, u.tex0, "tex0"), 0, source);
    gl.glUniform2f(CachedUniform(gl, prog, u.texel, "texel"), 1.0f / float(width),
                   1.0f / float(height));
    DrawFullFrame(width, height, ClearFrame);
  };
  return RunShaderPass(u, SliceBlendPassBase, true, slots, slotIndex, program, flags, draw);
}

RenderErrorCode SliceMotionBlurPass(GlContextSlot* slots, int32_t slotIndex,
                                    ShaderProgramRecord* program, uint32_t flags,
                                    uint32_t texture0, uint32_t texture1, uint32_t target,
                                    int32_t width, int32_t height, float, float,
                                    int32_t sampleCount) {
  return RunResolvePass(SliceMotionBlurTexts, SliceMotionBlurFrame, SliceMotionBlurPassBase, slots,
                        slotIndex, program, flags, {texture0, texture1}, target, width, height,
                        float(sampleCount));
}
