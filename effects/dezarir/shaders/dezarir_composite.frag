#version 120
// One strobe step: the shown clip through the step's transform and colour treatment. Every
// amount arrives multiplied by apply_effect, and each step below changes nothing when its amount
// is 0 (offsets are added as exact zeros, mixes weigh exactly 0, factors are exactly 1), so a
// step without treatment returns its clip unchanged. The clip arrives premultiplied; the frame
// is written as straight colour.
//
//   screen point P --(-Position, -anchor, turn back by rotate, x scale, +anchor)--> source point
//   source point --(/ (2 myratio, 2))--> texture coordinate, mirrored by Flip
uniform sampler2D tex0;  // the shown clip: red's read
uniform sampler2D tex1;  // the shown clip: green's read
uniform sampler2D tex2;  // the shown clip: blue's read
uniform sampler2D tex3;  // the pattern, as clip B's steps see it
uniform sampler2D tex4;  // the pattern, turned for clip A's steps
uniform vec2 RGBsplit;     // zoom of green's (x) and of red's and blue's (y) reads about the anchor
uniform float SwitchH;     // 0 in clip B's steps, pi / 2 in clip A's
uniform vec4 Anchor;       // the anchor in texture units (xy) and in quad space (zw)
uniform float GrainAmount;
uniform vec2 StripesAmount;  // depth of the horizontal (x) and vertical (y) scanlines
uniform vec2 lines;          // pi x the horizontal (x) and vertical (y) scanline counts
uniform float Contrast;
uniform float Desaturate;
uniform float myratio;
uniform float Colorize_Amount;
uniform vec2 Position;  // fractions of the frame
uniform vec2 Flip;      // 1: mirrored along x / y
uniform float rotate;   // radians
uniform vec2 scale;     // factor of source distances from the anchor
uniform float apply_effect;
uniform float GrainStep;  // the strobe step's number: a new grain in every step

varying vec2 quadPoint;

float Luma(vec3 c) { return dot(c, vec3(0.25, 0.5, 0.25)); }

// A value in [0, 1) that changes from pixel to pixel and with `seed`.
float Hash(vec2 at, float seed) {
  return fract(sin(dot(at, vec2(12.9898, 78.233)) + seed * 43.1234) * 43758.5453);
}

// uv moved away from the anchor by the factor k of its distance: exactly uv for k = 1.
vec2 Zoom(vec2 uv, float k) { return uv + (uv - Anchor.xy) * (k - 1.0); }

// The clip's colour at a read: the input texture holds it premultiplied by its alpha, so that its
// filtered reads weigh colour by coverage (a picture ending in the transparent border keeps its
// colour there); the treatment works on straight colour.
vec3 Straight(vec4 read) { return read.a > 0.0 ? read.rgb / read.a : vec3(0.0); }

void main() {
  vec2 uv = gl_TexCoord[0].st;
  if (apply_effect == 0.0) {
    vec4 clip = texture2D(tex0, uv);
    gl_FragColor = vec4(Straight(clip), clip.a);
    return;
  }

  // Where this pixel's picture comes from, as a change of the quad point (0 without transform).
  vec2 fromAnchor = quadPoint - Position * vec2(2.0 * myratio, 2.0) - Anchor.zw;
  float c = cos(rotate), s = sin(rotate);
  vec2 turned = vec2(c * fromAnchor.x + s * fromAnchor.y, c * fromAnchor.y - s * fromAnchor.x);
  vec2 source = turned * scale;
  vec2 change = (source - fromAnchor) - Position * vec2(2.0 * myratio, 2.0);
  vec2 st = uv + change / vec2(2.0 * myratio, 2.0);
  if (Flip.x > 0.5) st.x = 1.0 - st.x;
  if (Flip.y > 0.5) st.y = 1.0 - st.y;

  vec4 red = texture2D(tex0, Zoom(st, RGBsplit.y));
  vec4 green = texture2D(tex1, Zoom(st, RGBsplit.x));
  vec4 blue = texture2D(tex2, Zoom(st, RGBsplit.y));
  vec4 colour = vec4(Straight(red).r, Straight(green).g, Straight(blue).b,
                     max(max(red.a, green.a), blue.a));

  colour.rgb = mix(colour.rgb, vec3(Luma(colour.rgb)), Desaturate);
  vec3 inside = clamp(colour.rgb, 0.0, 1.0);
  vec3 curve = inside * inside * (3.0 - 2.0 * inside);
  vec3 graded = mix(colour.rgb, curve, Contrast);
  colour.rgb = vec3(inside.r == colour.r ? graded.r : colour.r,
                    inside.g == colour.g ? graded.g : colour.g,
                    inside.b == colour.b ? graded.b : colour.b);

  vec2 centred = uv - 0.5;
  vec2 turnedUv = vec2(cos(SwitchH) * centred.x - sin(SwitchH) * centred.y,
                       sin(SwitchH) * centred.x + cos(SwitchH) * centred.y) + 0.5;
  vec3 field = SwitchH == 0.0 ? texture2D(tex3, uv).rgb : texture2D(tex4, turnedUv).rgb;
  vec3 tint = field * (Luma(colour.rgb) / max(Luma(field), 0.001));
  colour.rgb = mix(colour.rgb, tint, Colorize_Amount);

  // The grain's seed is the strobe step's number, the same on both paths: every step gets its own
  // noise, even when nothing else of the step moves. It repeats after 256 steps, which keeps the
  // hash's argument small.
  float noise = Hash(gl_FragCoord.xy, mod(GrainStep, 256.0)) - 0.5;
  colour.rgb += vec3(noise * GrainAmount);

  float across = 1.0 - StripesAmount.x * (1.0 - abs(sin(uv.y * lines.x)));
  float down = 1.0 - StripesAmount.y * (1.0 - abs(sin(uv.x * lines.y)));
  colour.rgb *= across * down;
  // The grain subtracts as much as it adds; no colour is darker than black, in float frames as in
  // 8-bit ones, which cannot hold it. Above 1 a float frame keeps its highlights.
  gl_FragColor = vec4(max(colour.rgb, vec3(0.0)), colour.a);
}
