#version 120
// The burn layer drawn again through the strips at rest, with a halo: each cut's light reaches a
// third of a strip's width (NextBlock) into both strips beside it, at half strength and fading
// with the square of the distance, before the blurs soften everything into a glow. The strips
// only ever move along their length, so the cuts lie where the strips at rest have them.
//
// The red tag tells where a fragment lies across its strip (1 on the u- cut, 0 on the u+ cut);
// NextBlock points from u- to u+, so the two cuts are read at
//
//   u- cut: st - 3 (1 - red) NextBlock        u+ cut: st + 3 red NextBlock
//
// Every read stays within the layer's outermost texels: the outer strips' cuts on the frame's
// rim lie on the layer's own edge, where a read that rounding puts a hair outside would find the
// transparent border on one frame and the rim's light on the next.
//
// The pass sums its steps, so each step brings 1 / StepsToDraw of the layer. Each fragment is
// kept by one strip only (InOwnLane, slice_lanes.glsl, with the variant UPRIGHT_LANES where the
// cuts stand upright): the strips are drawn with a margin (slice_strip.vert), and the sum would
// count their overlap twice.
uniform sampler2D tex0;
uniform vec2 NextBlock;
uniform float StepsToDraw;
uniform vec2 resolution;

#include "slice_lanes.glsl"

vec4 Layer(vec2 st) {
  vec2 inner = 0.5 / resolution;
  return texture2D(tex0, clamp(st, inner, 1.0 - inner));
}

// Half strength on the cut, nothing from a third of the strip on.
float Halo(float distance) {
  float f = max(1.0 - 3.0 * distance, 0.0);
  return 0.5 * f * f;
}

void main() {
  if (!InOwnLane()) discard;
  vec2 st = gl_TexCoord[0].st;
  // Beyond the outer cuts (the margin) the fragment counts as on the cut.
  float fromPlus = clamp(tags.x, 0.0, 1.0);
  float fromMinus = 1.0 - fromPlus;
  vec4 minusCut = Layer(st - 3.0 * fromMinus * NextBlock) * Halo(fromMinus);
  vec4 plusCut = Layer(st + 3.0 * fromPlus * NextBlock) * Halo(fromPlus);
  gl_FragColor = max(Layer(st), max(minusCut, plusCut)) / StepsToDraw;
}
