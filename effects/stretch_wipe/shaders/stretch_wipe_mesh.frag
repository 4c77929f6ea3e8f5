#version 120
// Vudurad Iror's mesh pass, fragment stage: one motion-blur sample of the stretched wipe at
// time timev (0 to 1), added by the pass's blending into the accumulation.
//
// Along the wipe (wipePlace q, 0 to 1) a front f sweeps from behind the view to beyond it.
// Clip A lies ahead of the front, clip B behind it. Within a band of F = feather / 4 on either
// side both pictures are stretched towards the front like rubber: a fragment at distance d from
// the front reads its clip D = 0.45 F (1 - d / F)^2 further from the front (A ahead, B behind).
// At the front a picture is drawn out tenfold (the slope of q + D is 1 - 0.9 there); from d = F
// on it is untouched. Where the displaced read leaves the texture, the clip's wrap mode (the
// Edge Behavior) answers.
//
//        B behind, relaxed     B stretched  | A stretched   A ahead, untouched
//   0 ---------------------[ f - F ------ f ------ f + F ]-------------------- 1   -> travel
//
// The front eases in and out, f = -G + (1 + 2G) e(t) with G = F + 0.01 and e(t) half linear,
// half smoothstep (t + t^2 (3 - 2t)) / 2, so at t = 0 the band lies wholly behind the view
// (every fragment reads clip A at its own place, unchanged) and at t = 1 wholly beyond it
// (clip B unchanged). stretch.x and stretch.y switch the stretch of clip A and clip B; a clip
// that is not stretched is only wiped. A seam of F / 10 on either side of the front cross-fades
// the two clips, so that a single sample (motion blur off) has no stair-stepped edge.
//
// A read with no displacement adds exactly zero to the interpolated coordinate, so the clips
// reach the accumulation texel for texel at both ends. The clips arrive premultiplied by their
// alpha (the input prepass), so a read that the Transparent edge lets leave the picture, the seam's
// cross-fade and the sum of the samples weigh colour by coverage.
uniform sampler2D tex0;  // clip A
uniform sampler2D tex1;  // clip B
uniform float timev;
uniform float feather;
uniform float myratio;
uniform float SinAngle;
uniform float CosAngle;
uniform vec2 stretch;

varying float wipePlace;

const float BandPerFeather = 0.25;
const float StretchDepth = 0.45;
const float FrontMargin = 0.01;
const float SeamPerBand = 0.1;

// The displacement, in wipe units, of a fragment at distance d >= 0 from the front.
float Displacement(float d, float band, float on) {
  if (on <= 0.0 || d >= band) return 0.0;
  float k = 1.0 - d / band;
  return StretchDepth * band * k * k;
}

void main() {
  vec2 st = gl_TexCoord[0].st;
  float band = feather * BandPerFeather;
  float reach = band + FrontMargin;
  float eased = 0.5 * timev + 0.5 * timev * timev * (3.0 - 2.0 * timev);
  float front = -reach + (1.0 + 2.0 * reach) * eased;
  float ahead = wipePlace - front;

  // One wipe unit is the view's extent along w; in texture units w.x shrinks by myratio.
  vec2 w = vec2(SinAngle, -CosAngle);
  float extent = abs(w.x) * myratio + abs(w.y);
  vec2 unit = extent * vec2(w.x / myratio, w.y);

  float seam = band * SeamPerBand;
  vec4 a = vec4(0.0);
  vec4 b = vec4(0.0);
  if (ahead > -seam) {
    float d = Displacement(max(ahead, 0.0), band, stretch.x);
    a = texture2D(tex0, st + unit * d);
  }
  if (ahead < seam) {
    float d = Displacement(max(-ahead, 0.0), band, stretch.y);
    b = texture2D(tex1, st - unit * d);
  }
  if (ahead >= seam)
    gl_FragColor = a;
  else if (ahead <= -seam)
    gl_FragColor = b;
  else
    gl_FragColor = mix(b, a, smoothstep(-seam, seam, ahead));
}
