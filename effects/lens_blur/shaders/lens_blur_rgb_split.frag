#version 120
// RGB split: the last bokeh stage resolved (divided by its weight total MotionBlurSteps), its
// highlights brought back down, and each colour channel read from its own copy of the picture,
// scaled about the frame's centre. The stages sum premultiplied colour: each read becomes straight
// colour here, its colour over its alpha (transparent black where nothing was summed), so the
// blur's reach into transparency (a missing clip, the Transparent border) fades it in alpha only.
//
//   uv' = uv - (uv - 0.5) x (1 - scale)
//
// A scale of (1, 1) reads the texel itself; below 1 the channel's copy is magnified, so it
// drifts outwards towards the edges and colour fringes open up there. The pass hands the scales
// in the texture's channel order.
//
// The highlights come back through the inverse of the mix pass's gain, with the same curve (c is
// the amount the mix pass got as highlights): brightness y (the brightest channel) up to the
// knee stays; up to the white level W = 64^c, u' = (y - knee) / (1 - knee) returns to
// u = u' / (1 + k u'); above W, y returns to y / W. Applied to each read before its channel is
// taken, it cancels the gain exactly wherever the bokeh spread one tone, and keeps the raised
// brightness of the lights it spread over darker ones. c2, cc and cc2 (2c, c^2, 2c^2) are not
// needed for this curve.
uniform sampler2D tex0;  // the red scale's read
uniform sampler2D tex1;  // the green scale's read
uniform sampler2D tex2;  // the blue scale's read
uniform float c;
uniform float c2;
uniform float cc;
uniform float cc2;
uniform float MotionBlurSteps;
uniform vec2 red;
uniform vec2 green;
uniform vec2 blue;

const float Knee = 0.6;
const float WhiteGain = 64.0;

vec4 Resolved(sampler2D source, vec2 scale) {
  vec2 uv = gl_TexCoord[0].st;
  vec4 mean = texture2D(source, uv - (uv - 0.5) * (1.0 - scale)) / MotionBlurSteps;
  if (mean.a <= 0.0) return vec4(0.0);
  vec4 v = vec4(mean.rgb / mean.a, mean.a);
  float y = max(max(v.r, v.g), v.b);
  float white = pow(WhiteGain, c);
  if (white > 1.0 && y > Knee) {
    float k = 1.0 - (1.0 - Knee) / (white - Knee);
    float u = (y - Knee) / (1.0 - Knee);
    float x = y > white ? y / white : Knee + (1.0 - Knee) * u / (1.0 + k * u);
    v.rgb *= x / y;
  }
  return v;
}

void main() {
  // Nothing accumulated: transparent black rather than 0 / 0.
  if (!(MotionBlurSteps > 0.0)) {
    gl_FragColor = vec4(0.0);
    return;
  }
  vec4 r = Resolved(tex0, red);
  vec4 g = Resolved(tex1, green);
  vec4 b = Resolved(tex2, blue);
  gl_FragColor = vec4(r.r, g.g, b.b, max(max(r.a, g.a), b.a));
}
