#version 120
// Plateau Wipe's plane passes, per corner of the full-frame quad: where the lifted, tilted plane
// of the clip is seen, and where the wipe band lies.
//
// Units are half frame heights; the screen spans +-myratio by +-1 at z = 0 and the eye sits at
// z = 1. The plane's height at picture point p is
//
//   z(p) = lift (PlaneRise + PlaneSlope w(p)),  lift = planarheight x time,
//   w(p) = 0.5 - multiplier (p . d) / (2 extent)  (0 to 1 across the frame),
//
// with d the wipe's direction of travel and extent the frame's half-size along d. The ray from
// the eye through screen point q meets the plane at t q with
//
//   t = (1 - a) / (1 - g (q . d)),  a = lift (PlaneRise + PlaneSlope / 2),
//                                   g = lift PlaneSlope multiplier / (2 extent),
//
// and t - 1 = N / D with N = g (q . d) - a and D = 1 - g (q . d), both linear in q: they are
// interpolated across the quad and divided per pixel. a + |g (q . d)| stays below 0.85, so
// 0 < t <= 1: the plane is below the eye and every hit lies inside the picture.
uniform float time;
uniform float multiplier;
uniform float planarheight;
uniform float rotation;
uniform float myratio;
uniform float myratiof;

varying float wipeCoordinate;  // 0 to 1 across the frame along the wipe's travel
varying float liftNumerator;   // N
varying float liftDenominator; // D

const float PlaneRise = 0.35;
const float PlaneSlope = 0.5;

void main() {
  gl_Position = ftransform();
  gl_TexCoord[0] = gl_MultiTexCoord0;

  vec2 q = (gl_MultiTexCoord0.st - 0.5) * vec2(2.0 * myratio, 2.0);
  vec2 d = vec2(cos(rotation), sin(rotation));
  float extent = myratiof * abs(d.x) + abs(d.y);
  float along = dot(q, d);
  wipeCoordinate = 0.5 + along / (2.0 * extent);

  // Exactly 0 and 1 for a plane at rest.
  float lift = planarheight * time;
  float a = lift * (PlaneRise + 0.5 * PlaneSlope);
  float g = lift * PlaneSlope * multiplier / (2.0 * extent);
  liftNumerator = g * along - a;
  liftDenominator = 1.0 - g * along;
}
