#version 120
// Plateau Wipe's clip-A plane, per pixel: clip A read where its lifted plane is seen, graded by
// how far it is lifted, and weighted by its share of the wipe band. The pass adds every
// motion-blur sample into the target; the resolve divides by their count.
//
// The wipe, the grading and the luminance are the same as in plateau_plane_b.frag; keep the two
// in step.
uniform sampler2D tex0;
uniform float time;
uniform vec2 wipe;
uniform float desaturate;
uniform float contrast;
uniform float colorize;
uniform vec3 color;

varying float wipeCoordinate;
varying float liftNumerator;
varying float liftDenominator;

// Red and blue weigh alike: the GPU path's textures hold the frame's blue in red.
const vec3 LumaWeights = vec3(0.1424, 0.7152, 0.1424);

// The clip's share: 0 before wipe.x, 1 past wipe.y, a smoothstep between; with the edges
// reversed the same formula gives the complementary share.
float Share(float s) {
  float u = clamp((s - wipe.x) / (wipe.y - wipe.x), 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u);
}

// smoothstep's S-curve on [0, 1]; values outside pass unchanged.
vec3 SCurve(vec3 c) {
  vec3 u = clamp(c, 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u) + (c - u);
}

// Each step at strength 0 returns the colour untouched.
vec3 Grade(vec3 c) {
  c = mix(c, vec3(dot(c, LumaWeights)), desaturate * time);
  c = mix(c, SCurve(c), contrast * time);
  return mix(c, dot(c, LumaWeights) * color, colorize * time);
}

// The clip arrives premultiplied by its alpha (the input prepass): graded as straight colour and
// premultiplied again, so that the samples' sum weighs colour by coverage.
vec4 Graded(vec4 texel) {
  vec3 straight = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
  return vec4(Grade(straight) * texel.a, texel.a);
}

void main() {
  vec2 screen = gl_TexCoord[0].st;
  vec2 uv = screen + (screen - 0.5) * (liftNumerator / liftDenominator);
  vec4 texel = texture2D(tex0, uv);
  gl_FragColor = Graded(texel) * Share(wipeCoordinate);
}
