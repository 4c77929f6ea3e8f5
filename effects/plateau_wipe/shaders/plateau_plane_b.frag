#version 120
// Plateau Wipe's clip-B plane, per pixel: clip B read where its lifted plane is seen, graded by
// how far it is still lifted, and weighted by its share of the wipe band into draw buffer 0;
// the share alone into draw buffer 1, the single-channel target, from which the resolve draws
// the wipe line. Every motion-blur sample adds to both.
//
// The wipe, the grading and the luminance are the same as in plateau_plane_a.frag; keep the two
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

// Clip B's edges arrive in the opposite order: its share is one minus clip A's.
float Share(float s) {
  float u = clamp((s - wipe.x) / (wipe.y - wipe.x), 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u);
}

vec3 SCurve(vec3 c) {
  vec3 u = clamp(c, 0.0, 1.0);
  return u * u * (3.0 - 2.0 * u) + (c - u);
}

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
  float share = Share(wipeCoordinate);
  gl_FragData[0] = Graded(texel) * share;
  gl_FragData[1] = vec4(share);
}
