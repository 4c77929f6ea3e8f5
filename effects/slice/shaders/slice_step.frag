#version 120
// The burn layer drawn again through the strips at rest, with a halo: each cut's light reaches a
// third of a strip's width (NextBlock) into both strips beside it, at half strength and fading
// with the square of the distance, before the blurs soften everything into a glow. The strips
// only ever move along their length, so the cuts lie where the strips at rest have them.
//
// Red of the vertex colour tells where a fragment lies across its strip (1 on the u- cut, 0 on
// the u+ cut); NextBlock points from u- to u+, so the two cuts are read at
//
//   u- cut: st - 3 (1 - red) NextBlock        u+ cut: st + 3 red NextBlock
//
// The pass sums its steps, so each step brings 1 / StepsToDraw of the layer.
uniform sampler2D tex0;
uniform vec2 NextBlock;
uniform float StepsToDraw;

// Half strength on the cut, nothing from a third of the strip on.
float Halo(float distance) {
  float f = max(1.0 - 3.0 * distance, 0.0);
  return 0.5 * f * f;
}

void main() {
  vec2 st = gl_TexCoord[0].st;
  float fromMinus = 1.0 - gl_Color.r;
  float fromPlus = gl_Color.r;
  vec4 minusCut = texture2D(tex0, st - 3.0 * fromMinus * NextBlock) * Halo(fromMinus);
  vec4 plusCut = texture2D(tex0, st + 3.0 * fromPlus * NextBlock) * Halo(fromPlus);
  gl_FragColor = max(texture2D(tex0, st), max(minusCut, plusCut)) / StepsToDraw;
}
